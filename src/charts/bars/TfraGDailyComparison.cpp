// The daily comparison charts' load chain, header buttons, windows and mouse, then their
// user trend lines.

#include "TfraGDailyComparison.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "ChartImages.h"
#include "ChartWindow.h"
#include "DailyComparisonShell.h"
#include "EngineFormat.h"
#include "FrameShell.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TTrendColourIcons.h"
#include "TTrendLineTool.h"
#include "TextCat.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {

// ---- marks and ticker ----

void TPointMarks::Add(QCPAbstractPlottable* owner, QCPAxis* keyAxis, QCPAxis* valueAxis, double x, double y,
                      const std::string& text) {
  // The text is anchored at its bottom left corner, so it sits above and to the right of the
  // point, in the pen colour of the plottable it belongs to.
  texts_.SetClip(nullptr);
  QCPItemText* t = texts_.Add(keyAxis, valueAxis, x, y, QString::fromStdString(text));
  t->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
  t->setColor(owner->pen().color());
}

std::string TPointMarks::Text(int i) const {
  const QCPItemText* t = texts_.Text(i);
  return t ? t->text().toStdString() : std::string();
}

// Only the most recent mark moves. With no marks this does nothing.
void TPointMarks::MoveLast(double y) {
  if (texts_.Count() > 0) texts_.MovePoint(texts_.Count() - 1, y);
}

// The tick is rounded to the nearest slot. A slot outside the labels gets an empty label.
QString TDayLabelTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
  const double slot = std::round(tick);
  if (slot < 0 || slot >= static_cast<double>(labels_.size())) return {};
  return labels_[static_cast<std::size_t>(slot)];
}

// For example, a 40-slot range gives a step of 5. Any range under 12 slots gives a step of 1.
double TDayLabelTicker::getTickStep(const QCPRange& range) {
  // Whole slots only, about eight labels across.
  return std::max(1.0, std::round(range.size() / 8));
}

// Beyond 250 slots the labels show month/year instead of day/month.
std::string DayLabelFormat(int lastIndex) { return lastIndex > 250 ? "mm/yy" : "dd/mm"; }

// ---- creation ----

TfraGDailyComparison::TfraGDailyComparison(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context) {
  // InitSBG: an empty range the charts never widen.
  SBG = new QScrollBar(Qt::Horizontal, this);
  SBG->setObjectName("SBG");
  SBG->setRange(0, 0);
  SBG->setValue(0);
  SBG->setPageStep(5);
  SBG->setSingleStep(1);
  // The scroll bar goes just below the first widget, but only when the frame's layout is a
  // vertical box.
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(1, SBG);
  // The progress bar lives in the status bar and stays hidden until a load shows it.
  ProgBar = new QProgressBar(SB);
  ProgBar->setObjectName("ProgBar");
  ProgBar->setRange(0, 100);
  ProgBar->setTextVisible(false);
  ProgBar->setFixedSize(120, 12);
  ProgBar->hide();
  ChartTool6 = new TColorLineTool(*G);
  ChartTool7 = new TCursorTool(*G);
  G->AddTool(ChartTool6);
  G->AddTool(ChartTool7);
  ChartTool6->SetActive(false);
  ChartTool7->SetActive(false);
  // The colour order white, red, blue, violet matches the indices ImgTrendColorsClick uses. Each
  // colour tool draws by mouse only after its colour is chosen.
  const TColor pens[4] = {TrendWhite, TrendRed, TrendBlue, TrendViolet};
  for (std::size_t i = 0; i < ColourTools.size(); ++i) {
    ColourTools[i] = new TTrendLineTool(*G);
    ColourTools[i]->SetPenColor(BgrColour(pens[i]));
    ColourTools[i]->SetMouseDraw(false);
    G->AddTool(ColourTools[i]);
  }
  Ticker = new TDayLabelTicker;
  // The axis owns the ticker through the shared pointer. Ticker is only a raw reference to it.
  G->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(Ticker));
  G->setBackground(Qt::black);
  G->axisRect()->setBackground(Qt::black);
  CreateHeader();
  connect(G, &QCustomPlot::mousePress, this,
          [this](QMouseEvent* e) { guarded(ClassName() + ".GMouseDown", [&] { GMouseDown(e); }); });
  // An error while the mouse moves leaves the read-out as it was.
  connect(G, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { quietly([&] { GMouseMove(e); }); });
  connect(G, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) { quietly([&] { GMouseUp(e); }); });
}

