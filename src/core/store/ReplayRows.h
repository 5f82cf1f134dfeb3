#pragma once
// The stored rows of one instrument's replay day, read with a bound query on a
// connection of their own.

#include <string>

#include "MarketRecords.h"
#include "db/ConnectionSettings.h"

namespace qv {

class ReaderChannel;

// Every tick and quote of the instrument from start to start + 1 day (both ends included),
// in time order (recording order between equal times), pushed to the channel in batches and
// then Done, or an Error. Each row carries Tipo, CumVolume (column Volume), Time (Data),
// Last (Prezzo), its trading day as a live record does (the step's, else the one of its
// time for the instrument's sessions) and a trade its verdict: every trade goes through the
// one reading of stored trades (StoredTicks.h), with the instrument's one-trade bound. A
// cancel of the channel also ends the opening of the connection. Runs on a reader thread
// (ReaderThreads).
void ReadReplayRows(ReaderChannel& channel, const db::ConnectionSettings& settings, const TRecSymbol& symbol,
                    DateTime start);

}  // namespace qv
