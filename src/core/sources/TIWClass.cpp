#include "sources/TIWClass.h"

#include <QTimer>

#include <algorithm>

#include "tradestep/TradeStep.h"
#include "app/Globals.h"
#include "dispatch/SourceRequests.h"
#include "dispatch/SubscriptionsReset.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TIWSocket.h"
#include "sources/WindowSearches.h"
#include "util/DateTimeSerial.h"
#include "util/QueuedCall.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

TIWClass* IWSource = nullptr;

namespace {

// Lines one item applies before the next item's turn, within a slice.
constexpr std::size_t LinesPerTurn = 128;

std::string LogTime() { return FormatDateTime(FmtDateTimeMilli, Now()); }

void ShowPanelDisconnected() {
  if (ProgramMode != TProgramMode::Recorder) SetConnectionState(clRed, "---");
}

}  // namespace

TIWClass::TIWClass(const ISourceClock* clock, QObject* parent) : TCommonDataClass(clock, parent) {
  SetIWSymbolRequest([this](const std::string& item) { SubscribeItem(item); });
  pauseTimer_ = new QTimer(this);
  pauseTimer_->setSingleShot(true);
  pauseTimer_->setTimerType(Qt::PreciseTimer);
  pauseTimer_->setInterval(LinesPause);
  connect(pauseTimer_, &QTimer::timeout, this, [this] { ResumePausedSockets(); });
}

TIWClass::~TIWClass() {
  SetIWSymbolRequest(nullptr);
  if (IWSource == this) IWSource = nullptr;
  test_.reset();
  sockets_.clear();
}

void TIWClass::SubscribeItem(const std::string& Item) {
  guarded("TIWClass.SubscribeItem", [&] {
    // An instrument without an IW item has nothing to subscribe.
    if (Item.empty()) return;
    for (auto& s : sockets_) {
      if (s->Item() != Item) continue;
      s->Connect();  // does nothing while its reader runs
      return;
    }
    sockets_.push_back(std::make_unique<TIWSocket>(Host, TCPPort, Item, this, false));
    sockets_.back()->Connect();
  });
}

void TIWClass::TestConnection() {
  guarded("TIWClass.TestConnection", [&] {
    if (test_) Retire(std::move(test_));
    test_ = std::make_unique<TIWSocket>(Host, TCPPort, TestItem, this, true);
    test_->Connect();
    SetWatchdog(false);  // switched on when the test connection is up
  });
}

void TIWClass::Disconnect() {
  guarded("TIWClass.Disconnect", [&] {
    const bool wasActive = test_ && test_->Active();
    for (auto& s : sockets_) Retire(std::move(s));
    sockets_.clear();
    if (test_) Retire(std::move(test_));
    SetWatchdog(false);
    if (wasActive) TestLost(false);
  });
}

void TIWClass::Retire(std::unique_ptr<TIWSocket> s) {
  s->Disconnect();
  s.release()->deleteLater();
}

std::vector<std::string> TIWClass::SocketItems() const {
  std::vector<std::string> items;
  for (const auto& s : sockets_) items.push_back(s->Item());
  return items;
}

bool TIWClass::TestActive() const { return test_ && test_->Active(); }

void TIWClass::LinesWaiting(TIWSocket& s) {
  if (std::find(waiting_.begin(), waiting_.end(), &s) == waiting_.end()) waiting_.emplace_back(&s);
  // Already on its way (a posted turn, or the pause of a busy feed): taken then.
  if (applyPosted_ || pauseTimer_->isActive()) return;
  // This call is itself the posted news of the reader: its lines go at once.
  ApplyWaitingLines();
}

void TIWClass::ApplyWaitingLines() {
  applyPosted_ = false;
  const TTimeSlice slice;
  while (!waiting_.empty() && !slice.Over()) {
    const QPointer<TIWSocket> s = waiting_.front();
    waiting_.pop_front();
    // A retired socket that went meanwhile is skipped; one with lines left waits its turn.
    if (!s) continue;
    switch (s->ApplySlice(slice, LinesPerTurn)) {
      case TIWSocket::TSliceEnd::More:
        waiting_.push_back(s);
        break;
      case TIWSocket::TSliceEnd::Pause:
        if (std::find(paused_.begin(), paused_.end(), s) == paused_.end()) paused_.push_back(s);
        break;
      case TIWSocket::TSliceEnd::Drained:
        break;
    }
  }
  if (!paused_.empty() && !pauseTimer_->isActive()) pauseTimer_->start();
  if (waiting_.empty() || applyPosted_) return;
  // The rest waits behind the events queued meanwhile: timers and paints run first.
  applyPosted_ = true;
  PostQueued(this, [this] { ApplyWaitingLines(); });
}

void TIWClass::ResumePausedSockets() {
  for (const QPointer<TIWSocket>& s : paused_)
    if (s && std::find(waiting_.begin(), waiting_.end(), s) == waiting_.end()) waiting_.push_back(s);
  paused_.clear();
  if (!applyPosted_) ApplyWaitingLines();
}

void TIWClass::SocketConnected(TIWSocket& s) {
  if (s.IsTest()) TestConnected();
  emit SourceStateChanged(ActiveSource != TActiveSource::None);
}

void TIWClass::SocketDisconnected(TIWSocket& s, const std::string& why, bool wasConnected) {
  if (!s.IsTest()) {
    emit SourceStateChanged(ActiveSource != TActiveSource::None);
    return;
  }
  WriteTrace("TIWClass.TestConnection : " + why);
  TestLost(!wasConnected);
}