TfraGDailyComparison::~TfraGDailyComparison() = default;

QLabel* TfraGDailyComparison::HeaderImage(const char* Name, const QString& Letter, const QColor& Fill, bool Visible,
                                          int Tag) {
  // Each icon is 16x15 px and is placed at headerX_, which then advances 17 px, leaving a 1 px
  // gap. Tag carries the period index or help topic to the click handlers, and the event filter
  // routes the icon's clicks to eventFilter.
  auto* l = new QLabel(G);
  l->setObjectName(Name);
  l->setPixmap(ChartIcon(Fill, Letter));
  l->setFixedSize(16, 15);
  l->setCursor(Qt::PointingHandCursor);
  l->setProperty("Tag", Tag);
  l->move(headerX_, 0);
  l->setVisible(Visible);
  l->installEventFilter(this);
  headerX_ += 17;
  return l;
}

void TfraGDailyComparison::CreateHeader() {
  const QColor green(0x80, 0xFF, 0x80), grey(0x60, 0x60, 0x60), help(0xC0, 0xC0, 0xC0);
  lstTitoli = HeaderImage("lstTitoli", "T", QColor(0xFF, 0xFF, 0x80), true);
  ImgLegOff = HeaderImage("ImgLegOff", "L", grey, true);
  // Stepping back puts ImgLegOn in the same slot as ImgLegOff. Only one of the pair is ever
  // visible, and the lock pair below works the same way.
  headerX_ -= 17;
  ImgLegOn = HeaderImage("ImgLegOn", "L", QColor(0xFF, 0xFF, 0x80), false);
  const char* names[] = {"Image4", "Image5", "Image6", "Image7", "Image9", "Image10", "Image11"};
  const char* letters[] = {"1M", "2M", "3M", "1A", "2A", "3A", "YTD"};
  // The tags run 0 to 6 in icon order: 1M to 3M map to PeriodStart cases 0 to 2, 1A to 3A to cases
  // 3 to 5, and YTD to case 6.
  for (int i = 0; i < 7; ++i) PeriodImages.push_back(HeaderImage(names[i], letters[i], green, true, i));
  Image12 = HeaderImage("Image12", "S", QColor(0x80, 0xFF, 0xFF), true);
  ImgUnlock = HeaderImage("ImgUnlock", "U", grey, true);
  headerX_ -= 17;
  ImgLock = HeaderImage("ImgLock", "K", QColor(0xFF, 0xFF, 0x80), false);
  // The tag is the help topic passed to ShowHelp. The three hidden help icons still take header
  // slots.
  Image8 = HeaderImage("Image8", "?", help, true, 8);
  Image3 = HeaderImage("Image3", "?", help, false, 47);
  Image1 = HeaderImage("Image1", "?", help, false, 16);
  Image2 = HeaderImage("Image2", "?", help, false, 17);
  trendColours_ = std::make_unique<TTrendColourIcons>(
      G,
      std::vector<TTrendColourIcons::TColour>{{"ImgBianco", BgrColour(TrendWhite)},
                                              {"ImgRosso", BgrColour(TrendRed)},
                                              {"ImgAzz", BgrColour(TrendBlue)},
                                              {"ImgViola", BgrColour(TrendViolet)}},
      [](const QColor& colour, bool on) {
        // An unchosen colour is drawn at a third of its brightness (darker(300)), and the chosen
        // one at full colour.
        QPixmap pm(16, 15);
        pm.fill(on ? colour : colour.darker(300));
        return pm;
      },
      1);
  trendColours_->OnChoose([this](int Colour) { ImgTrendColorsClick(Colour); });
  QWidget* colours = trendColours_->Panel();
  colours->setVisible(false);
  // The colour panel sits just under the header row and spans four 17 px slots.
  colours->setGeometry(0, 16, 17 * 4, 15);
}

QWidget* TfraGDailyComparison::TrendColourPanel() const { return trendColours_->Panel(); }

