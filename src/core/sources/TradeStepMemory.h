#pragma once
// What the trade step holds back for an instrument outlives the slot that held it: the
// prints it refused with the source's volume they sit in, and a first trade it holds with
// the records after it. A reset of the live set (a reconnect, a new list of subscriptions)
// hands them to the instrument's next slot, and the file "QVSettings/QVTradeStep.ini" keeps
// them through a stop, a crash and the next start, so that no print held is ever taken as a
// trade because the program started again, and no record held is lost.
//
// GUI thread only, as the trade step.

#include "MarketRecords.h"

namespace qv {

// The slot leaves the live set: what it holds is kept for the instrument's next slot (the
// file is written at the next flush).
void RememberTradeStep(const TBlockRT& rt);
// A fresh slot of instrument rt.CodDB takes what is kept for it (from the file at the first
// call after a start). Its next record is then a start's first, judged against the prints
// kept. False when nothing was kept.
bool RestoreTradeStep(TBlockRT& rt);
// The step changed what a slot holds: a print refused or given back, a record held or
// released (structural: the file is written now), or only the source's volume under a print
// held (written at the next flush).
void TradeStepChanged(bool structural);
// Writes the file when something changed since the last write: what the live slots hold
// and what is kept for instruments without a slot. The source's watchdog calls it every
// second, and a source that stops calls it once more.
void FlushTradeStepMemory();
// Forgets everything kept, as at the program's start (the file is read again at the next
// restore).
void ResetTradeStepMemory();
// The number of instruments something is kept for, besides the live slots.
std::size_t TradeStepKept();

}  // namespace qv
