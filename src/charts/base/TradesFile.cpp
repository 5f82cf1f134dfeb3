/*
 * Reads the trade and event mark files into records and places trades on chart points. TradeOfLine
 * and EventOfLine each parse one line and flag a malformed one. ParseLines runs either of them
 * over a whole text, collecting the results and tracing one summary of the bad lines.
 * ReadDownloadText supplies such text from the download folder, and PlaceTrades maps the parsed
 * trades to point indices by their times.
 */
#include "TradesFile.h"

#include <filesystem>
#include <stdexcept>

#include "util/BadLines.h"
#include "util/CheckedFile.h"
#include "util/SafeNames.h"

#include "util/Text.h"

namespace qv {

std::optional<TTradeLine> TradeOfLine(std::string_view line, std::string_view code, bool& bad) {
  bad = false;
  if (line.empty()) return std::nullopt;
  const std::vector<std::string> f = SplitString('|', line);
  // The code test comes before the field count, so a short line of another symbol is skipped
  // without being called bad.
  if (f[0] != code) return std::nullopt;
  const auto time = f.size() >= 6 ? TextToFloat(Trim(f[1])) : std::nullopt;
  const auto price = f.size() >= 6 ? TextToFloat(Trim(f[2])) : std::nullopt;
  if (!time || !price) {
    bad = true;
    return std::nullopt;
  }
  // Any side other than "B" is short.
  const bool isLong = f[3] == "B";
  return TTradeLine{*time, *price, isLong, (isLong ? "+ " : "- ") + f[4] + " / " + f[5]};
}

std::optional<TEventLine> EventOfLine(std::string_view line, bool& bad) {
  bad = false;
  if (line.empty()) return std::nullopt;
  const std::vector<std::string> f = SplitString('|', line);
  const auto time = f.size() >= 2 ? TextToFloat(Trim(f[0])) : std::nullopt;
  if (!time) {
    bad = true;
    return std::nullopt;
  }
  // Fields past the second are ignored; for example "1|Open#Gap" gives the text "Open" and "Gap"
  // on two lines.
  std::string lines = f[1];
  for (char& c : lines)
    if (c == '#') c = '\n';
  return TEventLine{*time, lines};
}

namespace {

// Every line of text through one, the bad ones counted and traced once for the file.
template <class Line, class Of>
std::vector<Line> ParseLines(std::string_view text, const char* reader, const char* file, std::string* firstBad,
                             Of of) {
  std::vector<Line> out;
  TBadLines bad(reader, file);
  std::size_t lineNo = 0;
  for (std::string line : SplitString('\n', text)) {
    ++lineNo;
    // Drops the CR of CRLF line ends, so the last field and the shown bad line carry no carriage
    // return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool wrong = false;
    if (auto l = of(line, wrong)) out.push_back(std::move(*l));
    if (!wrong) continue;
    bad.Add(lineNo, line);
    // Only the first bad line of the text is kept, and only while the caller's string is still
    // empty.
    if (firstBad && firstBad->empty()) *firstBad = TBadLines::Shown(line);
  }
  bad.Trace();
  return out;
}

}  // namespace

std::vector<TTradeLine> ParseTradesText(std::string_view text, std::string_view code, std::string* firstBad) {
  return ParseLines<TTradeLine>(text, "ReadTradesFile", "TRADES.txt", firstBad,
                                [code](std::string_view l, bool& bad) { return TradeOfLine(l, code, bad); });
}

std::vector<TEventLine> ParseEventsText(std::string_view text, std::string* firstBad) {
  return ParseLines<TEventLine>(text, "ReadEventiFile", "EVENTI", firstBad, EventOfLine);
}

std::optional<std::string> ReadDownloadText(const std::string& folder, std::string_view name) {
  const auto path = SafePathIn(folder, name);
  // A name that SafePathIn rejects is treated like a missing file.
  if (!path) return std::nullopt;
  TCheckedText text = ReadCheckedFile(*path, MaxDownloadTextBytes);
  if (text.Check == TFileCheck::Missing) return std::nullopt;
  if (!text) {
    TraceFileOnce("ReadDownloadText", *path, text.Problem);
    throw std::runtime_error(text.Problem);
  }
  return std::move(text.Text);
}

bool HasLines(std::string_view text) { return text.find_first_not_of("\r\n") != std::string_view::npos; }

std::vector<TTradeMark> PlaceTrades(const std::vector<TTradeLine>& lines, const std::vector<DateTime>& times,
                                    std::int32_t n) {
  std::vector<TTradeMark> out;
  n = std::min<std::int32_t>(n, static_cast<std::int32_t>(times.size()));
  std::int32_t start = 0;
  for (const TTradeLine& t : lines)
    for (std::int32_t k = start; k + 1 < n; ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (times[at] <= t.Time && t.Time < times[at + 1]) {
        out.push_back({k + 1, t.Price, t.Long, t.Label});
        // From the same interval: a second trade between the same two points keeps its mark.
        start = k;
        break;
      }
    }
  return out;
}

}  // namespace qv
