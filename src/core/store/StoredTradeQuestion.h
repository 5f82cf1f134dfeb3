#pragma once
// The trade step's memory asks the store whether it holds the records a failed write may
// have left held (TradeStepMemory.h): for those records themselves, by code, exact time and
// the day's volume each made (TStoredTradeKey), on a connection of its own off the GUI thread,
// so that a store that hangs holds no window. Its answer always comes later, on the GUI thread.

#include <QObject>

#include "db/ConnectionSettings.h"
#include "tradestep/TradeStepMemory.h"

namespace qv {

// The question on the store of settings; its answers reach the GUI thread while receiver lives.
TStoredTradeQuestion StoredTradeQuestion(const db::ConnectionSettings& settings, QObject* receiver);

}  // namespace qv
