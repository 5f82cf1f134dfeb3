// Random feeds with bad prints through every intake of trades. A feed is a day or two of
// trades, falls and block jumps across bar boundaries; into it go prints past one trade of
// the instrument: corrected at once or after a few trades, back below their level, two in a
// row, jumps the feed goes on from, real falls and more prints after those, a trade at the
// bound and a print one past it. Every intake (the engine's, the two-session builder, the
// day rebuild, the recorder's bar steps behind the live intake) takes the feed and the same
// feed without its bad records (the records after a jump that persists at their true
// level), and its state after the two is equal field by field, its running totals of falls
// and skipped volume aside. The feeds of one instrument run one after the other as its days;
// where an intake differs, the first feed that makes it differ is shown.
//
// QV_PRINT_FEEDS sets the number of feeds, QV_PRINT_SEED the seed (by default one from the
// clock); both are printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "EngineDates.h"
#include "IntakeBounds.h"
#include "TCalcClass.h"
#include "TDailyClass.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/EngineTestKit.h"
#include "engine/PrintFeeds.h"
#include "engine/PrintIntakes.h"
#include "sources/TradeIntake.h"
#include "store/BarSteps.h"
#include "storeengine/IstoDayBuilder.h"
#include "support/TimeBudget.h"

namespace qv {
namespace {

// ---------------------------------------------------------------- the feeds

struct FeedRec {
  DateTime Time;
  double Price;
  Volume Cum;          // as the feed has it
  Volume Lowered = 0;  // the refused rises the feed went on from, which the true level lacks
  bool Bad = false;    // a print past one trade: no record of the true feed
  bool Quiet = false;  // live reference: the source's volume, with no record dispatched
};

// What a feed holds, for the report: bit k of Feed::Kinds stands for kKindNames[k].
enum Kind : unsigned {
  kAtOnce,
  kAfterTrades,
  kBelowItsLevel,
  kTwoInARow,
  kPersists,
  kFallAfterAJump,
  kPrintAfterAJump,
  kOnePastTheBound,
  kPastAnyTrade,
  kTradeAtTheBound,
  kBlockJump,
  kPrintEndsTheDay,
  kFallOverAPrint,
};
constexpr const char* kKindNames[] = {"corrected at once",
                                      "corrected after trades",
                                      "back below its level",
                                      "two in a row",
                                      "a jump that persists",
                                      "a real fall after a persisting jump",
                                      "a corrected print after a persisting jump",
                                      "a print one past the bound",
                                      "a print past any trade",
                                      "a trade at the bound",
                                      "a block jump",
                                      "a print the day ends on",
                                      "a real fall before a print's correction"};

std::string KindText(unsigned kinds) {
  std::string out;
  for (std::size_t i = 0; i < std::size(kKindNames); ++i)
    if (kinds & (1u << i)) out += std::string(out.empty() ? "" : ", ") + kKindNames[i];
  return out.empty() ? "no bad print" : out;
}

struct Feed {
  std::vector<FeedRec> Recs;
  unsigned Kinds = 0;
};

// An instrument with its block-trade bands (times of day, pairs).
struct Instrument {
  TRecSymbol Symbol;
  std::vector<DateTime> Bands;
};

class FeedMaker {
 public:
  explicit FeedMaker(std::uint64_t seed) : rng_(seed) {}

