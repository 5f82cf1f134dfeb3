// The life of a chart frame: history load, subscription, live repaint, fading, offline
// replay, end of load and close.

#include <QLabel>
#include <QTimer>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "ChartStyleTable.h"
#include "ChartWindow.h"
#include "FrameServices.h"
#include "HistoryWindow.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TfraGBase.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/TBarDBThread.h"
#include "store/TBarDailyDBThread.h"
#include "store/TIstoDBThread.h"
#include "store/TLinDBThread.h"
#include "store/TNewestDBThread.h"
#include "store/TQVDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#include "util/Reports.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Rounds to the nearest whole millisecond instead of truncating. Two instants then compare as
// integers, and a serial a hair below a millisecond does not lose it.
std::int64_t WholeMs(DateTime t) { return static_cast<std::int64_t>(std::llround(t * MSecsPerDay)); }

// The profile's number of past days of the trend-volume charts.
std::int32_t QorvPeriods(const TProfileRec& profile, const std::string& clientProfilesIni) {
  // The profile's value applies only when the profile has a name. A missing key keeps "80", and
  // text that is not a number also gives 80.
  std::string text = "80";
  if (!profile.Nome.empty()) ReadIniString(clientProfilesIni, profile.Nome, "QorvPeriods", "80", text);
  return static_cast<std::int32_t>(TextToInt(text).value_or(80));
}

// Throws when the context has no store factory or it yields null. The Start* methods cancel their
// old reader before calling this, so that slot is left empty.
const db::ConnectionSettings& ReaderSettings(const TFrameContext& context) {
  TQVDatabase* store = context.Store ? context.Store() : nullptr;
  if (!store) throw std::runtime_error("archivio dati non creato");
  return store->ConnectionSettings();
}

// "Historical" removed wherever it stands, in any letter case.
std::string WithoutHistorical(std::string code) {
  constexpr std::string_view word = "historical";
  // On a match, i stays put, so the text shifted into position i is checked again. Example: "FIB
  // Historical" gives "FIB ", and Trim makes it "FIB".
  for (std::size_t i = 0; i + word.size() <= code.size();) {
    if (SameText(std::string_view(code).substr(i, word.size()), word))
      code.erase(i, word.size());
    else
      ++i;
  }
  return Trim(code);
}

}  // namespace

// ---- history ----

void TfraGBase::LoadHistory(const TRecSymbol& Symbol) {
  // A new load: nothing of an earlier one reaches the engine, and live data wait for
  // its end.
  CancelReaders();
  // Stopping the retry timer and removing the registrations keeps an earlier load's retry or live
  // feed from reaching the engine during this load.
  TmrReqToIB->stop();
  RemoveSubscriptions();
  // Until HistoryLoaded sets this again, RenewSubscription ignores requests.
  loadEnded_ = false;
  loadedSymbol_ = Symbol;
  // The same instant serves as the history window's "now" and as the start of LoadTimeText's
  // elapsed time.
  loadStart_ = Now();

  THistoryWindowInput in;
  in.Style = GraphRec.Style;
  in.Symbol = Symbol;
  in.Offline = GraphRec.Offline;
  in.OfflineStart = GraphRec.OfflineStart;
  in.AddDays = GraphRec.AddDays;
  in.DateFrom = GraphRec.DateFrom;
  in.DateTo = GraphRec.DateTo;
  in.FullHistory = fullHistory_;
  // The profile's QorvPeriods is read only for styles whose history length is QorvHistoryDays.
  if (const TStyleRow* row = FindStyleRow(GraphRec.Style); row && row->History.Days == QorvHistoryDays)
    in.QorvPeriods = QorvPeriods(Profile(), *Context().ClientProfilesIni);
  in.Now = loadStart_;
  // The window is seeded with the current fields, ChooseHistoryWindow updates it in place, and all
  // six values are copied back. Only the window is chosen here; the readers are started by the
  // Start* methods.
  THistoryWindow w{HistoryTable, historyDays_, startDate_, endDate_, todayStart_, includeToday_};
  ChooseHistoryWindow(in, w);
  HistoryTable = w.Table;
  historyDays_ = w.HistoryDays;
  startDate_ = w.StartDate;
  endDate_ = w.EndDate;
  todayStart_ = w.TodayStart;
  includeToday_ = w.IncludeToday;
}

// Throws when no history table was chosen for the style. The code comes from the symbol given to
// LoadHistory, not from GraphRec.
HistoryRequest TfraGBase::BaseHistoryRequest(HistoryFilter Filter) const {
  if (!HistoryTable) throw std::logic_error("nessuna tabella storica per lo stile del grafico");
  HistoryRequest r;
  r.table = *HistoryTable;
  r.code = loadedSymbol_.CodDB;
  r.from = startDate_;
  r.to = endDate_;
  r.filter = Filter;
  return r;
}

