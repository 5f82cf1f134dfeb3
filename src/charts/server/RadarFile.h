#pragma once
// The radar file of one instrument, read off the GUI thread: up to five data lines (the
// file's last line is no data line), each "x|time|y|true range|volume|direction|swing|
// multiplier". Only the first lines are read, so a file of any size costs a few lines.

#include <QLocale>

#include <array>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "ServerFileVerdicts.h"

namespace qv {

struct TRadarReading {
  static constexpr int SeriesCount = 5;
  static constexpr int PanelCount = 6;
  static constexpr double Lowest = 0;
  static constexpr double Highest = 100;
  bool Empty = false;  // an empty answer: nothing to read
  // The values of each series by dimension, in the circle's 0 .. 100.
  std::array<std::vector<double>, SeriesCount> Values;
  // The last data line's fields as the panels show them (a clipped value as drawn).
  std::array<std::string, PanelCount> Panels;
  bool PanelsSet = false;
  std::string Error;  // the reading stopped here; what came before it stays
  bool Closed = false;  // the last line is the closing stamp, no data line
};

// Numbers in the decimal separator of locale. A value that is no number or not finite
// stops the reading (the lines before it keep their points); a value outside 0 .. 100
// is drawn on the circle's edge. Bad lines are traced as one summary line with
// tracePrefix. Throws when the file cannot be read.
TRadarReading ReadRadarFile(const std::filesystem::path& file, const QLocale& locale, const std::string& tracePrefix,
                            const std::atomic<bool>& cancelled);
// The radar reader's verdict on a new copy (ServerFileVerdicts.h) with numbers in locale:
// at least one data line, the file reads whole and ends with its closing line (a file cut
// at a line end ends with a data line, one cut inside a line without its line break).
TServerVerdict RadarVerdict(const QLocale& locale);

}  // namespace qv