  Instrument MakeInstrument() {
    Instrument in{test::PrintInstrument(), {}};
    TRecSymbol& s = in.Symbol;
    s.BarreTT = OneOf<Volume>({0, 1, 10, 20});
    s.BarreA = OneOf<Volume>({0, 1, 20, 100});
    s.BarreB = OneOf<Volume>({0, 50, 500, 1000});
    s.BlockTrade = OneOf<Volume>({200, 500, 1'000'000'000});
    const double h = 1.0 / 24;
    switch (Pick(3)) {
      case 0: break;
      case 1: in.Bands = {10 * h, 10.5 * h}; break;
      default: in.Bands = {0, 24 * h - 1e-6}; break;
    }
    boundTrades_ = Chance(25) ? 1 : 0;
    bound_ = OneTradeBound(s);
    blockTrade_ = s.BlockTrade;
    // Fifty bars of the finest series at most: a run of thousands of bars tells nothing more.
    Volume finest = 10;
    for (const Volume size : {s.BarreTT, s.BarreA, s.BarreB})
      if (size > 0) finest = std::min(finest, size);
    largest_ = std::min(std::max<Volume>({s.BarreA, s.BarreB, 10}) * 3 + 50, 50 * finest);
    small_ = std::min<Volume>(20, 5 * finest);
    day_ = 46363;  // a Monday
    trueCum_ = 0;
    return in;
  }

  // The next feed of the instrument: a day or a few after the last one.
  Feed MakeFeed() {
    Feed f;
    const int days = 1 + static_cast<int>(Pick(2));
    for (int d = 0; d < days; ++d) {
      day_ += OneOf<int>({1, 1, 1, 2, 7, 31});
      MakeDay(f);
    }
    return f;
  }

 private:
  Volume Pick(Volume n) { return n <= 0 ? 0 : static_cast<Volume>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <class T>
  T OneOf(std::initializer_list<T> v) {
    return v.begin()[Pick(static_cast<Volume>(v.size()))];
  }

  // The size of a print past one trade.
  Volume PrintSize(Feed& f) {
    switch (Pick(4)) {
      case 0: f.Kinds |= 1u << kOnePastTheBound; return bound_ + 1;
      case 1: return bound_ + 1 + Pick(bound_);
      case 2: return bound_ * (2 + Pick(200));
      default: f.Kinds |= 1u << kPastAnyTrade; return std::max(bound_, MaxTradeVolume) + 1 + Pick(MaxTradeVolume);
    }
  }

  // A true rise, small enough that a print's correction is told from a real fall (it stays
  // below half of any print), mostly of a few bars, but for a block jump now and then and one
  // trade at the bound in a chain of feeds.
  Volume TradeSize(Feed& f, bool small) {
    const Volume r = Pick(100);
    if (small || r < 70) return r < 5 ? 0 : 1 + Pick(small_);
    if (r < 94) return 1 + Pick(std::min(largest_, bound_ / 4));
    if (r < 98 && blockTrade_ <= bound_ / 4) {
      f.Kinds |= 1u << kBlockJump;
      return blockTrade_ + Pick(blockTrade_ / 2);
    }
    if (boundTrades_ > 0 && bound_ < MaxTradeVolume && Chance(10)) {
      boundTrades_ -= 1;
      f.Kinds |= 1u << kTradeAtTheBound;
      return bound_;
    }
    return 1 + Pick(small_);
  }

  void Emit(Feed& f, Volume level, Volume lowered, bool bad, double price) {
    time_ += (1 + static_cast<double>(Pick(Chance(10) ? 2400 : 240)) + static_cast<double>(Pick(1000)) / 1000) / 86400;
    f.Recs.push_back({time_, price, level, lowered, bad});
  }

  double NextPrice() {
    price_ = std::max(1.0, price_ + 0.25 * static_cast<double>(Pick(5) - 2));
    return price_;
  }
  double PrintPrice() { return Chance(50) ? price_ : price_ * 2.5; }

  void MakeDay(Feed& f) {
    time_ = day_ + (9 * 3600.0 + static_cast<double>(Pick(1800))) / 86400;
    // The day's volume starts again, mostly below the last one.
    trueCum_ = 1 + Pick(std::min<Volume>(std::max<Volume>(trueCum_, 1), 2000));
    Volume raise = 0;          // refused jumps the feed goes on from
    Volume pending = 0;        // prints the feed will correct, and the records before it does
    Volume pendingRecords = 0;
    f.Recs.push_back({time_, NextPrice(), trueCum_, 0, false});
    const Volume n = 2 + Pick(14);
    for (Volume i = 0; i < n && time_ < day_ + 23.0 / 24; ++i) {
      const bool correcting = pending > 0 && pendingRecords == 0;
      if (!correcting && pending == 0 && Chance(14)) {
        Print(f, raise, pending, pendingRecords);
        continue;
      }
      if (Chance(correcting ? 40 : 12) && trueCum_ > 1) {
        trueCum_ -= 1 + Pick(std::min<Volume>(trueCum_ - 1, 40));
        if (correcting) f.Kinds |= 1u << kBelowItsLevel;
        if (raise > 0) f.Kinds |= 1u << kFallAfterAJump;
        if (pending > 0 && !correcting) f.Kinds |= 1u << kFallOverAPrint;
      } else {
        trueCum_ += TradeSize(f, correcting);
      }
      if (correcting) pending = 0;
      Emit(f, trueCum_ + raise + pending, raise + pending, false, NextPrice());
      if (pendingRecords > 0) pendingRecords -= 1;
    }
    if (pending > 0 || (!f.Recs.empty() && f.Recs.back().Bad)) f.Kinds |= 1u << kPrintEndsTheDay;
  }

  void Print(Feed& f, Volume& raise, Volume& pending, Volume& pendingRecords) {
    const Volume p = PrintSize(f);
    if (raise > 0) f.Kinds |= 1u << kPrintAfterAJump;
    switch (Pick(4)) {
      case 0:  // the feed goes on from it
        f.Kinds |= 1u << kPersists;
        raise += p;
        Emit(f, trueCum_ + raise, raise, true, PrintPrice());
        return;
      case 1: {  // two in a row
        f.Kinds |= 1u << kTwoInARow;
        const Volume q = PrintSize(f);
        Emit(f, trueCum_ + raise + p, raise, true, PrintPrice());
        pending = p + q;
        break;
      }
      default: pending = p; break;
    }
    Emit(f, trueCum_ + raise + pending, raise, true, PrintPrice());
    pendingRecords = Pick(4);
    f.Kinds |= 1u << (pendingRecords == 0 ? kAtOnce : kAfterTrades);
  }

  std::mt19937_64 rng_;
  Volume bound_ = 0, blockTrade_ = 0, largest_ = 0, small_ = 0;
  int boundTrades_ = 0;  // trades at the bound still to come in the chain
  double day_ = 0, time_ = 0, price_ = 100;
  Volume trueCum_ = 0;
};

// The feed without its bad records, at their true levels.
std::vector<FeedRec> WithoutBad(const std::vector<FeedRec>& recs) {
  std::vector<FeedRec> out;
  for (const FeedRec& r : recs)
    if (!r.Bad) out.push_back({r.Time, r.Price, r.Cum - r.Lowered, 0, false});
  return out;
}

// The same for the live path. Its intake dispatches no fall: a run of records below the one
// before reaches the windows and the recorder only as the source's volume the next record
// dispatched rises from. The feed with its prints has the correction of a print as such a
// run, with the records around it; the reference has of each such run only the last record,
// taken as the source's volume without a record dispatched.
std::vector<FeedRec> LiveWithoutBad(const std::vector<FeedRec>& recs) {
  std::vector<FeedRec> out;
  Volume prevWith = -1;
  const FeedRec* run = nullptr;  // the last record of the run not dispatched so far
  const auto endRun = [&] {
    if (run) out.push_back({run->Time, run->Price, run->Cum - run->Lowered, 0, false, true});
    run = nullptr;
  };
  for (const FeedRec& r : recs) {
    const bool dispatched = prevWith < 0 || r.Cum >= prevWith;
    prevWith = r.Cum;
    if (!dispatched) {
      if (!r.Bad) run = &r;
      continue;
    }
    endRun();
    if (!r.Bad) out.push_back({r.Time, r.Price, r.Cum - r.Lowered, 0, false});
  }
  endRun();
  return out;
}

std::string FeedText(const std::vector<FeedRec>& recs) {
  std::ostringstream os;
  for (const FeedRec& r : recs) {
    const std::int64_t ms = calcdate::ToMs(r.Time);
    const std::int64_t tod = ms % calcdate::MSecsPerDay / 1000;
    os << "  " << calcdate::DayNumber(r.Time) << " " << tod / 3600 << ":" << tod / 60 % 60 << ":" << tod % 60 << "  "
       << r.Cum << " @ " << r.Price;
    if (r.Bad) os << "  (print)";
    if (r.Lowered && !r.Bad) os << "  (true " << r.Cum - r.Lowered << ")";
    os << "\n";
  }
  return os.str();
}

// ---------------------------------------------------------------- the states

struct Field {
  std::string Name;
  std::vector<double> Values;
  bool operator==(const Field&) const = default;
};
using State = std::vector<Field>;

class StateOf {
 public:
  explicit StateOf(State& s, std::string prefix = "") : s_(s), prefix_(std::move(prefix)) {}
  void Put(const std::string& name, double v) { s_.push_back({prefix_ + name, {v}}); }
  template <class V>
    requires requires(const V& v) { v.size(); }
  void Put(const std::string& name, const V& v, std::size_t n) {
    const auto end = v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size()));
    s_.push_back({prefix_ + name, std::vector<double>(v.begin(), end)});
  }
  template <class V>
    requires requires(const V& v) { v.size(); }
  void Put(const std::string& name, const V& v) {
    Put(name, v, v.size());
  }

 private:
  State& s_;
  std::string prefix_;
};

void PutSlot(StateOf& out, const std::string& name, const TArrIstOggiIeri& s) {
  out.Put(name + ".Prezzi", s.Prezzi);
  out.Put(name + ".Volumi", s.Volumi);
  out.Put(name + ".Data", s.Data);
  const auto put = [&](const char* field, double v) { out.Put(name + "." + field, v); };
  put("High", s.High);
  put("Low", s.Low);
  put("MaxVolume", s.MaxVolume);
  put("LastPrice", s.LastPrice);
  put("OpenPrice", s.OpenPrice);
  put("LastVolume", s.LastVolume);
  put("TotVolume", s.TotVolume);
  put("POCIndex", s.POCIndex);
  put("VALowIndex", s.VALowIndex);
  put("VAHighIndex", s.VAHighIndex);
  put("VolBelowPOC", s.VolBelowPOC);
  put("VolAbovePOC", s.VolAbovePOC);
  put("VolBelowLast", s.VolBelowLast);
  put("OP1", s.OP1);
  put("OP2", s.OP2);
  put("CL1", s.CL1);
  put("CL2", s.CL2);
  put("Empty", s.Empty);
}

// What an engine shows: every point and bar array, the profiles and the read-outs. The
// source's cumulative volume as it came (ArTotVolume, LastCumVolume) holds the refused
// rises the feed went on from, and the totals of falls and skipped volume are bookkeeping.
void PutEngine(StateOf& out, TCalcClass& e) {
  const auto n = static_cast<std::size_t>(std::max(e.PointCount, 0));
#define QV_POINTS(f) out.Put(#f, e.f, n)
  QV_POINTS(PointIndex);
  QV_POINTS(PointPrice);
  QV_POINTS(PointColour);
  QV_POINTS(PointVolume);
  QV_POINTS(PointTime);
  QV_POINTS(PointSide);
  QV_POINTS(PointTAB);
  QV_POINTS(PointMM);
  QV_POINTS(PointMMToday);
  QV_POINTS(PointBollUP);
  QV_POINTS(PointBollDOWN);
  QV_POINTS(PointBPV);
  QV_POINTS(PointBVPRT);
  QV_POINTS(PointBVPRT2);
  QV_POINTS(PointAccelerazione);
  QV_POINTS(PointAccColour);
  QV_POINTS(PointSommaVol10);
  QV_POINTS(PointSommaVol10Colour);
  QV_POINTS(PointSomma30Minuti);
  QV_POINTS(PointPressBook);
#undef QV_POINTS
  int bar = 0;
  const auto bars = static_cast<std::size_t>(std::max({e.BarCount, e.TickBarCount, 0}));
  e.ForEachBarArray([&](const auto& a) {
    const std::string name = "bar array " + std::to_string(bar++);
    if constexpr (std::is_arithmetic_v<typename std::decay_t<decltype(a)>::value_type>) {
      out.Put(name, a, bars);
    } else {
      std::vector<double> sums;
      for (const auto& r : a) sums.insert(sums.end(), {r.Sum.Hi, r.Sum.Lo, r.Weight.Hi, r.Weight.Lo});
      out.Put(name, sums);
    }
  });
#define QV_SCALAR(f) out.Put(#f, static_cast<double>(e.f))
  QV_SCALAR(PointCount);
  QV_SCALAR(TickBarCount);
  QV_SCALAR(BarCount);
  QV_SCALAR(NewBarCount);
  QV_SCALAR(LastPrice);
  QV_SCALAR(LastTime);
  QV_SCALAR(LastHigh);
  QV_SCALAR(LastLow);
  QV_SCALAR(TickVolume);
  QV_SCALAR(BarVolumeBase);
  QV_SCALAR(TodayFirstPoint);
  QV_SCALAR(AskVolume);
  QV_SCALAR(BidVolume);
  QV_SCALAR(VSIUp);
  QV_SCALAR(VSIDown);
  QV_SCALAR(DifMMHigh);
  QV_SCALAR(DifMMLow);
  QV_SCALAR(Overshooting);
  QV_SCALAR(Start30);
  QV_SCALAR(IstoCurrent);
  QV_SCALAR(OverShootDayIndex);
  QV_SCALAR(OverShootDay);
  QV_SCALAR(OverShootTickVolume);
  QV_SCALAR(Tendenziale.LiveCumVolume);
  QV_SCALAR(Tendenziale.LiveTime);
  QV_SCALAR(Tendenziale.LivePrice);
#undef QV_SCALAR
  for (std::size_t i = 0; i < e.Isto5.size(); ++i) PutSlot(out, "Isto5[" + std::to_string(i) + "]", e.Isto5[i]);
  for (std::size_t i = 0; i < e.Isto10.size(); ++i) PutSlot(out, "Isto10[" + std::to_string(i) + "]", e.Isto10[i]);
  PutSlot(out, "IstoOggi", e.IstoOggi);
  PutSlot(out, "IstoIeri", e.IstoIeri);
  PutSlot(out, "IstoSessione", e.IstoSessione);
  PutSlot(out, "IstoDopoChiusura", e.IstoDopoChiusura);
  for (std::size_t i = 0; i < e.OverShootDays.size(); ++i) {
    const TOverShootArray& d = e.OverShootDays[i];
    const std::string name = "OverShootDays[" + std::to_string(i) + "]";
    out.Put(name + ".Day", d.Day);
    out.Put(name + ".Times", d.Times);
    out.Put(name + ".Volumes", d.Volumes);
    out.Put(name + ".Values", d.Values);
    out.Put(name + ".MaxValue", d.MaxValue);
    out.Put(name + ".MinValue", d.MinValue);
  }
}

void PutDaily(StateOf& out, const TDailyClass& d) {
  out.Put("DayCount", d.DayCount);
  out.Put("Dates", d.Dates);
  for (const auto* v : {&d.Open1, &d.High1, &d.Low1, &d.Close1, &d.Open2, &d.High2, &d.Low2, &d.Close2, &d.VWAP1,
                        &d.VWAP2, &d.DayLastPrice})
    out.Put("session prices", *v);
  out.Put("Volume1", d.Volume1);
  out.Put("Volume2", d.Volume2);
  out.Put("Session2Closed", d.Session2Closed);
}

// ---------------------------------------------------------------- the intakes

TBlockRT RecordOf(const FeedRec& r) {
  return test::Trade(r.Time, r.Price, r.Cum, InBlockTradeBand(r.Time) ? 1 : 0);
}

struct RandomIntake {
  std::string Name;
  bool Live;  // fed through the live intake: compared with LiveWithoutBad
  std::function<State(const Instrument&, const std::vector<FeedRec>&)> Run;
};

// The "Info Block Trade" a line chart raises, record by record.
void PutBlockTrades(StateOf& out, const std::vector<double>& blocks) { out.Put("block trades", blocks); }

// Room for the points of a chain of feeds, none dropped.
constexpr std::int32_t kChainPoints = 16384;

RandomIntake EngineRun(const test::EngineIntake& in) {
  return {in.Name, false, [&in](const Instrument& inst, const std::vector<FeedRec>& recs) {
            TCalcClass e(in.Style);
            e.SetSymbolParameters(inst.Symbol);
            e.SetCapacity(kChainPoints, kChainPoints / 4);
            std::vector<double> blocks;
            for (const FeedRec& r : recs) {
              in.Feed(e, RecordOf(r));
              if (e.BlockTradeFlag) blocks.push_back(static_cast<double>(e.BlockTradeVolume));
            }
            State s;
            StateOf out(s);
            PutEngine(out, e);
            PutBlockTrades(out, blocks);
            return s;
          }};
}

// The rebuild of each day from its stored trades: its profile rows and its daily bar (its
// constant-volume bars are the bar intakes' AddBarTick).
State RebuildDays(const Instrument& inst, const std::vector<FeedRec>& recs) {
  State s;
  for (std::size_t i = 0; i < recs.size();) {
    const std::int64_t day = calcdate::DayNumber(recs[i].Time);
    TIstoDayBuilder isto(inst.Symbol);
    TDailyClass daily(inst.Symbol);
    for (; i < recs.size() && calcdate::DayNumber(recs[i].Time) == day; ++i) {
      const TBlockRT t = RecordOf(recs[i]);
      isto.AddTrade(t);
      daily.AddTick(t);
    }
    isto.Finish();
    StateOf out(s, "day " + std::to_string(day) + " ");
    std::vector<double> markers, levels;
    for (const auto& m : isto.Markers) markers.insert(markers.end(), {static_cast<double>(m.Column), m.Price});
    for (const auto& l : isto.Levels) levels.insert(levels.end(), {l.Price, static_cast<double>(l.Vol)});
    out.Put("ISTO markers", markers);
    out.Put("ISTO levels", levels);
    PutDaily(out, daily);
  }
  return s;
}

// The recorder's bar steps, with the bars they write, as the live intake feeds them.
class BarEvents : public IBarSink {
 public:
  std::vector<double> Events;
  void FillerBar(const TBlockRT& b, int s) override {
    const TBarState& st = BarOf(b, s);
    Events.insert(Events.end(), {1.0 * s, st.StartPrice, st.StartTime});
  }
  void ClosedBar(const TBlockRT& b, int s) override {
    const TBarState& st = BarOf(b, s);
    Events.insert(Events.end(), {10.0 * s, st.Open, st.High, st.Low, st.Close, st.Time});
  }
  void NewBars(const TBlockRT&, int s, std::int32_t n) override { Events.insert(Events.end(), {100.0 * s, 1.0 * n}); }
  void RefusedTrade(const TBlockRT&, int, Volume) override {}  // a trace
};

// The recorder's bar steps behind the live intake.
class Recorder : public IDispatcher {
 public:
  void DispatchData(TBlockRT& r) override {
    AdvanceBarStates(r, sink_);
    dispatched_ = true;
  }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}

