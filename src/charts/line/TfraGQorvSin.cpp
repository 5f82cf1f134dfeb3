/*
 * Runs the synoptic frame, which loads bar history for each code in the profile's list and then
 * refreshes a grid and a shared file from the engine's trend projections. LoadHistory reads the
 * list, sizes the grid and hands the engine one TSinSymbol per code. It then starts the chain
 * LoadSymbol → SendData rows → SendDataDone, which loads the next code until the last one is done.
 * Only then does the one-second countdown start. Each time the countdown reaches zero,
 * TmrNextDataTimer has the engine recompute, and RefreshSinGrid writes one grid row and one file
 * line per engine entry. The bar chart inherited from the base stays hidden, and the grid panel
 * takes its place in the layout.
 */
#include "TfraGQorvSin.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "ChartWindow.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TradingDay.h"
#include "TrendGrid.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

TfraGQorvSin::TfraGQorvSin(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context) {
  setObjectName("fraGQorvSin");
  PnlTop = NewTrendTopPanel();
  auto* topLayout = new QVBoxLayout(PnlTop);
  topLayout->setContentsMargins(0, 0, 0, 0);
  // Nine columns, with the band colouring starting at column 3, so LB, MB and UB (columns 3 to 5
  // of the header) are the painted ones.
  SG = NewTrendGrid(PnlTop, 9, 3);
  topLayout->addWidget(SG);

  // The countdown label, the button and the help panel are children of PnlTop but are not in its
  // layout, so PlaceTopControls positions them by hand.
  stNextData = new QLabel(PnlTop);
  stNextData->setObjectName("stNextData");
  stNextData->setFixedSize(32, 14);
  stNextData->setAlignment(Qt::AlignCenter);
  stNextData->setStyleSheet("QLabel { background: palette(highlight); }");
  stNextData->hide();

  btnForceReconnect = new QPushButton("Force reconnect", PnlTop);
  btnForceReconnect->setObjectName("btnForceReconnect");
  btnForceReconnect->setFixedSize(102, 18);
  connect(btnForceReconnect, &QPushButton::clicked, this,
          [this] { guarded("TfraGQorvSin.btnForceReconnectClick", [&] { btnForceReconnectClick(); }); });

  Panel2 = AddHelpPanel(PnlTop, "Panel2", "Image1", 25, {});

  // The grid takes the chart's place; the chart keeps its series but never shows.
  QWidget* chartArea = G->parentWidget();
  // Index 0 with stretch 1 puts the grid panel above whatever the chart area already holds and
  // lets it take the free height.
  static_cast<QVBoxLayout*>(chartArea->layout())->insertWidget(0, PnlTop, 1);
  G->hide();
  PnlTop->installEventFilter(this);

  TmrNextData = NewCountdownTimer(this, [this] { TmrNextDataTimer(); });
  // The countdown timer is created stopped; SendDataDone starts it only after the last code's
  // history has arrived.
  RecomputePeriod = 120;
}

bool TfraGQorvSin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PnlTop) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) PlaceTopControls();
    // Returning false lets PnlTop still handle its own resize and show events after the controls
    // are placed.
    return false;
  }
  return TfraGBase::eventFilter(watched, event);
}

// Places the countdown at the top right, the button at the bottom left, and the help panel 4
// pixels right of the button on the same bottom edge. The raise calls keep all three above the
// grid, which fills the panel.
void TfraGQorvSin::PlaceTopControls() {
  stNextData->move(PnlTop->width() - stNextData->width(), 0);
  btnForceReconnect->move(0, PnlTop->height() - btnForceReconnect->height());
  Panel2->move(btnForceReconnect->width() + 4, PnlTop->height() - Panel2->height());
  stNextData->raise();
  btnForceReconnect->raise();
  Panel2->raise();
}

// ---- load ----

