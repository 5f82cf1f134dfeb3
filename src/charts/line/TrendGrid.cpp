/*
 * Builds the texts of a trend row for the grid and the file, and the cream grid with its painted
 * band cells. It also fits column widths, builds the black panel the grid stands on, and drives
 * the one-second recompute countdown shared by the two trend frames.
 */
#include "TrendGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "EngineFormat.h"
#include "TVolumeTendenziale.h"
#include "TextCat.h"
#include "TfraGBase.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

constexpr const char* NoValue = "....";

// Cuts toward zero before formatting, so 12.9 and -12.9 show as 12 and -12.
std::string Whole(double v) { return calcfmt::FormatFloat("0", std::trunc(v)); }

// For example, 3 days, volume 1500.7 and total 9000 give "3 1500 9000".
std::string Rank(std::int32_t count, double volume, double total) {
  return std::to_string(count) + " " + Whole(volume) + " " + Whole(total);
}

// BelowCount / (BelowCount + AboveCount) x 100; none when no day lies above or below.
bool RankPercent(const TVolumeTendenziale& t, double& percent) {
  const std::int32_t days = t.BelowCount + t.AboveCount;
  if (days <= 0) return false;
  // With 3 days below and 1 above, the result is 3 / 4 × 100 = 75.
  percent = static_cast<double>(t.BelowCount) / days * 100;
  return true;
}

}  // namespace

// Precondition: PointUp is not empty and PointTimes, PointDown and PointMiddle are at least as
// long, since all four are read at PointUp's last index. RefreshSinGrid checks PointCount and
// PointUp before it calls this.
std::array<std::string, 8> TrendRowCells(const TVolumeTendenziale& t) {
  const std::size_t last = t.PointUp.size() - 1;
  double percent = 0;
  const bool ranked = RankPercent(t, percent);
  // The grid shows the percentage rounded with the "0" format, while the file gets it unrounded
  // from FloatToStr.
  return {FormatDateTime(FmtTime, t.PointTimes[last]),
          calcfmt::FloatToStr(t.LiveCumVolume),
          Whole(t.PointDown[last]),
          Whole(t.PointMiddle[last]),
          Whole(t.PointUp[last]),
          Rank(t.BelowCount, t.BelowVolume, t.BelowTotal),
          Rank(t.AboveCount, t.AboveVolume, t.AboveTotal),
          ranked ? calcfmt::FormatFloat("0", percent) + "%" : "----"};
}

std::array<std::string, 8> NoTrendRowCells(const std::string& first) {
  // The given text goes into the time column and every other cell gets "....".
  return {first, NoValue, NoValue, NoValue, NoValue, NoValue, NoValue, NoValue};
}

std::string TrendFileFields(const TVolumeTendenziale& t) {
  if (t.PointCount <= 0 || t.PointUp.empty())
    return Cat("NODATA|", NoValue, "|", NoValue, "|", NoValue, "|", NoValue, "|", NoValue);
  const std::size_t last = t.PointUp.size() - 1;
  double percent = 0;
  const bool ranked = RankPercent(t, percent);
  return Cat(FormatDateTime(FmtTime, t.PointTimes[last]), "|", calcfmt::FloatToStr(t.LiveCumVolume), "|",
             Whole(t.PointDown[last]), "|", Whole(t.PointMiddle[last]), "|", Whole(t.PointUp[last]), "|",
             ranked ? calcfmt::FloatToStr(percent) : std::string(NoValue));
}

QColor TTrendGridDelegate::BandColor(int row, int column) const {
  // Row 0 is the header and is never painted.
  if (row < 1) return {};
  // Only the three columns from firstBand_ get a fill; every other column returns an invalid
  // colour, which paint takes as the sign to draw the default way.
  switch (column - firstBand_) {
    case 0: return QColor(255, 128, 128);  // 8421631
    case 1: return QColor(255, 255, 128);  // 8454143
    case 2: return QColor(128, 255, 128);  // 8454016
    default: return {};
  }
}

void TTrendGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QColor fill = BandColor(index.row(), index.column());
  if (!fill.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  painter->save();
  painter->fillRect(option.rect, fill);
  painter->setPen(Qt::black);
  const QRect text = option.rect.adjusted(2, 2, 0, 0);
  // The band text skips the style's own drawing, so selection and focus are not shown on painted
  // cells.
  painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
  painter->restore();
}

QTableWidget* NewTrendGrid(QWidget* parent, int columns, int firstBandColumn) {
  auto* grid = new QTableWidget(2, columns, parent);
  grid->setObjectName("SG");
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setDefaultSectionSize(75);
  grid->verticalHeader()->setMinimumSectionSize(16);
  grid->verticalHeader()->setDefaultSectionSize(16);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setItemDelegate(new TTrendGridDelegate(firstBandColumn, grid));
  QPalette p = grid->palette();
  p.setColor(QPalette::Base, QColor(255, 251, 240));  // cream
  grid->setPalette(p);
  return grid;
}

void SetCell(QTableWidget& grid, int row, int column, const std::string& text) {
  QTableWidgetItem* item = grid.item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid.setItem(row, column, item);
  }
  item->setText(QString::fromStdString(text));
}

std::string CellText(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text().toStdString() : std::string();
}

int TrendCellRoom(const QTableWidget& grid) {
  // The style keeps a text margin each side of a cell's text and the grid line takes a
  // pixel; two more for the text's laid-out width against its measured one: less room
  // and the text is cut short with "...".
  const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
  // For example, a margin metric of 2 gives 3 per side, so 6 + 1 for the grid line + 2 = 9.
  return std::max(5, 2 * margin + (grid.showGrid() ? 1 : 0) + 2);
}

int FitColumns(QTableWidget& grid) {
  const QFontMetrics metrics(grid.font());
  const int room = TrendCellRoom(grid);
  int sum = 0;
  for (int c = 0; c < grid.columnCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < grid.rowCount(); ++r)
      if (const QTableWidgetItem* item = grid.item(r, c))
        widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    grid.setColumnWidth(c, widest + room);
    // Only the text widths are summed, without the room, so callers add their own margin;
    // RefreshSinGrid adds 150.
    sum += widest;
  }
  return sum;
}

QWidget* NewTrendTopPanel() {
  auto* panel = new QWidget;
  panel->setObjectName("PnlTop");
  panel->setAutoFillBackground(true);
  QPalette black = panel->palette();
  black.setColor(QPalette::Window, Qt::black);
  panel->setPalette(black);
  return panel;
}

QTimer* NewCountdownTimer(QObject* owner, std::function<void()> tick) {
  auto* timer = new QTimer(owner);
  timer->setObjectName("TmrNextData");
  timer->setInterval(1000);
  // Passing owner as the context ends the connection when the owner is destroyed.
  QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
  return timer;
}

void CountdownTick(QTimer& timer, QLabel& label, std::int32_t& countdown, std::int32_t period,
                   const std::function<void()>& recompute) {
  // countdown must be at least 1 when the timer starts: the recompute runs only when it steps down
  // to exactly zero.
  countdown -= 1;
  if (countdown != 0) {
    label.setText(QString::number(countdown));
    if (countdown <= 10) label.show();
    return;
  }
  timer.stop();
  // Resetting before recompute runs means a recompute that throws past its guard still leaves the
  // next cycle a full period.
  countdown = period;
  label.setText(TrendCalcText);
  recompute();
  timer.start();
  label.hide();
}

}  // namespace qv
