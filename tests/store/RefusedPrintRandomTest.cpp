// Random feeds with bad records through every intake of trades. A feed is a day or two of
// trades, falls and block jumps across bar boundaries, of one instrument or of two on one
// source; into it go prints past one trade of the instrument wherever the rule meets them:
// a day's or a session's first record (before the open, at the open, in the pause, at the
// close), right after every kind of fall the source does not dispatch (a real fall, the
// volume starting again from 0 or from a small number, the next morning, after a gap of
// days), the first records after the source's volume starts again from 0 or after a program
// restart (with up to three records on top of the print before its correction, or two
// prints in a row there), prints the feed corrects at once or after trades, up to ten held
// at once, corrected on a later day or never, a second bad record between a print and its
// correction (below the print, a second lower print, a fall past the day's volume), falls
// of every size from one contract to the whole print, real falls before a correction and
// after one, a trade at the bound and prints one past it.
//
// Around them goes what a trader's program meets: days that start from 0, lower or higher
// than the day before without a 0, or on a print the next records undo; stops, kills and
// reconnects the same day or overnight, while prints are refused or a first trade is held,
// with volume traded meanwhile (below and past one trade) or a fall; a kill before the last
// level reached the memory; thin markets with the watchdog running between records minutes
// apart; sessions through midnight, with records and prints held around it; another program
// of the same folder holding the memory while this one starts; a memory that cannot be
// written for a while, then a stop, with and without a first trade held when it broke.
//
// Every intake takes the feed and the same feed without its bad records (the records after
// a print the feed went on from at their true level, a correcting record as the trade it
// reports). Behind the real source step (ApplyTradeVolume), which sees every record, go the
// recorder's bars, the live windows and what the recorder stores, read back by every reader
// of the store: the engine's history intakes, the two-session builder and the day rebuild.
// The readers of rows stored before the source step judged them (the engine's, the
// two-session builder, the day rebuild, given every record) take the feeds whose bad records
// they can tell. Each intake's state after the two is equal field by field, its running
// totals of falls and skipped volume aside. The feeds run one after the other as the days of
// a chain; where an intake differs, the first feed that makes it differ is shown.
//
// The feed without the prints is built from what the generator knows, never from the rule
// under test: the generator reads a fall as the rule documents it (more than half of the
// newest held print undoes it, newest first) only to make feeds whose truth the rule can tell,
// and has no fall of about half a print that could be either. The trades the recorder must
// store are the feed's true records read with the day the generator made each for, where the
// program stopped and what its memory could hold then (TrueTrades).
//
// Around the program's start and its memory: a print as the first record after a start,
// corrected, then the volume from 0, also on a day whose refused prints stand; the machine's clock set a few days ahead (records and
// clock alike) and back, with a stop between; another instrument's entry in the memory's file
// ahead of the wall clock, or a week or eight days newer than the day; a first trade held at a
// stop whose own write fails, the store then asked (it holds none of them) or out of reach.
//
// QV_PRINT_FEEDS sets the number of feeds, QV_PRINT_SEED the seed (by default one from the
// clock); both are printed. QV_PRINT_SHRINK=1 shows, for each intake that differs, the fewest
// records of its chain that still differ.
//
// Seeds that fail where the step's rules around a start are undone (QV_PRINT_SEED=1,
// QV_PRINT_FEEDS=400 each): a correction after a start taken as a first trade anew (the 0
// after it loses it); a record of an earlier day than a step's day ahead of the clock judged in
// that day; days ahead of the wall clock counted in the memory's week; the memory's week one
// day longer. With QV_PRINT_FEEDS=200, seeds 3, 7 and 8 fail where a correction right after a
// start is measured against a refusal the day kept rather than the print it corrects.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "EngineDates.h"
#include "GStyle.h"
#include "IntakeBounds.h"
#include "StoredTicks.h"
#include "TCalcClass.h"
#include "TDailyClass.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepFile.h"
#include "util/DateTimeSerial.h"
#include "tradestep/TradeStepMemory.h"
#include "engine/EngineTestKit.h"
#include "engine/PrintFeeds.h"
#include "engine/PrintIntakes.h"
#include "sources/TCommonDataClass.h"
#include "sources/TradeIntake.h"
#include "store/BarSteps.h"
#include "store/RecordRows.h"
#include "storeengine/IstoDayBuilder.h"
#include "support/TimeBudget.h"
#include "support/TradeStepRestart.h"

namespace qv {
namespace {

// ---------------------------------------------------------------- the feeds

// What the program did just before a record: stopped and started again (its trade step's
// memory through its file), was killed and started again (the file as the step last wrote
// it), or subscribed again after the source reconnected (RebuildSubscriptions).
enum class TStop : std::uint8_t { None, Restart, Kill, Reconnect };

struct FeedRec {
  DateTime Time;
  double Price;
  Volume Cum;          // as the feed has it
  Volume Lowered = 0;  // what the feed's volume holds above the true level (prints it went on from)
  bool Bad = false;    // a print past one trade, or another bad record: no record of the true feed
  TStop Before = TStop::None;
  Volume LastSize = 0;  // the source's last size, as its adapter gives it: a true trade's own size
  // A stored row's verdict, as the recorder wrote it (NotJudged: a row of an earlier version).
  Volume From = NotJudged;
  bool Start = false;
  // The trading day the generator made the record for: a session through midnight opens its
  // day the evening before.
  std::int64_t Day = 0;
  // With a stop before it: another program of the same folder held the step's memory while
  // this one started; the memory's file held records that the store holds already.
  bool OtherProgram = false;
  bool StoreHasHeld = false;
  // The memory's file cannot be written from just before this record until the next stop.
  bool Unwritable = false;
  // The program is killed right after this record, before the watchdog handed its level to
  // the memory.
  bool Unflushed = false;
  // With a stop before it: the stop's own write of the memory fails (its file cannot be
  // written just then), and the store the next start asks is out of reach.
  bool StopWriteFails = false;
  bool StoreUnreachable = false;
  // A record held when such a stop came, set aside at the start (the store could not say
  // whether it holds it): no trade of its own goes out.
  bool SetAside = false;
  // With a stop before it: the memory's file holds another instrument's entry of a day this
  // many days after the record's trading day, or one ahead of the wall clock.
  std::int64_t EntryAfter = 0;
  bool EntryAhead = false;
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
  kCorrectionCarriesATrade,
  kFallAfterACorrection,
  kManyHeld,
  kLargeFall,
  kSessionFirst,
  kDayFirst,
  kRestartFirst,
  kHeldOvernight,
  kCorrectionFirst,
  kRestartFromZero,
  kTwoSessions,
  kTwoInstruments,
  kPrintAfterAFall,
  kOnTopOfAFirstPrint,
  kTwoFirstPrints,
  kBadUnderAPrint,
  kProgramRestart,
  kProgramRestartPrint,
  kPastTheDepth,
  kRestartHoldingPrints,
  kStopWhileHeld,
  kReconnect,
  kTrueFirstPastOneTrade,
  kBadUnderAFirstPrint,
  kDayLower,
  kDayHigher,
  kNextDayStart,
  kNextDayStartHolding,
  kStartWhileHeld,
  kTradedBelowOneTrade,
  kTradedPastOneTrade,
  kStartFalls,
  kLossyKill,
  kThin,
  kNight,
  kMidnight,
  kPrintOverMidnight,
  kOtherProgram,
  kUnwritable,
  kUnwritableHeld,
  kOddSize,
  kStartPrintThenZero,
  kClockAhead,
  kStopWhileAhead,
  kEntryAhead,
  kEntryAWeekOld,
  kHoldAtAFailedStop,
  kStoreUnreachable,
  kStartPrintOverARefusal,
};
constexpr const char* kKindNames[] = {"corrected at once",
                                      "corrected after trades",
                                      "back below its level",
                                      "two in a row",
                                      "a jump that persists",
                                      "a real fall after a persisting jump",
                                      "a print after a persisting jump",
                                      "a print one past the bound",
                                      "a print past any trade",
                                      "a trade at the bound",
                                      "a block jump",
                                      "a print the day ends on",
                                      "a real fall before a print's correction",
                                      "a correction that carries a trade",
                                      "a fall after a correction, before the next trade",
                                      "more than four prints held",
                                      "a real fall past an eighth of a held print",
                                      "a print as a session's first record (or the one at its close)",
                                      "a print as a day's first record, undone among its first records",
                                      "a print as the first record after a restart from 0",
                                      "prints held over the night, settled by the next day",
                                      "a correction as a day's or a session's first record",
                                      "a restart of the volume from 0",
                                      "two sessions with a pause",
                                      "two instruments on one source",
                                      "a print right after a fall the source does not dispatch",
                                      "records on top of a print among a day's first records",
                                      "two prints in a row among a day's first records",
                                      "a second bad record between a print and its correction",
                                      "a program restart",
                                      "a print as the first record after a program restart",
                                      "more prints held than a holder keeps, then a fall below them",
                                      "a program restart while prints are held",
                                      "a stop, a kill or a reconnect while records are held",
                                      "a reconnect of the source",
                                      "a true first trade past half of one trade",
                                      "a second bad record under a first print",
                                      "a day that starts lower than the day before, without a 0",
                                      "a day that starts higher than the day before, without a 0",
                                      "a start the next day with the memory of the day before",
                                      "a start the next day with prints refused or records held at the evening's stop",
                                      "a start or a reconnect while a first trade may be held",
                                      "volume traded while the program was down, below one trade",
                                      "volume traded while the program was down, past one trade",
                                      "a start whose first record falls below the level before the stop",
                                      "a kill before the last level reached the memory",
                                      "a thin market, records minutes apart",
                                      "a session through midnight",
                                      "records around midnight",
                                      "a print held over midnight within its trading day",
                                      "another program holding the memory while this one starts",
                                      "a memory that cannot be written, then a stop",
                                      "a memory that broke while it held a first trade the store then stored",
                                      "a first trade whose source gives no size one trade has",
                                      "a print as a start's first record, corrected, then the volume from 0",
                                      "records dated ahead of the clock, then the clock coming back",
                                      "a stop while the clock stood ahead, a start after it came back",
                                      "a memory whose file holds an entry ahead of the clock",
                                      "a memory whose file holds an entry a week or eight days newer",
                                      "a first trade held at a stop whose own write fails, the store asked",
                                      "the store out of reach at a start after a failed write",
                                      "a print as a start's first record on a day with a refusal standing, corrected"};
static_assert(std::size(kKindNames) == kStartPrintOverARefusal + 1);
static_assert(std::size(kKindNames) <= 64);

constexpr std::uint64_t Bit(Kind k) { return std::uint64_t{1} << k; }

std::string KindText(std::uint64_t kinds) {
  std::string out;
  for (std::size_t i = 0; i < std::size(kKindNames); ++i)
    if (kinds & (std::uint64_t{1} << i)) out += std::string(out.empty() ? "" : ", ") + kKindNames[i];
  return out.empty() ? "no bad print" : out;
}

// The records of each instrument of the source.
using SourceRecs = std::vector<std::vector<FeedRec>>;

struct Feed {
  SourceRecs Recs;
  std::uint64_t Kinds = 0;
};

// One or two instruments on one source, with the source's block-trade bands (times of day,
// pairs). Everything behind the source step is compared on every source. The readers of
// rows stored before the source step judged them have only their own rule: every other
// source makes only the bad records that rule tells (OldRowsTell), and only there are they
// compared; the others make every kind (records on top of a first print, two prints in a
// row there, a second bad record under a print, program restarts).
struct Source {
  std::vector<TRecSymbol> Symbols;
  std::vector<DateTime> Bands;
  bool OldRowsTell = false;
  // The day rebuild reads each day by itself, from the last trade stored before it: it cannot
  // know of a print held over the night. Every other source carries none (RebuildTells), and
  // only there is the rebuild compared.
  bool RebuildTells = false;
  // The overshoot reads each day alone as well, from its first record: half of those sources
  // make no print as a day's first record either (DayAloneTells), and only there is it compared.
  bool DayAloneTells = false;
};

class FeedMaker {
 public:
  explicit FeedMaker(std::uint64_t seed) : rng_(seed) {}

  Source MakeSource() {
    Source src;
    const double h = 1.0 / 24;
    switch (Pick(3)) {
      case 0: break;
      case 1: src.Bands = {10 * h, 10.5 * h}; break;
      default: src.Bands = {0, 24 * h - 1e-6}; break;
    }
    gens_.clear();
    // Every other source keeps its bad records where the readers of old rows tell them.
    // Every other source keeps its prints where the rebuild tells them, in turn on either kind.
    sources_ += 1;
    src.OldRowsTell = sources_ % 2 == 1;
    every_ = !src.OldRowsTell;
    src.RebuildTells = rebuild_ = sources_ / 2 % 2 == 0;
    src.DayAloneTells = dayAlone_ = rebuild_ && sources_ / 4 % 2 == 0;
    const int count = Chance(30) ? 2 : 1;
    single_ = count == 1;
    for (int i = 0; i < count; ++i) src.Symbols.push_back(MakeInstrument(i == 0 ? "FIB" : "ENI"));
    // A Monday long past: the memory's week counts from days not ahead of the wall clock, and a
    // chain spans up to a few years.
    day_ = 40063;
    return src;
  }

  // The next feed of the source: a day or a few after the last one.
  Feed MakeFeed() {
    Feed f;
    f.Recs.resize(gens_.size());
    if (gens_.size() > 1) f.Kinds |= Bit(kTwoInstruments);
    const int days = 1 + static_cast<int>(Pick(2));
    for (int d = 0; d < days; ++d) {
      gap_ = OneOf<int>({1, 1, 1, 2, 7, 31});
      day_ += gap_;
      for (std::size_t k = 0; k < gens_.size(); ++k) MakeDay(gens_[k], f, f.Recs[k]);
    }
    return f;
  }

 private:
  // A print the feed goes on from, newest last.
  struct HeldPrint {
    Volume Size;
    std::int64_t Day;       // the trading day it came on
    std::int64_t Calendar;  // and its calendar day
    bool FellOver = false;  // a real fall came while it was held
  };

