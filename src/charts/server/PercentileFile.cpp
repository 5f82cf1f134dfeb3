/*
 * Reads an instrument's percentile file line by line into a TPercentReading, keeping only a moving
 * window of the newest lines, and judges downloaded copies with the same reader. ReadPercent does
 * the work for both callers: ReadPercentFile traces the bad lines it collected, while
 * PercentVerdict passes a silent TBadLines and turns the outcome into a verdict text. Once the
 * lines are read, the window is renumbered from 0 and the series and label times are filled. Only
 * a reading without Error goes on to the MIN/GAP study and the panel captions.
 */
#include "PercentileFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "MarketLimits.h"
#include "ServerLines.h"
#include "ServerViewParts.h"
#include "util/BadLines.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"

namespace qv {

namespace {

constexpr std::size_t FieldsNeeded = 8;  // a used line has more than 7 fields
constexpr std::size_t PriceField = 2;
constexpr std::size_t FirstValueField = 3;
// Captions taken from the file's time field are cut to this many characters.
constexpr std::size_t MaxPanelText = 40;

std::runtime_error IndexError(long long index) {
  return std::runtime_error("List index out of bounds (" + std::to_string(index) + ")");
}

// A number that does not fit a double or is none (inf, nan, 1e999) with either decimal
// separator: a value no market has, not a text that is no number.
bool NumberBeyondRange(const std::string& text) {
  // Commas become dots because std::from_chars reads only '.'; a text that parses only in part,
  // such as "12abc", gives false, so the caller rethrows and the reading stops.
  std::string t = Trim(text);
  std::replace(t.begin(), t.end(), ',', '.');
  if (t.empty()) return false;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ptr != t.data() + t.size()) return false;
  // Example: "1e999" gives result_out_of_range and "inf" parses to a non-finite value, so both
  // count as bad lines instead of stopping the reading.
  return ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(v));
}

// One used line of the window: its points and label, as far as the reading got.
struct UsedLine {
  std::size_t lineNo = 0;
  double price = 0;
  double time = std::numeric_limits<double>::quiet_NaN();
  std::array<double, TPercentReading::SeriesCount - 1> values{};
  // How many of the five value fields were read; a line whose value throws keeps the ones before
  // it, so its later series stop short while the price series keeps the point.
  int valuesRead = 0;
};

// Shows a panel number with the locale's decimal separator, up to 15 significant digits and no
// grouping, so 1234.5 under a comma locale reads "1234,5".
QString GeneralFloat(double v, const QLocale& system) {
  QLocale locale = system;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(v, 'g', 15);
}

}  // namespace

std::vector<int> StudyMarks(const std::vector<double>& values, int min, int gap) {
  std::vector<int> marks;
  if (min <= 0) return marks;
  const int n = static_cast<int>(values.size());
  // For each point from min on, low is the smallest of the min points before it. Example: min 2,
  // gap 10, values 5, 8, 20, 21: at p 2 low is 5 and 20 - 5 > 10, so 3 is marked; at p 3 low is 8
  // and 21 - 8 > 10, but p + 1 is 4, past the last point, so nothing is marked.
  for (int p = min; p < n; ++p) {
    const double low = *std::min_element(values.begin() + (p - min), values.begin() + p);
    if (values[static_cast<std::size_t>(p)] - low > gap && p + 1 < n) marks.push_back(p + 1);
  }
  return marks;
}

bool ParsePositiveFloat(const std::string& text, double& value, const QLocale& locale) {
  std::string t = text;
  // The other separator becomes the locale's, so "1,5" and "1.5" both read under either locale.
  if (locale.decimalPoint() == ".")
    std::replace(t.begin(), t.end(), ',', '.');
  else
    std::replace(t.begin(), t.end(), '.', ',');
  if (t.empty()) return false;
  value = RegionalNumber(t, locale);
  // NaN compares false here, so the caller has to test isnan itself to tell it from a value not
  // above 0.
  return value > 0;
}