  // The live intake took the record of a true trade: the series as the next one finds them.
  // The falls after it reach them only with the next record dispatched.
  void TookTrue(const TBlockRT& r) {
    if (!std::exchange(dispatched_, false)) return;
    series_.clear();
    for (int s = 1; s <= BarSeriesCount; ++s) {
      const TBarState& b = BarOf(r, s);
      // Where the open bar ends, from the source's volume. Carry and NewBars are the
      // scratch of one step.
      const Volume room = b.BarCount * b.BarSize + b.VolumeBase - r.VolumeCorrection + r.BlockVolume - r.CumVolume;
      series_.push_back({1.0 * b.BarCount, 1.0 * b.PrevNewBars, b.Open, b.High, b.Low, b.Close, b.Time, b.StartPrice,
                         b.StartTime, static_cast<double>(room)});
    }
  }
  void TookPrint() { dispatched_ = false; }

  void Put(State& s) const {
    StateOf out(s);
    out.Put("bars written", sink_.Events);
    for (std::size_t i = 0; i < series_.size(); ++i) out.Put("series " + std::to_string(i + 1), series_[i]);
  }

 private:
  BarEvents sink_;
  bool dispatched_ = false;
  std::vector<std::vector<double>> series_;
};

State RecorderBars(const Instrument& inst, const std::vector<FeedRec>& recs) {
  ClearSymbolMaster();
  SymbolMaster.push_back(inst.Symbol);
  ActiveSource = TActiveSource::None;
  RebuildSubscriptions();
  State s;
  {
    Recorder w;
    std::string token;
    EXPECT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &w, token));
    for (const FeedRec& r : recs) {
      TBlockRT& rt = RTItems.BlockRT[0];
      if (r.Quiet && r.Cum >= rt.CumVolume) {
        rt.CumVolume = r.Cum;
        continue;
      }
      rt.Last = r.Price;
      rt.Time = r.Time;
      ApplyTradeVolume(RTItems, 0, r.Cum, InBlockTradeBand(r.Time));
      r.Bad ? w.TookPrint() : w.TookTrue(RTItems.BlockRT[0]);
    }
    w.Put(s);
    ResetRTItems();
  }
  ClearSymbolMaster();
  return s;
}

