#include "TfraGIst5_Irregular.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "FrameHelpers.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TPriceLineTool.h"
#include "TextCat.h"
#include "TradingDay.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"
#include "TypedDatePicker.h"

namespace qv {

namespace {

DateTime DateValue(const QDateEdit* e) { return FromPickerDate(e->date()); }

// A panel of the status bar at most `width` wide: it gives way on a narrow chart instead of
// widening the window.
QLabel* StatusPanel(TFrameStatusBar* sb, int width, const QColor* back) {
  auto* p = new QLabel(sb);
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Sunken);
  // Gives way first in a narrow frame: the hint in panel 0 keeps its whole width.
  p->setMinimumWidth(0);
  p->setMaximumWidth(width);
  if (back) {
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, *back);
    p->setPalette(pal);
  }
  sb->layout()->addWidget(p);
  return p;
}

const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

}  // namespace

TfraGIst5_Irregular::TfraGIst5_Irregular(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGIst5(owner, style, context, 5, {{0, 15}, {20, 35}, {40, 55}, {60, 75}, {80, 95}}, {5, 23, 41, 59, 77}) {
  pnl10Ist->hide();
  // No candles here: the test strip keeps only "@", its passes and ">>".
  btnCandle->hide();
  UpDown2->hide();
  PanTest->adjustSize();
  Image8->setProperty("Tag", 22);
  Image1->setProperty("Tag", 22);
  QFont titleFont("Tahoma");
  titleFont.setPixelSize(9);
  titleFont.setUnderline(true);
  for (const TColumnAxes& a : Axes) a.Key->setLabelFont(titleFont);
  G->plotLayout()->setMargins(QMargins(14, 0, 5, 0));
  CreateRangePanel();
  CreateStatusPanels();
}

void TfraGIst5_Irregular::CreateRangePanel() {
  pnlChangeDate = new QWidget(G);
  pnlChangeDate->setObjectName("pnlChangeDate");
  auto* l = new QVBoxLayout(pnlChangeDate);
  l->setContentsMargins(4, 4, 4, 4);
  QFont bold = pnlChangeDate->font();
  bold.setBold(true);
  QFont small = pnlChangeDate->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  for (int i = 0; i < RangeCount; ++i) {
    const QString n = QString::number(i + 1);
    auto* box = new QCheckBox(QString("__IST %1______________").arg(i + 1, 2, 10, QChar('0')), pnlChangeDate);
    box->setObjectName("CustCheck" + n);
    box->setFont(bold);
    auto* from = new QDateEdit(pnlChangeDate);
    from->setObjectName("DtFrom" + n);
    auto* to = new QDateEdit(pnlChangeDate);
    to->setObjectName("DtTo" + n);
    SetUpPicker(from);
    SetUpPicker(to);
    auto* last = new QCheckBox("Last", pnlChangeDate);
    last->setObjectName("checkLast" + n);
    last->setFont(small);
    for (QDateEdit* e : {from, to}) {
      e->setDisplayFormat("dd/MM/yyyy");
      e->setCalendarPopup(true);
      e->setMinimumDate(QDate(1899, 12, 30));
    }
    auto* grid = new QGridLayout;
    grid->addWidget(box, 0, 0, 1, 2);
    grid->addWidget(new QLabel("Da:", pnlChangeDate), 1, 0);
    grid->addWidget(from, 1, 1);
    grid->addWidget(new QLabel("A:", pnlChangeDate), 2, 0);
    grid->addWidget(to, 2, 1);
    grid->addWidget(last, 3, 1);
    l->addLayout(grid);
    CustCheck[static_cast<std::size_t>(i)] = box;
    DtFrom[static_cast<std::size_t>(i)] = from;
    DtTo[static_cast<std::size_t>(i)] = to;
    checkLast[static_cast<std::size_t>(i)] = last;
    for (QCheckBox* b : {box, last}) {
      rowOf_[b] = i;
      connect(b, &QCheckBox::toggled, this, [this, b] { guarded(ClassName() + ".CustCheck1Click", [&] { CustCheck1Click(b); }); });
    }
  }
  AvviaBtn = new QPushButton("Avvia", pnlChangeDate);
  AvviaBtn->setObjectName("AvviaBtn");
  l->addWidget(AvviaBtn);
  l->addStretch(1);
  connect(AvviaBtn, &QPushButton::clicked, this, [this] { guarded(ClassName() + ".AvviaBtnClick", [&] { AvviaBtnClick(); }); });
  // Wide enough for a whole date in each picker.
  pnlChangeDate->setFixedWidth(std::max(160, pnlChangeDate->sizeHint().width()));
  pnlChangeDate->hide();
}

void TfraGIst5_Irregular::CreateStatusPanels() {
  QLabel* hint = SB->Panel(0);
  QPalette p = hint->palette();
  p.setColor(QPalette::Window, MoneyGreen);
  hint->setPalette(p);
  hint->setText(PanelHint);
  FitHintPanel();
  QLabel* status = SB->Panel(1);
  status->setMaximumWidth(500);
  status->setMinimumWidth(0);
  const QColor face = palette().color(QPalette::Button);
  SBPanel2 = StatusPanel(SB, 600, &face);
  SBPanel2->setObjectName("SBPanel2");
  SBPanel3 = StatusPanel(SB, 50, nullptr);
  SBPanel3->setObjectName("SBPanel3");
  SB->installEventFilter(this);
  for (int i = 0; i < TFrameStatusBar::PanelCount; ++i) SB->Panel(i)->installEventFilter(this);
  SBPanel2->installEventFilter(this);
  SBPanel3->installEventFilter(this);
}

// The whole hint shows, in whatever font the system gives: measured again whenever the
// panel's font or screen may have changed (the font known at creation is not the one painted).
void TfraGIst5_Irregular::FitHintPanel() {
  QLabel* hint = SB->Panel(0);
  const int width = hint->fontMetrics().horizontalAdvance(PanelHint) + 2 * hint->frameWidth() + 2 * hint->margin() + 8;
  if (hint->width() != std::max(150, width)) hint->setFixedWidth(std::max(150, width));
}

bool TfraGIst5_Irregular::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SB->Panel(0) && (event->type() == QEvent::FontChange || event->type() == QEvent::Show ||
                                  event->type() == QEvent::Polish || event->type() == QEvent::ScreenChangeInternal))
    FitHintPanel();
  const bool onStatusBar = watched == SB || (watched->parent() == SB && qobject_cast<QLabel*>(watched));
  if (onStatusBar && event->type() == QEvent::MouseButtonDblClick) {
    guarded(ClassName() + ".SBDblClick", [&] { SBDblClick(); });
    return true;
  }
  return TfraGIst5::eventFilter(watched, event);
}