void TfraGQorvSin::LoadHistory(const TRecSymbol& Symbol) {
  TfraGBase::LoadHistory(Symbol);
  std::string list;
  // A failed read is treated like an empty list.
  if (!ReadIniString(*Context().ClientProfilesIni, Profile().Nome, "QorvList", "", list)) list.clear();
  // With no list, nothing loads and the countdown never starts, so the two status texts stay up.
  if (Trim(list).empty()) {
    ShowStatusMessage(0, NoListText);
    SB->SetText(1, NoListHint);
    return;
  }
  SetSymbolList(list);
  endDate_ -= 1;  // the same time of day, one day back: today comes live
  InitSinGrid();
  std::vector<TSinSymbol> symbols;
  for (const std::string& code : *symbolList_) {
    // A code with no matching instrument in Context().Instruments is still passed to the engine,
    // keeping only the code and the empty value it was built with.
    TSinSymbol s{code, std::nullopt};
    for (const TRecSymbol& m : *Context().Instruments)
      if (m.CodDB == code) {
        s.BarSize = m.BarreA;
        s.OraOpen1 = m.OraOpen1;
        s.OraClose1 = m.OraClose1;
        s.OraOpen2 = m.OraOpen2;
        s.OraClose2 = m.OraClose2;
        break;
      }
    symbols.push_back(std::move(s));
  }
  Calc->SetSinSymbolList(symbols);
  LoadIndex = 0;
  // Codes load one at a time; SendDataDone moves on to the next index.
  LoadSymbol(0);
}

// Index must be within symbolList_; the callers go only from 0 up to the list's size minus one.
void TfraGQorvSin::LoadSymbol(std::int32_t Index) {
  // The code is user text: it goes into the request as a bound value.
  HistoryRequest request = BaseHistoryRequest();
  request.code = (*symbolList_)[static_cast<std::size_t>(Index)];
  // The window's first day is each instrument's whole trading day, its evening before included
  // where a session crosses midnight.
  for (const TRecSymbol& m : *Context().Instruments)
    if (m.CodDB == request.code) {
      // Moves the start back to the opening of that trading day's span, so a session that began
      // the evening before is read whole.
      if (CrossesMidnight(m)) request.from = TradingDaySpan(m, SerialDay(request.from)).From;
      break;
    }
  StartBarReader(request);
  SB->SetText(1, LoadingSymbolText + request.code + " ...");
}

void TfraGQorvSin::InitSinGrid() {
  // Row 0 is the header, so a list of n codes takes n + 1 rows; with no list the grid keeps only
  // the header row.
  const int count = symbolList_ ? static_cast<int>(symbolList_->size()) : 0;
  SG->setRowCount(count + 1);
  for (int i = 0; i < count; ++i) SetCell(*SG, i + 1, 0, (*symbolList_)[static_cast<std::size_t>(i)]);
  // The window gets 22 pixels per row plus 50: four codes give 5 rows, so a height of 160.
  if (QWidget* window = chartWindow_ ? chartWindow_->Window() : nullptr)
    window->resize(window->width(), SG->rowCount() * 22 + 50);
}

void TfraGQorvSin::SendData(const TBlockRT& Row) {
  guarded("TfraGQorvSin.SendData", [&] { Calc->AddSinTendenzialeRow(Row); });
}

// Once the frame is closed the chain stops, and neither the countdown nor HistoryLoaded ever runs.
void TfraGQorvSin::SendDataDone() {
  if (Closed() || !symbolList_) return;
  LoadIndex += 1;
  if (LoadIndex < static_cast<std::int32_t>(symbolList_->size())) {
    LoadSymbol(LoadIndex);
    return;
  }
  // The first recompute comes three ticks after the last load; after that one comes every
  // RecomputePeriod ticks.
  Countdown = FirstCountdown;
  TmrNextData->start();
  HistoryLoaded();
}

void TfraGQorvSin::SendDataError(const std::string& Text) { HistoryFailed(Text); }

void TfraGQorvSin::DispatchData(TBlockRT& Tick) {
  guarded("TfraGQorvSin.DispatchData(var PBlockRT: TBlockRT)", [&] { Calc->AddSinTendenzialeLiveTick(Tick); });
}

