/*
 * Reads the analysis server's list files into lines, parses each kind of list, and builds the
 * verdicts that judge a downloaded copy before it replaces the last good one. Each public reader
 * wraps a private parser with a TBadLines that gathers skipped lines and traces them once. The
 * verdicts run those same parsers with a TBadLines that traces nothing, so a copy is judged just
 * as it would later be read.
 */
#include "ServerListFiles.h"

#include "ServerLines.h"
#include "util/BadLines.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Names of exactly MaxListName (200) characters pass; 201 are refused.
bool LongName(const std::string& name) { return name.size() > MaxListName; }

// Text that is not a number, or is out of the 32-bit range (e.g. "3000000000"), gives nothing
// rather than a wrapped value.
std::optional<std::int32_t> Int32(const std::string& text) {
  const auto v = TextToInt(text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

namespace {

// Lines past MaxListEntries are only counted in past, not stored. A line longer than MaxListName *
// 4 arrives cut: it is reported as bad under its 1-based number. With keepPlaces it is kept as an
// empty string, so every later line keeps its file index.
std::vector<std::string> ListLines(const std::filesystem::path& file, TBadLines& bad, const std::atomic<bool>* cancelled,
                                   bool keepPlaces) {
  std::vector<std::string> lines;
  std::size_t past = 0;
  ForEachLine(file, MaxListName * 4, cancelled, [&](std::size_t no, std::string_view line, bool cut) {
    if (lines.size() >= MaxListEntries) {
      ++past;
      return true;
    }
    // A line no list entry can be says nothing; its place may count (a line's index).
    if (cut) bad.Add(no + 1, line);
    if (!cut || keepPlaces) lines.emplace_back(cut ? std::string_view() : line);
    return true;
  });
  // Reports how many lines the entry cap dropped.
  bad.Limit("righe", past);
  return lines;
}

}  // namespace

std::vector<std::string> ReadListLines(const std::filesystem::path& file, const std::string& tracePrefix,
                                       const std::atomic<bool>* cancelled, bool keepPlaces) {
  TBadLines bad(tracePrefix, file.filename().string());
  std::vector<std::string> lines = ListLines(file, bad, cancelled, keepPlaces);
  bad.Trace();
  return lines;
}

std::optional<std::string> ReadImagesFolder(const std::vector<std::string>& lines, const std::string& tracePrefix) {
  // No lines, or an empty first line, names no folder; the caller then keeps the pictures in the
  // lists' own folder.
  if (lines.empty() || lines.front().empty()) return std::nullopt;
  const std::string& url = lines.front();
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
    WriteTrace(tracePrefix + " : indirizzo immagini non valido --> " + TBadLines::Shown(url));
    return std::nullopt;
  }
  return url + "/";
}

std::vector<TAccumulateDynamic> ReadAccumulateList(const std::vector<std::string>& lines) {
  std::vector<TAccumulateDynamic> list;
  for (const std::string& line : lines) {
    const std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    // Splits at the first '|': "a|b|c" gives FileStem "a" and Title "b|c". Lines with no '|' are
    // skipped without being reported.
    TAccumulateDynamic entry{line.substr(0, bar), line.substr(bar + 1)};
    if (LongName(entry.FileStem) || LongName(entry.Title) || list.size() >= MaxListEntries) continue;
    list.push_back(std::move(entry));
  }
  return list;
}

namespace {

void ReadProducts(const std::vector<std::string>& lines, std::vector<std::string>& kinds, std::vector<TNamedId>& products,
                  TBadLines& bad) {
  kinds.clear();
  products.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitDelimited(lines[i], '|');
    if (fields.empty()) continue;  // an empty line
    if (i == 0) {
      for (const std::string& kind : fields)
        if (!LongName(kind) && kinds.size() < MaxListEntries) kinds.push_back(kind);
      if (kinds.size() < fields.size()) bad.Add(i + 1, lines[i]);
      continue;
    }
    // A product needs a second field holding an integer id; fields after the second are ignored.
    const auto id = fields.size() > 1 ? Int32(fields[1]) : std::nullopt;
    if (!id || LongName(fields[0]) || products.size() >= MaxListEntries) {
      bad.Add(i + 1, lines[i]);
      continue;
    }
    products.push_back({fields[0], *id});
  }
}

std::vector<TNamedId> ReadFutures(const std::vector<std::string>& lines, TBadLines& bad) {
  std::vector<TNamedId> list;
  // Starts at 1 so the heading line is never read as a future.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitDelimited(lines[i], ',');
    if (fields.empty()) continue;
    const auto tab = fields.size() == 1 ? std::optional<std::int32_t>(static_cast<std::int32_t>(i)) : Int32(fields[1]);
    if (!tab || LongName(fields[0]) || list.size() >= MaxListEntries) {
      bad.Add(i + 1, lines[i]);
      continue;
    }
    list.push_back({fields[0], *tab});
  }
  return list;
}

