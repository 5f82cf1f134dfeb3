/*
 * Shows, per symbol column, the annualised volatility of daily percent price changes over six
 * periods, with the period names in column 0 and the symbol in row 0. ClearTable empties the table
 * and starts a new file name. Each Add…Column call appends a column and adds its name to that file
 * name, and btnSaveClick writes the rows as '|'-separated text. One window is shared through
 * TabStatisticWindow; closing only hides it, and it is deleted when the application quits.
 */
#include "TfrmTabStatistic.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStringList>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "DialogPlacement.h"
#include "TextCat.h"
#include "app/Globals.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

// Set by TabStatisticWindow and reset to null only when the application quits.
TfrmTabStatistic* frmTabStatistic = nullptr;

namespace {

const char* const RowNames[TfrmTabStatistic::RowCount] = {"Period", "V20dd", "V40dd", "V60dd", "V1yy", "V2yy", "V3yy"};
constexpr const char* EmptyColumnName = "Symbol...";
constexpr double YearDays = 260;

// Header cells bold on the system grey-text colour; every text 4 pixels from the left and
// 2 from the top.
class TStatCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Row 0 and column 0 are headers, except the corner cell (0, 0), which is drawn white and
    // plain.
    const bool header = (index.row() == 0 && index.column() > 0) || (index.column() == 0 && index.row() > 0);
    p->save();
    p->fillRect(option.rect, header ? option.palette.color(QPalette::Disabled, QPalette::Text) : QColor(Qt::white));
    QFont f = option.font;
    f.setBold(header);
    p->setFont(f);
    p->setPen(Qt::black);
    const QRect r = option.rect.adjusted(4, 2, 0, 0);
    p->drawText(r, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    p->restore();
  }
};

// Sample standard deviation (divisor n - 1) of values[from, to).
double SampleDeviation(const std::vector<double>& values, std::size_t from, std::size_t to) {
  const double n = static_cast<double>(to - from);
  // Fewer than two values give 0. Example: 1 and 3 have mean 2 and squared deviations summing to
  // 2, so the result is sqrt(2 / 1) ≈ 1.41.
  if (n < 2) return 0;
  double mean = 0;
  for (std::size_t i = from; i < to; ++i) mean += values[i];
  mean /= n;
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += (values[i] - mean) * (values[i] - mean);
  return std::sqrt(sum / (n - 1));
}

// "00.00": at least two integer digits, two decimals, "." whatever the locale (the file
// is read by other programs). Deviations are never negative.
std::string FormatValue(double v) {
  char buf[64];
  // Width 5, zero-padded: 3.5 gives "03.50" and 123.456 gives "123.46".
  std::snprintf(buf, sizeof buf, "%05.2f", v);
  return buf;
}

}  // namespace

TfrmTabStatistic::TfrmTabStatistic(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setObjectName("frmTabStatistic");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Statistic Table");
  resize(464, 250);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  // Column 0 holds the row names and column 1 the placeholder until a symbol is added.
  SG = new QTableWidget(RowCount, 2, this);
  SG->setObjectName("SG");
  SG->horizontalHeader()->hide();
  SG->verticalHeader()->hide();
  SG->horizontalHeader()->setDefaultSectionSize(60);
  SG->verticalHeader()->setDefaultSectionSize(20);
  SG->setFont(QFont("Tahoma"));
  SG->setShowGrid(true);
  SG->setSelectionMode(QAbstractItemView::ContiguousSelection);
  SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG->setItemDelegate(new TStatCellDelegate(SG));
  main->addWidget(SG, 1);
  pnlCommand = new QWidget(this);
  pnlCommand->setObjectName("pnlCommand");
  pnlCommand->setFixedHeight(46);
  pnlCommand->setAutoFillBackground(true);
  QPalette silver = pnlCommand->palette();
  silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  pnlCommand->setPalette(silver);
  auto* bottom = new QHBoxLayout(pnlCommand);
  btnSave = new QPushButton("Salva su File", pnlCommand);
  btnSave->setObjectName("btnSave");
  bottom->addWidget(btnSave);
  bottom->addStretch(1);
  main->addWidget(pnlCommand);
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  InitGrid();
}

void TfrmTabStatistic::closeEvent(QCloseEvent* event) {
  // Ignored and hidden, so the shared window and its columns survive a close.
  event->ignore();
  hide();
}

void TfrmTabStatistic::SetCell(int col, int row, const QString& text) {
  QTableWidgetItem* item = SG->item(row, col);
  // Cells start without items; one is created on first write, and Cell reads a missing item as an
  // empty text.
  if (!item) SG->setItem(row, col, item = new QTableWidgetItem);
  item->setText(text);
}

QString TfrmTabStatistic::Cell(int col, int row) const {
  const QTableWidgetItem* item = SG->item(row, col);
  return item ? item->text() : QString();
}

void TfrmTabStatistic::InitGrid() {
  SG->setColumnCount(2);
  for (int r = 0; r < RowCount; ++r) SetCell(0, r, RowNames[r]);
  SetCell(1, 0, EmptyColumnName);
  AutoSizeColumns();
}