namespace {

TPercentReading ReadPercent(const std::filesystem::path& file, const TPercentSettings& settings, TBadLines& bad,
                            const std::atomic<bool>& cancelled) {
  TPercentReading r;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error("file non leggibile: " + file.filename().string());
  if (size == 0) return r;  // an empty answer is no reading

  // A MaxLines of 0 is taken as 1, so the window always holds the current line.
  const std::size_t maxLines = std::max<std::size_t>(settings.MaxLines, 1);
  std::deque<UsedLine> used;
  std::size_t lines = 0;
  bool anyData = false;
  // Field 1 of the file's last line, for the last panel; none when it has no field 1.
  std::optional<std::string> lastTime;
  auto readLine = [&](std::size_t no, std::string_view text, bool cut) {
    lines = no + 1;
    // Only the newest lines stay; the window moves with every line.
    while (!used.empty() && used.front().lineNo + maxLines <= no) used.pop_front();
    // Cleared on every line, so after the loop it holds field 1 of the file's last line only, or
    // nothing when that line had fewer than two fields.
    lastTime.reset();
    if (cut) {
      bad.Add(no + 1, text);
      return true;
    }
    const std::vector<std::string> f = SplitServerLine(text);
    if (f.size() >= 2) lastTime = f[1].substr(0, MaxPanelText);
    // Short lines are skipped without counting as bad.
    if (f.size() < FieldsNeeded) return true;
    try {
      double price = 0;
      bool positive = false;
      try {
        positive = ParsePositiveFloat(f[PriceField], price, settings.Locale);
      } catch (const std::exception&) {
        // Only a number beyond a double's range counts as a bad line; any other parse failure is
        // rethrown to the outer catch and stops the reading.
        if (!NumberBeyondRange(f[PriceField])) throw;
        bad.Add(no + 1, text);
        return true;
      }
      // Tested before positive: a NaN price is not above 0 and would otherwise be skipped
      // silently.
      if (std::isnan(price)) {
        bad.Add(no + 1, text);
        return true;
      }
      if (!positive) return true;
      if (!IsMarketPrice(price)) {
        bad.Add(no + 1, text);
        return true;
      }
      anyData = true;
      used.push_back({no, price});
      UsedLine& u = used.back();
      // The time's ":" is read as it stands, whatever separator the system uses.
      const std::string stamp = f[0] + " " + f[1];
      const std::optional<DateTime> when = ParseDateTime(stamp);
      // A date that does not read stops the reading, but the line's point was already pushed, so
      // it stays with a NaN time.
      if (!when) throw std::runtime_error("'" + TBadLines::Shown(stamp) + "' is not a valid date and time");
      u.time = *when;
      for (std::size_t k = FirstValueField; k < FieldsNeeded; ++k) {
        u.values[k - FirstValueField] = WholeNumber(f[k]);
        ++u.valuesRead;
      }
    } catch (const std::exception& e) {
      // The reading stops here; what came before it is shown.
      anyData = true;
      // anyData is set so that a reading stopping on its first usable line returns this Error
      // instead of throwing "no data line".
      r.Error = TBadLines::Shown(e.what());
      bad.Add(no + 1, text);
      return false;
    }
    return true;
  };
  if (!ForEachLine(file, MaxServerLine, &cancelled, readLine))
    throw std::runtime_error("file non leggibile: " + file.filename().string());
  const std::size_t first = lines > maxLines ? lines - maxLines : 0;
  bad.Limit("righe", first);
  if (!anyData) throw std::runtime_error("no data line");

  r.LineCount = static_cast<std::int32_t>(lines - first);
  // One label time per X, skipped and bad lines included, so LabelTimes lines up with the view's
  // positions.
  r.LabelTimes.assign(lines - first, std::numeric_limits<double>::quiet_NaN());
  for (const UsedLine& u : used) {
    const double x = static_cast<double>(u.lineNo - first);
    r.Keys[0].push_back(x);
    r.Values[0].push_back(u.price);
    if (!std::isnan(u.time)) r.LabelTimes[u.lineNo - first] = u.time;
    // Series k + 1 takes field k + 3, so Values[3] holds the "80 Sessioni" field the study reads.
    for (int k = 0; k < u.valuesRead; ++k) {
      r.Keys[static_cast<std::size_t>(k + 1)].push_back(x);
      r.Values[static_cast<std::size_t>(k + 1)].push_back(u.values[static_cast<std::size_t>(k)]);
    }
  }
  // A stopped reading keeps its points but gets no marks, panels or ViewUpdate.
  if (!r.Error.empty()) return r;

  if (settings.StudiesEnabled) {
    // Marks are kept only where they index a price point.
    for (int p : StudyMarks(r.Values[3], settings.StudyMin, settings.StudyGap))
      if (p < static_cast<int>(r.Values[0].size())) r.Marks.push_back(p);
  }
  try {
    const long long last = static_cast<long long>(r.Values[0].size()) - 1;
    for (int j = 0; j < TPercentReading::SeriesCount; ++j) {
      const std::vector<double>& v = r.Values[static_cast<std::size_t>(j)];
      // Throws when the reading has no points or a series is shorter than the price series;
      // PanelsSet then counts the captions already filled.
      if (last < 0 || last >= static_cast<long long>(v.size())) throw IndexError(last);
      r.Panels[static_cast<std::size_t>(j)] =
          GeneralFloat(v[static_cast<std::size_t>(last)], settings.Locale).toStdString();
      r.PanelsSet = j + 1;
    }
    // The time caption comes from the file's last line, even when that line was skipped or bad.
    if (!lastTime) throw IndexError(1);
    r.Panels[6] = *lastTime;
    r.PanelsSet = TPercentReading::PanelCount;
  } catch (const std::exception& e) {
    r.Error = e.what();
    return r;
  }
  r.ViewUpdate = true;
  return r;
}

}  // namespace

TPercentReading ReadPercentFile(const std::filesystem::path& file, const TPercentSettings& settings,
                                const std::string& tracePrefix, const std::atomic<bool>& cancelled) {
  // Bad lines are traced whether the reading succeeds or throws; the exception then goes on to the
  // caller.
  TBadLines bad(tracePrefix, file.filename().string());
  try {
    TPercentReading r = ReadPercent(file, settings, bad, cancelled);
    bad.Trace();
    return r;
  } catch (...) {
    bad.Trace();
    throw;
  }
}

TServerVerdict PercentVerdict(const TPercentSettings& settings) {
  return [settings](const std::filesystem::path& copy, const std::atomic<bool>& cancelled) -> std::string {
    if (std::string empty = EmptyVerdict(copy); !empty.empty()) return empty;
    if (std::string cut = LineEndVerdict(copy); !cut.empty()) return cut;
    TBadLines unsaid("", "");  // a verdict traces nothing
    try {
      const TPercentReading r = ReadPercent(copy, settings, unsaid, cancelled);
      // Any stopped reading makes the copy bad, even when earlier lines read.
      return r.Error.empty() ? std::string() : BadLine;
    } catch (const std::exception&) {
      return NoValidLine;  // no data line, or no file to read
    }
  };
}

}  // namespace qv
