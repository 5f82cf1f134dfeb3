// Seeded random hostile records through the engine of every chart style: prices and
// times that are no numbers or no market's, times out of order, cumulative volumes at
// the limits of their type, falls and rises of every size, small capacities. After every
// record no output array holds a NaN or an infinity, the point arrays stay within the
// capacity and no trade opens more than the bound of bars.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "EngineLimits.h"
#include "EngineTestKit.h"
#include "TDailyClass.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

// The number of records fed per style. It also bounds how many profile levels Fault accepts.
constexpr int kRecords = 3000;
// Set as the engine's MaxBarsPerTrade below and checked again in Fault after every record.
constexpr std::int32_t kMaxBars = 64;  // a small bound keeps the bars of a run few

using Feed = void (TCalcClass::*)(const TBlockRT&);

// The routines a chart of the style feeds its engine with: the first third of the
// records are stored rows (profile rows, or bars), the rest of the first half stored
// trades, the second half live trades.
struct Intake {
  // A member-function pointer that is null means the style has no routine for that kind of record.
  Feed Rows = nullptr;  // null: none (the irregular ranges name their slot)
  Feed Stored = nullptr;
  Feed Live = nullptr;
  bool ProfileRows = false;
  bool Bars = false;
  bool Irregular = false;
  bool Swing = false;      // each trade also a swing level
  bool PercDaily = false;  // daily rows of several instruments, aligned now and then
  bool Trend = false;      // the volume trend computed after each live trade
  bool Synoptic = false;   // the same for several instruments
};

// Builds the intake of a profile style, which takes stored level rows in the first third.
Intake Profile(Feed rows, Feed stored, Feed live) {
  return {.Rows = rows, .Stored = stored, .Live = live, .ProfileRows = true};
}

// Styles not named in the switch are sorted by a throwaway engine of the style. If its MMProc is
// not CalcolaMMBar, the style is fed as a line chart; otherwise it is fed as a bar chart.
Intake IntakeOf(std::uint8_t style) {
  using E = TCalcClass;
  switch (style) {
    case BIDASK_H:
    case BIDASK_R: return {.Stored = &E::AddBidAskHistRow, .Live = &E::AddBidAskLiveTick};
    case IST_5:
    case IST_2DAYS: return Profile(&E::AddIstoRowG5, &E::AddTickRowG5, &E::AddLiveTickG5);
    case IST_5IRREGULAR: return {.Stored = &E::AddTickRowG5, .Live = &E::AddLiveTickG5, .Irregular = true};
    case IST_5WEEKLY: return Profile(&E::AddIstoRowW5, &E::AddTickRowW5, &E::AddLiveTickW5);
    case IST_10:
    case VOLUME_PROFILE_10_SESSIONS:
    case ACCCUM_8GG:
    case ACCCUM_1PR:
    case ACCCUM_2: return Profile(&E::AddIstoRowG10, &E::AddTickRowG10, &E::AddLiveTickG10);
    case IST_10WEEKS: return Profile(&E::AddIstoRowW10, &E::AddTickRowW10, &E::AddLiveTickW10);
    case IST_10MONTHS: return Profile(&E::AddIstoRowM10, &E::AddTickRowM10, &E::AddLiveTickM10);
    case IST_10HOURS: return {.Stored = &E::AddTickH10, .Live = &E::AddTickH10};
    case CVBARS_DAILY:
      // Stored and live trades of the daily and weekly charts go through the same live-tick
      // routine.
      return {.Rows = &E::AddDailyBarRow, .Stored = &E::AddDailyLiveTick, .Live = &E::AddDailyLiveTick, .Bars = true};
    case CVBARS_WEEKLY:
      return {.Rows = &E::AddWeeklyBarRow, .Stored = &E::AddWeeklyLiveTick, .Live = &E::AddWeeklyLiveTick,
              .Bars = true};
    case DAILY_PERCSINOTTICO:
    // These styles have no feed routines here: the test loop builds multi-instrument daily rows
    // and calls the alignment itself.
    case DAILY_SPREAD: return {.PercDaily = true};
    case IST_OVERSHOOTING: return {.Stored = &E::AddOverShootTick, .Live = &E::AddOverShootTick};
    // The trend chart's replay builds bars from trades on the count of the loaded ones.
    case VOL_TEND:
      return {.Rows = &E::AddTendenzialeRow, .Stored = &E::AddBarTick, .Live = &E::AddTendenzialeLiveTick,
              .Trend = true};
    case SIN_QORVEND:
      return {.Rows = &E::AddSinTendenzialeRow, .Stored = &E::AddSinTendenzialeLiveTick,
              .Live = &E::AddSinTendenzialeLiveTick, .Synoptic = true};
    default: break;
  }
  if (TCalcClass(style).MMProc != &E::CalcolaMMBar) return {.Stored = &E::AddLineHistRow, .Live = &E::AddLineLiveTick};
  return {.Rows = &E::AddBarRow, .Stored = &E::AddBarTick, .Live = &E::AddBarTick, .Bars = true,
          .Swing = style == IST_10SWING};
}

