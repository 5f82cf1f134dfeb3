/*
 * Implements the shared base of the live sources on the GUI thread. A once-a-second watchdog
 * refreshes InBand, judges waiting records, flushes trade steps and warns after a long silence. A
 * one-shot timer calls the virtual Resubscribe in recorder mode. The trade and quote steps forward
 * to the free functions on RTItems with this source's clock and band flag. A process-wide hook
 * lets the store register itself through RegisterStore.
 */
#include "sources/TCommonDataClass.h"

#include <QTimer>
#include <cmath>

#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

TCommonDataClass::TCommonDataClass(const ISourceClock* clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? clock : &SystemSourceClock()),
      watchdogTimer_(new QTimer(this)),
      resubscribeTimer_(new QTimer(this)) {
  watchdogTimer_->setInterval(WatchdogIntervalMs);
  resubscribeTimer_->setInterval(ResubscribeIntervalMs);
  resubscribeTimer_->setSingleShot(true);
  connect(watchdogTimer_, &QTimer::timeout, this, &TCommonDataClass::OnWatchdogTimer);
  connect(resubscribeTimer_, &QTimer::timeout, this, &TCommonDataClass::OnResubscribeTimer);
}

TCommonDataClass::~TCommonDataClass() {
  // A source that stops leaves what the trade step knows for the next start, written, and
  // nothing waiting for the store unjudged.
  guarded("TCommonDataClass.Stop", [] {
    JudgeWaitingRecordsAtStop(RTItems);
    FlushTradeSteps(RTItems);
    WaitTradeStepMemory();
  });
}

void TCommonDataClass::SetWatchdog(bool enabled) {
  if (enabled) {
    // Marking now first keeps a time stored while the watchdog was off from raising the warning on
    // its first tick.
    MarkDataTime();
    watchdogTimer_->start();
  } else {
    watchdogTimer_->stop();
  }
}

void TCommonDataClass::SetResubscribeTimer(bool enabled) {
  if (enabled)
    resubscribeTimer_->start();
  else
    resubscribeTimer_->stop();
}

bool TCommonDataClass::OutsideSession(std::int32_t index, DateTime t) const {
  // The unsigned cast turns a negative index into a huge value, so -1 fails the bound test and
  // counts as not outside.
  if (!RTItems.HasSlot(index) || static_cast<std::size_t>(index) >= RTItems.Symbols.size()) return false;
  const TRecSymbol& s = RTItems.Symbols[index];
  return t < s.SessionOpen || t > s.SessionClose;
}

DateTime TCommonDataClass::MarkDataTime() {
  const DateTime now = clock_->Now();
  LastDataTime.store(now, std::memory_order_relaxed);
  return now;
}

TradeOutcome TCommonDataClass::ApplyTradeVolume(std::int32_t Index, Volume NewCumVolume) {
  return qv::ApplyTradeVolume(RTItems, Index, NewCumVolume, InBand, clock_->Now());
}

bool TCommonDataClass::UpdateQuoteSide(std::int32_t Index, bool IsAsk, double Price, DateTime Time) {
  return qv::UpdateQuoteSide(RTItems, Index, IsAsk, Price, Time);
}

void TCommonDataClass::OnWatchdogTimer() {
  guarded("Errore Timer: WatchdogTimer", [&] {
    const DateTime now = clock_->Now();
    // InBand is refreshed before the records are judged, so later trade steps use the band of the
    // current second.
    InBand = InBlockTradeBand(now);
    JudgeWaitingRecords(RTItems, now);
    FlushTradeSteps(RTItems);
    const DateTime last = LastDataTime.load(std::memory_order_relaxed);
    // Whole minutes, counted on rounded milliseconds so that 11:00 exactly is 11.
    const long long silentMs = std::llround((now - last) * MSecsPerDay);
    // Example: a silence of exactly 660000 ms gives 11 whole minutes, above the limit of 10, while
    // 10 minutes 59 seconds gives 10 and no warning. Storing now afterwards makes the warning
    // repeat only after another such silence.
    if (silentMs / 60000 > SilentMinutesLimit) {
      ShowLastDataTime(last);
      LastDataTime.store(now, std::memory_order_relaxed);
    }
  });
}

void TCommonDataClass::OnResubscribeTimer() {
  guarded("Errore Timer: ResubscribeTimer", [&] {
    resubscribeTimer_->stop();
    // Resubscribe runs only while a recorder connection is up; otherwise the timeout passes with
    // no effect.
    if (Connected) Resubscribe();
  });
}

namespace {
std::function<void()> registerStoreHook;
}

void SetRegisterStoreHook(std::function<void()> hook) { registerStoreHook = std::move(hook); }

const std::function<void()>& InstalledRegisterStoreHook() { return registerStoreHook; }

void RegisterStore() {
  if (registerStoreHook) registerStoreHook();
}

void ShowLastDataTime(DateTime t) {
  ShowStatusMessage(0, "Ultimo aggiornamento dati : " + FormatDateTime("dd/mm/yyyy hh:nn:ss", t));
}

}  // namespace qv
