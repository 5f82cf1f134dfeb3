/*
 * Builds the digit stamp that starts download file names, and saves a download's rows with CRLF
 * line ends through WriteFileAtomic.
 */
#include "sources/TReqHOptions.h"

#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"

namespace qv {

// The fields are not padded: month 3 adds "3", not "03".
std::string DownloadStamp(DateTime endTime) {
  const DateTimeParts p = DecodeDateTime(endTime);
  return std::to_string(p.year) + std::to_string(p.month) + std::to_string(p.day) + std::to_string(p.hour) +
         std::to_string(p.minute) + std::to_string(p.second) + std::to_string(p.msec);
}

bool SaveRows(const std::string& path, const std::vector<std::string>& rows) {
  std::string content;
  for (const auto& r : rows) {
    content += r;
    content += "\r\n";
  }
  return WriteFileAtomic(path, content);
}

}  // namespace qv