// ---- view settings and the range panel ----

void TfraGIst5_Irregular::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  FollowPopupSwitch();
  SetTitleColor(QColor(0, 128, 255));
  ClearChart();
  InitRangePanel();
  RangeHandedOver = false;
  if (!SB->Text(0).empty()) SB->SetText(0, PanelHint);
}

void TfraGIst5_Irregular::InitRangePanel() {
  pnlChangeDate->setAutoFillBackground(true);
  QPalette p = pnlChangeDate->palette();
  p.setColor(QPalette::Window, MoneyGreen);
  pnlChangeDate->setPalette(p);
  if (LatestIstoDate == 0) LatestIstoDate = DateOf(Now());
  for (int i = 0; i < RangeCount; ++i) {
    for (QDateEdit* e : {DtFrom[static_cast<std::size_t>(i)], DtTo[static_cast<std::size_t>(i)]}) {
      e->setDate(PickerDate(LatestIstoDate));
      e->setEnabled(false);
    }
  }
}

void TfraGIst5_Irregular::CustCheck1Click(QCheckBox* box) {
  const auto it = rowOf_.find(box);
  if (it == rowOf_.end()) return;
  const auto k = static_cast<std::size_t>(it->second);
  DtFrom[k]->setEnabled(box->isChecked());
  DtTo[k]->setEnabled(box->isChecked());
}

void TfraGIst5_Irregular::SBDblClick() {
  pnlChangeDate->setVisible(pnlChangeDate->isHidden());
  if (pnlChangeDate->isVisible()) {
    pnlChangeDate->setGeometry(0, 0, pnlChangeDate->width(), G->height());
    pnlChangeDate->raise();
  }
}

void TfraGIst5_Irregular::RestoreRanges() {
  const TInfoForm& info = GraphRec.Info;
  if (info.NIrregularDate == 0) return;
  for (int i = 0; i < RangeCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    auto at = [&](const auto& v, auto none) { return k < v.size() ? v[k] : none; };
    const bool enabled = at(info.IrregDateEnable, false);
    CustCheck[k]->setChecked(enabled);
    checkLast[k]->setChecked(at(info.IrregDateLastDT, false));
    if (enabled) {
      DtFrom[k]->setDate(PickerDate(at(info.IrregDateFrom, DateTime{0})));
      DtTo[k]->setDate(PickerDate(at(info.IrregDateTo, DateTime{0})));
    } else {
      DtFrom[k]->setDate(PickerDate(LatestIstoDate));
      DtTo[k]->setDate(PickerDate(LatestIstoDate));
    }
  }
}