  // One instrument's feed so far.
  struct Gen {
    Volume Bound = 0, BlockTrade = 0, Largest = 0, Small = 0;
    int BoundTrades = 0;              // trades at the bound still to come in the chain
    Volume Deep = 0;                  // the most the true volume starts a day from
    std::vector<double> Boundaries;   // times of day at which a session opens or closes
    bool TwoSessions = false;
    bool Night = false;               // its session runs through midnight: its day opens the evening before
    bool Thin = false;                // its records come minutes apart
    Volume True = 0;                  // the true volume
    std::vector<HeldPrint> Held;      // prints the feed goes on from
    Volume Fallen = 0;                // true falls since the last record the source dispatched
    bool Started = false, NoPrint = false, LastBad = false, LastCorrected = false;
    bool LastFall = false;            // the last record was a fall the source does not dispatch
    std::int64_t Day = 0;             // the trading day being made
    // What the program does before the next record: a stop, and with it another program
    // holding the memory, or the store holding what the memory held; the memory's file
    // breaking (the stop and the break go with the next record made).
    TStop PendingStop = TStop::None;
    bool PendingOther = false, PendingStoreHas = false, PendingUnwritable = false;
    // This run of the program found another holding the memory; its memory's file cannot be
    // written: what it holds at its next stop would be lost, so it holds nothing then.
    bool Locked = false, Unwritable = false;
    // The next true record is the day's first; a stop came since the last true record; the
    // last true record stood at 0.
    bool DayFirst = false, StopSince = false, AfterZero = false;
    // Records the step may still hold a true first trade for (a first trade, or a start's first
    // record, past half of one trade): no true fall of half of one trade comes before they are
    // judged, and no stop that would lose them. A bad record among them may release them (the
    // fourth on top): then no stop comes before they are judged either, since the feed without
    // it would release them in the next process, whose recorder starts its bars afresh.
    int HeldFirst = 0;
    bool BadWhileHeld = false;
    bool DeepDone = false, ForceFall = false;  // a day of more prints than are held, the fall after it
    double Price = 100, Time = 0, LastTime = 0;
    // The machine's clock stands ahead (ClockAhead); the memory's file has no entry of this
    // instrument (another entry is more than a week newer than its day) until a record of the
    // day ForgetBefore or later reaches it, and again where the clock comes back before it.
    bool Ahead = false, Forgets = false;
    std::int64_t ForgetBefore = 0;
    // What the next stop carries besides (StopWriteFails, StoreUnreachable, the entry).
    bool PendingStopFails = false, PendingUnreachable = false, PendingEntryAhead = false;
    std::int64_t PendingEntryAfter = 0;
    // A start's first record rose past one trade over the prints held then (HeldAtStart of
    // them): the step holds it as volume traded meanwhile or a print on them until the records
    // after it tell (while HeldFirst counts). A fall that undoes one of those prints meanwhile
    // would first undo that record, the newest rise, as a running program undoes the newest
    // print first: none comes.
    bool StartPastOneTrade = false;
    std::size_t HeldAtStart = 0;
    // The time of the first record after a start whose store was out of reach: the records
    // from it wait for the store's answer, unheard, until one comes past the wait (or a stop
    // judges them). A kill meanwhile would lose them: none comes.
    double WaitFrom = 0;
  };