bool TfraGDailyComparison::eventFilter(QObject* watched, QEvent* event) {
  // Only mouse releases are handled here. Every other event goes to the base filter.
  if (event->type() != QEvent::MouseButtonRelease) return TfraGBase::eventFilter(watched, event);
  bool mine = true;
  // A handler that throws is reported by guarded, and the event still counts as handled because
  // mine stays true.
  guarded(ClassName() + ".ImageClick", [&] {
    auto* label = qobject_cast<QLabel*>(watched);
    if (watched == lstTitoli)
      lstTitoliClick();
    else if (watched == ImgLegOff || watched == ImgLegOn)
      ImgLegOffClick(watched);
    else if (std::find(PeriodImages.begin(), PeriodImages.end(), label) != PeriodImages.end())
      CommonPeriodImagesClick(watched);
    else if (watched == ImgUnlock || watched == ImgLock)
      ImgUnlockClick();
    else if (watched == Image8 || watched == Image3 || watched == Image1 || watched == Image2)
      Image8Click(watched);
    else
      mine = false;
  });
  // A release on any other watched object falls through to the base filter.
  return mine ? true : TfraGBase::eventFilter(watched, event);
}

// ---- load chain ----

const std::vector<TPercDailySin>& TfraGDailyComparison::Entries() const { return Calc->PercDaily; }

int TfraGDailyComparison::LastAligned() const {
  const auto& e = Entries();
  // All entries are indexed by the first entry's aligned dates. With 21 aligned dates the result
  // is 20, and with no entries it is -1.
  return e.empty() ? -1 : static_cast<int>(e.front().AlignedDates.size()) - 1;
}

void TfraGDailyComparison::ShowCaption() {
  if (chartWindow_) chartWindow_->Window()->setWindowTitle(QString::fromStdString(DailyInfo.DP_Caption));
}

void TfraGDailyComparison::SetProgress(int Position, bool Visible) {
  ProgBar->setValue(Position);
  ProgBar->setVisible(Visible);
}

// Resetting SymbolIndex to 0 makes the next LoadNextSymbol start again at the first title.
void TfraGDailyComparison::ResetChain() {
  // The old chain's reader delivers nothing more into the emptied store.
  dailyReader_.Cancel();
  ClearSeriesForLoad();
  Calc->ClearPercDaily();
  SymbolIndex = 0;
  LoadingBenchmark = false;
}

void TfraGDailyComparison::PickSymbols(std::function<void(bool)> Done) {
  IDailyComparisonShell* shell = Context().ComparisonShell();
  // Without a comparison shell the picker counts as cancelled. In LoadHistory that closes a new
  // chart's window.
  if (!shell) {
    Done(false);
    return;
  }
  // The picker opens at the frame's position. Done runs later with the result.
  shell->PickSymbols(GraphRec.Style, DailyInfo, x(), y(), this, std::move(Done));
}

void TfraGDailyComparison::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  dailyReader_.Cancel();
  ClearSeriesForLoad();
  Calc->ClearPercDaily();
  PeriodChanged = false;
  // The saved settings seed DailyInfo, and SaveSettings writes it back into info_.
  DailyInfo = GraphRec.Info.DailyPerc;
  auto afterStart = [this] {
    TrendLineColour = TrendWhite;
    TrendColourPanel()->setVisible(Context().Eccomi());
  };
  // With Analyses set, the symbols are already known, so the load starts without asking.
  if (DailyInfo.Analyses) {
    StartLoad();
    afterStart();
    return;
  }
  PickSymbols([this, afterStart](bool ok) {
    // A new chart whose picker was cancelled has nothing to show, and would be saved and
    // restored empty, asking again at every start: its window goes.
    if (!ok) {
      if (IChartWindow* window = ChartWindow()) window->CloseWindow();
      return;
    }
    // When set, the start is moved back historyDays_ from the end date, so the span stays the same
    // length.
    if (RecomputeStartAfterPick()) DailyInfo.DP_DTFrom = DailyInfo.DP_DateTo - historyDays_;
    StartLoad();
    afterStart();
  });
}

void TfraGDailyComparison::StartLoad() {
  // SymbolIndex starts at 0 because LoadNextSymbol increments it before use, so the first read is
  // title 1.
  SymbolIndex = 0;
  LoadingBenchmark = false;
  SetProgress(0, true);
  ShowCaption();
  PrepareSeries();
  BuildSymbolList();
  LoadNextSymbol();
}

