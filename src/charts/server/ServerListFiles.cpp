/*
 * Reads the lines of the server's list files into the records the charts use: the images folder's
 * address, the accumulate pairs, the analysis kinds with the products, the futures with their tab
 * numbers, and the update period with its time intervals. Each reader takes lines already split
 * from a file and never fails. A line it cannot parse is skipped; most readers trace such a line
 * under the caller's prefix, while the accumulate reader skips lines without a bar silently.
 */
#include "ServerListFiles.h"

#include "ServerLines.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

void TraceBadLine(const std::string& prefix, const std::string& line) {
  WriteTrace(prefix + " : riga non valida --> " + line);
}

std::optional<std::int32_t> Int32(const std::string& text) {
  const auto v = TextToInt(text);
  // A number outside the 32-bit range is refused just like text that is no number, so the caller
  // traces the line instead of storing a truncated value.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix never matches, so substr always takes the whole prefix's
  // length.
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::optional<std::string> ReadImagesFolder(const std::vector<std::string>& lines, const std::string& tracePrefix) {
  // Only the first line counts; when it is empty, nothing is traced.
  if (lines.empty() || lines.front().empty()) return std::nullopt;
  const std::string& url = lines.front();
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
    WriteTrace(tracePrefix + " : indirizzo immagini non valido --> " + url);
    return std::nullopt;
  }
  return url + "/";
}

std::vector<TAccumulateDynamic> ReadAccumulateList(const std::vector<std::string>& lines) {
  std::vector<TAccumulateDynamic> list;
  for (const std::string& line : lines) {
    const std::size_t bar = line.find('|');
    // The line is cut at its first bar only, with no trimming: "a|b|c" gives "a" and "b|c".
    if (bar == std::string::npos) continue;
    list.push_back({line.substr(0, bar), line.substr(bar + 1)});
  }
  return list;
}

void ReadProductFile(const std::vector<std::string>& lines, std::vector<std::string>& kinds,
                     std::vector<TNamedId>& products, const std::string& tracePrefix) {
  // Both outputs are emptied first, so no lines leave both empty.
  kinds.clear();
  products.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitDelimited(lines[i], '|');
    if (fields.empty()) continue;  // an empty line
    if (i == 0) {
      kinds = fields;
      continue;
    }
    // A line of one field, or one whose second field is no number, is traced and dropped:
    // "AB12|17" gives the name "AB12" with id 17.
    const auto id = fields.size() > 1 ? Int32(fields[1]) : std::nullopt;
    if (!id) {
      TraceBadLine(tracePrefix, lines[i]);
      continue;
    }
    products.push_back({fields[0], *id});
  }
}

std::vector<TNamedId> ReadFutureList(const std::vector<std::string>& lines, const std::string& tracePrefix) {
  std::vector<TNamedId> list;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitDelimited(lines[i], ',');
    if (fields.empty()) continue;
    if (fields.size() == 1) {
      // A line holding only a name takes its line index as its tab, so the third line gives 2.
      list.push_back({fields[0], static_cast<std::int32_t>(i)});
      continue;
    }
    const auto tab = Int32(fields[1]);
    if (!tab) {
      TraceBadLine(tracePrefix, lines[i]);
      continue;
    }
    list.push_back({fields[0], *tab});
  }
  return list;
}

void ReadIntervals(const std::vector<std::string>& lines, TAcc30UpdateInfo& info, const std::string& tracePrefix) {
  info.Intervals.clear();
  info.NextInterval = 0;
  if (lines.empty()) return;
  if (!lines[0].empty()) {
    if (const auto period = Int32(lines[0]))
      info.Period = *period;
    else
      TraceBadLine(tracePrefix, lines[0]);
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t bar = lines[i].find('|');
    if (bar == std::string::npos) continue;
    // Both sides of the first bar are trimmed before parsing, so "09:00 | 09:30" is read.
    const auto start = ParseTime(Trim(std::string_view(lines[i]).substr(0, bar)));
    const auto end = ParseTime(Trim(std::string_view(lines[i]).substr(bar + 1)));
    if (!start || !end) {
      TraceBadLine(tracePrefix, lines[i]);
      continue;
    }
    info.Intervals.push_back({*start, *end});
  }
}

}  // namespace qv
