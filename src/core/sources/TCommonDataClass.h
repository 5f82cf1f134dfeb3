#pragma once
// The base of the live-data source adapters: the no-data watchdog with the block-trade
// band flag, the one-shot resubscribe of recorder mode, the session test, and the shared
// trade and quote steps bound to the live set RTItems.
//
// Lives on the GUI thread; its timers fire there. LastDataTime may be written from a
// source's reader threads (atomic).

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>

#include "MarketRecords.h"
#include "sources/SourceClock.h"
#include "sources/TradeIntake.h"

class QTimer;

namespace qv {

class TCommonDataClass : public QObject {
  Q_OBJECT

 public:
  // Silence longer than this many whole minutes raises the no-data warning.
  static constexpr int SilentMinutesLimit = 10;
  static constexpr int WatchdogIntervalMs = 1000;
  static constexpr int ResubscribeIntervalMs = 30000;

  // clock: the time source of the watchdog and the parsers; nullptr = the system clock.
  explicit TCommonDataClass(const ISourceClock* clock = nullptr, QObject* parent = nullptr);
  ~TCommonDataClass() override;

  QTimer* WatchdogTimer() const { return watchdogTimer_; }
  QTimer* ResubscribeTimer() const { return resubscribeTimer_; }

  // The current time of day lies in a block-trade band; refreshed by the watchdog.
  bool InBand = false;
  // Connected in recorder mode: arms the resubscribe.
  bool Connected = false;
  // Time of the last platform event; readers of a source may set it from their threads.
  std::atomic<DateTime> LastDataTime{0};

  // Recorder mode: request the whole symbol list again. Sources without it do nothing.
  virtual void Resubscribe() {}

  void SetWatchdog(bool enabled);
  void SetResubscribeTimer(bool enabled);
  // True when t (a time of day) is before SessionOpen or after SessionClose of slot index
  // of RTItems; the bounds count as inside. An index without a slot is not outside.
  bool OutsideSession(std::int32_t index, DateTime t) const;

  const ISourceClock& Clock() const { return *clock_; }
  // LastDataTime := now; returns now.
  DateTime MarkDataTime();

  // The shared trade and quote steps on RTItems with this source's band flag.
  TradeOutcome ApplyTradeVolume(std::int32_t Index, Volume NewCumVolume);
  bool UpdateQuoteSide(std::int32_t Index, bool IsAsk, double Price, DateTime Time);

 public slots:
  void OnWatchdogTimer();
  void OnResubscribeTimer();

 signals:
  // The source's connection changed; connected is true when a source is connected now.
  void SourceStateChanged(bool connected);

 private:
  const ISourceClock* clock_;
  QTimer* watchdogTimer_;
  QTimer* resubscribeTimer_;
};

// Recorder mode: the store registers itself as subscriber of every rebuilt slot. The
// store installs the hook; without it RegisterStore does nothing.
void SetRegisterStoreHook(std::function<void()> hook);
const std::function<void()>& InstalledRegisterStoreHook();
void RegisterStore();

// The red status message of the watchdog: "Ultimo aggiornamento dati : " and t.
void ShowLastDataTime(DateTime t);

}  // namespace qv