// The titles are joined by ";". The titles A, B and C give "A;B;C".
void TfraGDailyComparison::BuildSymbolList() {
  SymbolListText.clear();
  if (DailyInfo.Titles)
    for (std::size_t i = 0; i < DailyInfo.Titles->size(); ++i)
      SymbolListText += (i ? ";" : "") + (*DailyInfo.Titles)[i];
  SetSymbolList(SymbolListText);
}

void TfraGDailyComparison::StartSymbolRead(const HistoryRequest& Request) { StartDailyReader(Request); }

// Each call reads one symbol, and the read's SendDataDone calls it again. Calls 1 to N read the
// titles, one more call reads the benchmark if there is one, and the next call completes the load.
// With 3 titles and a benchmark, calls 1 to 3 show progress 33, 66 and 100, call 4 reads the
// benchmark, and call 5 completes.
void TfraGDailyComparison::LoadNextSymbol() {
  Busy = true;
  ++SymbolIndex;
  const int titles = DailyInfo.Titles ? static_cast<int>(DailyInfo.Titles->size()) : 0;
  HistoryRequest r;
  r.table = HistoryTable::BarreD;
  r.from = DailyInfo.DP_DTFrom;
  r.to = DailyInfo.DP_DateTo;
  r.order = HistoryOrder::Data;
  // With no titles, SymbolIndex 1 already exceeds 0, so the progress division never sees zero
  // titles.
  if (SymbolIndex <= titles) {
    LoadingBenchmark = false;
    LoadCode = (*DailyInfo.Titles)[static_cast<std::size_t>(SymbolIndex - 1)];
    r.code = LoadCode;
    SetProgress(SymbolIndex * 100 / titles, true);
    StartSymbolRead(r);
    SB->SetText(1, LoadingSymbolText + LoadCode);
    return;
  }
  // The LoadingBenchmark flag limits the benchmark to a single read. When that read ends, this
  // test fails and the load completes.
  if (!DailyInfo.DP_Ben.empty() && !LoadingBenchmark) {
    LoadingBenchmark = true;
    LoadCode = DailyInfo.DP_Ben;
    r.code = LoadCode;
    StartSymbolRead(r);
    SB->SetText(1, LoadingBenchmarkText + LoadCode);
    ProgBar->hide();
    return;
  }
  CompleteLoad();
}

void TfraGDailyComparison::SendData(const TBlockRT& Row) {
  guarded(ClassName() + ".SendData", [&] {
    TBlockRT row = Row;
    // Benchmark rows get BenchmarkSuffix on their code and series kind 1. This keeps them apart
    // from the same symbol loaded as a title.
    if (LoadingBenchmark) row.CodDB += BenchmarkSuffix;
    Calc->AddPercDailyRow(row, LoadingBenchmark ? 1 : 0);
  });
}

void TfraGDailyComparison::SendDataDone() {
  // A closed frame ends the chain here.
  if (Closed()) return;
  // The two steps are guarded separately, so a failure in the next read does not skip
  // AfterLoadStep.
  guarded(ClassName() + ".LoadNextSymbol", [&] { LoadNextSymbol(); });
  guarded(ClassName() + ".AfterLoadStep", [&] { AfterLoadStep(); });
}

void TfraGDailyComparison::SendDataError(const std::string& Text) {
  if (Closed()) return;
  HistoryFailed(Text);
}

void TfraGDailyComparison::SubscribeRealtime() { AddSubscriptionList(*this); }

void TfraGDailyComparison::UnsubscribeRealtime() { TfraGBase::UnsubscribeRealtime(); }

void TfraGDailyComparison::SaveSettings() {
  TfraGBase::SaveSettings();
  info_.DailyPerc = DailyInfo;
}

// ---- header buttons ----

void TfraGDailyComparison::lstTitoliClick() {
  // Works like the first load, except that a cancelled picker keeps the current chart. The
  // realtime subscription is dropped before the reload.
  PickSymbols([this](bool ok) {
    if (!ok) return;
    if (RecomputeStartAfterPick()) DailyInfo.DP_DTFrom = DailyInfo.DP_DateTo - historyDays_;
    UnsubscribeRealtime();
    PeriodChanged = false;
    ResetChain();
    StartLoad();
  });
}

