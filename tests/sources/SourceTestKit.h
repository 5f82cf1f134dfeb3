#pragma once
// Shared helpers of the source tests: a Qt application object, a hand-moved clock, a
// recording subscriber and report sink, and a master of generated instruments.

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "Dispatchers.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "sources/SourceClock.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "support/EventLoop.h"

namespace qv::test {

// One application object for the whole test binary.
inline QCoreApplication& App() { return qvtest::CoreApp(); }

class TFakeClock final : public ISourceClock {
 public:
  explicit TFakeClock(DateTime t = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0)) : now_(t) {}
  DateTime Now() const override { return now_.load(); }
  void Set(DateTime t) { now_.store(t); }
  void AdvanceMs(double ms) { now_.store(now_.load() + ms / MSecsPerDay); }

 private:
  std::atomic<DateTime> now_;
};

struct TRecordedTrade {
  std::string CodDB;
  double Last;
  Volume CumVolume, PrevCumVolume, TradeSize, LastSize, BlockVolume, VolumeCorrection;
  std::uint8_t IsBlockTrade, Tipo, InBand;
  DateTime Time;
  Volume RiseFrom;
  std::uint8_t Start;
  std::int64_t Day;  // the trading day the step judged it in
};

class TRecordingSubscriber final : public IDispatcher {
 public:
  std::vector<TRecordedTrade> Trades;
  std::vector<TBlockBA> Quotes;
  void DispatchData(TBlockRT& r) override {
    Trades.push_back({r.CodDB, r.Last, r.CumVolume, r.PrevCumVolume, r.TradeSize, r.LastSize, r.BlockVolume,
                      r.VolumeCorrection, r.IsBlockTrade, r.Tipo, r.InBand, r.Time, r.RiseFrom, r.Start, r.Day});
  }
  void DispatchBidAsk(TBlockBA r) override { Quotes.push_back(r); }
  void DispatchOfflineData(TBlockRT) override {}
};

// A subscriber as slow as a chart with many studies: every trade and quote costs it
// CostUs of the GUI thread's time.
class TCostlySubscriber final : public IDispatcher {
 public:
  explicit TCostlySubscriber(int costUs = 20) : cost_(costUs) {}
  std::size_t Trades = 0;
  Volume LastCumVolume = 0;
  bool InOrder = true;  // every trade's cumulative volume above the one before
  void DispatchData(TBlockRT& r) override {
    InOrder = InOrder && r.CumVolume > LastCumVolume;
    LastCumVolume = r.CumVolume;
    ++Trades;
    Spend();
  }
  void DispatchBidAsk(TBlockBA) override { Spend(); }
  void DispatchOfflineData(TBlockRT) override {}

 private:
  void Spend() const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(cost_);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  int cost_;
};

struct TReportLine {
  int Kind;
  std::string Text;
};

class TRecordingSink final : public IReportSink {
 public:
  TRecordingSink() { SetReportSink(this); }
  ~TRecordingSink() override { SetReportSink(nullptr); }
  std::vector<TReportLine> Status, Log, Panel;
  void StatusMessage(int kind, const std::string& text) override { Status.push_back({kind, text}); }
  void LogLine(int kind, const std::string& text, bool, bool) override { Log.push_back({kind, text}); }
  void ConnectionState(std::uint32_t color, const std::string& text) override {
    Panel.push_back({static_cast<int>(color), text});
  }
  bool LogContains(const std::string& part) const {
    for (const auto& l : Log)
      if (l.Text.find(part) != std::string::npos) return true;
    return false;
  }
};

// A generated instrument; its IW item is "IW." + code.
inline TRecSymbol MakeSymbol(const std::string& code, Volume blockTrade = 1000, Volume barSize = 100) {
  TRecSymbol s;
  s.CodDB = code;
  s.LinkIB = code;
  s.LinkWeBank = "IW." + code;
  s.BlockTrade = blockTrade;
  s.BarreTT = barSize;
  s.BarreA = barSize * 2;
  s.BarreB = barSize * 5;
  s.SessionOpen = EncodeTime(9, 0, 0, 0);
  s.SessionClose = EncodeTime(17, 30, 0, 0);
  return s;
}

// Fills the master with the given instruments and resets the live set for a source, as a
// program that starts with them: the trade step knows nothing of the slots before.
inline void SetMaster(const std::vector<TRecSymbol>& symbols, TActiveSource source = TActiveSource::IWT3Open) {
  ClearSymbolMaster();
  for (const auto& s : symbols) SymbolMaster.push_back(s);
  ActiveSource = source;
  ResetRTItems();
  ResetTradeStepMemory();
}

// Activates slot i of RTItems without asking any source and adds sub to it.
inline std::string Subscribe(std::int32_t i, IDispatcher& sub) {
  const TActiveSource source = ActiveSource;
  ActiveSource = TActiveSource::None;
  SubscribeSymbol(i);
  ActiveSource = source;
  std::string token;
  AddSubscriber(RTItems.DispatcherAt(i), &sub, token);
  return token;
}

}  // namespace qv::test