// Always targets the Isto table, whatever HistoryTable holds. The reference date is the end of the
// window, and includeToday_ decides whether today comes from ticks.
IstoRequest TfraGBase::BaseIstoRequest(HistoryFilter Filter) const {
  IstoRequest r;
  r.range.table = qv::HistoryTable::Isto;
  r.range.code = loadedSymbol_.CodDB;
  r.range.from = startDate_;
  r.range.to = endDate_;
  r.range.filter = Filter;
  r.chartCode = GraphRec.Style;
  r.refDate = endDate_;
  r.todayFromTicks = includeToday_;
  return r;
}

// Each Start* cancels the reader in its own slot first, so a slot never runs two readers. The
// status bar's field 1 keeps the loading text until HistoryLoaded clears it or HistoryFailed
// replaces it.
void TfraGBase::StartLineReader(const HistoryRequest& Request) {
  lineReader_.Cancel();
  lineReader_ = TLinDBThread::Start(ReaderSettings(Context()), Request, *this, *this);
  SB->SetText(1, LoadingText);
}

void TfraGBase::StartBarReader(const HistoryRequest& Request) {
  barReader_.Cancel();
  barReader_ = TBarDBThread::Start(ReaderSettings(Context()), Request, *this, *this);
  SB->SetText(1, LoadingText);
}

void TfraGBase::StartDailyReader(const HistoryRequest& Request) {
  dailyReader_.Cancel();
  dailyReader_ = TBarDailyDBThread::Start(ReaderSettings(Context()), Request, *this, *this);
  SB->SetText(1, LoadingText);
}

void TfraGBase::StartHistReader(const IstoRequest& Request) {
  histReader_.Cancel();
  histReader_ = TIstoDBThread::Start(ReaderSettings(Context()), Request, *this, *this);
  SB->SetText(1, LoadingText);
}

void TfraGBase::StartNewestReader(qv::HistoryTable Table, const std::string& Code) {
  // Shares histReader_ with StartHistReader, so starting either one cancels the other.
  histReader_.Cancel();
  histReader_ = TNewestDBThread::Start(ReaderSettings(Context()), Table, Code, *this, *this);
  SB->SetText(1, LoadingText);
}

void TfraGBase::CancelReaders() {
  // All four slots are covered, including the newest reader, which lives in histReader_.
  for (ReaderHandle* r : {&lineReader_, &barReader_, &histReader_, &dailyReader_}) r->Cancel();
}

void TfraGBase::HistoryLoaded() {
  // A reader that finishes after Close does nothing.
  if (closed_) return;
  SB->SetText(1, "");
  // Taken before subscribing, so the subscription time is not counted.
  const std::string loadTime = LoadTimeText();
  EnableOfflinePanel(true);
  // Set before subscribing so that RenewSubscription and the retry path see the load as ended.
  loadEnded_ = true;
  // guarded reports an exception from SubscribeRealtime and lets the rest run, so the load-end
  // notice still goes out. With the live source off, the timer retries in TmrReqToIBTimer.
  if (Context().LiveSourceOn() || IsOffline())
    guarded(ClassName() + ".SubscribeRealtime", [&] { SubscribeRealtime(); });
  else
    TmrReqToIB->start();
  // Without Eccomi, field 1 stays empty.
  if (Context().Eccomi()) SB->SetText(1, loadTime);
  NotifyLoadEnd();
}

// Leaves loadEnded_ false, with no subscription and no load-end notice.
void TfraGBase::HistoryFailed(const std::string& Text) { SB->SetText(1, ErrorPrefix + Text); }

std::string TfraGBase::LoadTimeText() const {
  std::int64_t ms = WholeMs(Now()) - WholeMs(loadStart_);
  if (ms < 0) ms = 0;
  const std::int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, z = ms % 1000;
  return std::to_string(h) + "." + std::to_string(m) + "." + std::to_string(s) + "." + std::to_string(z);
}

// ---- subscription ----

TLiveSubscription TfraGBase::Subscribe(std::int32_t Index, IDispatcher& Subscriber) {
  // Offline frames register in OfflineItems, live ones in RTItems. The returned token is what
  // RemoveSubscriptions removes later.
  if (IsOffline()) {
    SubscribeSymbolOffline(Index);
    return TLiveSubscription::Add(OfflineItems, Index, Subscriber);
  }
  SubscribeSymbol(Index);
  return TLiveSubscription::Add(RTItems, Index, Subscriber);
}

void TfraGBase::AddSubscription(IDispatcher& Subscriber) {
  // Stops the retry and drops every earlier registration, so only the new LiveToken stays
  // registered.
  TmrReqToIB->stop();
  RemoveSubscriptions();
  LiveToken = Subscribe(GraphRec.SymbolIndex, Subscriber);
}

void TfraGBase::AddSubscriptionList(IDispatcher& Subscriber) {
  TmrReqToIB->stop();
  RemoveSubscriptions();
  tokenList_.clear();
  // With no list set, the frame ends with no subscription at all.
  if (!symbolList_) return;
  for (const std::string& code : *symbolList_) {
    const std::int32_t index = FindSymbolIndex(code);
    // A code missing from the master keeps an empty entry: the lists stay aligned.
    tokenList_.push_back(index >= 0 ? Subscribe(index, Subscriber) : TLiveSubscription());
  }
}