// Counts in whole months and clamps the day to the target month's length, keeping the time of day.
// Day 31 of month 3 minus one month lands in month 2 on day 28 or 29.
DateTime TfraGDailyComparison::IncMonth(DateTime t, int Months) {
  const DateTimeParts p = DecodeDateTime(t);
  int total = p.year * 12 + (p.month - 1) + Months;
  const int year = total / 12, month = total % 12 + 1;
  const int day = std::min(p.day, DaysInMonth(year, month));
  return EncodeDate(year, month, day) + TimeOf(t);
}

DateTime TfraGDailyComparison::PeriodStart(std::int32_t Tag, DateTime DateTo) {
  // Tags 0 to 2 go back 1 to 3 months and tags 3 to 5 go back 1 to 3 years. Tag 6 gives 1 January
  // of DateTo's year and tag 7 gives 1 January of the year before, both at midnight. Any other tag
  // gives DateTo itself.
  switch (Tag) {
    case 0:
    case 1:
    case 2:
      return IncMonth(DateTo, -(Tag + 1));
    case 3:
    case 4:
    case 5:
      return IncMonth(DateTo, -12 * (Tag - 2));
    case 6:
      return EncodeDate(DecodeDateTime(DateTo).year, 1, 1);
    case 7:
      return EncodeDate(DecodeDateTime(DateTo).year - 1, 1, 1);
    default:
      return DateTo;
  }
}

void TfraGDailyComparison::CommonPeriodImagesClick(QObject* Sender) {
  // A click during a load is ignored. Busy is set at once, so a second click cannot start a second
  // chain.
  if (Busy) return;
  PeriodChanged = true;
  Busy = true;
  DailyInfo.DP_DTFrom = PeriodStart(Sender->property("Tag").toInt(), DailyInfo.DP_DateTo);
  // The lines are saved by day, so PlacePeriodTrendLines can put them back on the same days after
  // the new period loads.
  if (SavesPeriodTrendLines()) {
    SavePeriodTrendLines();
    UnsubscribeRealtime();
    BuildSymbolList();
  }
  // The chain restarts from the first title with the new DP_DTFrom. The series are not prepared
  // again, as StartLoad would do.
  ResetChain();
  SetProgress(0, true);
  LoadNextSymbol();
}

void TfraGDailyComparison::ImgLegOffClick(QObject* Sender) {
  // Clicking the off icon shows the on icon and turns the legend marks on. Clicking the on icon
  // does the reverse.
  const bool on = Sender == ImgLegOff;
  ImgLegOn->setVisible(on);
  ImgLegOff->setVisible(!on);
  SetLegendMarks(on);
  G->Repaint();
}

void TfraGDailyComparison::ImgTrendColorsClick(int Colour) {
  const TColor colours[4] = {TrendWhite, TrendRed, TrendBlue, TrendViolet};
  // Indices outside 0 to 3 are ignored. Every colour tool stops drawing before the new colour is
  // set.
  if (Colour < 0 || Colour >= 4) return;
  const auto k = static_cast<std::size_t>(Colour);
  for (TTrendLineTool* t : ColourTools) t->SetMouseDraw(false);
  TrendLineColour = colours[k];
  trendColours_->Show(Colour);
  // One tool draws at a time: either the drawing tool, whose lines move to the chosen
  // colour, or the chosen colour's own tool.
  if (!MovesNewLines()) {
    ChartTool2->SetMouseDraw(false);
    ColourTools[k]->SetMouseDraw(true);
  }
}

void TfraGDailyComparison::ImgUnlockClick() {
  // Only which icon is visible holds the lock state.
  const bool lock = ImgLock->isHidden();
  ImgLock->setVisible(lock);
  ImgUnlock->setVisible(!lock);
}

void TfraGDailyComparison::Image8Click(QObject* Sender) {
  if (IFrameShell* shell = Context().Shell())
    shell->ShowHelp(Sender->property("Tag").toInt(), qobject_cast<QLabel*>(Sender)->toolTip().toStdString());
}

