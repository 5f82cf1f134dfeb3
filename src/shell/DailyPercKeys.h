#pragma once
// The daily-comparison keys of a chart window's section in WindowsInfo.txt (DP_NumTit,
// DP_Tit<i>, DP_Ana<i>, DP_Ben, DP_BenA, DP_Caption, DP_DTFrom, DP_DateTo, DB_LastToday,
// DP_Operator): the block the window layout writes and reads for styles 19 and 22.

#include <string>

#include "ChartRecords.h"

namespace qv {

class IniFile;

// Writes the block in its order; a record without lists writes DP_NumTit 0.
void WriteDailyPercKeys(IniFile& ini, const std::string& section, const TDailyPercInfo& info);
// Reads the block: DP_NumTit 0 (or missing) gives an empty record (not configured);
// otherwise two new lists, and with DB_LastToday the end date becomes today.
TDailyPercInfo ReadDailyPercKeys(const IniFile& ini, const std::string& section, DateTime today);

}  // namespace qv
