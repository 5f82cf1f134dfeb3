#pragma once
// What the two trend-volume frames share: the texts of a trend row, the grid's painted
// band cells and its column widths, the black panel it stands on and the recompute
// countdown.

#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QTableWidget;
class QTimer;

namespace qv {

struct TVolumeTendenziale;

// The grid's cells of the newest point: time, live volume, LB, MB, UB, rank down, rank
// up, rank %. "Rank %" without a day above or below has no value: "----".
std::array<std::string, 8> TrendRowCells(const TVolumeTendenziale& t);
// The same row without a point.
std::array<std::string, 8> NoTrendRowCells(const std::string& first);
// The file's fields after the code: time, live volume, LB, MB, UB, the unrounded rank
// percentage ("...." without a day above or below); "NODATA" and five "...." without a
// point.
std::string TrendFileFields(const TVolumeTendenziale& t);

// Fills the three band columns from row 1 on in light red, light yellow and light green
// and writes their text at (left + 2, top + 2); every other cell is drawn as usual.
class TTrendGridDelegate : public QStyledItemDelegate {
 public:
  TTrendGridDelegate(int firstBandColumn, QObject* parent)
      : QStyledItemDelegate(parent), firstBand_(firstBandColumn) {}
  // The fill of a cell, invalid where the default drawing serves.
  QColor BandColor(int row, int column) const;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int firstBand_;
};

// The cream string grid of both frames: no headers of its own (row 0 is the header),
// rows of 16 pixels, default columns of 75.
QTableWidget* NewTrendGrid(QWidget* parent, int columns, int firstBandColumn);
void SetCell(QTableWidget& grid, int row, int column, const std::string& text);
std::string CellText(const QTableWidget& grid, int row, int column);
// The width a cell needs beyond its text to show it whole (at least 5).
int TrendCellRoom(const QTableWidget& grid);
// Every column as wide as its widest text and that room; returns the sum of the widest texts.
int FitColumns(QTableWidget& grid);

// The black panel the grid and its controls stand on, named "PnlTop".
QWidget* NewTrendTopPanel();

inline constexpr const char* TrendCalcText = "calc..";
// The countdown's one-second timer, "TmrNextData"; tick runs at each timeout.
QTimer* NewCountdownTimer(QObject* owner, std::function<void()> tick);
// One second of the countdown: the seconds left go on the label, shown in the last ten;
// at zero the timer pauses while recompute runs (TrendCalcText on the label) and the
// countdown starts over at period.
void CountdownTick(QTimer& timer, QLabel& label, std::int32_t& countdown, std::int32_t period,
                   const std::function<void()>& recompute);

}  // namespace qv