// Prices a market never reports. 5e-324 is the smallest subnormal double.
const double kBadPrices[] = {kNaN,   kInf,   -kInf,   std::numeric_limits<double>::max(), 1e308,  -1e308,
                             5e-324, 1e-310, -1e-310, MaxMarketPrice * 1.0000001,         -2e9,   1e-300};
const double kEdgePrices[] = {MaxMarketPrice, -MaxMarketPrice, MinMarketPrice, 0.0, -0.0, 0.25, -5, 1e6};
// Times that are not numbers, or are far outside any trading date, zero, negative or subnormal.
const double kBadTimes[] = {kNaN, kInf, -kInf, 1e308, -1e308, 0, -1, 5e-324, 1e7, 2e7};
const Volume kBadVolumes[] = {kVolMax, kVolMin, kVolMax - 1,         kVolMin + 1,          -1,
                              0,       MaxMarketVolume, MaxMarketVolume + 1, std::int64_t{1} << 53};
// Band widths for SetBarBandWidth and SetLineBandWidth. Only 2.5 is an ordinary width.
const double kWidths[] = {kNaN, kInf, -kInf, 1e308, -3, 0, 2.5};

// Makes records from a std::mt19937_64 seeded per test, so a failing run replays the same
// sequence. The walk state (time_, price_, cum_) carries from one record to the next.
class HostileFeed {
 public:
  explicit HostileFeed(std::uint64_t seed) : rng_(seed) {}

  // A zero range returns 0 instead of taking a remainder by zero, which the language leaves
  // undefined.
  std::uint64_t Pick(std::uint64_t n) { return n == 0 ? 0 : rng_() % n; }
  bool Chance(std::uint64_t percent) { return Pick(100) < percent; }
  template <class T, std::size_t N>
  T OneOf(const T (&v)[N]) {
    return v[Pick(N)];
  }

  // 80% of the time the price walks by -0.5 to +0.5 in steps of 0.25, restarting at 100 if it
  // leaves the market range. 8% of the time an edge price becomes the new walk level. The other
  // 12% returns a bad price without moving the walk.
  double Price() {
    const std::uint64_t r = Pick(100);
    if (r < 80) {
      price_ += (static_cast<double>(Pick(5)) - 2) * 0.25;
      if (!IsMarketPrice(price_)) price_ = 100;
    } else if (r < 88) {
      price_ = OneOf(kEdgePrices);
    } else {
      return OneOf(kBadPrices);
    }
    return price_;
  }