void TfraGDailyComparison::GetVisibleRange(TVisibleRange& R) {
  const int n = LastAligned();
  // At least two aligned days are needed to make a range.
  if (n <= 0) {
    R.Valid = false;
    return;
  }
  const auto& dates = Entries().front().AlignedDates;
  auto at = [&](double key) {
    const int i = std::clamp(static_cast<int>(std::trunc(key)), 0, n);
    return dates[static_cast<std::size_t>(i)];
  };
  R.Valid = true;
  R.FromDate = at(G->xAxis->range().lower);
  // The axis's upper end includes SetDayAxis's margin, so the last day comes from dayAxisLast_
  // when it is set. Both ends are clamped to 0 to n.
  R.ToDate = at(dayAxisLast_.value_or(G->xAxis->range().upper) - 1);
}

void TfraGDailyComparison::SetDayAxis(double First, double Last, QCPAxis* Twin) {
  // The right margin is 2/98 of the span, so Last sits at 98 % of the axis. The span 0 to 98 gives
  // the axis 0 to 100.
  const QCPRange range(First, Last + (Last - First) * 2 / 98);
  G->xAxis->setRange(range);
  if (Twin) Twin->setRange(range);
  dayAxisLast_ = Last;
}

// ---- windows ----

std::pair<std::string, std::string> TfraGDailyComparison::RankingTexts(const std::vector<TPercDailySin>& Entries,
                                                                       bool Descending,
                                                                       const std::string& PriceFormat) {
  if (Entries.empty() || Entries.front().AlignedDates.empty()) return {};
  const auto& a = Entries.front();
  // n is the first entry's last slot. Entries with no value at n are left out of the ranking.
  const std::size_t n = a.AlignedDates.size() - 1;
  struct Row {
    std::string name;
    double pct, close;
  };
  std::vector<Row> rows;
  for (const TPercDailySin& e : Entries)
    if (n < e.PercChange.size()) rows.push_back({e.Code, e.PercChange[n], e.AlignedCloses[n]});
  // The stable sort keeps entries with equal percentages in load order.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& x, const Row& y) { return Descending ? x.pct > y.pct : x.pct < y.pct; });
  // The left column holds the labels and the right column the values. Their first two rows are the
  // period and its length in days, truncated from the date difference.
  std::string left = "Data\r\nGiorni\r\n", right;
  right = "Dal : " + FormatDateTime(FmtDate, a.AlignedDates.front()) + " Al : " +
          FormatDateTime(FmtDate, a.AlignedDates[n]) + "\r\n";
  right += std::to_string(static_cast<long long>(std::trunc(a.AlignedDates[n] - a.AlignedDates.front()))) + "\r\n";
  for (const Row& r : rows) {
    left += r.name + "\r\n";
    right += "%= " + calcfmt::FormatFloat("0.00", r.pct) + " C= " + calcfmt::FormatFloat(PriceFormat, r.close) + "\r\n";
  }
  return {left, right};
}

void TfraGDailyComparison::ShowRanking(bool Descending, int ExtraLines) {
  if (LastAligned() < 0) return;  // nothing loaded yet
  const auto [left, right] = RankingTexts(Entries(), Descending, priceFormat_);
  if (IDailyComparisonShell* shell = Context().ComparisonShell())
    shell->ShowSortData("Sort data", left, right, static_cast<int>(Entries().size()) + ExtraLines);
}

void TfraGDailyComparison::ShowStatisticTable() {
  std::vector<std::pair<std::string, std::vector<double>>> columns;
  for (const TPercDailySin& e : Entries()) columns.emplace_back(e.Code, e.AlignedCloses);
  if (IDailyComparisonShell* shell = Context().ComparisonShell()) shell->ShowVolatilityTable(columns);
}

std::string TfraGDailyComparison::DayValuesText(int p) const {
  const auto& e = Entries();
  // A slot outside 0 to LastAligned gives an empty text. Entries too short for the slot are
  // skipped below.
  if (e.empty() || p < 0 || p > LastAligned()) return {};
  std::string text = Cat(":", FormatDateTime(FmtDate, e.front().AlignedDates[static_cast<std::size_t>(p)]), "\r\n");
  for (const TPercDailySin& s : e) {
    const auto k = static_cast<std::size_t>(p);
    if (k >= s.PercChange.size()) continue;
    text += Cat(": %= ", calcfmt::FormatFloat("0.000000", s.PercChange[k]), " C= ",
                calcfmt::FormatFloat(priceFormat_, s.AlignedCloses[k]), "\r\n");
  }
  return text;
}