void TfraGQorvSin::SubscribeRealtime() { AddSubscriptionList(*this); }

// Drops the live subscription and starts the base's TmrReqToIB timer; what that timer does on
// timeout is decided by the base.
void TfraGQorvSin::btnForceReconnectClick() {
  UnsubscribeRealtime();
  TmrReqToIB->start();
}

void TfraGQorvSin::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  SetSinGridHeader();
  PnlTop->setAutoFillBackground(true);
  if (chartWindow_) chartWindow_->SetToolBarVisible(false);
}

// ---- recompute cycle ----

void TfraGQorvSin::TmrNextDataTimer() {
  if (Closed()) {
    TmrNextData->stop();
    return;
  }
  // The engine step and the grid refresh are guarded separately, so the grid and file are
  // rewritten from the engine's current state even when the recompute throws.
  CountdownTick(*TmrNextData, *stNextData, Countdown, RecomputePeriod, [this] {
    // The engine reports its own errors; a failed refresh is traced and the next cycle
    // comes all the same.
    guarded("TfraGQorvSin.TmrNextDataTimer", [&] { Calc->CalcolaSinVolumeTendenziale(); });
    guarded("TfraGQorvSin.RefreshSinGrid", [&] { RefreshSinGrid(); });
  });
}

// ---- grid and file ----

void TfraGQorvSin::SetSinGridHeader() {
  const char* header[] = {"Titolo", "Orario", "QV°", "LB", "MB", "UB", "Rank Down", "Rank Up", "Rank %"};
  for (int c = 0; c < 9; ++c) SetCell(*SG, 0, c, header[c]);
  // These narrow widths hold only until the first refresh, where FitColumns sets every column from
  // its text.
  for (int c : {0, 1, 6, 7}) SG->setColumnWidth(c, 50);
}

void TfraGQorvSin::RefreshSinGrid() {
  const TSinQorv& sin = Calc->SinTendenziale;
  std::string text;
  // Entries and Symbols are read with the same index, so the engine keeps the two the same length
  // and in the same order.
  for (std::size_t i = 0; i < sin.Entries.size(); ++i) {
    const TVolumeTendenziale& t = sin.Entries[i];
    const std::string& code = sin.Symbols[i];
    const int row = static_cast<int>(i) + 1;
    // The grid grows when the engine has more entries than InitSinGrid made rows.
    if (row >= SG->rowCount()) SG->setRowCount(row + 1);
    // This is the same test TrendFileFields uses, so a row shows "NODATA" exactly when its file
    // line does.
    const bool point = t.PointCount > 0 && !t.PointUp.empty();
    const auto cells = point ? TrendRowCells(t) : NoTrendRowCells("NODATA");
    SetCell(*SG, row, 0, code);
    for (int c = 0; c < 8; ++c) SetCell(*SG, row, c + 1, cells[static_cast<std::size_t>(c)]);
    // Each line is the code, "|", and the fields, ended with CRLF, for example
    // "ABC|NODATA|....|....|....|....|....".
    text += code + "|" + TrendFileFields(t) + "\r\n";
  }
  if (!text.empty()) SaveFile(text);
  const int widest = FitColumns(*SG);
  QWidget* window = chartWindow_ ? chartWindow_->Window() : nullptr;
  // The width is changed only in the normal window state, to the widest texts' sum plus 150; the
  // height is left as it is.
  if (window && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
    window->resize(widest + 150, window->height());
}

void TfraGQorvSin::SaveFile(const std::string& Text) {
  // Other programs read the file: it is replaced whole, never seen half written.
  const auto path = SafePathIn(std::filesystem::path(Context().DownloadDir), FileName);
  if (!path || !WriteFileAtomic(*path, Text))
    WriteTrace(objectName().toStdString() + " " + " error while saving file Sinottico.");
}

}  // namespace qv
