#pragma once
// State of a history download (workstation bars, Visual Trader tick history).

#include <cstdint>
#include <string>
#include <vector>

#include "MarketRecords.h"

namespace qv {

struct TReqHOptions {
  bool StopAfterCurrent = false;
  std::vector<std::string> Rows;  // rows of the symbol now being fetched
  bool DaxBundFilter = false;
  std::int32_t RequestId = 1000;
  std::int32_t Position = 0;
  std::vector<std::int32_t> SymbolIndexes;  // master indexes, in download order
  std::int32_t LastPosition = -1;
  std::uint8_t BarSizeSetting = 0;  // 0 "1 secs" .. 15 "1 year"
  bool AllHours = false;
  std::int32_t DurationAmount = 0;
  std::string FileSuffix;
  std::int32_t DurationUnit = 0;  // 1 days, 2 weeks, 3 months, 4 years, else seconds
  std::string FileName;
  std::string Symbol;
  std::string HistoryCode;
  DateTime EndTime = 0;
  std::int32_t HistoryParam1 = 0;
  std::int32_t HistoryParam2 = 0;
};

// The digits of EndTime that start a download file name: year, month, day, hour,
// minute, second, millisecond as plain integers, no separators.
std::string DownloadStamp(DateTime endTime);
// Writes rows (CRLF line ends) to path through a temporary file; false on failure.
bool SaveRows(const std::string& path, const std::vector<std::string>& rows);

}  // namespace qv