void TfraGIst5_Irregular::ApplyLastRanges() {
  const bool kept = GraphRec.Info.NIrregularDate != 0;
  for (int i = 0; i < RangeCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!kept) {
      DtFrom[k]->setDate(PickerDate(LatestIstoDate));
      DtTo[k]->setDate(PickerDate(LatestIstoDate));
    } else if (CustCheck[k]->isChecked() && checkLast[k]->isChecked()) {
      DtTo[k]->setDate(PickerDate(LatestIstoDate));
    }
  }
}

// ---- the run ----

void TfraGIst5_Irregular::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  ReloadPending = false;
  if (!GraphRec.Info.PeakMonitor.Confirmed) SetColorScheme(1);
  SymbolCode = Symbol.CodDB;
  if (RangeHandedOver) return;
  // The pickers start at the newest stored day: a reader asks for it, off this thread.
  askingNewest_ = true;
  LatestIstoDate = 0;
  RangeIndex = 0;  // the run has begun
  try {
    StartNewestReader(qv::HistoryTable::Isto, SymbolCode);
  } catch (const std::exception& e) {
    askingNewest_ = false;
    HistoryFailed(e.what());
  }
}

void TfraGIst5_Irregular::SendData(const TBlockRT& row) {
  if (askingNewest_) {
    LatestIstoDate = row.Time;
    return;
  }
  TfraGIstBase::SendData(row);
}

void TfraGIst5_Irregular::SendDataError(const std::string& text) {
  // Without the newest day the pickers keep their dates, as a failed look-up left them.
  if (askingNewest_) {
    WriteTrace(TracePrefix() + ".LoadHistory : " + text);
    RangesFromNewest();
    return;
  }
  TfraGIstBase::SendDataError(text);
}

void TfraGIst5_Irregular::RangesFromNewest() {
  askingNewest_ = false;
  RangeIndex = NoRangeLeft;
  RestoreRanges();
  ApplyLastRanges();
  AvviaBtnClick();
}

QMessageBox* TfraGIst5_Irregular::OpenMessage() const { return message_ && message_->isVisible() ? message_.data() : nullptr; }

void TfraGIst5_Irregular::AvviaBtnClick() {
  std::vector<DateTime> boundaries;
  bool overlap = false;
  for (int i = 0; i < RangeCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!CustCheck[k]->isChecked()) continue;
    const DateTime from = DateValue(DtFrom[k]);
    const DateTime to = DateValue(DtTo[k]);
    if (from > to) {
      OpenMessageBox(this, message_, QMessageBox::Warning,
                  QString("La data finale dell''istogramma %1 deve essere > della data iniziale").arg(i + 1),
                  QMessageBox::Ok);
      return;
    }
    // Only a boundary day shared with an earlier enabled range counts.
    for (DateTime b : boundaries)
      if (b == from || b == to) overlap = true;
    boundaries.push_back(from);
    boundaries.push_back(to);
    std::string title = FormatDateTime(FmtDate, from);
    if (to != from) title += Cat("-", FormatDateTime(FmtDate, to));
    RangeTitles[k + 1] = title;
  }
  if (!overlap) {
    StartRun();
    return;
  }
  QMessageBox* question = OpenMessageBox(this, message_, QMessageBox::Question, OverlapQuestion, QMessageBox::Yes | QMessageBox::No);
  connect(question, &QMessageBox::finished, this, [this](int answer) {
    if (answer == QMessageBox::Yes) guarded(ClassName() + ".AvviaBtnClick", [&] { StartRun(); });
  });
}

void TfraGIst5_Irregular::StartRun() {
  // The rows of an earlier run still loading must not reach the emptied slots.
  CancelReaders();
  askingNewest_ = false;
  RangeIndex = 1;
  LoadPhase = 1;
  ClearChart();
  Calc->ClearIsto5();
  ClearDiagnostics();
  LoadNextRange();
  pnlChangeDate->hide();
}

