/*
 * Reads two kinds of server text files: level profiles, where price lines come before a stamp line
 * and a header line, and last-price lists. It also gives verdicts on copies of them and matches
 * prices to profile levels. TAccProfileReader takes lines one by one and holds back the two
 * newest. Finish turns the two it holds last into the stamp and title, sorts the levels and thins
 * their texts. Bad lines go to a TBadLines, which each reader traces only after Finish, so
 * line-limit counts are included. A verdict is an empty string when the copy is usable, and
 * otherwise names the problem.
 */
#include "AccCumFiles.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "MarketLimits.h"
#include "ServerFileVerdicts.h"
#include "ServerLines.h"
#include "util/BadLines.h"
#include "util/CheckedFile.h"
#include "util/Text.h"

namespace qv {

namespace {

std::optional<double> Number(const std::string& text) {
  const std::optional<double> v = TextToFloat(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// A level's value: a finite number no bigger than the largest market volume.
std::optional<double> LevelValue(const std::string& text) {
  // An empty value field counts as a zero level, not as a bad line.
  if (text.empty()) return 0.0;
  const std::optional<double> v = Number(text);
  if (!v || std::fabs(*v) > static_cast<double>(MaxMarketVolume)) return std::nullopt;
  return v;
}

// A line that would be a level: three fields or more, a market price first.
bool LevelLine(std::string_view line) {
  const std::vector<std::string> f = SplitServerLine(line);
  if (f.size() < 3 || f[0].empty()) return false;
  const std::optional<double> price = Number(f[0]);
  return price && IsMarketPrice(*price);
}

// Keeps at most n of the items, evenly spread, in their order.
template <class T>
void KeepSpread(std::vector<T>& items, std::size_t n) {
  // When n is 0 and there are items, the loop keeps none and the vector is emptied.
  if (items.size() <= n) return;
  std::vector<T> kept;
  kept.reserve(n);
  // Takes index i × size / n: 10 items kept to 4 take indices 0, 2, 5 and 7, in the original
  // order.
  for (std::size_t i = 0; i < n; ++i) kept.push_back(std::move(items[i * items.size() / n]));
  items = std::move(kept);
}

}  // namespace

bool AccMarkText(const std::string& text) {
  // A text made only of digits, dots, commas and minus signs reads as a plain number; anything
  // else is a mark. For example, "1.5" is not a mark but "1.5 B" is.
  return !text.empty() && text.find_first_not_of("0123456789.,-") != std::string::npos;
}

TAccProfileReader::TAccProfileReader(bool sidePanel, TBadLines& bad) : sidePanel_(sidePanel), bad_(bad) {}

void TAccProfileReader::Line(std::size_t lineNo, std::string_view line, bool cut) {
  // A line is a data line once two more follow it: the last two are stamp and header.
  if (tail_.empty()) tailNo_ = lineNo;
  tail_.emplace_back(std::string(line), cut);
  if (tail_.size() <= 2) return;
  auto [text, wasCut] = std::move(tail_.front());
  tail_.pop_front();
  DataLine(tailNo_++, text, wasCut);
}

void TAccProfileReader::DataLine(std::size_t lineNo, const std::string& line, bool cut) {
  // Once the limit is reached, every later line is only counted, cut or not, and Finish reports
  // the count.
  if (profile_.Levels.size() >= MaxAccLevels) {
    ++pastLimit_;
    return;
  }
  if (cut) {
    // Bad lines are reported with 1-based numbers.
    bad_.Add(lineNo + 1, line);
    return;
  }
  const std::vector<std::string> f = SplitServerLine(line);
  // Lines with fewer than three fields, or with no price, are skipped without being counted as
  // bad.
  if (f.size() < 3) return;
  const std::optional<double> value = LevelValue(f[2]);
  const bool labelled = f.size() > 3 && !f[3].empty();
  const bool fifth = f.size() == 5 && !f[4].empty();
  if (f[0].empty()) return;  // no level: no bar and no label
  const std::optional<double> price = Number(f[0]);
  if (!price || !IsMarketPrice(*price) || !value) {
    bad_.Add(lineNo + 1, line);
    return;
  }
  TAccLevel level{*price, *value, {}, lineNo};
  if (sidePanel_) {
    // The side panel shows the price text only when field 3 is set, followed by a space and field
    // 4 whenever there are exactly five fields.
    if (labelled) level.Text = f.size() == 5 ? f[0] + " " + f[4] : f[0];
  } else {
    // The main chart prefers a non-empty field 4, and falls back to the price text when field 3 is
    // set. A set field 3 also adds the price to the label list.
    level.Text = fifth ? f[4] : labelled ? f[0] : "";
    if (labelled) profile_.Labels.emplace_back(*price, f[0]);
  }
  profile_.Levels.push_back(std::move(level));
}

std::optional<TAccProfile> TAccProfileReader::Finish() {
  bad_.Limit("livelli", pastLimit_);
  // Fewer than two lines leave no stamp and header, so there is no profile.
  if (tail_.size() < 2) return std::nullopt;
  TAccProfile profile = std::move(profile_);
  profile.Stamp = tail_[0].first;
  const std::vector<std::string> header = SplitServerLine(tail_[1].first);
  if (!header.empty()) profile.Title = header.back();
  // The sort is stable, so levels with equal prices keep file order, and TLevelMatcher::Match
  // returns the earliest of them.
  std::stable_sort(profile.Levels.begin(), profile.Levels.end(),
                   [](const TAccLevel& a, const TAccLevel& b) { return a.Price < b.Price; });
  std::stable_sort(profile.Labels.begin(), profile.Labels.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  KeepSpread(profile.Labels, MaxAccLabels);
  // Bar texts beyond the limit go, an even spread of them stays.
  std::vector<std::size_t> texts;
  for (std::size_t i = 0; i < profile.Levels.size(); ++i)
    if (!profile.Levels[i].Text.empty()) texts.push_back(i);
  // Thinning starts only when more levels carry text than MaxAccLabels allows.
  if (texts.size() > MaxAccLabels) {
    // The file's first marks stay whatever the spread.
    std::vector<std::size_t> first;
    for (std::size_t i : texts)
      if (AccMarkText(profile.Levels[i].Text)) first.push_back(i);
    auto earlier = [&](std::size_t a, std::size_t b) { return profile.Levels[a].Line < profile.Levels[b].Line; };
    const std::size_t firstCount = std::min(first.size(), FirstAccMarks);
    // Keeps up to FirstAccMarks mark texts, chosen as the ones with the lowest file line numbers.
    std::partial_sort(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(firstCount), first.end(), earlier);
    first.resize(firstCount);
    // set_difference and merge need both ranges sorted by level index, so the chosen marks are put
    // back in index order.
    std::sort(first.begin(), first.end());
    std::vector<std::size_t> rest;
    std::set_difference(texts.begin(), texts.end(), first.begin(), first.end(), std::back_inserter(rest));
    // The remaining texts share whatever room the early marks leave, spread evenly over price
    // order.
    KeepSpread(rest, MaxAccLabels - first.size());
    std::vector<std::size_t> kept;
    std::merge(first.begin(), first.end(), rest.begin(), rest.end(), std::back_inserter(kept));
    std::size_t k = 0;
    for (std::size_t i : texts) {
      if (k < kept.size() && kept[k] == i) {
        ++k;
        continue;
      }
      // Only dropped texts that count as marks are added to MarksDropped.
      profile.MarksDropped += AccMarkText(profile.Levels[i].Text) ? 1 : 0;
      profile.Levels[i].Text.clear();
    }
  }
  return profile;
}

std::optional<TAccProfile> ReadAccProfile(const std::vector<std::string>& lines, bool sidePanel,
                                          const std::string& tracePrefix) {
  TBadLines bad(tracePrefix, "profilo");
  TAccProfileReader reader(sidePanel, bad);
  // Lines in memory are numbered from 0 and are never cut.
  for (std::size_t i = 0; i < lines.size(); ++i) reader.Line(i, lines[i], false);
  std::optional<TAccProfile> profile = reader.Finish();
  bad.Trace();
  return profile;
}

std::optional<TAccProfile> ReadAccProfileFile(const std::filesystem::path& file, bool sidePanel,
                                              const std::string& tracePrefix, const std::atomic<bool>* cancelled) {
  TBadLines bad(tracePrefix, file.filename().string());
  TAccProfileReader reader(sidePanel, bad);
  if (!ForEachLine(file, MaxServerLine, cancelled, [&](std::size_t no, std::string_view line, bool cut) {
        reader.Line(no, line, cut);
        return true;
      }))
    return std::nullopt;
  std::optional<TAccProfile> profile = reader.Finish();
  bad.Trace();
  return profile;
}

std::string AccProfileVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
  if (std::string cut = LineEndVerdict(copy); !cut.empty()) return cut;
  // The reader's bad lines go to an empty TBadLines that is never traced.
  TBadLines unsaid("", "");  // a verdict traces nothing
  TAccProfileReader reader(false, unsaid);
  std::string tail[2];  // the last two lines, the newest second
  ForEachCheckedLine(copy, MaxServerFileBytes, MaxServerLine, &cancelled,
                     [&](std::size_t no, std::string_view line, bool cut) {
                       reader.Line(no, line, cut);
                       tail[0] = std::move(tail[1]);
                       tail[1] = line;
                       return true;
                     });
  const std::optional<TAccProfile> profile = reader.Finish();
  if (!profile || profile->Levels.empty()) return NoValidLine;
  // A level-like line among the last two means the stamp and header are missing, so the file ended
  // early.
  if (LevelLine(tail[0]) || LevelLine(tail[1])) return CutFile;
  return {};
}

double ScaleLastPrice(const std::string& product, double price) {
  auto has = [&](const char* text) { return product.find(text) != std::string::npos; };
  // The first match wins, so "ESTX" is tested before "ES", which it contains. For example, an "ES"
  // price of 4500.25 becomes 450025 and a "EUR" price of 1.0850 becomes 10850.
  if (has("BTP")) return price * 100;
  if (has("DAX")) return std::trunc(price);
  if (has("ESTX")) return price;
  if (has("ES")) return price * 100;
  if (has("EUR")) return price * 10000;
  if (has("GBL")) return price * 100;
  if (has("NQ")) return std::trunc(price);
  return price;
}

namespace {

// One line of the last-price file; false for a bad line.
bool LastPriceLine(std::string_view line, std::vector<TLastPrice>& out) {
  const std::vector<std::string> f = SplitServerLine(line);
  // A blank line is not counted as bad.
  if (f.empty()) return true;
  const std::optional<double> price = f.size() >= 3 ? Number(f[2]) : std::nullopt;
  if (!price || !IsMarketPrice(*price)) return false;
  out.push_back({f[0], ScaleLastPrice(f[0], *price)});
  return true;
}

}  // namespace

std::vector<TLastPrice> ReadLastPrices(const std::vector<std::string>& lines, const std::string& tracePrefix) {
  TBadLines bad(tracePrefix, "LastServerUpdate.txt");
  std::vector<TLastPrice> out;
  // Only the first MaxLastPriceLines lines are read; the rest are counted for the limit report.
  for (std::size_t i = 0; i < lines.size() && i < MaxLastPriceLines; ++i)
    if (!LastPriceLine(lines[i], out)) bad.Add(i + 1, lines[i]);
  bad.Limit("righe", lines.size() > MaxLastPriceLines ? lines.size() - MaxLastPriceLines : 0);
  bad.Trace();
  return out;
}

std::vector<TLastPrice> ReadLastPricesFile(const std::filesystem::path& file, const std::string& tracePrefix,
                                           std::string* lastSummary, const std::atomic<bool>* cancelled) {
  TBadLines bad(tracePrefix, file.filename().string());
  std::vector<TLastPrice> out;
  std::size_t past = 0;
  ForEachLine(file, MaxServerLine, cancelled, [&](std::size_t no, std::string_view line, bool cut) {
    if (no >= MaxLastPriceLines) {
      ++past;
      return true;
    }
    if (cut || !LastPriceLine(line, out)) bad.Add(no + 1, line);
    return true;
  });
  bad.Limit("righe", past);
  bad.Trace(lastSummary);
  return out;
}

std::string LastPricesVerdict(const std::filesystem::path& copy, const std::atomic<bool>& cancelled) {
  if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
  if (std::string cut = LineEndVerdict(copy); !cut.empty()) return cut;
  std::vector<TLastPrice> read;
  ForEachCheckedLine(copy, MaxServerFileBytes, MaxServerLine, &cancelled,
                     [&](std::size_t no, std::string_view line, bool cut) {
                       if (!cut) LastPriceLine(line, read);
                       // The scan stops at the first valid line or at the line limit, since one
                       // valid line is enough for the verdict.
                       return read.empty() && no + 1 < MaxLastPriceLines;
                     });
  return read.empty() ? NoValidLine : std::string();
}

// levels must be sorted by ascending price, as Finish leaves them, because Match uses lower_bound.
// gap_ becomes the smallest positive step between neighbours and longest_ the largest value.
TLevelMatcher::TLevelMatcher(const std::vector<TAccLevel>& levels) : levels_(levels) {
  for (std::size_t i = 1; i < levels.size(); ++i) {
    const double d = levels[i].Price - levels[i - 1].Price;
    if (d > 0) gap_ = std::min(gap_, d);
  }
  for (const TAccLevel& l : levels) longest_ = std::max(longest_, l.Value);
}

double TLevelMatcher::Tolerance(double price) const {
  // What decimal texts read into doubles and scaled ("ES" x100) differ by, never as much
  // as a thousandth of the gap between two levels: a price between two levels is on none.
  return std::min(std::abs(price) * 1e-9, gap_ / 1000);
}

std::optional<std::size_t> TLevelMatcher::Match(double price) const {
  if (levels_.empty() || !std::isfinite(price)) return std::nullopt;
  const double tolerance = Tolerance(price);
  // The first level at or above the price less the tolerance: of equal prices the first,
  // as a scan from the bottom finds it.
  const auto at = std::lower_bound(levels_.begin(), levels_.end(), price - tolerance,
                                   [](const TAccLevel& l, double p) { return l.Price < p; });
  // With levels 10, 20, 30, a price of 20 matches index 1, while 25 finds 30 above its tolerance
  // and matches none.
  if (at == levels_.end() || at->Price > price + tolerance) return std::nullopt;
  return static_cast<std::size_t>(at - levels_.begin());
}

std::optional<std::size_t> MatchLevel(const std::vector<TAccLevel>& levels, double price) {
  // This builds a matcher on every call, rescanning all levels; one TLevelMatcher serves many
  // prices.
  return TLevelMatcher(levels).Match(price);
}

std::vector<std::size_t> SideLabelPoints(std::size_t count) {
  std::vector<std::size_t> out;
  // For example, count 25 gives step 2 and points 0, 2, …, 22, which is 12 in all; count 0 or 1
  // gives none, and the last index is never included.
  const std::size_t step = std::max<std::size_t>(1, count / 10);
  for (std::size_t k = 0; k + step < count; k += step) out.push_back(k);
  return out;
}

}  // namespace qv