  Volume Pick(Volume n) { return n <= 0 ? 0 : static_cast<Volume>(rng_() % static_cast<std::uint64_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <class T>
  T OneOf(std::initializer_list<T> v) {
    return v.begin()[Pick(static_cast<Volume>(v.size()))];
  }
  // Up to n, each order of magnitude as likely as the next.
  Volume AnySize(Volume n) {
    if (n <= 1) return 1;
    const double x = std::exp(static_cast<double>(Pick(1'000'000)) / 1e6 * std::log(static_cast<double>(n)));
    return std::clamp<Volume>(static_cast<Volume>(x), 1, n);
  }

  TRecSymbol MakeInstrument(const char* code) {
    TRecSymbol s = test::PrintInstrument();
    s.CodDB = code;
    s.BarreTT = OneOf<Volume>({0, 1, 10, 20});
    s.BarreA = OneOf<Volume>({0, 1, 20, 100});
    s.BarreB = OneOf<Volume>({0, 50, 500, 1000});
    s.BlockTrade = OneOf<Volume>({200, 500, 1'000'000'000});
    Gen g;
    const double h = 1.0 / 24;
    // The day rebuild of old rows reads calendar days: no session through midnight where it is compared.
    g.Night = (every_ || !rebuild_) && Chance(25);
    g.TwoSessions = !g.Night && Chance(50);
    if (g.Night) {
      s.OraOpen1 = s.OraOpen2 = 22 * h;
      s.OraClose1 = s.OraClose2 = 21 * h;
      g.Boundaries = {-2 * h, 21 * h};
    } else if (g.TwoSessions) {
      s.OraOpen1 = 9 * h;
      s.OraClose1 = 13 * h;
      s.OraOpen2 = 14 * h;
      s.OraClose2 = 17.5 * h;
      g.Boundaries = {9 * h, 13 * h, 14 * h, 17.5 * h};
    } else {
      g.Boundaries = {9 * h, 17.5 * h};
    }
    g.Thin = Chance(15);
    g.BoundTrades = Chance(25) ? 1 : 0;
    g.Bound = OneTradeBound(s);
    g.BlockTrade = s.BlockTrade;
    // Fifty bars of the finest series at most: a run of thousands of bars tells nothing more.
    Volume finest = 10;
    for (const Volume size : {s.BarreTT, s.BarreA, s.BarreB})
      if (size > 0) finest = std::min(finest, size);
    g.Largest = std::min(std::max<Volume>({s.BarreA, s.BarreB, 10}) * 3 + 50, 50 * finest);
    g.Small = std::min<Volume>(20, 5 * finest);
    // Where one trade is small, days start high enough for real falls up to half a print.
    g.Deep = g.Bound <= 100'000 && Chance(60) ? g.Bound * 3 / 2 : 2000;
    gens_.push_back(g);
    return s;
  }

  // ---- the records

  Volume HeldSum(const Gen& g) const {
    Volume sum = 0;
    for (const HeldPrint& h : g.Held) sum += h.Size;
    return sum;
  }

  // A true record at the true volume, its source's last size `size` (the rise it makes, or
  // what a first trade reports of itself).
  void Put(Gen& g, std::vector<FeedRec>& out, double price, Volume size) {
    const Volume lowered = HeldSum(g);
    FeedRec r{g.Time, price, g.True + lowered, lowered, false};
    r.LastSize = size;
    Push(g, out, r);
  }
  void PutBad(Gen& g, std::vector<FeedRec>& out, Volume cum, double price) {
    Push(g, out, {g.Time, price, cum, 0, true});
  }
  void Push(Gen& g, std::vector<FeedRec>& out, FeedRec r) {
    r.Before = std::exchange(g.PendingStop, TStop::None);
    r.OtherProgram = std::exchange(g.PendingOther, false);
    r.StoreHasHeld = std::exchange(g.PendingStoreHas, false);
    r.Unwritable = std::exchange(g.PendingUnwritable, false);
    r.StopWriteFails = std::exchange(g.PendingStopFails, false);
    r.StoreUnreachable = std::exchange(g.PendingUnreachable, false);
    if (r.StoreUnreachable) g.WaitFrom = r.Time;
    if (g.WaitFrom != 0 && r.Time - g.WaitFrom >= StoreAnswerWaitDays) g.WaitFrom = 0;
    r.EntryAhead = std::exchange(g.PendingEntryAhead, false);
    r.EntryAfter = std::exchange(g.PendingEntryAfter, 0);
    r.Day = g.Day;
    // A kill comes after the watchdog handed the last level to the memory (a tick a second
    // after the last record), but where it is made to come before it.
    if (r.Before == TStop::Kill && (out.empty() || !out.back().Unflushed))
      r.Time = g.Time = std::max(r.Time, g.LastTime + 2.0 / 86400);
    if (!out.empty() && calcdate::DayNumber(r.Time) != calcdate::DayNumber(g.LastTime) && r.Day == out.back().Day)
      midnight_ = true;
    g.LastTime = r.Time;
    if (r.Before != TStop::None) g.StopSince = true;
    out.push_back(r);
    g.LastBad = r.Bad;
    g.LastFall = false;
    if (r.Bad) {
      g.BadWhileHeld = g.BadWhileHeld || g.HeldFirst > 0;
      return;
    }
    if (r.Day >= g.ForgetBefore) g.Forgets = false;
    // A first trade past half of one trade, and a start's first record past one trade, may
    // be held until the fourth true record on top of it.
    const bool first = std::exchange(g.DayFirst, false) | std::exchange(g.StopSince, false) | g.AfterZero;
    g.AfterZero = r.Cum - r.Lowered == 0;
    if (first && r.Cum - r.Lowered > g.Bound / 2) g.HeldFirst = std::max<int>(g.HeldFirst, UnjudgedRecordsOnTop + 2);
    if (g.HeldFirst > 0) g.HeldFirst -= 1;
    if (g.HeldFirst == 0) g.BadWhileHeld = g.StartPastOneTrade = false;
  }
  // The prints held that a correction may undo now, newest first.
  std::size_t Correctable(const Gen& g) const {
    if (!g.StartPastOneTrade || g.HeldFirst == 0) return g.Held.size();
    return g.Held.size() - std::min(g.HeldAtStart, g.Held.size());
  }
  // A first trade at the true volume: the step holds it while it stands past half of one trade.
  void FirstAt(Gen& g) {
    if (g.True > g.Bound / 2) g.HeldFirst = static_cast<int>(UnjudgedRecordsOnTop) + 2;
  }

  // The time of the next record; true when it is the first at or after a session's open or
  // close. Records come a second to a minute and a half apart, now and then up to forty
  // minutes, on a thin market a minute to a quarter of an hour. A session through midnight
  // has records just before and just after it, and none at or past the next day's opening.
  bool Advance(Gen& g) {
    constexpr double s = 1.0 / 86400;
    const double before = g.Time - day_;
    double at = before;
    if (g.Night && before < -30 * s && Chance(15)) {
      at = -(1 + static_cast<double>(Pick(20)) + static_cast<double>(Pick(1000)) / 1000) * s;
    } else if (g.Night && before < 0 && before >= -30 * s) {
      at = (1 + static_cast<double>(Pick(20)) + static_cast<double>(Pick(1000)) / 1000) * s;
    } else if (Chance(15)) {
      for (const double b : g.Boundaries)
        if (b > before) {
          at = b + (static_cast<double>(Pick(90)) + static_cast<double>(Pick(1000)) / 1000) * s;
          break;
        }
    }
    if (at == before) {
      const Volume gap = g.Thin ? 60 + Pick(900) : 1 + Pick(Chance(10) ? 2400 : 90);
      at += (static_cast<double>(gap) + static_cast<double>(Pick(1000)) / 1000) * s;
    }
    if (g.Night) at = std::min(at, std::max(before, 21.9 / 24) + 0.5 * s);
    g.Time = day_ + at;
    return std::any_of(g.Boundaries.begin(), g.Boundaries.end(), [&](double b) { return before < b && b <= at; });
  }

  double NextPrice(Gen& g) {
    g.Price = std::max(1.0, g.Price + 0.25 * static_cast<double>(Pick(5) - 2));
    return g.Price;
  }
  double PrintPrice(const Gen& g) { return Chance(50) ? g.Price : g.Price * 2.5; }

  // The size of a print past one trade.
  Volume PrintSize(const Gen& g, Feed& f) {
    switch (Pick(4)) {
      case 0: f.Kinds |= Bit(kOnePastTheBound); return g.Bound + 1;
      case 1: return g.Bound + 1 + Pick(g.Bound);
      case 2: return g.Bound * (2 + Pick(200));
      default: f.Kinds |= Bit(kPastAnyTrade); return std::max(g.Bound, MaxTradeVolume) + 1 + Pick(MaxTradeVolume);
    }
  }

  // A true rise, small enough that a print's correction is told from a real fall (it stays
  // below half of any print), mostly of a few bars, but for a block jump now and then and one
  // trade at the bound in a chain of feeds.
  Volume TradeSize(Gen& g, Feed& f, bool small) {
    const Volume r = Pick(100);
    if (small || r < 70) return r < 5 ? 0 : 1 + Pick(g.Small);
    if (r < 94) return 1 + Pick(std::min(g.Largest, g.Bound / 4));
    if (r < 98 && g.BlockTrade <= g.Bound / 4) {
      f.Kinds |= Bit(kBlockJump);
      return g.BlockTrade + Pick(g.BlockTrade / 2);
    }
    if (g.BoundTrades > 0 && g.Bound < MaxTradeVolume && Chance(10)) {
      g.BoundTrades -= 1;
      f.Kinds |= Bit(kTradeAtTheBound);
      return g.Bound;
    }
    return 1 + Pick(g.Small);
  }

  // What a first trade reports of itself: a few contracts, never more than the day's volume.
  Volume FirstSize(const Gen& g) { return std::min<Volume>(1 + Pick(g.Small), std::max<Volume>(g.True, 1)); }
  // The same, or now and then a size no trade of the instrument has, as an adapter may copy
  // it (none, a negative one, more than one trade).
  Volume AnyFirstSize(Gen& g, Feed& f) {
    if (!Chance(12)) return FirstSize(g);
    f.Kinds |= Bit(kOddSize);
    return OneOf<Volume>({0, -7, g.Bound + 1, MaxTradeVolume + 1});
  }

  // The most a real fall may take now: the true volume stays above 0, no fall since the last
  // dispatched record together undoes the newest held print (the recorder and the live
  // windows hear of the falls only with the next dispatched record), and none while the step
  // may hold a first trade reaches half of one trade (it would read it as that trade's print).
  Volume FallRoom(const Gen& g) const {
    Volume room = g.True - 1;
    if (!g.Held.empty()) room = std::min(room, g.Held.back().Size / 2 - g.Fallen);
    if (g.HeldFirst > 0) room = std::min(room, g.Bound / 2 - 1);
    return room;
  }

  // The program stops (or is killed, or its source reconnects) before the next record, now
  // and then while another program of the same folder holds the memory. A reconnect
  // subscribes every slot again: only on a source of one instrument. A program that cannot
  // write its memory, or that another holds, takes back at its next start what the memory
  // held before: nothing may be held then (it would be lost, or come back). False: no stop.
  bool Stop(Gen& g, Feed& f, TStop kind, bool other = false) {
    // One stop between two true records: the feed without the bad records has one there.
    if (g.PendingStop != TStop::None || g.StopSince) return false;
    if (kind == TStop::Reconnect && !single_) kind = TStop::Restart;
    if (kind == TStop::Kill && g.WaitFrom != 0) kind = TStop::Restart;
    other = other && single_ && kind != TStop::Reconnect;
    const bool holding = !g.Held.empty() || g.HeldFirst > 0;
    if (kind != TStop::Reconnect && (g.Locked || g.Unwritable || g.Forgets || other) && holding) return false;
    if (g.HeldFirst > 0 && g.BadWhileHeld) return false;
    f.Kinds |= Bit(kProgramRestart);
    if (!g.Held.empty()) f.Kinds |= Bit(kRestartHoldingPrints);
    if (g.HeldFirst > 0) f.Kinds |= Bit(kStartWhileHeld);
    if (kind == TStop::Reconnect) f.Kinds |= Bit(kReconnect);
    if (other) f.Kinds |= Bit(kOtherProgram);
    if (g.Unwritable && kind != TStop::Reconnect) f.Kinds |= Bit(kUnwritable);
    g.PendingStop = kind;
    g.PendingOther = other;
    if (kind != TStop::Reconnect) {
      g.Locked = other;
      g.Unwritable = false;
      g.WaitFrom = 0;  // the stop judges what waits
    }
    return true;
  }
  TStop AnyStop() { return OneOf<TStop>({TStop::Reconnect, TStop::Restart, TStop::Restart, TStop::Kill, TStop::Kill}); }

  void Trade(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    Volume own = 0;
    if (g.True == 0) {
      // The first trade after a restart from 0 starts the day's volume, now and then past half
      // of one trade (the step holds it until later records judge it).
      const bool large = every_ && Chance(15) && g.Bound < MaxTradeVolume;
      if (large) f.Kinds |= Bit(kTrueFirstPastOneTrade);
      g.True = large ? g.Bound / 2 + 1 + Pick(g.Bound) : 1 + Pick(std::min<Volume>(g.Deep, 2000));
      own = AnyFirstSize(g, f);
      FirstAt(g);
    } else {
      own = TradeSize(g, f, false);
      g.True += own;
    }
    g.Fallen = 0;
    g.LastCorrected = false;
    Put(g, out, NextPrice(g), own);
  }

  bool RealFall(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    const Volume room = FallRoom(g);
    if (room < 1) return false;
    const Volume fall = Chance(60) ? 1 + Pick(std::min<Volume>(room, 40)) : AnySize(room);
    if (!g.Held.empty()) {
      f.Kinds |= Bit(kFallAfterAJump);
      if (fall > g.Held.back().Size / 8) f.Kinds |= Bit(kLargeFall);
      for (HeldPrint& h : g.Held) h.FellOver = true;
    }
    if (g.LastCorrected) f.Kinds |= Bit(kFallAfterACorrection);
    g.LastCorrected = false;
    g.True -= fall;
    g.Fallen += fall;
    Put(g, out, NextPrice(g), 0);
    g.LastFall = true;
    return true;
  }

  void Print(Gen& g, Feed& f, std::vector<FeedRec>& out, bool sessionFirst) {
    const Volume p = PrintSize(g, f);
    if (!g.Held.empty()) f.Kinds |= Bit(kPrintAfterAJump);
    if (g.LastBad) f.Kinds |= Bit(kTwoInARow);
    if (g.LastFall) f.Kinds |= Bit(kPrintAfterAFall);
    if (sessionFirst) f.Kinds |= Bit(kSessionFirst);
    g.Held.push_back({p, g.Day, calcdate::DayNumber(g.Time)});
    if (g.Held.size() > 4) f.Kinds |= Bit(kManyHeld);
    g.Fallen = 0;  // dispatched: a rise
    g.LastCorrected = false;
    const Volume lowered = HeldSum(g);
    PutBad(g, out, g.True + lowered, PrintPrice(g));
  }

  // A record that undoes the newest held prints and stands at its true level: a trade on the
  // level before them, that level itself, or a fall below it.
  bool Correct(Gen& g, Feed& f, std::vector<FeedRec>& out, bool first) {
    // The newest prints it undoes; the falls before it must not undo the next one too.
    std::size_t j = Chance(70) ? 1 : 1 + static_cast<std::size_t>(Pick(static_cast<Volume>(g.Held.size())));
    j = std::min(j, Correctable(g));
    const auto nextHalf = [&] {
      return j < g.Held.size() ? g.Held[g.Held.size() - j - 1].Size / 2 : MaxRunningVolume;
    };
    while (j < g.Held.size() && g.Fallen > nextHalf()) ++j;
    Volume d = 0;
    const Volume r = Pick(100);
    if (r < 50) {
      d = TradeSize(g, f, true);
    } else if (r >= 60) {
      Volume room = std::min(g.True - 1, nextHalf() - g.Fallen);
      if (g.HeldFirst > 0) room = std::min(room, g.Bound / 2 - 1);
      if (room >= 1) d = -(Chance(60) ? 1 + Pick(std::min<Volume>(room, 40)) : AnySize(room));
    }
    const std::int64_t today = calcdate::DayNumber(g.Time);
    for (std::size_t i = 0; i < j; ++i) {
      const HeldPrint& h = g.Held[g.Held.size() - 1 - i];
      if (h.FellOver) f.Kinds |= Bit(kFallOverAPrint);
      if (h.Calendar < today) f.Kinds |= Bit(kPrintOverMidnight);
    }
    f.Kinds |= Bit(g.LastBad ? kAtOnce : kAfterTrades);
    if (d > 0) f.Kinds |= Bit(kCorrectionCarriesATrade);
    if (d < 0) f.Kinds |= Bit(kBelowItsLevel);
    if (first) f.Kinds |= Bit(kCorrectionFirst);
    g.Held.resize(g.Held.size() - j);
    g.True += d;
    g.Fallen = d < 0 ? g.Fallen - d : 0;
    g.LastCorrected = true;
    Put(g, out, NextPrice(g), std::max<Volume>(d, 0));
    return true;
  }

  // A record between a print and its correction that would take the day's volume below 0
  // under the prints held (lower than the print, a second lower print, a fall past the
  // day's volume), and that undoes none of them: a bad record.
  bool BadUnder(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (g.Held.empty()) return false;
    const Volume held = HeldSum(g);
    const Volume lo = std::max<Volume>(g.True + held - g.Held.back().Size / 2, 0), hi = held - 1;
    if (lo > hi) return false;
    f.Kinds |= Bit(kBadUnderAPrint);
    PutBad(g, out, lo + Pick(hi - lo + 1), PrintPrice(g));
    return true;
  }

  // One record of the day; `first` for the day's first, `sessionFirst` for a session's.
  void Record(Gen& g, Feed& f, std::vector<FeedRec>& out, bool first, bool sessionFirst) {
    // Where the day's volume stands at 0 the next record is a first trade: a print there is a
    // first print (FirstPrint), no rise the step judges. A memory that cannot be written
    // would lose a print it refused: none comes then.
    const bool noPrint = g.NoPrint || g.True == 0 || g.Unwritable;
    const int print = noPrint ? 0 : first ? (dayAlone_ ? 0 : 35) : sessionFirst ? 45 : g.LastBad ? 25 : 12;
    g.NoPrint = false;
    if (every_ && !g.Held.empty() && Chance(g.LastBad ? 20 : 6) && BadUnder(g, f, out)) return;
    // A program that cannot hold what it refuses stops soon (where old rows are compared too).
    if ((every_ || g.Locked || g.Unwritable) && Chance(g.Locked || g.Unwritable ? 12 : g.HeldFirst > 0 ? 8 : 3))
      return ProgramRestart(g, f, out);
    if (single_ && !first && Chance(2) && StopAndMemory(g, f, out)) return;
    if (!first && !g.Ahead) {
      if (every_ && Chance(2) && StartPrintThenZero(g, f, out)) return;
      if (single_ && every_ && Chance(2) && ClockAhead(g, f, out)) return;
      if (single_ && Chance(2) && StopWithEntry(g, f, out)) return;
      if (single_ && every_ && Chance(2) && HoldAtAFailedStop(g, f, out)) return;
    }
    if (g.Held.size() < 10 && Chance(print)) {
      // The day's first record is its first trade, taken whole, unless the next records undo it.
      if (first) {
        f.Kinds |= Bit(kDayFirst);
        if (sessionFirst) f.Kinds |= Bit(kSessionFirst);
        return FirstPrint(g, f, out, g.True + PrintSize(g, f), 0);
      }
      return Print(g, f, out, sessionFirst);
    }
    if (Correctable(g) > 0 && Chance(g.LastBad ? 60 : 25) && Correct(g, f, out, first || sessionFirst)) return;
    if (Chance(g.LastCorrected ? 40 : 12) && RealFall(g, f, out)) return;
    Trade(g, f, out);
  }

  // A print at `level` as the first record after the source starts afresh from the true
  // volume `from` (0 after the volume starts again, the true volume after a program restart;
  // a new day starts afresh from 0), with up to three records on top of it on sources that
  // make every kind: the trades the feed goes on with (the day's first trade and its trades),
  // a second print, or a second bad record under the print, a stop of the program between
  // them now and then. The record after them that falls back below half of one trade stands
  // its own trade above the trades on top; none of the records before it but those trades is
  // a record of the true feed.
  void FirstPrint(Gen& g, Feed& f, std::vector<FeedRec>& out, Volume level, Volume from) {
    Advance(g);
    PutBad(g, out, level, PrintPrice(g));
    struct OnTop {
      std::size_t At;   // in out
      Volume Rise;      // its rise over the record before it on top of the print
    };
    std::vector<OnTop> trades;
    const Volume onTop = every_ ? Pick(4) : 0;
    bool printOnTop = false;
    // A stop while the step holds the records (no true one among them yet): the first record
    // after it judges them. A program that would lose them at its next start makes none.
    const auto stop = [&] {
      if (trades.empty() && Chance(10) && !g.Locked && !g.Unwritable && Stop(g, f, AnyStop()))
        f.Kinds |= Bit(kStopWhileHeld);
    };
    for (Volume k = 0; k < onTop; ++k) {
      stop();
      Advance(g);
      // After a stop a rise past one trade is the volume traded meanwhile: no print on top there.
      if (Chance(25) && g.PendingStop == TStop::None) {
        f.Kinds |= Bit(kTwoFirstPrints);
        level += PrintSize(g, f);
        printOnTop = true;
        PutBad(g, out, level, PrintPrice(g));
        continue;
      }
      if (Chance(15) && !printOnTop && g.Bound < MaxTradeVolume && level >= from + 2 * g.Bound + 2) {
        // A second bad record under the print: it falls back from it by more than half of one
        // trade, but stands past one trade itself, so the record that undoes the print falls
        // back from it too.
        f.Kinds |= Bit(kBadUnderAFirstPrint);
        level -= (g.Bound + 1) / 2 + 1 + Pick(g.Bound / 4);
        PutBad(g, out, level, PrintPrice(g));
        continue;
      }
      f.Kinds |= Bit(kOnTopOfAFirstPrint);
      const Volume rise = 1 + Pick(g.Small);
      level += rise;
      trades.push_back({out.size(), rise});
      PutBad(g, out, level, NextPrice(g));  // its true level is set below
    }
    stop();
    // The record that undoes the print: its own trade above the last trade on top.
    Volume onTopRise = 0;
    for (const OnTop& t : trades) onTopRise += t.Rise;
    const Volume own = 1 + Pick(g.Small);
    // The first trade on top stands at least its own size above `from`, the correction below
    // half of one trade above it (where every intake sees the print undone).
    Volume firstOwn = 0;
    if (!trades.empty()) firstOwn = out[trades.front().At].LastSize = 1 + Pick(g.Small);
    const Volume lowest = from + firstOwn + onTopRise - (trades.empty() ? 0 : trades.front().Rise) + own;
    g.True = lowest + Pick(std::max<Volume>(std::min<Volume>(2000, g.Bound / 2 - 2 - lowest), 1));
    if (g.True > g.Bound / 2 - 1) g.True = std::max<Volume>(lowest, g.Bound / 2 - 1);
    // The trades on top, true: each its rise above the one before, the last `own` under it.
    Volume t = g.True - own;
    for (std::size_t i = trades.size(); i-- > 0;) {
      FeedRec& r = out[trades[i].At];
      r.Bad = false;
      r.Lowered = r.Cum - t;
      if (i > 0) r.LastSize = trades[i].Rise;
      t -= trades[i].Rise;
    }
    // Where the record that undoes the print stands past half of one trade, the step holds it
    // with the trades it places under it, where the feed without the print holds nothing.
    FirstAt(g);
    g.BadWhileHeld = g.BadWhileHeld || g.HeldFirst > 0;
    Advance(g);
    Put(g, out, NextPrice(g), own);
    g.NoPrint = false;
  }

  // The source's volume starts again from 0; the first record after it may be a print that the
  // next record, the day's first true trade, corrects.
  void Restart(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    // A 0 right after a start that knows nothing of the day, or after a 0, is no feed made
    // here: the step dispatches it as a first trade of nothing.
    const bool forgets = g.Forgets && (g.PendingStop == TStop::Restart || g.PendingStop == TStop::Kill);
    if (g.PendingOther || g.PendingStoreHas || forgets || g.AfterZero) return Lower(g, f, out);
    f.Kinds |= Bit(kRestartFromZero);
    for (const HeldPrint& h : g.Held)
      if (h.Day < g.Day) f.Kinds |= Bit(kHeldOvernight);
    g.Held.clear();
    g.True = 0;
    g.Fallen = 0;
    Put(g, out, g.Price, 0);
    g.LastFall = true;
    g.NoPrint = true;
    if (g.Unwritable || !Chance(40)) return;
    f.Kinds |= Bit(kRestartFirst);
    FirstPrint(g, f, out, 1 + Pick(std::min<Volume>(g.Deep, 2000)) + PrintSize(g, f), 0);
  }

  // The first record after a start: the volume traded while the program was down (below one
  // trade, or past it where the step may hold it as it holds a first trade), none, or a fall
  // below the level before the stop; its own size as the source reports a trade.
  void AfterStart(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    // Where the volume stands at 0 the start's first record is the day's first trade (a second
    // 0 would be dispatched as a first trade of nothing).
    if (g.True == 0) {
      Advance(g);
      return Trade(g, f, out);
    }
    const Volume r = Pick(100);
    const Volume room = FallRoom(g);
    if (r < 20 && room >= 1) {
      f.Kinds |= Bit(kStartFalls);
      const Volume fall = 1 + Pick(std::min<Volume>(room, 40));
      g.True -= fall;
      g.Fallen += fall;
      Advance(g);
      Put(g, out, NextPrice(g), AnyFirstSize(g, f));
      g.LastFall = true;
      return;
    }
    if (r < 50) {
      f.Kinds |= Bit(kTradedBelowOneTrade);
      g.True += Pick(2) == 0 ? 1 + Pick(g.Small) : AnySize(std::min<Volume>(g.Bound, 1'000'000'000));
    } else if (r < 65 && every_) {
      // The readers of old rows take a rise past one trade for a print.
      f.Kinds |= Bit(kTradedPastOneTrade);
      g.True += g.Bound + AnySize(std::min<Volume>(g.Bound, 1'000'000'000));
      g.StartPastOneTrade = true;
      g.HeldAtStart = g.Held.size();
    }
    g.Fallen = 0;
    g.LastCorrected = false;
    Advance(g);
    Put(g, out, NextPrice(g), AnyFirstSize(g, f));
  }

  // The program restarts, is killed and started again, or its source reconnects: the source
  // step judges the next record as a start's first, with what it kept. The next record may be
  // a trade after volume traded while the program was down, a fall, or, with no print held, a
  // print on the true volume.
  void ProgramRestart(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    // A start that takes back an older level of the day than the last (its memory could not
    // be written, or another program held it) could take a print for what was traded meanwhile.
    const bool older = g.Locked || g.Unwritable;
    if (!Stop(g, f, AnyStop(), single_ && !g.Locked && Chance(15))) return Trade(g, f, out);
    g.Fallen = 0;
    if (older || !g.Held.empty() || g.HeldFirst > 0 || Chance(50)) return AfterStart(g, f, out);
    f.Kinds |= Bit(kProgramRestartPrint);
    FirstPrint(g, f, out, g.True + PrintSize(g, f), g.True);
  }

  // The memory's file at a stop, on a source of one instrument: a kill right after a trade,
  // before the watchdog handed its level to the memory (the next start knows the level before
  // it); or the memory's file cannot be written from here until a stop, and the next start
  // takes back what it held when it broke: a level, or a first trade held then that the store
  // holds by the stop (it is not taken back: the program knows nothing of the day).
  bool StopAndMemory(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (g.Locked || g.Unwritable || !g.Held.empty() || g.HeldFirst > 0 || g.PendingStop != TStop::None ||
        g.WaitFrom != 0)
      return false;
    switch (Pick(3)) {
      case 0: {
        if (g.DayFirst || g.StopSince || g.AfterZero || g.True == 0) return false;
        f.Kinds |= Bit(kLossyKill);
        Advance(g);
        const Volume own = 1 + Pick(g.Small);
        g.True += own;
        Put(g, out, NextPrice(g), own);
        out.back().Unflushed = true;
        Stop(g, f, TStop::Kill);
        // The next record within the second: no watchdog tick between.
        g.Time += (0.1 + static_cast<double>(Pick(800)) / 1000) / 86400;
        const Volume r = Pick(100);
        if (r < 40) {
          g.True -= Pick(own + 1);  // back to the level before the trade, or between
        } else if (r < 60 && FallRoom(g) > own) {
          f.Kinds |= Bit(kStartFalls);
          g.True -= own + 1 + Pick(std::min<Volume>(FallRoom(g) - own, 40));
        } else {
          g.True += Pick(g.Small + 1);
        }
        Put(g, out, NextPrice(g), AnyFirstSize(g, f));
        return true;
      }
      case 1:
        f.Kinds |= Bit(kUnwritable);
        g.PendingUnwritable = g.Unwritable = true;
        Trade(g, f, out);
        return true;
      default: {
        if (!every_ || g.Bound >= MaxTradeVolume) return false;
        f.Kinds |= Bit(kUnwritableHeld) | Bit(kTrueFirstPastOneTrade);
        // The volume starts again from 0 (where it stands there already, no second 0: the step
        // takes one after a 0 for a first trade of nothing), and its first trade stands past
        // half of one trade: the step holds it, and the memory has it when it breaks.
        if (!g.AfterZero) {
          f.Kinds |= Bit(kRestartFromZero);
          Advance(g);
          g.True = 0;
          g.Fallen = 0;
          Put(g, out, g.Price, 0);
        }
        Advance(g);
        g.True = g.Bound / 2 + 1 + Pick(g.Bound);
        Put(g, out, NextPrice(g), AnyFirstSize(g, f));
        g.PendingUnwritable = g.Unwritable = true;
        // Trades on top release it (the fourth), and the store holds them.
        for (Volume k = 0, n = UnjudgedRecordsOnTop + 1 + Pick(3); k < n; ++k) {
          Advance(g);
          const Volume own = 1 + Pick(g.Small);
          g.True += own;
          Put(g, out, NextPrice(g), own);
        }
        if (!Stop(g, f, Chance(50) ? TStop::Restart : TStop::Kill)) return true;
        g.PendingStoreHas = true;
        AfterStart(g, f, out);
        return true;
      }
    }
  }

  // A print as the first record after a start or a reconnect on a day past half of one trade,
  // the record that corrects it at once, then the volume starting again from 0 and a trade
  // from there. The correction is judged against the day the memory kept, as a running program
  // judges one: a trade from that level, at once, nothing held; the 0 after it takes none of it.
  bool StartPrintThenZero(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (!every_ || g.Bound >= MaxTradeVolume || g.Locked || g.Unwritable || g.Forgets || g.HeldFirst > 0 ||
        g.PendingStop != TStop::None || g.StopSince || g.DayFirst || g.True == 0)
      return false;
    if (!g.Held.empty()) return StartPrintOverARefusal(g, f, out);
    // The day's volume past half of one trade, where a first trade anew would be held.
    if (g.True <= g.Bound / 2) {
      const Volume rise = g.Bound / 2 + 1 - g.True + Pick(g.Small);
      if (rise > g.Bound) return false;
      Advance(g);
      g.True += rise;
      g.Fallen = 0;
      g.LastCorrected = false;
      Put(g, out, NextPrice(g), rise);
    }
    if (!Stop(g, f, AnyStop())) return true;
    f.Kinds |= Bit(kStartPrintThenZero);
    g.Fallen = 0;
    Advance(g);
    PutBad(g, out, g.True + PrintSize(g, f), PrintPrice(g));
    Advance(g);
    const Volume own = 1 + Pick(std::min<Volume>(g.Small, g.Bound / 4));
    g.True += own;
    Put(g, out, NextPrice(g), own);
    g.HeldFirst = 0;
    g.BadWhileHeld = false;
    Advance(g);
    g.True = 0;
    Put(g, out, g.Price, 0);
    g.LastFall = true;
    Advance(g);
    Trade(g, f, out);
    return true;
  }

  // The same on a day whose prints the feed went on from stand refused: a stop, a kill or a
  // reconnect, a print as the start's first record and the record that corrects it at once, now
  // and then the volume starting again from 0 right after. The correction undoes the print after
  // the start, not a refusal of the day: a trade from the level before it, at once, the
  // refusals standing.
  bool StartPrintOverARefusal(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (!Stop(g, f, AnyStop())) return false;
    f.Kinds |= Bit(kStartPrintOverARefusal) | Bit(kPersists);
    g.Fallen = 0;
    Advance(g);
    PutBad(g, out, g.True + HeldSum(g) + PrintSize(g, f), PrintPrice(g));
    Advance(g);
    const Volume own = 1 + Pick(std::min<Volume>(g.Small, g.Bound / 4));
    g.True += own;
    Put(g, out, NextPrice(g), own);
    g.HeldFirst = 0;
    g.BadWhileHeld = false;
    if (Chance(50)) {
      f.Kinds |= Bit(kRestartFromZero);
      Advance(g);
      g.Held.clear();
      g.True = 0;
      Put(g, out, g.Price, 0);
      g.LastFall = true;
      Advance(g);
      Trade(g, f, out);
    }
    return true;
  }

  // A few seconds later: records that settle what is held before the day ends.
  void Soon(Gen& g) { g.Time += (1 + static_cast<double>(Pick(5))) / 86400; }

  // The machine's clock goes one to three days ahead: the records are stamped with it (the
  // clock and their time alike), and the step takes their day for a new one; then the clock
  // comes back, and the records of the day are a new day to the step once more. Now and then
  // the program stops while the clock stands ahead and starts after it came back. On a source
  // of one instrument, whose records the source delivers in the order they came.
  bool ClockAhead(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (!single_ || !every_ || !g.Held.empty() || g.HeldFirst > 0 || g.PendingStop != TStop::None || g.True == 0 ||
        g.Time > day_ + 16.0 / 24)
      return false;
    f.Kinds |= Bit(kClockAhead);
    const int k = 1 + static_cast<int>(Pick(3));
    g.Ahead = true;
    day_ += k;
    g.Time += k;
    g.Day += k;
    g.DayFirst = true;
    Advance(g);
    Trade(g, f, out);
    for (Volume i = 0, n = Pick(8); i < n && g.Time < day_ + 19.0 / 24; ++i) {
      const bool sessionFirst = Advance(g);
      Record(g, f, out, false, sessionFirst);
    }
    // The clock comes back with nothing held: what the ahead day held goes out in it.
    while (!g.Held.empty()) {
      Soon(g);
      Correct(g, f, out, false);
    }
    while (g.HeldFirst > 0) {
      Soon(g);
      Trade(g, f, out);
    }
    day_ -= k;
    g.Time -= k;
    g.Day -= k;
    g.Ahead = false;
    // Back on a day a week older than an entry written meanwhile, the memory forgets it again.
    g.Forgets = g.Day < g.ForgetBefore;
    // A kill would come before the watchdog of the clock come back handed anything over.
    if (Chance(30) && Stop(g, f, Chance(50) ? TStop::Restart : TStop::Reconnect)) f.Kinds |= Bit(kStopWhileAhead);
    g.DayFirst = true;
    Advance(g);
    Trade(g, f, out);
    return true;
  }

  // A stop after which the memory's file holds another instrument's entry: of a day ahead of
  // the wall clock (it counts for nothing), of a day a week after the record's (this one's is
  // kept) or eight days after it (a week older: this one's is forgotten at the start, and is
  // written no more that day).
  bool StopWithEntry(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (g.Locked || g.Unwritable || g.Forgets || g.PendingStop != TStop::None) return false;
    const Volume r = Pick(3);
    const bool forget = r == 2;
    if (forget && (!g.Held.empty() || g.HeldFirst > 0)) return false;
    if (!Stop(g, f, Chance(50) ? TStop::Restart : TStop::Kill)) return false;
    if (r == 0) {
      f.Kinds |= Bit(kEntryAhead);
      g.PendingEntryAhead = true;
      g.PendingEntryAfter = static_cast<std::int64_t>(Pick(30));
    } else {
      f.Kinds |= Bit(kEntryAWeekOld);
      g.PendingEntryAfter = forget ? 8 : 7;
    }
    // The newest entry stays in the file: a day more than a week before it is forgotten at
    // every start, also a day the clock comes back to.
    if (r != 0) g.ForgetBefore = std::max(g.ForgetBefore, g.Day + g.PendingEntryAfter - 7);
    g.Forgets = g.Day < g.ForgetBefore;
    g.Fallen = 0;
    AfterStart(g, f, out);
    return true;
  }

  // A first trade past half of one trade held (the volume started again from 0 before it),
  // with up to two trades on top, when the program stops and the stop's own write of the
  // memory fails: the next start asks the store for the records its file held. The store
  // holds none (they never went out; another program's later trades of the code are no
  // answer): they stay held, and the records after the start judge them. A store out of reach
  // says nothing: they are set aside, no trade of theirs goes out, and the start knows nothing
  // of the day.
  bool HoldAtAFailedStop(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (!single_ || !every_ || g.Bound >= MaxTradeVolume || g.Locked || g.Unwritable || g.Forgets ||
        !g.Held.empty() || g.HeldFirst > 0 || g.PendingStop != TStop::None || g.StopSince)
      return false;
    if (!g.AfterZero) {
      f.Kinds |= Bit(kRestartFromZero);
      Advance(g);
      g.True = 0;
      g.Fallen = 0;
      Put(g, out, g.Price, 0);
    }
    const std::size_t held = out.size();
    f.Kinds |= Bit(kTrueFirstPastOneTrade);
    Advance(g);
    g.True = g.Bound / 2 + 1 + Pick(g.Bound);
    Put(g, out, NextPrice(g), AnyFirstSize(g, f));
    for (Volume k = 0, n = Pick(3); k < n; ++k) {
      Advance(g);
      const Volume own = 1 + Pick(g.Small);
      g.True += own;
      Put(g, out, NextPrice(g), own);
    }
    if (!Stop(g, f, TStop::Restart)) return true;
    f.Kinds |= Bit(kHoldAtAFailedStop);
    g.PendingStopFails = true;
    if (Chance(40)) {
      f.Kinds |= Bit(kStoreUnreachable);
      g.PendingUnreachable = g.PendingStoreHas = true;
      for (std::size_t i = held; i < out.size(); ++i) out[i].SetAside = true;
      g.HeldFirst = 0;
      g.BadWhileHeld = false;
    }
    g.Fallen = 0;
    AfterStart(g, f, out);
    return true;
  }

  // How the day's volume starts: carried over the night (the day's first record then a trade
  // on it, a fall, or a print the next records undo), lower or higher than the day before
  // without a 0, or from 0. The step forgets the prints of the day before with its first
  // record: with prints held the day's first record undoes them, is a print on them that the
  // next records undo, or the volume starts again from 0.
  void StartDay(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    if (!g.Started) {
      g.Started = true;
      g.True = 1 + Pick(g.Deep);
      g.NoPrint = true;  // the program's first record: no print
      return;
    }
    const bool force = std::exchange(g.ForceFall, false);
    if (!g.Held.empty()) {
      for (const HeldPrint& h : g.Held)
        if (h.Day < g.Day) f.Kinds |= Bit(kHeldOvernight);
      const Volume r = force ? 50 : Pick(100);
      if (every_ && r < 25) {
        f.Kinds |= Bit(kDayFirst);
        const Volume level = g.True + HeldSum(g) + Pick(g.Small);
        g.Held.clear();
        return FirstPrint(g, f, out, level, 0);
      }
      if (r < 75) return Lower(g, f, out);
      return Restart(g, f, out);
    }
    const Volume r = force ? 40 : Pick(100);
    if (r < 30) return;
    if (r < 55) return Lower(g, f, out);
    if (r < 70) return Higher(g, f, out);
    if (r < 80 && RealFall(g, f, out)) {
      f.Kinds |= Bit(kDayLower);
      return;
    }
    Restart(g, f, out);
  }

  // The day's first record lower than the day before, without a 0 (the prints held undone).
  void Lower(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    f.Kinds |= Bit(kDayLower);
    if (!g.Held.empty()) f.Kinds |= Bit(kCorrectionFirst);
    const Volume before = g.True + HeldSum(g);
    g.Held.clear();
    g.True = 1 + Pick(std::min(std::max<Volume>(g.True, 1), g.Deep));
    g.Fallen = g.True < before ? g.Fallen + before - g.True : 0;
    g.LastCorrected = false;
    Put(g, out, NextPrice(g), Chance(50) ? 0 : AnyFirstSize(g, f));
    g.LastFall = g.True < before;
  }

  // The day's first record higher than the day before, without a 0: where the readers of old
  // rows are compared a rise they take as a trade, elsewhere now and then past one trade.
  void Higher(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    f.Kinds |= Bit(kDayHigher);
    const Volume most = every_ && Chance(30) ? 2 * std::min<Volume>(g.Bound, 1'000'000'000) : std::min(g.Largest, g.Bound / 4);
    g.True += AnySize(most);
    g.Fallen = 0;
    g.LastCorrected = false;
    Put(g, out, NextPrice(g), AnyFirstSize(g, f));
  }

  // More prints the feed goes on from than a holder keeps one by one, each with a trade on top,
  // then the volume starting again below them the next morning: the oldest, left out for
  // good, is subtracted no more.
  void PastTheDepth(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    f.Kinds |= Bit(kPastTheDepth);
    g.DeepDone = true;
    // A true trade first: a print the feed goes on from as the day's first trade is the day's
    // volume.
    Advance(g);
    Trade(g, f, out);
    for (std::size_t i = 0; i <= TRefusedRises::Depth; ++i) {
      g.Time += 0.2 / 86400;
      g.Held.push_back({g.Bound + 1 + Pick(g.Bound), g.Day, calcdate::DayNumber(g.Time)});
      PutBad(g, out, g.True + HeldSum(g), PrintPrice(g));
      g.Time += 0.2 / 86400;
      const Volume own = 1 + Pick(g.Small);
      g.True += own;
      Put(g, out, NextPrice(g), own);
    }
    g.ForceFall = true;
  }

  void MakeDay(Gen& g, Feed& f, std::vector<FeedRec>& out) {
    const double h = 1.0 / 24;
    g.Day = static_cast<std::int64_t>(day_);
    // A session through midnight opens its day at 22:00 the evening before.
    g.Time = day_ + (g.Night ? -2 * h + static_cast<double>(Pick(60 * 60)) / 86400
                             : (8.5 * 3600.0 + static_cast<double>(Pick(75 * 60))) / 86400);
    g.DayFirst = true;
    midnight_ = false;
    if (g.Night) f.Kinds |= Bit(kNight);
    if (g.Thin) f.Kinds |= Bit(kThin);
    const std::size_t start = out.size();
    // The program stops before the day's first record: it starts with the memory of the day
    // before. (Where two instruments share the source, a stop starts one slot afresh while the
    // other goes on: the memory forgets an instrument a week older than the other's newest day
    // before its start could take it back, as the start of the whole program would.)
    if (g.Started && (single_ || gap_ <= 7) && Chance(8)) {
      const bool holding = !g.Held.empty() || g.HeldFirst > 0;
      if (Stop(g, f, AnyStop(), Chance(15))) {
        f.Kinds |= Bit(kNextDayStart);
        if (holding) f.Kinds |= Bit(kNextDayStartHolding);
      }
    }
    StartDay(g, f, out);
    // Its records come 0.4 s apart after a step of 40 minutes at most: all of them before the
    // next trading day opens.
    const double deepEnds = g.Time + (2401 + 0.4 * (TRefusedRises::Depth + 1)) / 86400;
    if (!g.DeepDone && g.Held.empty() && out.size() > start && deepEnds < day_ + (g.Night ? 21.9 : 23.9) / 24 &&
        Chance(1))
      return PastTheDepth(g, f, out);
    if (g.TwoSessions) f.Kinds |= Bit(kTwoSessions);
    const Volume n = 2 + Pick(14);
    for (Volume i = 0; i < n && g.Time < day_ + (g.Night ? 20.5 : 22.0) / 24; ++i) {
      const bool sessionFirst = Advance(g);
      Record(g, f, out, out.size() == start, sessionFirst);
    }
    if (out.size() > start && out.back().Bad) f.Kinds |= Bit(kPrintEndsTheDay);
    for (const HeldPrint& p : g.Held)
      if (p.Day == g.Day) f.Kinds |= Bit(kPersists);
    if (midnight_) f.Kinds |= Bit(kMidnight);
  }

  std::mt19937_64 rng_;
  std::vector<Gen> gens_;
  double day_ = 0;
  bool every_ = false;  // every kind of bad record, not only those old rows tell
  bool rebuild_ = false;  // no print held over the night
  bool dayAlone_ = false;  // and no print as a day's first record
  bool single_ = true;  // one instrument on the source
  bool midnight_ = false;  // the day being made has records on both sides of midnight
  int gap_ = 0;  // days since the day made before
  int sources_ = 0;
};

// The flags of a stop that go with the next true record where the record they came with is
// left out: how the program stopped, what its memory could hold. Of two stops with no true
// record between, a new process counts over a reconnect (which keeps what it took back).
void CarryStop(const FeedRec& from, FeedRec& to) {
  const auto process = [](TStop s) { return s == TStop::Restart || s == TStop::Kill; };
  if (from.Before != TStop::None && !(process(to.Before) && !process(from.Before))) {
    to.Before = from.Before;
    to.OtherProgram = from.OtherProgram;
    to.StoreHasHeld = from.StoreHasHeld;
    to.StopWriteFails = from.StopWriteFails;
    to.StoreUnreachable = from.StoreUnreachable;
    to.EntryAfter = from.EntryAfter;
    to.EntryAhead = from.EntryAhead;
  }
  to.Unwritable = to.Unwritable || from.Unwritable;
}

// The feed without its bad records, at their true levels: a correcting record is the trade
// (or the fall) it reports, a trade the feed went on with from a first print stands where the
// record that undid the print shows it. A stop before a bad record comes before the next true
// one.
std::vector<FeedRec> WithoutBad(const std::vector<FeedRec>& recs) {
  std::vector<FeedRec> out;
  FeedRec stop{0, 0, 0};
  for (const FeedRec& r : recs) {
    CarryStop(r, stop);
    if (r.Bad) continue;
    FeedRec t = r;
    t.Cum = r.Cum - r.Lowered;
    t.Lowered = 0;
    CarryStop(stop, t);
    out.push_back(t);
    stop = FeedRec{0, 0, 0};
  }
  return out;
}

SourceRecs WithoutBad(const SourceRecs& recs) {
  SourceRecs out;
  for (const auto& r : recs) out.push_back(WithoutBad(r));
  return out;
}

// The notes a feed's text gives a record, each of one stop or one flag (FeedText writes them,
// FeedFromText reads them back).
constexpr std::pair<TStop, const char*> kStopNotes[] = {{TStop::Restart, "(after a program restart)"},
                                                        {TStop::Kill, "(after the program was killed)"},
                                                        {TStop::Reconnect, "(after a reconnect)"}};
constexpr std::pair<bool FeedRec::*, const char*> kFlagNotes[] = {
    {&FeedRec::OtherProgram, "(another program holds the memory)"},
    {&FeedRec::StoreHasHeld, "(the store holds what the memory held)"},
    {&FeedRec::Unwritable, "(the memory cannot be written from here)"},
    {&FeedRec::Unflushed, "(killed before the memory took it)"},
    {&FeedRec::StopWriteFails, "(the stop's own write failed)"},
    {&FeedRec::StoreUnreachable, "(the store out of reach)"},
    {&FeedRec::SetAside, "(set aside at the next start)"},
    {&FeedRec::EntryAhead, "(the memory holds an entry ahead of the clock)"}};

std::string FeedText(const Source& src, const SourceRecs& recs) {
  std::ostringstream os;
  for (std::size_t k = 0; k < recs.size(); ++k) {
    if (recs.size() > 1) os << "  " << src.Symbols[k].CodDB << ":\n";
    for (const FeedRec& r : recs[k]) {
      const std::int64_t ms = calcdate::ToMs(r.Time);
      const std::int64_t tod = ms % calcdate::MSecsPerDay / 1000;
      os << "  " << calcdate::DayNumber(r.Time) << " " << tod / 3600 << ":" << tod / 60 % 60 << ":" << tod % 60 << "  "
         << r.Cum << " @ " << r.Price << " (size " << r.LastSize << ")";
      if (r.Day != calcdate::DayNumber(r.Time)) os << "  (of the day " << r.Day << ")";
      for (const auto& [stop, note] : kStopNotes)
        if (r.Before == stop) os << "  " << note;
      for (const auto& [flag, note] : kFlagNotes)
        if (r.*flag) os << "  " << note;
      if (r.EntryAfter != 0 && !r.EntryAhead) os << "  (the memory holds an entry " << r.EntryAfter << " days newer)";
      if (r.Bad) os << "  (bad)";
      if (r.Lowered && !r.Bad) os << "  (true " << r.Cum - r.Lowered << ")";
      os << "\n";
    }
  }
  return os.str();
}

// A feed as FeedText writes it (whole seconds), one instrument: the feeds this test found
// are kept as text where they show a fault.
std::vector<FeedRec> FeedFromText(const std::string& text) {
  std::vector<FeedRec> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::int64_t day = 0;
    int h = 0, m = 0, sec = 0;
    char colon = 0;
    Volume cum = 0;
    std::string at;
    double price = 0;
    if (!(in >> day >> h >> colon >> m >> colon >> sec >> cum >> at >> price)) continue;
    FeedRec r{static_cast<double>(day) + (h * 3600 + m * 60 + sec) / 86400.0, price, cum};
    const auto has = [&](const char* note) { return line.find(note) != std::string::npos; };
    const auto number = [&](const std::string& note) { return std::stoll(line.substr(line.find(note) + note.size())); };
    r.Day = has("(of the day ") ? number("(of the day ") : day;
    r.LastSize = number("(size ");
    for (const auto& [stop, note] : kStopNotes)
      if (has(note)) r.Before = stop;
    for (const auto& [flag, note] : kFlagNotes) r.*flag = has(note);
    if (has("(the memory holds an entry ") && !r.EntryAhead) r.EntryAfter = number("(the memory holds an entry ");
    r.Bad = has("(bad)");
    if (has("(true ")) r.Lowered = r.Cum - number("(true ");
    out.push_back(r);
  }
  return out;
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
  TBlockRT t = test::Trade(r.Time, r.Price, r.Cum, InBlockTradeBand(r.Time) ? 1 : 0);
  t.RiseFrom = r.From;
  t.Start = r.Start ? 1 : 0;
  return t;
}

// The rows of one instrument as the store's tick reader gives them, each to take: through
// the one reading of stored trades, a print dropped.
template <class F>
void AsTheStoreReadsThem(const TRecSymbol& symbol, const std::vector<FeedRec>& recs, F&& take) {
  TStoredTicks ticks(OneTradeBound(symbol));
  TBlockRT t = test::Trade(0, 0, 0);
  for (const FeedRec& r : recs) {
    t.Time = r.Time;
    t.Last = t.High = t.Low = r.Price;
    t.CumVolume = r.Cum;
    t.InBand = InBlockTradeBand(r.Time) ? 1 : 0;
    t.RiseFrom = r.From;
    t.Start = r.Start ? 1 : 0;
    // A row the step judged carries its trading day; one of an earlier version none.
    t.Day = r.From >= 0 ? r.Day : 0;
    if (ticks.Take(t)) take(t);
  }
}

// Intakes that run together over the records of a source: one state per name.
struct IntakeGroup {
  std::vector<std::string> Names;
  std::function<std::vector<State>(const Source&, const SourceRecs&)> Run;
  // Whether intake n can tell the source's feeds apart at all (none: every source).
  std::function<bool(const Source&, std::size_t n)> Tells;
  // The first names are checks against the true feed, not intakes: their state is what they
  // found wrong, nothing when all is well, with the bad records and without them.
  std::size_t Checks = 0;
};

// What differs between an intake's state with the bad records and without them, or, for a
// check against the true feed, what it found wrong in either.
std::string FirstDifference(const State& with, const State& without);
std::string DifferenceOf(const IntakeGroup& g, std::size_t n, const State& with, const State& without) {
  if (n >= g.Checks) return FirstDifference(with, without);
  if (!with.empty()) return with.front().Name;
  return without.empty() ? "" : without.front().Name + " (the feed without its bad records)";
}

// Room for the points of a chain of feeds (at most two days of thirty records each a feed, and
// a day of more prints than are held), none dropped.
constexpr std::int32_t kChainPoints = 8192;

// The engine of one chart with the "Info Block Trade" it raises, record by record.
class Engine {
 public:
  Engine(std::uint8_t style, const TRecSymbol& symbol) : e_(style) {
    e_.SetSymbolParameters(symbol);
    e_.SetCapacity(kChainPoints, kChainPoints / 4);
  }
  void Take(const std::function<void(TCalcClass&, const TBlockRT&)>& feed, const TBlockRT& r) {
    feed(e_, r);
    if (e_.BlockTradeFlag) blocks_.push_back(static_cast<double>(e_.BlockTradeVolume));
  }
  void Put(StateOf& out) {
    PutEngine(out, e_);
    out.Put("block trades", blocks_);
  }
  const TCalcClass& Calc() const { return e_; }

 private:
  TCalcClass e_;
  std::vector<double> blocks_;
};

std::string Prefix(const Source& src, std::size_t k) {
  return src.Symbols.size() > 1 ? src.Symbols[k].CodDB + " " : "";
}

// An intake of stored rows, or of every record: each instrument by itself.
IntakeGroup StoredGroup(std::string name, std::function<void(const TRecSymbol&, const std::vector<FeedRec>&, StateOf&)> run) {
  return {{std::move(name)}, [run](const Source& src, const SourceRecs& recs) {
            State s;
            for (std::size_t k = 0; k < recs.size(); ++k) {
              StateOf out(s, Prefix(src, k));
              run(src.Symbols[k], recs[k], out);
            }
            return std::vector<State>{s};
          },
          [](const Source& src, std::size_t) { return src.OldRowsTell; }};
}

// The overshoot reads each day alone (DayAloneTells).
bool IsOverShoot(const std::string& name) { return name.rfind("overshoot", 0) == 0; }

IntakeGroup EngineGroup(const test::EngineIntake& in) {
  IntakeGroup g = StoredGroup(in.Name, [&in](const TRecSymbol& symbol, const std::vector<FeedRec>& recs, StateOf& out) {
    Engine e(in.Style, symbol);
    AsTheStoreReadsThem(symbol, recs, [&](const TBlockRT& t) { e.Take(in.Feed, t); });
    e.Put(out);
  });
  if (IsOverShoot(in.Name)) g.Tells = [](const Source& src, std::size_t) { return src.OldRowsTell && src.DayAloneTells; };
  return g;
}

// The rebuild of each day from its stored trades: its profile rows and its daily bar (its
// constant-volume bars are the bar intakes' AddBarTick).
void RebuildDays(const TRecSymbol& symbol, const std::vector<FeedRec>& recs, StateOf& all) {
  State s;
  for (std::size_t i = 0; i < recs.size();) {
    const std::int64_t day = calcdate::DayNumber(recs[i].Time);
    TIstoDayBuilder isto(symbol);
    TDailyClass daily(symbol);
    // As the rebuild reads it: from the last trade stored before the day.
    TStoredTicks ticks(OneTradeBound(symbol));
    if (i > 0) {
      TBlockRT lead = RecordOf(recs[i - 1]);
      ticks.Take(lead);
    }
    for (; i < recs.size() && calcdate::DayNumber(recs[i].Time) == day; ++i) {
      TBlockRT t = RecordOf(recs[i]);
      if (!ticks.Take(t)) continue;
      isto.AddTrade(t);
      daily.AddTick(t);
    }
    isto.Finish();
    // A day of prints alone rebuilds nothing, as a day without trades.
    if (daily.DayCount == 0 && isto.Levels.empty() && isto.Markers.empty()) continue;
    std::vector<double> markers, levels;
    for (const auto& m : isto.Markers) markers.insert(markers.end(), {static_cast<double>(m.Column), m.Price});
    for (const auto& l : isto.Levels) levels.insert(levels.end(), {l.Price, static_cast<double>(l.Vol)});
    const std::string name = "day " + std::to_string(day) + " ";
    all.Put(name + "ISTO markers", markers);
    all.Put(name + "ISTO levels", levels);
    State d;
    StateOf out(d);
    PutDaily(out, daily);
    for (const Field& f : d) all.Put(name + f.Name, f.Values);
  }
}

// ---- behind the real source step

// The recorder's bar steps, with the bars they write.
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

// The recorder: its bar steps, and the tick rows it stores (as the store reads them back).
class Recorder : public IDispatcher {
 public:
  void DispatchData(TBlockRT& r) override {
    const TRecordRow tick = TickRow(r);
    FeedRec row{tick.Data, tick.Prezzo, tick.Volume};
    row.From = tick.VolPrima;
    row.Start = tick.Primo == 1;
    row.Day = tick.Giorno;
    stored_.push_back(row);
    AdvanceBarStates(r, sink_);
    // The series as the next trade finds them. Carry and NewBars are the scratch of one step.
    series_.clear();
    for (int s = 1; s <= BarSeriesCount; ++s) {
      const TBarState& b = BarOf(r, s);
      // Where the open bar ends, from the source's volume.
      const Volume room = b.BarCount * b.BarSize + b.VolumeBase - r.VolumeCorrection + r.BlockVolume - r.CumVolume;
      series_.push_back({1.0 * b.BarCount, 1.0 * b.PrevNewBars, b.Open, b.High, b.Low, b.Close, b.Time, b.StartPrice,
                         b.StartTime, static_cast<double>(room)});
    }
  }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}

  void Put(StateOf& out) const {
    out.Put("bars written", sink_.Events);
    for (std::size_t i = 0; i < series_.size(); ++i) out.Put("series " + std::to_string(i + 1), series_[i]);
  }
  const std::vector<FeedRec>& Stored() const { return stored_; }

 private:
  BarEvents sink_;
  std::vector<FeedRec> stored_;
  std::vector<std::vector<double>> series_;
};

// A live window: an engine given what the source step dispatches.
class LiveWindow : public IDispatcher {
 public:
  LiveWindow(const test::EngineIntake& in, const TRecSymbol& symbol) : in_(in), e_(in.Style, symbol) {}
  void DispatchData(TBlockRT& r) override {
    e_.Take(in_.Feed, r);
    // The trend's day volume is the one of the trade it took last, every trade of the day: a
    // check at the end alone misses a day it lost behind a later day that starts low.
    const double trend = e_.Calc().Tendenziale.LiveCumVolume;
    if (std::string_view(in_.Name) == "trend, live" && drift_.empty() && trend != static_cast<double>(r.CumVolume))
      drift_ = "the trend reads a day's volume of " + std::to_string(trend) + " after the trade at " +
               std::to_string(r.Last) + " of the day's volume " + std::to_string(r.CumVolume) + " (time " +
               std::to_string(r.Time) + ")";
  }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
  void Put(StateOf& out) { e_.Put(out); }
  const char* Name() const { return in_.Name; }
  const TCalcClass& Calc() const { return e_.Calc(); }
  // The first trade the window did not follow, or empty.
  const std::string& Drift() const { return drift_; }

 private:
  const test::EngineIntake& in_;
  Engine e_;
  std::string drift_;
};

// The charts that take live trades from the source step, and the bid/ask chart's live intake,
// which counts from the size the step gives.
const std::vector<test::EngineIntake>& LiveIntakes() {
  static const std::vector<test::EngineIntake> intakes = [] {
    std::vector<test::EngineIntake> out;
    for (const char* name : {"line, live", "bars A", "bars B", "bars TT", "daily bars", "weekly bars", "overshoot",
                             "five days, live", "five weeks, live", "ten days, live", "ten weeks, live",
                             "ten months, live", "ten hours", "swings", "trend, live"})
      out.push_back(test::EngineIntakeNamed(name));
    out.push_back({"bid/ask, live", BIDASK_R, [](TCalcClass& e, const TBlockRT& r) { e.AddBidAskLiveTick(r); }});
    return out;
  }();
  return intakes;
}

// The records of every instrument in time order, as the source delivers them.
std::vector<std::pair<std::size_t, const FeedRec*>> InTimeOrder(const SourceRecs& recs) {
  std::vector<std::pair<std::size_t, const FeedRec*>> out;
  for (std::size_t k = 0; k < recs.size(); ++k)
    for (const FeedRec& r : recs[k]) out.push_back({k, &r});
  // One instrument's records come as they came, a clock set ahead and back included.
  if (recs.size() == 1) return out;
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second->Time < b.second->Time; });
  return out;
}

// What reads the store back: every history intake of the engine, the two-session builder
// and the day rebuild, each instrument's stored ticks by themselves.
std::vector<std::string> StoreReaderNames() {
  std::vector<std::string> out;
  for (const test::EngineIntake& in : test::EngineIntakes()) out.push_back(std::string("the store read back: ") + in.Name);
  out.push_back("the store read back: two-session daily builder");
  out.push_back("the store read back: day rebuild");
  return out;
}

void ReadTheStoreBack(const TRecSymbol& symbol, const std::vector<FeedRec>& ticks, State* states) {
  for (const test::EngineIntake& in : test::EngineIntakes()) {
    Engine e(in.Style, symbol);
    AsTheStoreReadsThem(symbol, ticks, [&](const TBlockRT& t) { e.Take(in.Feed, t); });
    StateOf out(*states++);
    e.Put(out);
  }
  TDailyClass d(symbol);
  AsTheStoreReadsThem(symbol, ticks, [&](const TBlockRT& t) { d.AddTick(t); });
  StateOf daily(*states++);
  PutDaily(daily, d);
  StateOf rebuilt(*states);
  RebuildDays(symbol, ticks, rebuilt);
}

// ---- the true feed, as it is and not as any step reads it

// A trade the source step must dispatch, and the recorder store, with the day's volume its own
// trade rises from.
struct TrueTrade {
  DateTime Time;
  double Price;
  Volume Cum;
  bool Start;
  Volume From = 0;
  bool Block = false;  // a jump of the block-trade size or more outside a band: no trade a bar takes
  std::int64_t Day = 0;  // the trading day the generator made it for
};

// The day's volume of a true record, with its trading day.
struct DayLevel {
  Volume Level;
  std::int64_t Day;
};

// A first trade's own trade: the size its source gives where one trade of the instrument has
// it, else one contract, never more than the day's volume.
Volume OwnTrade(Volume lastSize, Volume bound, Volume day) {
  const Volume size = lastSize > 0 && lastSize <= bound ? lastSize : 1;
  return std::clamp<Volume>(size, 0, day);
}

// The trades of one instrument's true feed, from what the generator made: each record with
// the trading day it made it for, where the program stopped and what its memory could hold.
// A record that rises from the one before it, or stays at it, is a trade from there. A first
// trade is taken whole, its own trade under the day's volume: the first record of its trading
// day (a 0 there is none: the next one is), the first after the volume stood at 0, and the
// first after a start where the program knows nothing of the day. After a start that knows the
// day's volume of an earlier record of the same day, the first record that stands at or above
// it is a first trade whose own trade is within its rise since, and one below it a fall.
// A start knows, after a reconnect, the last record (the process kept it); after a stop, its
// memory's file: the last record, but where the program was killed before the watchdog handed
// it over, and what the file held when it could no longer be written, or when another program
// started holding it; nothing where another program holds the memory at the start, or where
// the store holds the records the file held (or could not say), nor a day more than a week
// before another entry of the file that is not ahead of the wall clock. Records set aside at a
// start make no trade.
std::vector<TrueTrade> TrueTrades(const TRecSymbol& symbol, const std::vector<FeedRec>& clean) {
  const Volume bound = OneTradeBound(symbol);
  std::vector<TrueTrade> out;
  std::optional<DayLevel> last, file;
  bool locked = false, unwritable = false;
  std::int64_t newest = 0;  // the newest day of another instrument's entry in the file
  const auto forgotten = [&](const std::optional<DayLevel>& d) { return d && d->Day < newest - 7; };
  for (const FeedRec& r : clean) {
    // A rise of the block-trade size or more outside a band, or past any trade, opens no bar.
    const auto Block = [&](Volume rise) {
      return !IsMarketTrade(rise) || (rise >= symbol.BlockTrade && !InBlockTradeBand(r.Time));
    };
    const bool started = r.Before != TStop::None;
    std::optional<DayLevel> known = last;
    if (started && r.Before != TStop::Reconnect) {
      if (locked || unwritable || r.Before == TStop::Kill) known = file;
      if (r.EntryAfter != 0 && !r.EntryAhead) newest = std::max(newest, r.Day + r.EntryAfter);
      if (r.OtherProgram || r.StoreHasHeld || forgotten(known)) known.reset();
      locked = r.OtherProgram;
      unwritable = false;
    }
    if (r.Unwritable) unwritable = true;
    // A start knows the day its memory gives back, not the one the records before the stop
    // were of (the clock may have stood ahead then, and its memory could not take that day).
    const bool fresh = !last || last->Level <= 0 || (started ? !known || known->Day != r.Day : last->Day != r.Day);
    const Volume own = OwnTrade(r.LastSize, bound, r.Cum);
    if (r.Cum == 0 || r.SetAside) {
      // No trade: the next record is a first trade.
    } else if (fresh || (started && r.Cum >= known->Level)) {
      const Volume size = fresh ? own : std::min(own, r.Cum - known->Level);
      out.push_back({r.Time, r.Price, r.Cum, true, r.Cum - size, Block(size), r.Day});
    } else if (!started && r.Cum >= last->Level) {
      out.push_back({r.Time, r.Price, r.Cum, false, last->Level, Block(r.Cum - last->Level), r.Day});
    }
    last = DayLevel{r.Cum, r.Day};
    if (!locked && !unwritable && !r.Unflushed) file = last;
    if (forgotten(file)) file.reset();
  }
  return out;
}

std::string TradeText(const TrueTrade& t) {
  std::ostringstream os;
  os.precision(12);
  os << t.Cum << " @ " << t.Price << " at " << t.Time << " from " << t.From << (t.Start ? " (first trade)" : "")
     << " of the day " << t.Day;
  return os.str();
}

// What a check found wrong, as the state it gives.
State Wrong(const std::string& what) { return {Field{what, {}}}; }

// The recorder stored the true trades, in order, at their times, prices, volumes and verdicts.
State CheckStored(const std::vector<FeedRec>& stored, const std::vector<TrueTrade>& truth) {
  for (std::size_t i = 0; i < std::max(stored.size(), truth.size()); ++i) {
    if (i >= stored.size()) return Wrong("the recorder stored no row for the true trade " + TradeText(truth[i]));
    const TrueTrade row{stored[i].Time, stored[i].Price, stored[i].Cum, stored[i].Start, stored[i].From, false, stored[i].Day};
    if (i >= truth.size()) return Wrong("the recorder stored " + TradeText(row) + " past the true trades");
    const TrueTrade& t = truth[i];
    if (row.Time != t.Time || row.Price != t.Price || row.Cum != t.Cum || row.Start != t.Start || row.From != t.From ||
        row.Day != t.Day)
      return Wrong("the recorder's row " + std::to_string(i) + " is " + TradeText(row) + ", the true trade " +
                   TradeText(t));
  }
  return {};
}

// The windows that read the day's volume and its first trade take them as the true feed has
// them: the trend the day's volume of the last true trade, the daily bars each trading day's
// first true trade as their open, the five days' profile a level at each day's first true trade.
State CheckWindows(const std::vector<std::pair<std::string, const TCalcClass*>>& windows,
                   const std::vector<TrueTrade>& truth) {
  if (truth.empty()) return {};
  // The windows group trades by the days of their times: where the clock came back there is no
  // one grouping to check them against.
  const bool inOrder = std::is_sorted(truth.begin(), truth.end(),
                                      [](const TrueTrade& a, const TrueTrade& b) { return a.Time < b.Time; });
  // Each day's first true trade, and its first a bar takes (a block jump opens no bar, but for
  // the first trade a window takes).
  std::vector<const TrueTrade*> firsts, barFirsts;
  for (const TrueTrade& t : truth) {
    const auto first = [&](const std::vector<const TrueTrade*>& v) {
      return v.empty() || t.Day != v.back()->Day;
    };
    if (first(firsts)) firsts.push_back(&t);
    if ((!t.Block || &t == &truth.front()) && first(barFirsts)) barFirsts.push_back(&t);
  }
  for (const auto& [name, calc] : windows) {
    const TCalcClass& e = *calc;
    if (name == "trend, live" && e.Tendenziale.LiveCumVolume != static_cast<double>(truth.back().Cum))
      return Wrong("the trend reads a day's volume of " + std::to_string(e.Tendenziale.LiveCumVolume) +
                   ", the last true trade " + TradeText(truth.back()));
    if (name == "daily bars" && inOrder) {
      if (static_cast<std::size_t>(e.BarCount) != barFirsts.size())
        return Wrong("the daily bars hold " + std::to_string(e.BarCount) + " days, the true trades " +
                     std::to_string(barFirsts.size()));
      for (std::size_t d = 0; d < barFirsts.size(); ++d)
        if (e.BarOpen[d] != barFirsts[d]->Price)
          return Wrong("the daily bar " + std::to_string(d) + " opens at " + std::to_string(e.BarOpen[d]) +
                       ", its first true trade " + TradeText(*barFirsts[d]));
    }
    if (name == "five days, live" && inOrder)
      for (std::size_t d = 0; d < std::min<std::size_t>(firsts.size(), e.Isto5.size()); ++d) {
        const TArrIstOggiIeri& slot = e.Isto5[d];
        const auto at = std::find(slot.Prezzi.begin(), slot.Prezzi.end(), firsts[d]->Price);
        if (at == slot.Prezzi.end())
          return Wrong("the five days' profile has no level at the first true trade of day " + std::to_string(d) +
                       ", " + TradeText(*firsts[d]));
      }
  }
  return {};
}

// ---- behind the real source step

// The records with each instrument's record of a later trading day at 0 after them: what the
// step still holds then is the day's volume.
SourceRecs WithEnd(const SourceRecs& recs) {
  DateTime last = 0;
  for (const auto& v : recs)
    if (!v.empty()) last = std::max(last, v.back().Time);
  SourceRecs out = recs;
  for (auto& v : out)
    if (!v.empty()) {
      FeedRec end{std::floor(last) + 2 + 9.0 / 24, v.back().Price, 0};
      end.Day = calcdate::DayNumber(last) + 3;
      v.push_back(end);
    }
  return out;
}

// The clock of the source's watchdog, moved by hand.
class FeedClock final : public ISourceClock {
 public:
  DateTime Now() const override { return now_; }
  void Set(DateTime t) { now_ = t; }

 private:
  DateTime now_ = 0;
};

std::filesystem::path MemoryFile() { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.ini"; }
std::filesystem::path MemoryAside() { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.ini.aside"; }

// Another program of the same folder, started first: it holds the step's memory (its lock)
// while it lives.
class AnotherProgram {
 public:
  explicit AnotherProgram(bool lives) {
    if (!lives) return;
    const std::filesystem::path lock = std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.lock";
    std::error_code ec;
    std::filesystem::create_directories(lock.parent_path(), ec);
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0) << lock;
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << "the memory's lock outlived its program";
  }
  ~AnotherProgram() {
    if (fd_ >= 0) ::close(fd_);
  }
  AnotherProgram(const AnotherProgram&) = delete;
  AnotherProgram& operator=(const AnotherProgram&) = delete;

 private:
  int fd_ = -1;
};

// A source of the program, its slots, the recorder and the live windows subscribed to them in
// that order: the windows stay what they are over a stop or a reconnect, and subscribe again
// after one, as the charts do. The recorder answers the memory's question to the store.
class SourceRun {
 public:
  SourceRun(const Source& src) : src_(src), source_(&clock_) {
    qvtest::ForgetTheTradeStep();
    ClearSymbolMaster();
    for (const TRecSymbol& s : src.Symbols) SymbolMaster.push_back(s);
    ActiveSource = TActiveSource::None;
    RebuildSubscriptions();
    recorders_.resize(src.Symbols.size());
    windows_.resize(src.Symbols.size());
    for (std::size_t k = 0; k < src.Symbols.size(); ++k)
      for (const test::EngineIntake& in : LiveIntakes()) windows_[k].push_back(std::make_unique<LiveWindow>(in, src.Symbols[k]));
    Subscribe();
    // The store's rows as the store's question reads them: a trade at a record's time and day's
    // volume, or lower at its price where it may have gone out under a later record.
    SetStoredTradeQuestion([this](const std::string& code, std::vector<TStoredTradeKey> records,
                                  std::function<void(TStoreAnswer)> answer) {
      bool holds = false;
      for (std::size_t k = 0; k < src_.Symbols.size(); ++k)
        if (src_.Symbols[k].CodDB == code)
          for (const FeedRec& r : recorders_[k].Stored())
            for (const TStoredTradeKey& h : records)
              holds = holds || (r.Time == h.Time && (r.Cum == h.DayVolume ||
                                                     (h.MayBeLower && r.Cum < h.DayVolume && r.Price == h.Price)));
      // A store out of reach says nothing.
      if (!unreachable_) answer(holds ? TStoreAnswer::Holds : TStoreAnswer::HoldsNot);
    });
  }
  ~SourceRun() {
    SetStoredTradeQuestion({});
    ResetRTItems();
    qvtest::ForgetTheTradeStep();
    std::error_code ec;
    std::filesystem::remove_all(MemoryFile(), ec);
    std::filesystem::remove(MemoryAside(), ec);
    ClearSymbolMaster();
  }
  SourceRun(const SourceRun&) = delete;
  SourceRun& operator=(const SourceRun&) = delete;

  // A record of instrument k, as a source whose price and volume come in messages of their
  // own (the workstation's) gives it: the price first, the watchdog between, then its size and
  // volume. The watchdog also runs in the time since the record before, and the program stops
  // after it, just before the record.
  void Take(std::size_t k, const FeedRec& r) {
    const auto slot = static_cast<std::int32_t>(k);
    RunWatchdogUntil(r.Time);
    Stop(k, r);
    if (r.Unwritable) Break();
    RTItems.BlockRT[k].Last = r.Price;
    Watchdog(r.Time);
    TBlockRT& rt = RTItems.BlockRT[k];
    rt.Time = r.Time;
    rt.LastSize = r.LastSize;
    source_.MarkDataTime();
    source_.ApplyTradeVolume(slot, r.Cum);
  }

  const Recorder& RecorderOf(std::size_t k) const { return recorders_[k]; }
  Recorder& RecorderOf(std::size_t k) { return recorders_[k]; }
  const std::vector<std::unique_ptr<LiveWindow>>& WindowsOf(std::size_t k) const { return windows_[k]; }

 private:
  void Subscribe() {
    for (std::size_t k = 0; k < src_.Symbols.size(); ++k) {
      const auto slot = static_cast<std::int32_t>(k);
      std::string token;
      EXPECT_TRUE(AddSubscriber(RTItems.DispatcherAt(slot), &recorders_[k], token));
      for (const auto& w : windows_[k]) EXPECT_TRUE(AddSubscriber(RTItems.DispatcherAt(slot), w.get(), token));
    }
  }

  void Stop(std::size_t k, const FeedRec& r) {
    switch (r.Before) {
      case TStop::None: return;
      case TStop::Reconnect:
        RebuildSubscriptions();
        Subscribe();
        return;
      case TStop::Restart:
      case TStop::Kill: {
        // The stop's own write fails: what it writes last cannot reach the file.
        if (r.StopWriteFails) {
          Break();
          for (TTradeStep& st : RTItems.Steps) st.Unsaved = true;
        }
        // A kill hands the memory nothing more; what its writer had waiting is written. A stop
        // judges the records that wait for the store, as the source does when it ends.
        if (r.Before == TStop::Restart) {
          JudgeWaitingRecordsAtStop(RTItems);
          FlushTradeSteps(RTItems);
        }
        ResetTradeStepMemory();
        Mend();
        if (r.EntryAfter != 0 || r.EntryAhead) AddEntry(r);
        const AnotherProgram other(r.OtherProgram);
        unreachable_ = r.StoreUnreachable;
        StartAgain(k);
        unreachable_ = false;
        return;
      }
    }
  }

  // Another instrument's entry in the memory's file, as a program of this folder left it: of a
  // day ahead of the wall clock (the machine's clock stood wrong), or some days after the
  // record's.
  void AddEntry(const FeedRec& r) {
    TTradeStep step;
    const auto today = static_cast<std::int64_t>(std::floor(qv::Now()));
    step.Day = r.EntryAhead ? std::max(today, r.Day) + 8 + r.EntryAfter : r.Day + r.EntryAfter;
    step.DayVolume = step.Level.Source = 10;
    const std::string code = r.EntryAhead ? "ZZA" : "ZZW";
    std::error_code ec;
    std::filesystem::create_directories(MemoryFile().parent_path(), ec);
    std::FILE* file = std::fopen(MemoryFile().c_str(), "ab");
    ASSERT_NE(file, nullptr) << MemoryFile();
    const std::string text = "[Strumento" + code + "]\r\n" + stepfile::EntryText(code, step);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  // The program starts again. A new process subscribes afresh, with nothing of the old one but
  // what the memory's file holds; with two instruments only the stopped one's slot is new.
  void StartAgain(std::size_t k) {
    if (src_.Symbols.size() > 1) return qvtest::FreshSlot(RTItems, static_cast<std::int32_t>(k));
    RTItems.Steps.clear();  // the slots the new process retires were never its own
    RebuildSubscriptions();
    Subscribe();
  }

  // The memory's file cannot be written from here (a full disk, a file that cannot be
  // replaced: a folder in its place): the file the memory wrote last stays aside until the
  // next stop puts it back.
  void Break() {
    FlushTradeSteps(RTItems);
    WaitTradeStepMemory();
    std::error_code ec;
    broken_ = true;
    hadFile_ = std::filesystem::exists(MemoryFile(), ec);
    if (hadFile_) std::filesystem::rename(MemoryFile(), MemoryAside(), ec);
    std::filesystem::create_directories(MemoryFile(), ec);
  }
  void Mend() {
    if (!std::exchange(broken_, false)) return;
    std::error_code ec;
    std::filesystem::remove_all(MemoryFile(), ec);
    if (hadFile_) std::filesystem::rename(MemoryAside(), MemoryFile(), ec);
  }

  void Watchdog(DateTime t) {
    clock_.Set(t);
    source_.OnWatchdogTimer();
  }
  // The watchdog's ticks a second and six after the last record, then each minute (a thin
  // market's records come minutes apart), where they come before t.
  void RunWatchdogUntil(DateTime t) {
    for (const double after : {1.0, 6.0})
      if (last_ + after / 86400 < t) Watchdog(last_ + after / 86400);
    for (double after = 60; after <= 1800 && last_ + after / 86400 < t; after += 60) Watchdog(last_ + after / 86400);
    last_ = t;
  }

  const Source& src_;
  FeedClock clock_;
  TCommonDataClass source_;
  std::vector<Recorder> recorders_;
  std::vector<std::vector<std::unique_ptr<LiveWindow>>> windows_;
  DateTime last_ = 0;
  bool broken_ = false, hadFile_ = false;
  bool unreachable_ = false;  // the store the start asks is out of reach
};

// The recorder and the live windows behind the real source step, with its watchdog, the
// program's stops and the source's reconnects; then what the recorder stored, read back. The
// recorder's rows and the windows that read the day's volume are checked against the true
// feed too.
IntakeGroup BehindTheSourceStep() {
  IntakeGroup g;
  g.Names.push_back("the recorder's rows against the true feed");
  g.Names.push_back("the live windows against the true feed");
  g.Names.push_back("the store read back against the true feed");
  g.Checks = g.Names.size();
  g.Names.push_back("the recorder's bars behind the source step");
  for (const test::EngineIntake& in : LiveIntakes()) g.Names.push_back(std::string(in.Name) + " behind the source step");
  const std::size_t readers = g.Names.size();
  for (const std::string& name : StoreReaderNames()) g.Names.push_back(name);
  g.Run = [readers, count = g.Names.size()](const Source& src, const SourceRecs& recs) {
    std::vector<State> states(count);
    const SourceRecs all = WithEnd(recs);
    SourceRun run(src);
    for (const auto& [k, r] : InTimeOrder(all)) run.Take(k, *r);
    const SourceRecs clean = WithoutBad(all);
    for (std::size_t k = 0; k < src.Symbols.size(); ++k) {
      const std::vector<TrueTrade> truth = TrueTrades(src.Symbols[k], clean[k]);
      if (states[0].empty()) states[0] = CheckStored(run.RecorderOf(k).Stored(), truth);
      if (states[1].empty()) {
        std::vector<std::pair<std::string, const TCalcClass*>> live;
        for (const auto& w : run.WindowsOf(k)) {
          live.push_back({w->Name(), &w->Calc()});
          if (states[1].empty() && !w->Drift().empty()) states[1] = Wrong(w->Drift());
        }
        if (states[1].empty()) states[1] = CheckWindows(live, truth);
      }
      if (states[2].empty()) {
        // The same windows opened from the store.
        std::vector<std::unique_ptr<Engine>> engines;
        std::vector<std::pair<std::string, const TCalcClass*>> stored;
        for (const char* name : {"trend, live", "daily bars", "five days, live"}) {
          const test::EngineIntake& in = test::EngineIntakeNamed(name);
          engines.push_back(std::make_unique<Engine>(in.Style, src.Symbols[k]));
          AsTheStoreReadsThem(src.Symbols[k], run.RecorderOf(k).Stored(),
                              [&](const TBlockRT& t) { engines.back()->Take(in.Feed, t); });
          stored.push_back({name, &engines.back()->Calc()});
        }
        states[2] = CheckWindows(stored, truth);
      }
      StateOf rec(states[3], Prefix(src, k));
      run.RecorderOf(k).Put(rec);
      for (std::size_t i = 0; i < run.WindowsOf(k).size(); ++i) {
        StateOf out(states[4 + i], Prefix(src, k));
        run.WindowsOf(k)[i]->Put(out);
      }
      std::vector<State> read(count - readers);
      ReadTheStoreBack(src.Symbols[k], run.RecorderOf(k).Stored(), read.data());
      for (std::size_t i = 0; i < read.size(); ++i) {
        StateOf out(states[readers + i], Prefix(src, k));
        for (const Field& f : read[i]) out.Put(f.Name, f.Values);
      }
    }
    return states;
  };
  return g;
}

std::vector<IntakeGroup> IntakeGroups() {
  std::vector<IntakeGroup> out;
  for (const test::EngineIntake& in : test::EngineIntakes()) out.push_back(EngineGroup(in));
  out.push_back(StoredGroup("two-session daily builder",
                            [](const TRecSymbol& symbol, const std::vector<FeedRec>& recs, StateOf& out) {
                              TDailyClass d(symbol);
                              AsTheStoreReadsThem(symbol, recs, [&](const TBlockRT& t) { d.AddTick(t); });
                              PutDaily(out, d);
                            }));
  IntakeGroup rebuild = StoredGroup("day rebuild", RebuildDays);
  rebuild.Tells = [](const Source& src, std::size_t) { return src.OldRowsTell && src.RebuildTells; };
  out.push_back(std::move(rebuild));
  out.push_back(BehindTheSourceStep());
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

std::string SourceText(const Source& src) {
  std::ostringstream os;
  for (const TRecSymbol& s : src.Symbols) {
    os << s.CodDB << ": bars TT " << s.BarreTT << ", A " << s.BarreA << ", B " << s.BarreB << ", BlockTrade "
       << s.BlockTrade << ", bound " << OneTradeBound(s) << ", sessions " << s.OraOpen1 * 24 << "h-" << s.OraClose1 * 24
       << "h, " << s.OraOpen2 * 24 << "h-" << s.OraClose2 * 24 << "h; ";
  }
  os << "bands";
  if (src.Bands.empty()) os << " none";
  for (std::size_t i = 0; i + 1 < src.Bands.size(); i += 2)
    os << " " << src.Bands[i] * 24 << "h-" << src.Bands[i + 1] * 24 << "h";
  return os.str();
}

struct Finding {
  std::size_t Blocks = 0;    // chains in which the intake differed
  std::string Source;
  std::string Difference;    // of the shortest feed found
  std::string Feed;
  std::size_t Records = 0;
  std::uint64_t Kinds = 0;
  std::map<std::string, std::size_t> KindCounts;
};

constexpr std::size_t kFeedsPerChain = 50;
static_assert(kFeedsPerChain * 2 * 30 + 2 * (TRefusedRises::Depth + 1) < kChainPoints);

std::size_t RecordCount(const SourceRecs& recs) {
  std::size_t n = 0;
  for (const auto& r : recs) n += r.size();
  return n;
}

// A feed an intake can judge from its start: each instrument's first record a true trade at
// its true level, each bad rise over a true record a print past one trade at the true level
// of that record.
bool Judged(const Source& src, const SourceRecs& recs) {
  for (std::size_t k = 0; k < recs.size(); ++k) {
    const std::vector<FeedRec>& v = recs[k];
    if (v.empty()) continue;
    if (v[0].Bad || v[0].Lowered != 0 || v[0].Cum == 0) return false;
    const Volume bound = OneTradeBound(src.Symbols[k]);
    for (std::size_t i = 1; i < v.size(); ++i) {
      // A bad record where the step starts afresh (a start, a new trading day, the volume at 0)
      // is a first print past one trade: the record that undoes it comes the same day, or
      // nothing tells it from the day's volume.
      if (v[i].Bad && (v[i].Before != TStop::None || v[i].Day != v[i - 1].Day || (!v[i - 1].Bad && v[i - 1].Cum == 0))) {
        std::size_t j = i + 1;
        while (j < v.size() && v[j].Bad) ++j;
        if (j == v.size() || v[j].Day != v[i].Day || v[i].Cum <= bound) return false;
        continue;
      }
      // A true record carries only prints the feed went on from: after a bad record, or one
      // that carried them.
      if (!v[i].Bad && v[i].Lowered > 0 && !v[i - 1].Bad && v[i - 1].Lowered < v[i].Lowered) return false;
      if (!v[i].Bad || v[i - 1].Bad || v[i].Cum < v[i - 1].Cum) continue;
      if (v[i].Cum - v[i - 1].Cum <= bound) return false;
      if (v[i].Lowered > 0 && v[i].Cum - v[i].Lowered != v[i - 1].Cum - v[i - 1].Lowered) return false;
    }
  }
  return true;
}

// Record i left out of a feed; a print left out with its size taken from the records that
// go on from it.
void LeaveOut(std::vector<FeedRec>& v, std::size_t i) {
  const FeedRec r = v[i];
  if (i + 1 < v.size()) CarryStop(r, v[i + 1]);
  if (r.Bad && r.Lowered > 0) {
    const Volume size = r.Lowered - (i > 0 ? v[i - 1].Lowered : 0);
    for (std::size_t j = i + 1; j < v.size() && v[j].Lowered >= r.Lowered; ++j) {
      v[j].Cum -= size;
      v[j].Lowered -= size;
    }
  }
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
}

// The fewest records of a feed that still differs, each left out in runs, then one by one,
// as long as the feed stays one the intake can judge (QV_PRINT_SHRINK).
SourceRecs Shrink(const Source& src, SourceRecs recs, const std::function<bool(const SourceRecs&)>& differs) {
  for (std::size_t k = 0; k < recs.size(); ++k) {
    for (std::size_t run = std::max<std::size_t>(1, recs[k].size() / 2);; run = std::max<std::size_t>(1, run / 2)) {
      bool shorter = false;
      for (std::size_t at = 0; at < recs[k].size();) {
        SourceRecs trial = recs;
        for (std::size_t i = std::min(at + run, trial[k].size()); i-- > at;) LeaveOut(trial[k], i);
        if (Judged(src, trial) && differs(trial)) {
          recs = std::move(trial);
          shorter = true;
        } else {
          at += run;
        }
      }
      if (run == 1 && !shorter) break;
    }
  }
  return recs;
}

TEST(RefusedPrintRandomTest, EveryIntakeTakesAFeedAsTheSameFeedWithoutItsBadPrints) {
  const std::uint64_t seed = EnvNumber(
      "QV_PRINT_SEED", static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  const std::size_t feeds = EnvNumber("QV_PRINT_FEEDS", 800);
  const bool shrink = EnvNumber("QV_PRINT_SHRINK", 0) != 0;
  std::printf("random print feeds: seed %llu (QV_PRINT_SEED), %zu feeds (QV_PRINT_FEEDS)\n",
              static_cast<unsigned long long>(seed), feeds);
  RecordProperty("seed", std::to_string(seed));

  FeedMaker maker(seed);
  const std::vector<IntakeGroup> groups = IntakeGroups();
  std::map<std::string, Finding> found;
  std::map<std::string, std::size_t> kindsMade;
  const auto start = std::chrono::steady_clock::now();
  std::size_t done = 0, records = 0, intakes = 0;
  for (const IntakeGroup& g : groups) intakes += g.Names.size();
  while (done < feeds) {
    const Source src = maker.MakeSource();
    BlockTradeBands = src.Bands;
    std::vector<Feed> chain;
    for (std::size_t i = 0; i < kFeedsPerChain && done < feeds; ++i, ++done) chain.push_back(maker.MakeFeed());
    for (const Feed& f : chain)
      for (std::size_t k = 0; k < std::size(kKindNames); ++k)
        if (f.Kinds & (std::uint64_t{1} << k)) kindsMade[kKindNames[k]] += 1;
    // The feeds one after the other, as the days of the source.
    const auto recordsOf = [&](std::size_t from, std::size_t to) {
      SourceRecs out(src.Symbols.size());
      for (std::size_t i = from; i < to; ++i)
        for (std::size_t k = 0; k < out.size(); ++k)
          out[k].insert(out[k].end(), chain[i].Recs[k].begin(), chain[i].Recs[k].end());
      return out;
    };
    const SourceRecs all = recordsOf(0, chain.size());
    records += RecordCount(all);
    for (const IntakeGroup& g : groups) {
      // The differences of each intake of the group over feeds `from` to `to`, run once for
      // all the intakes it finds apart.
      std::map<std::pair<std::size_t, std::size_t>, std::vector<std::string>> ranges;
      const auto differsOver = [&](std::size_t from, std::size_t to) -> const std::vector<std::string>& {
        auto at = ranges.find({from, to});
        if (at != ranges.end()) return at->second;
        const SourceRecs recs = from == 0 && to == chain.size() ? all : recordsOf(from, to);
        const std::vector<State> with = g.Run(src, recs), without = g.Run(src, WithoutBad(recs));
        std::vector<std::string> d;
        for (std::size_t n = 0; n < g.Names.size(); ++n) d.push_back(DifferenceOf(g, n, with[n], without[n]));
        return ranges.emplace(std::pair{from, to}, std::move(d)).first->second;
      };
      const auto differsUpTo = [&](std::size_t to) -> const std::vector<std::string>& { return differsOver(0, to); };
      for (std::size_t n = 0; n < g.Names.size(); ++n) {
        if (g.Tells && !g.Tells(src, n)) continue;
        if (differsUpTo(chain.size())[n].empty()) continue;
        const auto differs = [&](const SourceRecs& recs) {
          return DifferenceOf(g, n, g.Run(src, recs)[n], g.Run(src, WithoutBad(recs))[n]);
        };
        // The feed whose records the intake takes apart from the feed without them: alone if
        // it differs alone, else after the feeds before it.
        std::size_t first = 0, last = chain.size();  // the chain up to `last` differs
        while (last - first > 1) {
          const std::size_t mid = (first + last) / 2;
          if (differsUpTo(mid)[n].empty())
            first = mid;
          else
            last = mid;
        }
        Finding& f = found[g.Names[n]];
        f.Blocks += 1;
        const Feed& culprit = chain[last - 1];
        for (std::size_t k = 0; k < std::size(kKindNames); ++k)
          if (culprit.Kinds & (std::uint64_t{1} << k)) f.KindCounts[kKindNames[k]] += 1;
        // A feed shown alone or after a few before it must start where the intake can judge
        // it: a print as its first record tells nothing.
        SourceRecs shown = culprit.Recs;
        std::string difference = Judged(src, shown) ? differsOver(last - 1, last)[n] : "";
        if (difference.empty()) {
          const std::size_t from = last >= 3 ? last - 3 : 0;
          shown = recordsOf(from, last);
          difference = (Judged(src, shown) ? differsOver(from, last)[n] : "") + " (after the feeds before it)";
        }
        if (difference == " (after the feeds before it)") {
          shown = recordsOf(0, last);
          difference = differsUpTo(last)[n] + " (after the feeds before it)";
        }
        if (shrink) {
          shown = Shrink(src, recordsOf(0, last), [&](const SourceRecs& r) { return !differs(r).empty(); });
          difference = differs(shown) + " (the feeds up to it, shrunk)";
        }
        if (f.Feed.empty() || RecordCount(shown) < f.Records) {
          f.Feed = FeedText(src, shown);
          f.Records = RecordCount(shown);
          f.Source = SourceText(src);
          f.Difference = difference;
          f.Kinds = culprit.Kinds;
        }
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu feeds, %zu records in %.2f s: %.0f feeds per second through %zu intakes\n", feeds, records, seconds,
              static_cast<double>(feeds) / seconds, intakes);
  std::ostringstream made;
  for (const auto& [k, count] : kindsMade) made << "  " << count << " x " << k << "\n";
  std::printf("the feeds held:\n%s", made.str().c_str());
  for (const auto& [name, f] : found) {
    std::ostringstream kinds;
    for (const auto& [k, count] : f.KindCounts) kinds << "\n    " << count << " x " << k;
    ADD_FAILURE() << name << " takes a feed apart from the same feed without its bad prints in " << f.Blocks
                  << " of the chains of " << kFeedsPerChain << " feeds (seed " << seed
                  << "). The feeds that did so hold:" << kinds.str() << "\n  The shortest (" << KindText(f.Kinds)
                  << "), " << f.Difference << ", " << f.Source << ":\n"
                  << f.Feed;
  }
  EXPECT_LT(seconds, qvtest::BudgetSeconds(30.0 * static_cast<double>(feeds) / 1000)) << "the feeds took too long";
}

// Feeds the random test found, behind the real source step: the recorder's rows are the true
// trades. A first trade held at a stop whose own write failed, set aside at the start (the
// store out of reach), the start's first record waiting for the store: a reconnect meanwhile
// makes the record after it a start's (its own size, not the rise since the record that
// waited), and with no reconnect the record after it is a trade from the one that waited.
TEST(RefusedPrintFeeds, ARecordAfterOneThatWaitedForTheStoreIsJudgedAsItCame) {
  struct Case {
    const char* Name;
    const char* Feed;
  };
  const Case cases[] = {
      {"a reconnect while it waits", R"(
  40568 8:34:47  25 @ 101.25 (size 5)
  40568 8:35:49  29 @ 100.75 (size 4)
  40568 9:9:45  11 @ 101.25 (size 0)
  40568 9:10:7  21 @ 101.5 (size 10)
  40568 9:11:16  58 @ 101.75 (size 37)
  40568 9:11:57  59 @ 101.25 (size 1)
  40568 9:12:36  59 @ 101 (size 0)
  40568 9:14:25  0 @ 101 (size 0)
  40568 9:14:51  4142 @ 100.75 (size 3)  (set aside at the next start)
  40568 17:30:18  4144 @ 100.75 (size 2)  (set aside at the next start)
  40568 17:31:6  4149 @ 101.25 (size 5)  (set aside at the next start)
  40568 17:31:41  4122 @ 101 (size 2)  (after a program restart)  (the store holds what the memory held)  (the stop's own write failed)  (the store out of reach)
  40568 17:32:35  4193 @ 101.25 (size 2)  (after a reconnect)
  40569 8:39:44  2645 @ 101 (size 0)
  40569 9:0:39  2649 @ 100.75 (size 4)
)"},
      {"no reconnect", R"(
  40182 9:20:53  6576 @ 110.75 (size 5)
  40182 9:21:46  6578 @ 111.75 (size 3)
  40182 9:22:22  6580 @ 111.75 (size 2)
  40182 9:23:37  6503 @ 112.25 (size 0)
  40182 13:1:11  6507 @ 112.25 (size 4)  (after a program restart)
  40182 13:2:31  0 @ 112.25 (size 0)
  40182 13:3:26  1040 @ 112.75 (size 3)
  40182 13:5:59  0 @ 112.75 (size 0)
  40182 13:6:22  4127 @ 113 (size 3)  (set aside at the next start)
  40182 13:7:9  4132 @ 113.5 (size 5)  (set aside at the next start)
  40182 13:8:32  4133 @ 113.25 (size 1)  (set aside at the next start)
  40182 14:0:59  4111 @ 113.25 (size 5001)  (after a program restart)  (the store holds what the memory held)  (the stop's own write failed)  (the store out of reach)
  40182 14:1:47  4116 @ 113 (size 5)
  40213 9:4:29  1947 @ 113.25 (size 5001)
)"},
  };
  Source src;
  TRecSymbol s = test::PrintInstrument();
  s.CodDB = "FIB";
  s.BarreTT = 1;
  s.BarreA = 1;
  s.BarreB = 0;
  s.BlockTrade = 1'000'000'000;
  src.Symbols = {s};
  src.Bands = {0, 1 - 1e-6};
  const IntakeGroup group = BehindTheSourceStep();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<State> states = group.Run(src, {FeedFromText(c.Feed)});
    for (std::size_t n = 0; n < group.Checks; ++n)
      EXPECT_TRUE(states[n].empty()) << group.Names[n] << ": " << states[n].front().Name;
  }
}

}  // namespace
}  // namespace qv