  // Time: 80% moves forward by up to 3 s and 8% back by up to 1 h. 4% moves to the next day with
  // the cumulative volume restarting below 50, and the remaining 8% keeps the time. From 96 on, a
  // bad time is sent but time_ is not changed.
  TBlockRT Next(Volume barSize) {
    TBlockRT r;
    r.CodDB = "FIB";
    std::uint64_t x = Pick(100);
    if (x < 80) {
      time_ += static_cast<double>(Pick(3000)) / 86400000.0;
    } else if (x < 88) {
      time_ -= static_cast<double>(Pick(3600000)) / 86400000.0;  // out of order
    } else if (x < 92) {
      time_ += 1;  // the next day, its volume restarting
      cum_ = static_cast<Volume>(Pick(50));
    }
    r.Time = x >= 96 ? OneOf(kBadTimes) : time_;

    r.Last = Price();
    // Each secondary price field is separately made bad now and then, so that one bad field meets
    // otherwise good records.
    r.Open = Chance(3) ? OneOf(kBadPrices) : r.Last + 0.5;
    r.High = Chance(3) ? OneOf(kBadPrices) : r.Last + 1;
    r.Low = Chance(3) ? OneOf(kBadPrices) : r.Last - 1;
    r.OpenEx = Chance(10) ? OneOf(kBadPrices) : r.Last;
    r.OpenEx2 = Chance(10) ? OneOf(kBadPrices) : r.Last;
    r.CloseEx = Chance(10) ? OneOf(kBadPrices) : r.Last;
    r.CloseEx2 = Chance(10) ? OneOf(kBadPrices) : r.Last;
    r.HighEx = Chance(10) ? OneOf(kBadPrices) : r.Last + 1;
    r.LowEx = Chance(10) ? OneOf(kBadPrices) : r.Last - 1;
    r.VWap = Chance(10) ? OneOf(kBadPrices) : r.Last;
    r.VSI = Chance(3) ? OneOf(kBadPrices) : static_cast<double>(Pick(1000)) - 500;

    // Volume: 65% is a small rise, 8% is a fall to any value up to the current one and 7% is a
    // jump of whole bars around the bound. 5% is a rise of up to a thousandth of the maximum and
    // 3% lands near the maximum. For 88-94 a bad volume is sent while cum_ stays unchanged.
    x = Pick(100);
    Volume cum = cum_;
    if (x < 65) {
      cum_ += static_cast<Volume>(Pick(20));
    } else if (x < 73) {
      cum_ = static_cast<Volume>(Pick(static_cast<std::uint64_t>(cum_) + 1));  // a fall
    } else if (x < 80) {
      // kMaxBars * 5 / 4 = 80, so a jump can be up to 79 bars, past the 64-bar bound.
      cum_ += barSize * static_cast<Volume>(Pick(kMaxBars * 5 / 4));  // around the bound
    } else if (x < 85) {
      cum_ += static_cast<Volume>(Pick(MaxMarketVolume / 1000));
    } else if (x < 88) {
      cum_ = MaxMarketVolume - static_cast<Volume>(Pick(3));
    }
    // A walk that passes MaxMarketVolume restarts below 1000, so only the bad-volume branch sends
    // volumes outside the market range.
    if (cum_ > MaxMarketVolume) cum_ = static_cast<Volume>(Pick(1000));
    cum = x >= 88 && x < 95 ? OneOf(kBadVolumes) : cum_;
    r.CumVolume = cum;
    r.TradeSize = Chance(5) ? OneOf(kBadVolumes) : static_cast<Volume>(Pick(50));
    r.InBand = Chance(30) ? 1 : 0;
    r.Tipo = static_cast<std::uint8_t>(Pick(3));
    return r;
  }

  // A stored "Isto" row: a level's volume, or a session-price row (negative volume).
  TBlockRT IstoRow(Volume barSize) {
    TBlockRT r = Next(barSize);
    // 15% are session-price rows with volume -1, and about 81% are level volumes below 1000. The
    // rest keep whatever cumulative volume Next gave, which may be a bad one.
    if (Chance(15))
      r.CumVolume = -1;
    else if (!Chance(5))
      r.CumVolume = static_cast<Volume>(Pick(1000));
    return r;
  }

 private:
  std::mt19937_64 rng_;
  // The walk starts at 09:00 on day 46000 at price 100.
  DateTime time_ = 46000 + 9.0 / 24;
  double price_ = 100;
  Volume cum_ = 1000;
};

