/*
 * Reads the first few lines of an instrument's radar file into a TRadarReading and judges
 * downloaded copies with the same reader. ReadRadar collects up to seven lines and treats every
 * line but the last one kept as a data line. Each data line becomes one series of five values
 * clipped to 0 .. 100, and the panels come from the last data line. RadarDataLine decides whether
 * the last line is data, which tells a closed file from one cut at a line end. ReadRadarFile
 * traces the bad line, and RadarVerdict maps the reading to a verdict text.
 */
#include "RadarFile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "ServerLines.h"
#include "ServerViewParts.h"
#include "util/BadLines.h"

namespace qv {

namespace {

constexpr std::size_t RadarFieldsNeeded = 8;
constexpr std::size_t FirstDimensionField = 3;
constexpr std::size_t RadarPanelText = 40;

// A line the radar would draw: all its dimensions numbers. The file's closing line (the
// server's stamp) is none; a file that ends in one was cut at a line end.
bool RadarDataLine(std::string_view line, const QLocale& locale) {
  const std::vector<std::string> f = SplitServerLine(line);
  if (f.size() < RadarFieldsNeeded) return false;
  for (std::size_t d = 0; d < TRadarReading::SeriesCount; ++d) {
    try {
      // A text RegionalNumber rejects counts as no number, as do inf and nan.
      if (!std::isfinite(RegionalNumber(f[FirstDimensionField + d], locale))) return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

TRadarReading ReadRadar(const std::filesystem::path& file, const QLocale& locale, TBadLines& bad,
                        const std::atomic<bool>& cancelled) {
  TRadarReading r;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error("file non leggibile: " + file.filename().string());
  if (size == 0) {
    r.Empty = true;
    return r;
  }
  // Five data lines and the last line are all a reading takes; a seventh line means a
  // sixth data line, which has no series.
  std::vector<std::string> lines;
  std::vector<bool> cut;
  const bool opened = ForEachLine(file, MaxServerLine, &cancelled, [&](std::size_t, std::string_view line, bool c) {
    lines.emplace_back(line);
    cut.push_back(c);
    return lines.size() <= TRadarReading::SeriesCount + 1;
  });
  if (!opened) throw std::runtime_error("file non leggibile: " + file.filename().string());
  // The last line kept is never read as data; with no lines there is none.
  const std::size_t dataLines = lines.empty() ? 0 : lines.size() - 1;
  std::size_t k = 0;
  try {
    for (; k < dataLines; ++k) {
      if (k >= TRadarReading::SeriesCount)
        throw std::runtime_error("more than " + std::to_string(TRadarReading::SeriesCount) + " data lines");
      if (cut[k]) throw std::runtime_error("line " + std::to_string(k + 1) + ": too long");
      const std::vector<std::string> f = SplitServerLine(lines[k]);
      if (f.size() < RadarFieldsNeeded)
        throw std::runtime_error("line " + std::to_string(k + 1) + ": " + std::to_string(f.size()) + " fields, " +
                                 std::to_string(RadarFieldsNeeded) + " needed");
      std::array<std::string, TRadarReading::PanelCount> panels;
      for (std::size_t d = 0; d < TRadarReading::SeriesCount; ++d) {
        const std::string& text = f[FirstDimensionField + d];
        const double v = RegionalNumber(text, locale);
        if (!std::isfinite(v)) throw std::runtime_error("'" + text + "' is not a valid floating point value");
        // Example: 130 is drawn as 100 and its panel shows "100", while 42 keeps its own text.
        const double drawn = std::clamp(v, TRadarReading::Lowest, TRadarReading::Highest);
        r.Values[k].push_back(drawn);
        panels[d] = drawn == v ? text.substr(0, RadarPanelText) : QString::number(drawn).toStdString();
      }
      panels[5] = f[1].substr(0, RadarPanelText);
      // Panels come from the last data line only, and only when all its values read.
      if (k + 1 == dataLines) {
        r.Panels = panels;
        r.PanelsSet = true;
      }
    }
  } catch (const std::exception& e) {
    // Values pushed before the failing field stay, so that line's series may be short.
    r.Error = TBadLines::Shown(e.what());
    bad.Add(k + 1, lines[k]);
  }
  // Closed judges the last line kept, so a file cut after its data ends in a data line and is not
  // Closed.
  r.Closed = !lines.empty() && !RadarDataLine(lines.back(), locale);
  return r;
}

}  // namespace

TRadarReading ReadRadarFile(const std::filesystem::path& file, const QLocale& locale, const std::string& tracePrefix,
                            const std::atomic<bool>& cancelled) {
  TBadLines bad(tracePrefix, file.filename().string());
  TRadarReading r = ReadRadar(file, locale, bad, cancelled);
  bad.Trace();
  return r;
}

TServerVerdict RadarVerdict(const QLocale& locale) {
  return [locale](const std::filesystem::path& copy, const std::atomic<bool>& cancelled) -> std::string {
    TBadLines unsaid("", "");  // a verdict traces nothing
    const TRadarReading r = ReadRadar(copy, locale, unsaid, cancelled);
    // The copy is read before the line-end check, so an empty answer is reported as such first.
    if (r.Empty) return EmptyAnswer;
    if (std::string cut = LineEndVerdict(copy); !cut.empty()) return cut;
    if (!r.Error.empty()) return BadLine;
    if (r.Values[0].empty()) return NoValidLine;
    // A file that reads whole but ends in a data line was cut at a line end.
    return r.Closed ? std::string() : CutFile;
  };
}

}  // namespace qv