void TfraGIst5_Irregular::LoadNextRange() {
  while (RangeIndex < NoRangeLeft && !CustCheck[static_cast<std::size_t>(RangeIndex - 1)]->isChecked()) ++RangeIndex;
  if (RangeIndex >= NoRangeLeft) {
    SendDataDone();
    return;
  }
  const auto k = static_cast<std::size_t>(RangeIndex - 1);
  IstoRequest r;
  r.range.table = qv::HistoryTable::Isto;
  r.range.code = SymbolCode;
  r.range.from = DateValue(DtFrom[k]);
  r.range.to = DateValue(DtTo[k]);
  r.range.order = HistoryOrder::Data;
  r.chartCode = IST_5IRREGULAR;
  r.refDate = r.range.to;
  r.todayFromTicks = false;
  try {
    StartHistReader(r);
  } catch (const std::exception& e) {
    HistoryFailed(e.what());
    return;
  }
  SB->SetText(1, "Lettura storico Istogramma nr° " + std::to_string(RangeIndex) + " in corso...");
}

void TfraGIst5_Irregular::AddStoredRow(const TBlockRT& row) { Calc->AddIstoRowIrregular(row, RangeIndex - 1); }

void TfraGIst5_Irregular::SendDataDone() {
  if (askingNewest_) {
    guarded(TracePrefix() + ".LoadHistory", [&] { RangesFromNewest(); });
    return;
  }
  if (RangeIndex < RangeCount) {
    ++RangeIndex;
    guarded(TracePrefix() + ".SendDataDone", [&] { LoadNextRange(); });
    return;
  }
  RangeIndex = NoRangeLeft;
  InitColumns();
  LayoutColumns();
  // The end of a run takes no live trades by itself.
  endingRun_ = true;
  guarded(TracePrefix() + ".SendDataDone", [&] { EndOfHistory(); });
  endingRun_ = false;
}

void TfraGIst5_Irregular::SubscribeRealtime() {
  if (endingRun_) return;
  LastPriceLine()->SetActive(true);
  AddSubscription(*this);
}

std::string TfraGIst5_Irregular::ColumnTitleOf(const TArrIstOggiIeri& slot) const {
  if (slot.Empty) return EmptyTitle;
  for (int c = 0; c < RangeCount; ++c)
    if (&Slot(c) == &slot) return RangeTitles[static_cast<std::size_t>(c + 1)];
  return EmptyTitle;
}

// ---- kept and handed-over ranges ----

void TfraGIst5_Irregular::SaveRanges(TInfoForm& Info) {
  Info.NIrregularDate = RangeCount;
  Info.IrregDateFrom.assign(RangeCount, 0);
  Info.IrregDateTo.assign(RangeCount, 0);
  Info.IrregDateEnable.assign(RangeCount, false);
  Info.IrregDateLastDT.assign(RangeCount, false);
  for (int i = 0; i < RangeCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const DateTime from = DateValue(DtFrom[k]);
    const DateTime to = DateValue(DtTo[k]);
    // A range ending before it starts is kept as disabled.
    if (!CustCheck[k]->isChecked() || from > to) continue;
    Info.IrregDateFrom[k] = from;
    Info.IrregDateTo[k] = to;
    Info.IrregDateEnable[k] = true;
    Info.IrregDateLastDT[k] = checkLast[k]->isChecked();
  }
}

void TfraGIst5_Irregular::SetVisibleRange(const TVisibleRange& R) {
  TfraGBase::SetVisibleRange(R);
  if (!R.Valid) return;
  if (pnlChangeDate->isHidden()) SBDblClick();
  CustCheck[0]->setChecked(true);
  CustCheck1Click(CustCheck[0]);
  // The range's days are the trading days of its times.
  const TRecSymbol& s = GraphRec.Symbol;
  const auto day = [&](DateTime t) { return CrossesMidnight(s) ? static_cast<DateTime>(TradingDay(s, t)) : t; };
  DtFrom[0]->setDate(PickerDate(day(R.FromDate)));
  DtTo[0]->setDate(PickerDate(day(R.ToDate)));
  RangeHandedOver = true;
}

// ---- what the five-day chart has and this one has not ----

void TfraGIst5_Irregular::SaveSettings() { TfraGBase::SaveSettings(); }
void TfraGIst5_Irregular::MarketNavigator() { TfraGBase::MarketNavigator(); }

void TfraGIst5_Irregular::ApplyCandleMode() {
  for (auto* list : {&CandlesT, &CandlesR})
    for (QCPFinancial* f : *list) f->setVisible(false);
}

}  // namespace qv