void TfraGBase::SetSymbolList(const std::string& List) {
  std::vector<std::string> codes;
  // Example: "A;B Historical" gives the codes "A" and "B".
  for (const std::string& entry : SplitString(';', List)) codes.push_back(WithoutHistorical(entry));
  symbolList_ = std::move(codes);
  tokenList_.clear();  // the old registrations leave with their handles
}

void TfraGBase::UnsubscribeRealtime() { RemoveSubscriptions(); }

void TfraGBase::RemoveSubscriptions() {
  // The tokens stay in tokenList_; only AddSubscriptionList and SetSymbolList clear it.
  LiveToken.Remove();
  for (TLiveSubscription& s : tokenList_) s.Remove();
}

void TfraGBase::TmrReqToIBTimer() {
  // While the source stays off, the timer keeps running and this check repeats on each tick.
  if (!Context().LiveSourceOn()) return;
  TmrReqToIB->stop();
  SubscribeRealtime();
}

void TfraGBase::RenewSubscription() {
  // Mid-load requests are dropped because HistoryLoaded subscribes at the end of the load anyway.
  if (closed_ || IsOffline() || !loadEnded_) return;
  guarded(ClassName() + ".SubscribeRealtime", [&] { SubscribeRealtime(); });
}

void TfraGBase::Close() {
  // Set first, so reader results or timers arriving during teardown return early. The timers stop
  // before unsubscribing, so the retry timer cannot subscribe again.
  closed_ = true;
  CancelReaders();
  StopTimers();
  UnsubscribeRealtime();
}

void TfraGBase::StopTimers() {
  for (QTimer* t : {tmrFading, TmrReqToIB, tmrPopUp, TmrRepaint, TmrNotifyEnd}) t->stop();
}

// ---- offline replay ----

void TfraGBase::EnableOfflinePanel(bool Enabled) {
  // Only offline frames inside a chart window have the panel.
  if (IsOffline() && chartWindow_) chartWindow_->SetOfflinePanelEnabled(Enabled);
}

void TfraGBase::PlayOffline(DateTime ADate, DateTime ATime) {
  ClearChart();
  // Takes the day from ADate and the time of day from ATime. Example: ADate at 15:00 and ATime at
  // 09:30 give ADate's day at 09:30.
  GraphRec.OfflineStart = DateOf(ADate) + TimeOf(ATime);
  // The panel stays disabled until HistoryLoaded enables it again.
  EnableOfflinePanel(false);
  SB->SetText(1, LoadingText);
  LoadHistory(GraphRec.Symbol);
}

// ---- live repaint ----

void TfraGBase::ThrottledRepaint() {
  const DateTime now = Now();
  // Within MinRepaintGapMs of the last immediate repaint, the timer is armed only if it is idle. A
  // steady stream of calls then does not keep postponing the pending repaint.
  if (WholeMs(now) - WholeMs(LastRepaint) < MinRepaintGapMs) {
    if (!TmrRepaint->isActive()) TmrRepaint->start();
    return;
  }
  // A pending timed repaint is dropped because this one covers it.
  TmrRepaint->stop();
  LastRepaint = now;
  G->Repaint();
}

void TfraGBase::TmrRepaintTimer() {
  // LastRepaint stays unchanged, so the gap is always measured from the last immediate repaint.
  TmrRepaint->stop();
  G->Repaint();
}

void TfraGBase::FrameResize() {
  // A chart that repaints by itself is left alone.
  if (!G->AutoRepaint()) G->Repaint();
}

void TfraGBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The base handler runs first, so the widget has its new size when FrameResize repaints.
  guarded("TfraGBase.FrameResize", [&] { FrameResize(); });
}

void TfraGBase::StartFading(bool Flag) {
  // false does not stop a running fade. The isActive test keeps a running fade from being
  // restarted, and FadeStep goes on from where it stands.
  if (Flag && !tmrFading->isActive()) tmrFading->start();
}

void TfraGBase::tmrFadingTimer() {
  ++FadeStep;
  if (overShootingPanel_) {
    // From green to white over FadingSteps steps.
    const TColor c = BlendColors(clLime, clWhite, FadeStep, 0, FadingSteps);
    QPalette p = overShootingPanel_->palette();
    // TColor keeps red in the low byte, then green, then blue, as SaveSettings packs it.
    p.setColor(QPalette::Window, QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                                        static_cast<int>(c >> 16 & 0xFF)));
    overShootingPanel_->setAutoFillBackground(true);
    overShootingPanel_->setPalette(p);
  }
  if (FadeStep >= FadingSteps) {
    tmrFading->stop();
    // Reset so the next fade starts from green again.
    FadeStep = 0;
  }
}

// ---- end of load ----

void TfraGBase::NotifyLoadEnd() { TmrNotifyEnd->start(); }

void TfraGBase::TmrNotifyEndTimer() {
  // Stopped first, so each NotifyLoadEnd yields one call. A context without LoadEnd gets nothing.
  TmrNotifyEnd->stop();
  if (Context().LoadEnd) Context().LoadEnd();
}

}  // namespace qv