void TIWClass::TestConnected() {
  ActiveSource = TActiveSource::IWT3Open;
  AddRich(1, LogTime() + " : Conn. con IW T3 Open riuscita...");
  if (ProgramMode != TProgramMode::Recorder) {
    SetConnectionState(clLime, "IW T3 OPEN");
    ResetRTItems();
  } else {
    RebuildSubscriptions();
    RegisterStore();
  }
  SetWatchdog(true);
  RaiseSubscriptionsReset();
}

void TIWClass::TestLost(bool failedConnect) {
  ActiveSource = TActiveSource::None;
  if (failedConnect) AddRich(0, LogTime() + " : Conn. con IW T3 Open fallita.");
  ShowPanelDisconnected();
  SetWatchdog(false);
  emit SourceStateChanged(false);
}

std::int32_t TIWClass::IndexOfItem(const std::string& Item) {
  // An empty name would match the first symbol without an IW item.
  if (Item.empty()) return -1;
  const auto& items = RTItems.Items;
  // The lines of one connection name one item: the last hit is checked first.
  if (indexedSize_ == items.size() && lastIndex_ >= 0 && static_cast<std::size_t>(lastIndex_) < items.size() &&
      items[lastIndex_] == Item)
    return lastIndex_;
  // The map is rebuilt when a reset replaced the names; a hit is checked against them.
  auto hit = itemIndex_.find(Item);
  if (indexedSize_ == items.size() && hit != itemIndex_.end() && static_cast<std::size_t>(hit->second) < items.size() &&
      items[hit->second] == Item)
    return lastIndex_ = hit->second;
  itemIndex_.clear();
  for (std::size_t i = items.size(); i-- > 0;) itemIndex_[items[i]] = static_cast<std::int32_t>(i);
  indexedSize_ = items.size();
  hit = itemIndex_.find(Item);
  if (hit == itemIndex_.end()) return -1;
  return lastIndex_ = hit->second;
}

void TIWClass::DispatchLine(const std::string& Line) {
  guarded("TIWClass.DispatchLine", [&] {
    const DateTime t = MarkDataTime();
    const T3LineUpdate u = ParseT3Line(Line, t);
    if (!u.Problem.empty())
      WriteTrace("TIWClass.DispatchLine : riga ignorata (" + u.Problem + ")");
    ApplyUpdate(u);
  });
}

void TIWClass::ApplyUpdate(const T3LineUpdate& u) {
  if (u.Kind != T3LineKind::Quote && u.Kind != T3LineKind::Trade) return;
  const std::int32_t i = IndexOfItem(u.Item);
  if (i < 0 || !RTItems.HasSlot(i)) return;
  if (FirstLine) {
    UpdateQuotes(i, u.Bid, u.Time, u.Ask);
    FirstLine = false;
    return;
  }
  if (u.Kind == T3LineKind::Quote) {
    UpdateQuotes(i, u.Bid, u.Time, u.Ask);
    return;
  }
  if (u.BadTrade) return;  // traced where it was parsed
  TBlockRT& rt = RTItems.BlockRT[i];
  if ((u.HasLast ? u.Last : rt.Last) == 0) return;
  // Only a price of the line is scaled: the stored Last is scaled already, and inverting
  // it again would turn 105.26 into 0.01.
  if (u.HasLast) rt.Last = ScalePrice(PriceSourceKind::IWT3Open, RTItems.Symbols[i].LinkIB, u.Last);
  rt.Time = u.Time;
  // The line gives no size: the step says what a trade's own is.
  rt.LastSize = OwnTradeSize(RTItems.Steps[i], u.CumVolume);
  ApplyTradeVolume(i, u.CumVolume);
}

void TIWClass::UpdateQuotes(std::int32_t Index, double Bid, DateTime Time, double Ask) {
  if (!RTItems.HasSlot(Index)) return;
  const std::string& link = RTItems.Symbols[Index].LinkIB;
  Bid = ScalePrice(PriceSourceKind::IWT3Open, link, Bid);
  Ask = ScalePrice(PriceSourceKind::IWT3Open, link, Ask);
  if (Bid != 0 && Bid != RTItems.BlockBA[Index].Bid) UpdateQuoteSide(Index, false, Bid, Time);
  // The bid's fan-out may have reset the set.
  if (Ask != 0 && RTItems.HasSlot(Index) && Ask != RTItems.BlockBA[Index].Ask) UpdateQuoteSide(Index, true, Ask, Time);
}

std::string T3WindowMissingText(const std::string& title) {
  if (title.empty()) return "nessun testo della finestra (\"IW Text\") nel profilo";
  return "nessuna finestra con \"" + title + "\" nel titolo (\"IW Text\" del profilo)";
}

void ConnectT3Open(bool Connect) {
  guarded("ConnectT3Open", [&] {
    ActiveSource = TActiveSource::None;
    SourceWindowFound = false;
    FindT3OpenWindowProc();
    if (!IWSource) {
      WriteTrace("ConnectT3Open : nessuna sorgente IW creata");
      return;
    }
    if (Connect) {
      if (!SourceWindowFound) {
        // The trader learns which title the platform's window must carry ("IW Text").
        AddRich(0, LogTime() + " : IW T3 Open non attiva: " + T3WindowMissingText(CurProfile.T3_OpenText));
        emit IWSource->SourceStateChanged(false);
        return;
      }
      IWSource->Host = CurProfile.T3_Ip;
      IWSource->HTTPPort = CurProfile.T3_HTTPPort;
      IWSource->TCPPort = CurProfile.T3_TCPPort;
      AddRich(1, LogTime() + " : IW T3 Open attiva");
      IWSource->TestConnection();
      return;
    }
    // Closing never depends on the platform's window still being there.
    IWSource->Disconnect();
    emit IWSource->SourceStateChanged(false);
  });
}

}  // namespace qv