// Every output array of the engine with the size it had before the record: only the
// elements from there on (and the two before, which a trade may change) are checked.
class OutputCheck {
 public:
// #name turns the member's name into the label Fault reports. From starts at 0 until Mark runs.
#define QV_OUTPUT(name) Array{#name, &e.name, 0}
  explicit OutputCheck(const TCalcClass& e)
      : e_(e),
        arrays_{QV_OUTPUT(PointIndex),     QV_OUTPUT(PointPrice),        QV_OUTPUT(PointTime),
                QV_OUTPUT(PointTAB),       QV_OUTPUT(PointMM),           QV_OUTPUT(PointMMToday),
                QV_OUTPUT(PointBollUP),    QV_OUTPUT(PointBollDOWN),     QV_OUTPUT(PointBPV),
                QV_OUTPUT(PointBVPRT),     QV_OUTPUT(PointBVPRT2),       QV_OUTPUT(PointAccelerazione),
                QV_OUTPUT(PointSommaVol10), QV_OUTPUT(PointSomma30Minuti), QV_OUTPUT(PointPressBook),
                QV_OUTPUT(LineBuyVolume),  QV_OUTPUT(LineSellVolume),    QV_OUTPUT(LineDelta),
                QV_OUTPUT(LineCumDelta),   QV_OUTPUT(LineTotVolume),     QV_OUTPUT(BarOpen),
                QV_OUTPUT(BarHigh),        QV_OUTPUT(BarLow),            QV_OUTPUT(BarClose),
                QV_OUTPUT(BarOpen2),       QV_OUTPUT(BarClose2),         QV_OUTPUT(BarHigh2),
                QV_OUTPUT(BarLow2),        QV_OUTPUT(HAOpen),            QV_OUTPUT(HAHigh),
                QV_OUTPUT(HALow),          QV_OUTPUT(HAClose),           QV_OUTPUT(BarVWap),
                QV_OUTPUT(BarVolume),      QV_OUTPUT(BarCumVolume),      QV_OUTPUT(BarTime),
                QV_OUTPUT(CloseMM),        QV_OUTPUT(CloseMMToday),      QV_OUTPUT(BoolUP),
                QV_OUTPUT(BoolDOWN),       QV_OUTPUT(RealBollingerM),    QV_OUTPUT(RealBollingerUP),
                QV_OUTPUT(RealBollingerDOWN), QV_OUTPUT(Volatility),     QV_OUTPUT(AccelerazioneBarre),
                QV_OUTPUT(BarVSI),         QV_OUTPUT(ResLev1),           QV_OUTPUT(SupLev1),
                QV_OUTPUT(ResLev2),        QV_OUTPUT(SupLev2),           QV_OUTPUT(ResLev3),
                QV_OUTPUT(SupLev3)} {}
#undef QV_OUTPUT

  // Called before each record, so only what that record added, plus the two elements before it, is
  // scanned. BarCount and TickBarCount are remembered for the bound on new bars.
  void Mark() {
    for (Array& a : arrays_) a.From = a.Values->size();
    bars_ = std::max(e_.BarCount, e_.TickBarCount);
  }
  // Used after steps that may rewrite old elements (a band width change, closing and scanning the
  // profiles), so the next scan covers whole arrays.
  void MarkAll() {
    for (Array& a : arrays_) a.From = 0;
  }