std::vector<RandomIntake> RandomIntakes() {
  std::vector<RandomIntake> out;
  for (const test::EngineIntake& in : test::EngineIntakes()) out.push_back(EngineRun(in));
  out.push_back({"two-session daily builder", false, [](const Instrument& inst, const std::vector<FeedRec>& recs) {
                   TDailyClass d(inst.Symbol);
                   for (const FeedRec& r : recs) d.AddTick(RecordOf(r));
                   State s;
                   StateOf out(s);
                   PutDaily(out, d);
                   return s;
                 }});
  out.push_back({"day rebuild", false, RebuildDays});
  out.push_back({"the recorder's bar steps", true, RecorderBars});
  return out;
}

// ---------------------------------------------------------------- the comparison

std::string FirstDifference(const State& with, const State& without) {
  for (std::size_t i = 0; i < std::min(with.size(), without.size()); ++i) {
    const Field& a = with[i];
    const Field& b = without[i];
    if (a == b) continue;
    std::ostringstream os;
    os.precision(12);
    os << a.Name << ":";
    std::size_t k = 0;
    while (k < std::min(a.Values.size(), b.Values.size()) && a.Values[k] == b.Values[k]) ++k;
    os << " element " << k << " of " << a.Values.size() << " / " << b.Values.size();
    if (k < a.Values.size()) os << ", with the prints " << a.Values[k];
    if (k < b.Values.size()) os << ", without " << b.Values[k];
    return os.str();
  }
  return with.size() == without.size() ? "" : "a different number of fields";
}

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::string InstrumentText(const Instrument& in) {
  std::ostringstream os;
  os << "bars TT " << in.Symbol.BarreTT << ", A " << in.Symbol.BarreA << ", B " << in.Symbol.BarreB << ", BlockTrade "
     << in.Symbol.BlockTrade << ", bound " << OneTradeBound(in.Symbol) << ", bands";
  if (in.Bands.empty()) os << " none";
  for (std::size_t i = 0; i + 1 < in.Bands.size(); i += 2)
    os << " " << in.Bands[i] * 24 << "h-" << in.Bands[i + 1] * 24 << "h";
  return os.str();
}