// ---- mouse ----

void TfraGDailyComparison::GMouseDown(QMouseEvent* Event) {
  if (G->plottableCount() == 0) return;
  // A left press only clears MouseChart. Other buttons show the cursor tool at the press point,
  // but only inside the plot area and at a slot not below 0.
  if (Event->button() == Qt::LeftButton) {
    MouseChart = nullptr;
    return;
  }
  MouseChart = G;
  const QPointF pos = Event->position();
  if (!G->axisRect()->rect().contains(pos.toPoint())) return;
  const double x = G->xAxis->pixelToCoord(pos.x());
  if (x < 0) return;
  ChartTool1->SetActive(true);
  ChartTool1->MoveTo(pos);
}

void TfraGDailyComparison::GMouseMove(QMouseEvent* Event) {
  if (G->plottableCount() == 0) return;
  const QPointF pos = Event->position();
  if (!G->axisRect()->rect().contains(pos.toPoint())) return;
  const double x = G->xAxis->pixelToCoord(pos.x());
  const double y = ValueAxis()->pixelToCoord(pos.y());
  if (x < 0) return;
  // Truncating gives the slot under the mouse. x is at least 0 here, and i is checked against n
  // before any date is read.
  const int i = static_cast<int>(std::trunc(x));
  const int n = LastAligned();
  if (cursorPosPanel_) {
    std::string text;
    // With CursorOnDemand the read-out is cleared. Otherwise it shows the price, with the slot's
    // day before it when the slot is loaded.
    if (!CursorOnDemand) {
      text = calcfmt::FormatFloat(priceFormat_, y);
      if (i <= n)
        text = FormatDateTime(FmtDayTime, Entries().front().AlignedDates[static_cast<std::size_t>(i)]) + " - " + text;
    }
    cursorPosPanel_->setText(QString::fromStdString(text));
  }
  ChartTool1->MoveTo(pos);
  if (showInfo_ && i <= n) {
    if (IDailyComparisonShell* shell = Context().ComparisonShell())
      shell->ShowData(GraphRec.Symbol.CodDB, DataWindowNames, DayValuesText(i),
                      static_cast<int>(Entries().size()) + DataWindowLines());
  }
}

void TfraGDailyComparison::GMouseUp(QMouseEvent*) {
  // The cursor hides on release only when CursorOnDemand is set.
  if (!CursorOnDemand) return;
  ChartTool1->SetActive(false);
  MouseChart = nullptr;
}

// ================ user trend lines ================
// The daily comparison charts' user trend lines: saved by the day under their start, so
// that a line comes back wherever that day stands after a new load or period.

int TfraGDailyComparison::FindDaySlot(DateTime date) const {
  const int n = LastAligned();
  if (n < 0) return -1;
  const auto& dates = Entries().front().AlignedDates;
  // Searches from the last slot back and needs an exact DateTime match. It returns -1 when the day
  // is not loaded.
  for (int s = n; s >= 0; --s)
    if (dates[static_cast<std::size_t>(s)] == date) return s;
  return -1;
}

std::vector<TTrendLineInfo> TfraGDailyComparison::CollectTrendLines() const {
  std::vector<TTrendLineInfo> out;
  const int n = LastAligned();
  const TTrendLineTool& t = *ChartTool2;
  // Only the drawing tool's lines are collected. Vertical lines are skipped, and so are lines
  // starting outside the loaded slots. A line from (10, 100) to (20, 120) is saved as the day of
  // slot 10, 100 and a slope of 2.
  for (int i = 0; i < t.Count(); ++i) {
    const QPointF a = t.Start(i), b = t.End(i);
    if (a.x() == b.x()) continue;
    const double slot = std::trunc(a.x());
    if (slot < 0 || slot > n) continue;
    out.push_back({Entries().front().AlignedDates[static_cast<std::size_t>(slot)], a.y(),
                   (a.y() - b.y()) / (a.x() - b.x()), false});
  }
  return out;
}

void TfraGDailyComparison::SaveTrendLines() {
  trendLines_.clear();
  // The stored items drop the Placed flag.
  for (const TTrendLineInfo& l : CollectTrendLines()) trendLines_.push_back({l.date, l.y0, l.incli});
}