  // The first fault found, empty when there is none.
  std::string Fault() const {
    for (const Array& a : arrays_) {
      // Capping From at the current size keeps the scan in range after an array shrinks, as it may
      // after ClearBars.
      const std::size_t held = std::min(a.From, a.Values->size());
      for (std::size_t i = held >= 2 ? held - 2 : 0; i < a.Values->size(); ++i)
        if (!std::isfinite((*a.Values)[i])) return std::string(a.Name) + "[" + std::to_string(i) + "]";
    }
    const auto points = static_cast<std::size_t>(e_.PointCount);
    // The point arrays are either empty or hold exactly PointCount elements, and never more than
    // Capacity.
    if (!e_.PointPrice.empty() && e_.PointPrice.size() != points)
      return "point arrays of " + std::to_string(e_.PointPrice.size()) + " for " + std::to_string(points);
    if (e_.PointPrice.size() > static_cast<std::size_t>(e_.Capacity)) return "point arrays past the capacity";
    for (Volume v : e_.ArTotVolume)
      if (!IsMarketVolume(v)) return "cumulative volume " + std::to_string(v);
    // Compares the bars made by this one record with the MaxBarsPerTrade bound.
    if (std::max(e_.BarCount, e_.TickBarCount) - bars_ > kMaxBars) return "more bars than the bound";
    if (e_.VolumeDropTotal < 0 || e_.VolumeSkipTotal < 0) return "a negative volume total";
    for (double x : {e_.LastPrice, e_.LastHigh, e_.LastLow, e_.AskVolume, e_.BidVolume, e_.AlarmAcc, e_.AlarmPBA,
                     e_.AlarmAcc10, e_.DifMMHigh, e_.DifMMLow, e_.VSIUp, e_.VSIDown})
      if (!std::isfinite(x)) return "a figure of the engine";
    for (const TOverShootArray& d : e_.OverShootDays)
      for (const std::vector<double>* a : {&d.Times, &d.Volumes, &d.Values})
        for (double x : *a)
          if (!std::isfinite(x)) return "an overshoot value";
    std::vector<const TVolumeTendenziale*> trends{&e_.Tendenziale};
    for (const TVolumeTendenziale& t : e_.SinTendenziale.Entries) trends.push_back(&t);
    for (const TVolumeTendenziale* t : trends)
      for (const std::vector<double>* a : {&t->DayVolumes, &t->PointUp, &t->PointMiddle, &t->PointDown,
                                           &t->PointPrices, &t->Ratios})
        for (double x : *a)
          if (!std::isfinite(x)) return "a volume trend";
    for (const TPercDailySin& s : e_.PercDaily)
      for (const std::vector<double>* a : {&s.Dates, &s.Closes, &s.Opens, &s.AlignedCloses, &s.PercChange})
        for (double x : *a)
          if (!std::isfinite(x)) return "a daily comparison of " + s.Code;
    for (const TArrIstOggiIeri* s : Profiles()) {
      if (s->Prezzi.size() != s->Volumi.size()) return "profile levels and volumes apart";
      // A profile with more levels than there are records means levels were added without a record
      // to make them.
      if (s->Prezzi.size() > static_cast<std::size_t>(kRecords)) return "profile levels past the records";
      for (const std::vector<double>* a : {&s->Prezzi, &s->Volumi, &s->Spezzata})
        for (double x : *a)
          if (!std::isfinite(x)) return "a profile level";
      for (double x : {s->LastCumVolume, s->High, s->Low, s->MaxVolume, s->MinVolume, s->LastPrice, s->OpenPrice,
                       s->LastVolume, s->Data, s->TotVolume, s->ValueAreaTarget, s->VolBelowPOC, s->VolAbovePOC,
                       s->VolBelowLast, s->OP1, s->OP2, s->CL1, s->CL2})
        if (!std::isfinite(x)) return "a profile figure";
    }
    return {};
  }

 private:
  std::vector<const TArrIstOggiIeri*> Profiles() const {
    // Every profile of the engine, including each slot of Isto5 and Isto10.
    std::vector<const TArrIstOggiIeri*> out{&e_.IstoOggi,      &e_.IstoIeri,     &e_.IstoRange(),
                                            &e_.IstoFromPoint(), &e_.IstoSessione, &e_.IstoDopoChiusura};
    for (const TArrIstOggiIeri& s : e_.Isto5) out.push_back(&s);
    for (const TArrIstOggiIeri& s : e_.Isto10) out.push_back(&s);
    return out;
  }
  struct Array {
    const char* Name;
    const std::vector<double>* Values;
    std::size_t From;
  };
  const TCalcClass& e_;
  std::vector<Array> arrays_;
  std::int32_t bars_ = 0;
};

