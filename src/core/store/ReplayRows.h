#pragma once
// The stored rows of one instrument's replay day, read with a bound query on a
// connection of their own.

#include <string>
#include <vector>

#include "MarketRecords.h"
#include "db/ConnectionSettings.h"

namespace qv {

// Every tick and quote of code from start to start + 1 day (both ends included), in time
// order (recording order between equal times). Each row carries Tipo, CumVolume (column
// Volume), Time (Data) and Last (Prezzo) only. Throws db::DbError.
std::vector<TBlockRT> ReadReplayRows(const db::ConnectionSettings& settings, const std::string& code,
                                     DateTime start);

}  // namespace qv