void TfraGDailyComparison::SavePeriodTrendLines() { SavedTrendLines = CollectTrendLines(); }

void TfraGDailyComparison::AddTrendLine(TTrendLineTool& Tool, int Slot, double Y0, double Incli) {
  const int n = LastAligned();
  // Each line runs from its day's slot to the last slot, following its slope. Slot 10, Y0 100,
  // slope 2 and n 30 give an end at (30, 140).
  QCPItemLine* line = Tool.AddLine(G->xAxis, ValueAxis(), QPointF(Slot, Y0), QPointF(n, Y0 + Incli * (n - Slot)));
  line->setPen(QPen(Tool.PenColor()));
}

void TfraGDailyComparison::RestoreTrendLines() {
  for (const TTrendLineItem& item : trendLines_) {
    const int s = FindDaySlot(item.date);
    // A line whose day is not in this load is dropped, not kept pending.
    if (s >= 0) AddTrendLine(*ChartTool2, s, item.y0, item.incli);
  }
  G->RepaintTools();
}

void TfraGDailyComparison::PlacePeriodTrendLines() {
  ChartTool2->Clear();
  for (TTrendLineTool* t : ColourTools) t->Clear();
  // Pending lines wait for a period that holds their day. Placed marks each one once drawn, so it
  // is not drawn again by a later call.
  for (TTrendLineInfo& p : PendingTrendLines) {
    if (p.Placed) continue;
    const int s = FindDaySlot(p.date);
    if (s < 0) continue;
    AddTrendLine(*ChartTool2, s, p.y0, p.incli);
    p.Placed = true;
  }
  // A saved line whose day is missing from this period becomes pending, to be placed by a later
  // period change.
  for (const TTrendLineInfo& l : SavedTrendLines) {
    const int s = FindDaySlot(l.date);
    if (s >= 0)
      AddTrendLine(*ChartTool2, s, l.y0, l.incli);
    else
      PendingTrendLines.push_back({l.date, l.y0, l.incli, false});
  }
  G->Repaint();
}

void TfraGDailyComparison::RedrawTrendLines() {
  const int n = LastAligned();
  if (n < 0) return;
  // Covers the drawing tool and colour tools 1 to 3.
  for (TTrendLineTool* t : {ChartTool2, ColourTools[1], ColourTools[2], ColourTools[3]}) {
    for (int i = 0; i < t->Count(); ++i) {
      const QPointF a = t->Start(i), b = t->End(i);
      // A line without width has no slope: the pass ends there.
      if (a.x() == b.x()) return;
      const double m = (a.y() - b.y()) / (a.x() - b.x());
      // The start is kept and the end moves to the current last slot along the same slope. From
      // (5, 50) to (10, 60), with n now 20, the slope is 2 and the new end is (20, 80).
      t->SetEnds(i, a, QPointF(n, a.y() + m * (n - a.x())));
    }
  }
  G->RepaintTools();
}

void TfraGDailyComparison::TrendLineCommand(std::int32_t Tag) {
  // The base handles its own tools first, and this switch then applies the command to the colour
  // tools.
  TfraGBase::TrendLineCommand(Tag);
  switch (Tag) {
    case -1:
    case 0:
      // Tag 0 activates the colour tools and tag -1 deactivates them.
      for (TTrendLineTool* t : ColourTools) t->SetActive(Tag == 0);
      break;
    // Clearing also forgets the saved and pending lines, so a later period change brings none
    // back. The whole chart repaints, not only the tools.
    case 1:
      for (TTrendLineTool* t : ColourTools) t->Clear();
      G->Repaint();
      SavedTrendLines.clear();
      PendingTrendLines.clear();
      return;
    case 2:
      // Each tool runs quietly, so a failure in one does not stop the others.
      for (TTrendLineTool* t : ColourTools) quietly([&] { t->RemoveSelected(); });
      break;
    case 3:
      for (TTrendLineTool* t : ColourTools)
        quietly([&] {
          if (t->Selected() >= 0) t->CopyLine(t->Selected(), {-3, 0}, {-3, 0});
        });
      break;
    // An unknown tag does nothing here and skips the repaint.
    default:
      return;
  }
  G->RepaintTools();
}

}  // namespace qv