struct Finding {
  std::size_t Blocks = 0;    // chains in which the intake differed
  std::string Instrument;
  std::string Difference;    // of the shortest feed found
  std::vector<FeedRec> Feed;
  unsigned Kinds = 0;
  std::map<std::string, std::size_t> KindCounts;
};

constexpr std::size_t kFeedsPerChain = 200;

TEST(RefusedPrintRandomTest, EveryIntakeTakesAFeedAsTheSameFeedWithoutItsBadPrints) {
  const std::uint64_t seed = EnvNumber(
      "QV_PRINT_SEED", static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  const std::size_t feeds = EnvNumber("QV_PRINT_FEEDS", 2000);
  std::printf("random print feeds: seed %llu (QV_PRINT_SEED), %zu feeds (QV_PRINT_FEEDS)\n",
              static_cast<unsigned long long>(seed), feeds);
  RecordProperty("seed", std::to_string(seed));

  FeedMaker maker(seed);
  const std::vector<RandomIntake> intakes = RandomIntakes();
  std::map<std::string, Finding> found;
  const auto start = std::chrono::steady_clock::now();
  std::size_t done = 0, records = 0;
  while (done < feeds) {
    const Instrument inst = maker.MakeInstrument();
    BlockTradeBands = inst.Bands;
    std::vector<Feed> chain;
    for (std::size_t i = 0; i < kFeedsPerChain && done < feeds; ++i, ++done) chain.push_back(maker.MakeFeed());
    // The feeds one after the other, as the days of one instrument.
    const auto recordsOf = [&](std::size_t from, std::size_t to) {
      std::vector<FeedRec> out;
      for (std::size_t i = from; i < to; ++i) out.insert(out.end(), chain[i].Recs.begin(), chain[i].Recs.end());
      return out;
    };
    const std::vector<FeedRec> all = recordsOf(0, chain.size());
    records += all.size();
    for (const RandomIntake& in : intakes) {
      const auto differs = [&](const std::vector<FeedRec>& recs) {
        return FirstDifference(in.Run(inst, recs), in.Run(inst, in.Live ? LiveWithoutBad(recs) : WithoutBad(recs)));
      };
      if (differs(all).empty()) continue;
      // The feed whose records the intake takes apart from the feed without them: alone if
      // it differs alone, else after the feeds before it.
      std::size_t first = 0, last = chain.size();  // the chain up to `last` differs
      while (last - first > 1) {
        const std::size_t mid = (first + last) / 2;
        if (differs(recordsOf(0, mid)).empty())
          first = mid;
        else
          last = mid;
      }
      Finding& f = found[in.Name];
      f.Blocks += 1;
      const Feed& culprit = chain[last - 1];
      for (std::size_t k = 0; k < std::size(kKindNames); ++k)
        if (culprit.Kinds & (1u << k)) f.KindCounts[kKindNames[k]] += 1;
      std::vector<FeedRec> shown = culprit.Recs;
      std::string difference = differs(shown);
      if (difference.empty()) {
        shown = recordsOf(last >= 3 ? last - 3 : 0, last);
        difference = differs(shown) + " (after the feeds before it)";
      }
      if (difference == " (after the feeds before it)") {
        shown = recordsOf(0, last);
        difference = differs(shown) + " (after the feeds before it)";
      }
      if (f.Feed.empty() || shown.size() < f.Feed.size()) {
        f.Feed = shown;
        f.Instrument = InstrumentText(inst);
        f.Difference = difference;
        f.Kinds = culprit.Kinds;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu feeds, %zu records in %.2f s: %.0f feeds per second through %zu intakes\n", feeds, records, seconds,
              static_cast<double>(feeds) / seconds, intakes.size());
  for (const auto& [name, f] : found) {
    std::ostringstream kinds;
    for (const auto& [k, count] : f.KindCounts) kinds << "\n    " << count << " x " << k;
    ADD_FAILURE() << name << " takes a feed apart from the same feed without its bad prints in " << f.Blocks
                  << " of the chains of " << kFeedsPerChain << " feeds (seed " << seed
                  << "). The feeds that did so hold:" << kinds.str() << "\n  The shortest (" << KindText(f.Kinds)
                  << "), " << f.Difference << ", " << f.Instrument << ":\n"
                  << FeedText(f.Feed);
  }
  EXPECT_LT(seconds, qvtest::BudgetSeconds(30.0 * static_cast<double>(feeds) / 1000)) << "the feeds took too long";
}

}  // namespace
}  // namespace qv
