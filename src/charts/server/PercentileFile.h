#pragma once
// The percentile file of one instrument, read off the GUI thread into what the chart
// shows: one line per time stamp, "date|time|price|4 Anni|2 Anni|80 Sessioni|20 Sessioni|
// Acc 30 Minuti". A line is used when it has more than seven fields and a price above 0;
// its index is the X of its points. Only the newest MaxLines lines are kept, so a file of
// any size gives a bounded reading.

#include <QLocale>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ServerFileVerdicts.h"

namespace qv {

struct TPercentSettings {
  bool StudiesEnabled = true;
  int StudyMin = 10;
  int StudyGap = 10;
  QLocale Locale;  // the system's, for the decimal separator of numbers and panels
  std::size_t MaxLines = 20000;
};

struct TPercentReading {
  static constexpr int SeriesCount = 6;
  static constexpr int PanelCount = 7;
  // The points of each series by position: X and value.
  std::array<std::vector<double>, SeriesCount> Keys;
  std::array<std::vector<double>, SeriesCount> Values;
  std::vector<double> LabelTimes;  // by X; NaN where the line was not used
  std::vector<int> Marks;          // positions the MIN/GAP study colours
  // Captions of pnl0 .. pnl<PanelsSet - 1> (the last point's values, then the time of the
  // file's last line).
  std::array<std::string, PanelCount> Panels;
  int PanelsSet = 0;
  bool ViewUpdate = false;     // the whole file was read: the view goes to its end
  std::int32_t LineCount = 0;  // the lines of the reading, the end of the view
  std::string Error;           // the reading stopped here; what came before it stays
};

// Reads the file. Lines whose price is no market price (not finite, beyond 1e9, below
// 1e-9) are bad lines, skipped; a price, date or value that does not read stops the
// reading. Bad lines and the lines past MaxLines are traced as one summary line with
// tracePrefix. Throws "no data line" when not one line can be used, and when the file
// cannot be read. An empty file gives an empty reading (LineCount 0, nothing set).
TPercentReading ReadPercentFile(const std::filesystem::path& file, const TPercentSettings& settings,
                                const std::string& tracePrefix, const std::atomic<bool>& cancelled);
// The percentile reader's verdict on a new copy (ServerFileVerdicts.h) with settings'
// locale: its last line whole, at least one data line, and the file reads whole (no line
// stops the reading). A cut at a line end reads as a shorter file (the download step
// refuses the beginning of the last good copy).
TServerVerdict PercentVerdict(const TPercentSettings& settings);

// The MIN/GAP study over the values of "80 Sessioni" by position: the positions to mark,
// each the one after a point that stands more than gap above the lowest of the min points
// before it. min 0 (or less) marks nothing; the last point has no next one to mark.
std::vector<int> StudyMarks(const std::vector<double>& values, int min, int gap);

// The price field: "," or "." as decimal separator; false for an empty text or a value
// not above 0, throws for a text that is no number.
bool ParsePositiveFloat(const std::string& text, double& value, const QLocale& locale = QLocale());

}  // namespace qv