class HostileRecordsTest : public ::testing::TestWithParam<int> {};

TEST_P(HostileRecordsTest, OutputsStayFiniteAndBounded) {
  const auto style = static_cast<std::uint8_t>(GetParam());
  const Intake in = IntakeOf(style);
  // Each style gets its own seed, so the styles see different sequences that still repeat from run
  // to run.
  HostileFeed f(20260414 + static_cast<std::uint64_t>(style));
  FixedClock clock{46000.5};
  TraceRecorder traces;
  TCalcClass e(style, EngineServices{&clock, &traces, nullptr});

  TRecSymbol s;
  // Block size, bar sizes, widths and decays are drawn per run. 20% of runs start from a bad or
  // odd width.
  s.BlockTrade = f.OneOf({Volume{50}, Volume{1000}, Volume{1000000}});
  s.BarreA = s.BarreB = s.BarreTT = f.OneOf({Volume{1}, Volume{56}, Volume{100}, Volume{5000}});
  s.Overshooting = s.OvershootingB = f.Chance(20) ? f.OneOf(kWidths) : 1.5;
  s.DecayMM = f.OneOf({0.0, 0.1, 0.5});
  s.BarreMM = f.Chance(50) ? 20 : 3;
  s.DecayPress = 0.6;
  s.SecIndVolumi = f.Chance(80) ? 60 : 0;
  s.PressBook = f.Chance(80) ? 100 : 0;
  s.OraOpen1 = s.OraOpen2 = 9.0 / 24;
  s.OraClose1 = s.OraClose2 = 17.5 / 24;
  e.SetSymbolParameters(s);
  const auto capacity = static_cast<std::int32_t>(2 + f.Pick(300));
  // Capacity is 2-301 and the chunk is 1 to capacity-1. This pair always meets the capacity >
  // chunk > 0 rule, so it is taken and the small capacity is exercised.
  e.SetCapacity(capacity, static_cast<std::int32_t>(1 + f.Pick(static_cast<std::uint64_t>(capacity - 1))));
  e.MaxBarsPerTrade = kMaxBars;
  // Bar styles that copy no bar size from the instrument are given BarreA, so their bars still
  // form.
  if (in.Bars && e.UsesBarSize() && e.BarSize == 0) e.BarSize = s.BarreA;  // styles that take none
  e.SetSinSymbolList({{"A", 100}, {"B", 1}, {"C", std::nullopt}});
  // At least 1, so the feed's whole-bar volume jumps are never zero for styles without a bar size.
  const Volume barSize = std::max<Volume>(e.BarSize, 1);

  OutputCheck check(e);
  for (int i = 0; i < kRecords; ++i) {
    check.Mark();
    // The first third of the records goes to the profile-row or irregular-row intake where a style
    // has one.
    if (i < kRecords / 3 && in.ProfileRows) {
      (e.*in.Rows)(f.IstoRow(barSize));
    } else if (i < kRecords / 3 && in.Irregular) {
      // The slot argument runs from -1 to 5, so the irregular ranges also see slot numbers outside
      // the range.
      e.AddIstoRowIrregular(f.IstoRow(barSize), static_cast<std::int32_t>(f.Pick(7)) - 1);
    } else if (in.PercDaily) {
      TBlockRT r = f.Next(barSize);
      r.CodDB = f.OneOf({"A", "B", "C"});
      e.AddPercDailyRow(r, f.Chance(20) ? 1 : 0);
      if (f.Chance(2)) e.AlignPercDaily();
    } else if (in.Synoptic) {
      TBlockRT r = f.Next(barSize);
      // "b" and "D" are codes that differ from the listed instruments.
      r.CodDB = f.OneOf({"A", "b", "C", "D"});
      (e.*(i < kRecords / 3 ? in.Rows : in.Live))(r);
      if (i >= kRecords / 3 && f.Chance(5)) e.CalcolaSinVolumeTendenziale();
    } else {
      const TBlockRT r = f.Next(barSize);
      (e.*(i < kRecords / 3 && in.Rows ? in.Rows : i < kRecords / 2 ? in.Stored : in.Live))(r);
      if (in.Swing) e.AddSwingLevel(r, f.Chance(5), f.Chance(2));
      if (in.Trend && i >= kRecords / 2) e.CalcolaVolumeTendenziale();
    }
    // Clearing the bars mid-run shrinks the arrays. Fault's cap on From covers that.
    if (in.Bars && f.Chance(1)) e.ClearBars();
    if (f.Chance(1)) {  // the band-width box of the line and bar charts
      const double width = f.OneOf(kWidths);
      if (in.Bars)
        e.SetBarBandWidth(width);
      else if (in.Stored == &TCalcClass::AddLineHistRow)
        e.SetLineBandWidth(width);
      check.MarkAll();
    }
    // At half way and at the end, the profiles are closed and scanned for peaks and valleys, as at
    // the end of history and from the profiles' test panel.
    if (i == kRecords / 2 - 1 || i == kRecords - 1) {  // the end of the history; the profiles' test panel
      e.CloseIsto5();
      e.CloseIsto10();
      for (auto* slots : {e.Isto5.data(), e.Isto10.data()})
        for (std::size_t k = 0; k < (slots == e.Isto5.data() ? e.Isto5.size() : e.Isto10.size()); ++k)
          e.FindPeaksValleys(slots[k], 16, "0.00");
      check.MarkAll();
    }
    // The wall clock moves up to 1 s per record, so time-based throttling in the live intake is
    // exercised.
    clock.AdvanceMs(static_cast<double>(f.Pick(1000)));
    const std::string fault = check.Fault();
    ASSERT_EQ(fault, "") << "record " << i;
  }
  // A last scan over the whole of every array catches old elements that were changed without a
  // MarkAll.
  check.MarkAll();
  EXPECT_EQ(check.Fault(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryStyle, HostileRecordsTest, ::testing::Range(0, GStyleCount),
                         [](const auto& info) { return "style_" + std::to_string(info.param); });

// The two-session daily builder of the rebuild takes stored trades and price-level rows.
TEST(HostileRecordsTest, DailyBuilderStaysFinite) {
  // The same seed as style 0, with the two overlapping sessions of the daily fixture.
  HostileFeed f(20260414);
  TRecSymbol s;
  s.OraOpen1 = 9.0 / 24;
  s.OraClose1 = 17.5 / 24;
  s.OraOpen2 = 15.5 / 24;
  s.OraClose2 = 22.0 / 24;
  TDailyClass b(s);
  for (int i = 0; i < kRecords; ++i) {
    if (f.Chance(30)) {
      TBlockRT r = f.IstoRow(1);
      // Any negative volume, including the lowest Volume, is turned into -1, so it acts as a
      // session-price row.
      if (r.CumVolume < 0) r.CumVolume = -1;  // the session-price rows
      b.AddIstoRow(r);
    } else {
      b.AddTick(f.Next(1));
    }
    // One record can open at most one new day.
    ASSERT_LE(b.DayCount, i + 1);
    // Only each array's last element is checked, because the earlier ones were checked on earlier
    // records.
    for (const std::vector<double>* a : {&b.Open1, &b.High1, &b.Low1, &b.Close1, &b.Open2, &b.High2, &b.Low2,
                                         &b.Close2, &b.VWAP1, &b.VWAP2, &b.DayLastPrice, &b.Dates})
      ASSERT_TRUE(a->empty() || std::isfinite(a->back())) << "record " << i;
    ASSERT_TRUE(b.Volume1.empty() || (b.Volume1.back() >= 0 && b.Volume2.back() >= 0)) << "record " << i;
    ASSERT_TRUE(std::isfinite(b.PriceVolume1) && std::isfinite(b.PriceVolume2)) << "record " << i;
  }
}

}  // namespace
}  // namespace qv::test