void ReadIntervalLines(const std::vector<std::string>& lines, TAcc30UpdateInfo& info, TBadLines& bad) {
  info.Intervals.clear();
  // Intervals are always rebuilt from scratch. Period is changed only by a non-empty first line
  // that reads as an integer.
  info.NextInterval = 0;
  if (lines.empty()) return;
  if (!lines[0].empty()) {
    if (const auto period = Int32(lines[0]))
      info.Period = *period;
    else
      bad.Add(1, lines[0]);
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t bar = lines[i].find('|');
    // Lines with no '|' are skipped without being reported.
    if (bar == std::string::npos) continue;
    const auto start = ParseTime(Trim(std::string_view(lines[i]).substr(0, bar)));
    const auto end = ParseTime(Trim(std::string_view(lines[i]).substr(bar + 1)));
    if (!start || !end || info.Intervals.size() >= MaxListEntries) {
      bad.Add(i + 1, lines[i]);
      continue;
    }
    info.Intervals.push_back({*start, *end});
  }
}

}  // namespace

void ReadProductFile(const std::vector<std::string>& lines, std::vector<std::string>& kinds,
                     std::vector<TNamedId>& products, const std::string& tracePrefix) {
  TBadLines bad(tracePrefix, ProductListFile);
  ReadProducts(lines, kinds, products, bad);
  bad.Trace();
}

std::vector<TNamedId> ReadFutureList(const std::vector<std::string>& lines, const std::string& tracePrefix) {
  TBadLines bad(tracePrefix, FutureListFile);
  std::vector<TNamedId> list = ReadFutures(lines, bad);
  bad.Trace();
  return list;
}

void ReadIntervals(const std::vector<std::string>& lines, TAcc30UpdateInfo& info, const std::string& tracePrefix) {
  TBadLines bad(tracePrefix, "intervalli");
  ReadIntervalLines(lines, info, bad);
  bad.Trace();
}

namespace {

// What a list's lines say of the copy, read by its own reader; bad: what the reader
// skipped.
using TListJudge = std::string (*)(const std::vector<std::string>& lines, TBadLines& bad);

// The accumulate reader reports nothing, so its copy is refused only when no line yields an entry.
std::string JudgeAccumulateList(const std::vector<std::string>& lines, TBadLines&) {
  return ReadAccumulateList(lines).empty() ? NoValidLine : std::string();
}

std::string JudgeProducts(const std::vector<std::string>& lines, TBadLines& bad) {
  std::vector<std::string> kinds;
  std::vector<TNamedId> products;
  ReadProducts(lines, kinds, products, bad);
  return products.empty() ? NoValidLine : std::string();
}

std::string JudgeFutures(const std::vector<std::string>& lines, TBadLines& bad) {
  return ReadFutures(lines, bad).empty() ? NoValidLine : std::string();
}

// Stricter than the others: any line the reader reports makes the whole copy BadLine. An empty
// first line with no window is NoValidLine.
std::string JudgeIntervals(const std::vector<std::string>& lines, TBadLines& bad) {
  TAcc30UpdateInfo info;
  ReadIntervalLines(lines, info, bad);
  if (bad.Count() > 0) return BadLine;
  return lines.empty() || (lines[0].empty() && info.Intervals.empty()) ? NoValidLine : std::string();
}

}  // namespace

TServerVerdict ListFileVerdict(std::string_view localName) {
  if (localName == AnalysisListFile) return TextVerdict;
  // An empty first line names no folder (it replaces no copy that names one); another
  // scheme is its reader's to refuse.
  if (localName == ImagesPathFile)
    return [](const std::filesystem::path& copy, const std::atomic<bool>&) { return LineEndVerdict(copy); };
  TListJudge judge = nullptr;
  if (localName == AccumulateListFile) judge = JudgeAccumulateList;
  if (localName == ProductListFile) judge = JudgeProducts;
  if (localName == FutureListFile) judge = JudgeFutures;
  if (localName == Acc30TrendIntervalsFile || localName == Acc30HistoryIntervalsFile) judge = JudgeIntervals;
  if (!judge) return {};
  // The checks run in order: an empty copy first, then a last line cut short, then the list's own
  // reader over every line, with places kept.
  return [judge](const std::filesystem::path& copy, const std::atomic<bool>& cancelled) -> std::string {
    if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
    if (std::string cut = LineEndVerdict(copy); !cut.empty()) return cut;
    // An empty prefix and name, because a verdict only returns text and never traces.
    TBadLines unsaid("", "");  // a verdict traces nothing
    const std::vector<std::string> lines = ListLines(copy, unsaid, &cancelled, true);
    return judge(lines, unsaid);
  };
}

// Only the start-up lists may come back shorter than their last copy; any other name never may.
TShrink ListMayShrink(std::string_view localName) {
  for (std::string_view list : StartupListFiles)
    if (localName == list) return TShrink::Lines;
  return TShrink::Never;
}

}  // namespace qv