void TfrmTabStatistic::ClearTable() {
  FileName = TmpSavedFilesDir + "TabStat_" + FormatDateTime("yyyymmdd_hhnnsszzz_", Now());
  // Drops every symbol column beyond column 1; column 1 goes back to the placeholder, and
  // ColumnCount 0 makes the next added column overwrite it.
  SG->setColumnCount(2);
  for (int r = 1; r < RowCount; ++r) SetCell(1, r, "");
  SetCell(1, 0, EmptyColumnName);
  AutoSizeColumns();
  ColumnCount = 0;
}

std::vector<std::string> TfrmTabStatistic::VolatilityTexts(const std::vector<double>& Prices) {
  std::vector<std::string> texts(6);
  // Each of the six texts stays empty when there are fewer than two prices or, per period, fewer
  // returns than the period asks for.
  if (Prices.size() < 2) return texts;
  const std::size_t n = Prices.size() - 1;
  std::vector<double> returns(n);
  for (std::size_t k = 1; k <= n; ++k)
    returns[k - 1] = Prices[k - 1] == 0 ? 0 : Prices[k] / Prices[k - 1] * 100 - 100;
  for (int row = 0; row < 6; ++row) {
    const std::size_t p = static_cast<std::size_t>(Periods[row]);
    if (p > n) continue;
    // The window ends before the latest return; with P = n it starts at the first.
    const std::size_t from = p == n ? 0 : n - p - 1;
    // Multiplied by the square root of YearDays to annualise the daily deviation.
    texts[row] = FormatValue(SampleDeviation(returns, from, n - 1) * std::sqrt(YearDays));
  }
  return texts;
}

void TfrmTabStatistic::FillColumn(int col, const std::vector<double>& Prices) {
  const std::vector<std::string> texts = VolatilityTexts(Prices);
  // Row 0 holds the name, so text k goes to row k + 1.
  for (int row = 0; row < 6; ++row) SetCell(col, row + 1, QString::fromStdString(texts[row]));
}

void TfrmTabStatistic::AddVolatilityColumn(const std::string& Name, const std::vector<double>& Prices) {
  // Each added symbol extends the name of the file the table is saved to.
  FileName += Cat("_", SafeFileName(Name));
  ++ColumnCount;
  // Column ColumnCount is the new one: the first symbol after ClearTable lands in column 1.
  SG->setColumnCount(ColumnCount + 1);
  SetCell(ColumnCount, 0, QString::fromStdString(Name));
  FillColumn(ColumnCount, Prices);
}

void TfrmTabStatistic::AddDailyVolatilityColumn(const std::string& Name, const std::vector<double>& Open2,
                                                const std::vector<double>& High2, const std::vector<double>& Close2,
                                                const std::vector<double>& Close) {
  FileName += Cat("_", SafeFileName(Name));
  ++ColumnCount;
  SetCell(ColumnCount, 0, QString::fromStdString(Name));
  std::vector<double> prices(Close.size());
  for (std::size_t i = 0; i < Close.size(); ++i) {
    // A day takes the second series only when all three vectors reach it and its open and high are
    // non-zero: Close2 11 is used over Close 10 then, and Close 10 when Open2 is 0.
    const bool second = i < Open2.size() && i < High2.size() && i < Close2.size() && Open2[i] != 0 && High2[i] != 0;
    prices[i] = second ? Close2[i] : Close[i];
  }
  FillColumn(ColumnCount, prices);
}

void TfrmTabStatistic::AutoSizeColumns() {
  const QFontMetrics fm(SG->font());
  for (int c = 0; c < SG->columnCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < RowCount; ++r) widest = std::max(widest, fm.horizontalAdvance(Cell(c, r)));
    // The widest text of the column plus 10 pixels of room.
    SG->setColumnWidth(c, widest + 10);
  }
}

std::vector<std::string> TfrmTabStatistic::Lines() const {
  std::vector<std::string> lines;
  for (int r = 0; r < RowCount; ++r) {
    QStringList cells;
    for (int c = 0; c < SG->columnCount(); ++c) cells << Cell(c, r);
    // One line per row, cells joined by '|': "Period|AAA" for the name row with one symbol.
    lines.push_back(cells.join('|').toStdString());
  }
  return lines;
}

bool TfrmTabStatistic::btnSaveClick() {
  std::string text;
  for (const std::string& line : Lines()) text += line + "\r\n";
  const std::filesystem::path path(TabStatFile());
  // Lines end with CR LF; a failed write is traced and reported by returning false, and the table
  // stays as it is.
  const bool ok = WriteFileAtomic(path, text);
  if (!ok) WriteTrace("TfrmTabStatistic.btnSaveClick : " + path.string() + " non scritto");
  return ok;
}

TfrmTabStatistic* TabStatisticWindow() {
  if (!frmTabStatistic) {
    frmTabStatistic = new TfrmTabStatistic();
    // A window without a parent: it goes when the program ends.
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
        // Nulled after deletion so a later call would build a new window rather than use a deleted
        // one.
        delete frmTabStatistic;
        frmTabStatistic = nullptr;
      });
  }
  return frmTabStatistic;
}

}  // namespace qv
