// What the trade step knows of an instrument outlives the slot that held it: a reconnect, a
// new subscription and a program restart hand it on through its file, the first record after
// them is judged as if nothing had stopped, and the memory belongs to its trading day, to one
// program and to its store. The file is read as a file a user can edit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "SourceTestKit.h"
#include "tradestep/TradeStep.h"
#include "tradestep/TradeStepFile.h"
#include "tradestep/TradeStepMemory.h"
#include "sources/TradeIntake.h"
#include "support/TestFiles.h"
#include "support/TradeStepRestart.h"
#include "util/CheckedFile.h"
#include "util/DateTimeSerial.h"
#include "util/Trace.h"

namespace qv {
namespace {

using test::TRecordingSubscriber;

enum class TStop { Restart, Kill, Reconnect, Resubscribe };

const char* StopName(TStop s) {
  switch (s) {
    case TStop::Restart: return "a restart";
    case TStop::Kill: return "a kill";
    case TStop::Reconnect: return "a reconnect";
    case TStop::Resubscribe: return "a new subscription";
  }
  return "";
}

// The file time of a local time, as a file written then has it.
std::filesystem::file_time_type FileTimeAt(DateTime local) {
  const DateTimeParts p = DecodeDateTime(local);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  tm.tm_isdst = -1;
  return std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

// ES: one trade at most 1,000,000 contracts (BarreA 200), or as the test sets it.
class StepMemory : public ::testing::Test {
 protected:
  void SetUp() override { Start(200); }
  // The memory's writer is done with the folder before the folder goes.
  void TearDown() override {
    ResetRTItems();
    ResetTradeStepMemory();
  }
  void Start(Volume barreA) {
    ASSERT_TRUE(tmp.isValid());
    AppPath = tmp.path().toStdString() + "/";
    // A program folder where no program ran: the slots before leave what they knew to the
    // memory, which goes with its file.
    ResetRTItems();
    ResetTradeStepMemory();
    std::filesystem::remove_all(std::filesystem::path(AppPath) / "QVSettings");
    TRecSymbol es = test::MakeSymbol("ES", 1'000'000'000, 100);
    es.BarreA = barreA;
    es.ReqToIB = 1;  // asked of the source: a reconnect subscribes it again
    test::SetMaster({es}, TActiveSource::None);
    sub.Trades.clear();
    test::Subscribe(0, sub);
    t = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
  }
  // A record `seconds` after the one before; the source's watchdog hands the step's moves to
  // the memory every second between them.
  TradeOutcome Feed(Volume cum, double price, Volume lastSize = 0, double seconds = 1) {
    if (seconds >= 1) FlushTradeSteps(RTItems);
    TBlockRT& rt = RTItems.BlockRT[0];
    rt.Time = (t += seconds / 86400);
    rt.Last = price;
    rt.LastSize = lastSize;
    return ApplyTradeVolume(RTItems, 0, cum, false);
  }
  void Stop(TStop stop) {
    switch (stop) {
      case TStop::Restart:
      case TStop::Kill:
        qvtest::RestartTheProgram(RTItems, 0, stop == TStop::Kill);
        return;
      case TStop::Reconnect:
        RebuildSubscriptions();
        break;
      case TStop::Resubscribe:
        ResetRTItems();
        ActiveSource = TActiveSource::None;
        SubscribeSymbol(0);
        break;
    }
    std::string token;
    ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &sub, token));
  }
  std::vector<Volume> Heard() const {
    std::vector<Volume> out;
    for (const auto& r : sub.Trades) out.push_back(r.CumVolume);
    return out;
  }
  const TTradeStep& Step() const { return RTItems.Steps[0]; }
  std::filesystem::path File() const { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.ini"; }
  std::filesystem::path LockFile() const { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.lock"; }
  // What the memory wrote once the watchdog handed it the steps; the watchdog's next tick
  // tells what the writer found.
  std::string FileText() {
    FlushTradeSteps(RTItems);
    WaitTradeStepMemory();
    FlushTradeSteps(RTItems);
    return qvtest::ReadFile(File());
  }

  QTemporaryDir tmp;
  TRecordingSubscriber sub;
  double t = 0;
};

// A print held when the program stops: the restarted step still leaves it out of the day's
// volume the feed goes on from, gives it back where the feed corrected it meanwhile (a fall of
// more than half of it), and reads a volume that fell below it as the fall it is.
TEST_F(StepMemory, APrintHeldAtAStopStaysOutOfTheDayAfterTheRestart) {
  struct Case {
    const char* Name;
    Volume After;  // the first record after the restart
    TradeOutcome Outcome;
    Volume Day;    // the day's volume it makes
    bool Killed;
  };
  const Case cases[] = {
      {"the feed goes on from the print", 1'501'061, TradeOutcome::FirstTrade, 1060, false},
      {"the same after a kill", 1'501'061, TradeOutcome::FirstTrade, 1060, true},
      {"corrected meanwhile", 1080, TradeOutcome::FirstTrade, 1080, false},
      {"the volume fell below it", 40, TradeOutcome::Correction, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
    ASSERT_EQ(Feed(1050, 100.25), TradeOutcome::Trade);
    ASSERT_EQ(Feed(1'501'051, 777.75), TradeOutcome::Print);
    qvtest::RestartTheProgram(RTItems, 0, c.Killed);
    EXPECT_EQ(Step().Level.Refused.Held, 1'500'001) << "the print was not kept";
    sub.Trades.clear();
    EXPECT_EQ(Feed(c.After, 101, 10), c.Outcome);
    EXPECT_EQ(RTItems.BlockRT[0].CumVolume, c.Day);
    if (c.Outcome == TradeOutcome::FirstTrade) {
      ASSERT_EQ(sub.Trades.size(), 1u);
      // What was traded meanwhile is taken whole: the record's own trade is its own size.
      EXPECT_EQ(sub.Trades.back().TradeSize, 10);
      EXPECT_EQ(sub.Trades.back().RiseFrom, c.Day - 10);
      EXPECT_EQ(sub.Trades.back().Start, 1);
    }
    EXPECT_EQ(Feed(c.Day + 10, 101.25, 10), TradeOutcome::Trade);
    for (const auto& r : sub.Trades) EXPECT_NE(r.Last, 777.75);
  }
}

// A reconnect or a start later the same day, nothing held: the first records are judged as
// if the program had never stopped. The day stood at 6,000 in trades of 1,000 (one trade
// 5,000); the records after the stop, ten minutes apart, each reach every subscriber at once,
// the first with the volume traded meanwhile taken whole.
TEST_F(StepMemory, AStartTheSameDayGoesOnFromTheDaysVolume) {
  for (const TStop stop : {TStop::Restart, TStop::Kill, TStop::Reconnect, TStop::Resubscribe}) {
    SCOPED_TRACE(StopName(stop));
    Start(1);
    ASSERT_EQ(Feed(0, 100), TradeOutcome::FirstTrade);
    for (Volume v = 1000; v <= 6000; v += 1000) ASSERT_NE(Feed(v, 100, 1000, 600), TradeOutcome::Unjudged);
    ASSERT_EQ(RTItems.BlockRT[0].CumVolume, 6000);
    Stop(stop);
    sub.Trades.clear();
    EXPECT_EQ(Feed(6010, 100.25, 10, 1800), TradeOutcome::FirstTrade);
    EXPECT_EQ(Feed(6020, 100.5, 10, 600), TradeOutcome::Trade);
    EXPECT_EQ(Feed(6030, 100.75, 10, 600), TradeOutcome::Trade);
    EXPECT_EQ(Heard(), (std::vector<Volume>{6010, 6020, 6030}));
    ASSERT_FALSE(sub.Trades.empty());
    EXPECT_EQ(sub.Trades[0].TradeSize, 10);
    EXPECT_EQ(sub.Trades[0].RiseFrom, 6000);
  }
}

// The same start or reconnect with a print as its first record: the record that corrects it
// is judged against the day the memory remembers, as a running program judges a correction:
// a trade from that level, at once, of its own size. The records on top follow at once, and a
// source that starts again from 0 loses none of them. The print may have a trade on top.
TEST_F(StepMemory, ACorrectionRightAfterAStartIsATradeFromTheRememberedDay) {
  struct Case {
    const char* Name;
    bool TradeOnTop;  // a true trade of 10 on top of the print, before the correction
  };
  const Case cases[] = {{"a print", false}, {"a print and a trade on top", true}};
  for (const Case& c : cases) {
    for (const TStop stop : {TStop::Restart, TStop::Kill, TStop::Reconnect, TStop::Resubscribe}) {
      SCOPED_TRACE(std::string(c.Name) + " after " + StopName(stop));
      Start(1);
      ASSERT_EQ(Feed(0, 100), TradeOutcome::FirstTrade);
      for (Volume v = 1000; v <= 6000; v += 1000) ASSERT_NE(Feed(v, 100, 1000, 600), TradeOutcome::Unjudged);
      Stop(stop);
      sub.Trades.clear();
      EXPECT_EQ(Feed(12'001, 777.75, 1, 1800), TradeOutcome::Unjudged);
      if (c.TradeOnTop) {
        EXPECT_EQ(Feed(12'011, 100.25, 10, 600), TradeOutcome::Unjudged);
      }
      // The correction reaches every subscriber at once, from the remembered 6,000.
      const TradeOutcome corrected = Feed(6010, 100.25, 10, 600);
      EXPECT_TRUE(corrected == TradeOutcome::FirstTrade || corrected == TradeOutcome::Trade);
      ASSERT_FALSE(sub.Trades.empty());
      EXPECT_EQ(sub.Trades.back().CumVolume, 6010);
      EXPECT_EQ(sub.Trades.back().TradeSize, 10);
      EXPECT_EQ(sub.Trades.back().RiseFrom, 6000);
      EXPECT_DOUBLE_EQ(sub.Trades.back().Last, 100.25);
      EXPECT_EQ(Feed(6020, 100.5, 10, 600), TradeOutcome::Trade);
      Feed(0, 100.5, 0, 600);
      for (Volume v = 10; v <= 50; v += 10) Feed(v, 101, 10, 600);
      std::vector<Volume> heard;
      for (const auto& r : sub.Trades) {
        EXPECT_NE(r.Last, 777.75);
        if (r.CumVolume > 0) heard.push_back(r.CumVolume);
      }
      std::vector<Volume> expected{6010, 6020, 10, 20, 30, 40, 50};
      // A kill loses the step's last move (the file says 5,000): the trade on top of the print
      // stands 1,000 above it, traded meanwhile, and goes before the correction.
      if (stop == TStop::Kill && c.TradeOnTop) expected.insert(expected.begin(), 6000);
      EXPECT_EQ(heard, expected);
    }
  }
}

// The same on a day whose memory keeps a refused print the feed went on from (one trade 5,000:
// 7,001 rose 6,001 from 1,000, then 7,011 and 7,021). The print after the start rises 5,001
// from 7,021; the record that corrects it falls back from that print, not from the older one:
// a trade of 10 from 7,021 at once, the older refusal kept, the day at 1,030 and then 1,070.
// A source that starts again from 0 right after the correction loses none of it either.
TEST_F(StepMemory, ACorrectionRightAfterAStartKeepsTheDaysOlderRefusal) {
  for (const bool fromZero : {false, true}) {
    for (const TStop stop : {TStop::Restart, TStop::Kill, TStop::Reconnect, TStop::Resubscribe}) {
      SCOPED_TRACE(std::string(StopName(stop)) + (fromZero ? ", then the volume from 0" : ""));
      Start(1);
      ASSERT_EQ(Feed(0, 100), TradeOutcome::FirstTrade);
      ASSERT_EQ(Feed(1000, 100, 1000), TradeOutcome::FirstTrade);
      ASSERT_EQ(Feed(7001, 777.75, 1, 1800), TradeOutcome::Print);
      ASSERT_EQ(Feed(7011, 100.25, 10), TradeOutcome::Trade);
      ASSERT_EQ(Feed(7021, 100.25, 10), TradeOutcome::Trade);
      FlushTradeSteps(RTItems);  // the watchdog's tick: a kill comes after it
      Stop(stop);
      ASSERT_EQ(Step().Level.Refused.Held, 6001);
      sub.Trades.clear();
      EXPECT_EQ(Feed(12'022, 777.75, 1, 600), TradeOutcome::Unjudged);
      const TradeOutcome corrected = Feed(7031, 100.5, 10);
      EXPECT_TRUE(corrected == TradeOutcome::FirstTrade || corrected == TradeOutcome::Trade);
      ASSERT_EQ(sub.Trades.size(), 1u) << "the correction was not heard at once";
      EXPECT_EQ(sub.Trades[0].CumVolume, 1030);
      EXPECT_EQ(sub.Trades[0].TradeSize, 10);
      EXPECT_EQ(sub.Trades[0].RiseFrom, 1020);
      EXPECT_DOUBLE_EQ(sub.Trades[0].Last, 100.5);
      EXPECT_EQ(Step().Level.Refused.Held, 6001) << "the older refusal was given back";
      std::vector<Volume> expected{1030};
      if (fromZero) {
        Feed(0, 100.5);
        expected.insert(expected.end(), {10, 20});
      } else {
        expected.insert(expected.end(), {1040, 1050, 1060, 1070});
      }
      for (auto v = expected.begin() + 1; v != expected.end(); ++v)
        EXPECT_EQ(Feed(*v + (fromZero ? 0 : 6001), 100.75, 10), fromZero && *v == 10 ? TradeOutcome::FirstTrade
                                                                                      : TradeOutcome::Trade);
      EXPECT_EQ(Heard(), expected);
      EXPECT_EQ(RTItems.BlockRT[0].CumVolume, expected.back());
      for (const auto& r : sub.Trades) EXPECT_NE(r.Last, 777.75);
    }
  }
}

// A first trade held at the stop (one trade 500,000: 1,060,000 may be a print), two records on
// top; later the same day the source stands at 1,160,000. The restored hold judges it as a
// running program would (a third record on top, the fourth releases them), and the 99,980
// traded meanwhile is taken whole at 105: one contract of its own, never a trade of 99,980.
// With nothing held at the stop the same start does the same.
TEST_F(StepMemory, AStartWithAHoldPendingTakesTheVolumeTradedMeanwhileWhole) {
  for (const bool held : {true, false}) {
    for (const TStop stop : {TStop::Restart, TStop::Reconnect}) {
      SCOPED_TRACE(std::string(held ? "held" : "nothing held") + ", " + StopName(stop));
      Start(100);
      const std::vector<Volume> before =
          held ? std::vector<Volume>{1'060'000, 1'060'010, 1'060'020}
               : std::vector<Volume>{200'000, 700'000, 1'060'000, 1'060'010, 1'060'020};
      for (const Volume v : before)
        ASSERT_EQ(Feed(v, 100, 10), held ? TradeOutcome::Unjudged : v == 200'000 ? TradeOutcome::FirstTrade
                                                                                  : TradeOutcome::Trade);
      Stop(stop);
      sub.Trades.clear();
      Feed(1'160'000, 105, 0, 3600);
      for (Volume v = 10; v <= 40; v += 10) Feed(1'160'000 + v, 100, 10);
      ASSERT_FALSE(sub.Trades.empty());
      std::size_t at105 = 0;
      for (const auto& r : sub.Trades) {
        if (r.Last != 105) continue;
        ++at105;
        EXPECT_EQ(r.Start, 1);
        EXPECT_EQ(r.TradeSize, 1);
        EXPECT_EQ(r.RiseFrom, 1'160'000 - 1);
      }
      EXPECT_EQ(at105, 1u);
      EXPECT_EQ(sub.Trades.back().CumVolume, 1'160'040);
      if (held) {
        EXPECT_EQ(Heard(), (std::vector<Volume>{1'060'000, 1'060'010, 1'060'020, 1'160'000, 1'160'010, 1'160'020,
                                                1'160'030, 1'160'040}));
      }
    }
  }
}

// What the step knew of a day changes nothing on a later one. (a) A rise refused on day 1
// takes nothing off day 2, whose start finds the source at 20,000; (b) a first trade still
// held at the evening's stop goes out into its own day at the next day's start, and that
// day's first record is its own first trade (one trade 5,000 here).
TEST_F(StepMemory, YesterdaysMemoryChangesNothingToday) {
  struct Case {
    const char* Name;
    std::vector<Volume> Day1, Day2;
    Volume Day2Volume;
  };
  const Case cases[] = {
      {"a refused rise", {0, 100, 6100, 6110, 6120}, {20'000, 20'010, 20'020, 20'030, 20'040, 20'050}, 20'050},
      {"a first trade held", {0, 12'000, 12'010}, {12'000, 12'010, 12'020, 12'030, 12'040}, 12'040},
  };
  for (const Case& c : cases) {
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (killed ? ", killed" : ""));
      Start(1);
      for (const Volume v : c.Day1) Feed(v, 101);
      qvtest::RestartTheProgram(RTItems, 0, killed);
      t = EncodeDateTime(2026, 3, 3, 12, 0, 0, 0);
      for (const Volume v : c.Day2) Feed(v, 102);
      EXPECT_EQ(RTItems.BlockRT[0].CumVolume, c.Day2Volume);
      // Day 2 heard from its own first trade, at its own price.
      std::vector<Volume> day2;
      for (const auto& r : sub.Trades)
        if (r.Time >= EncodeDate(2026, 3, 3)) day2.push_back(r.CumVolume);
      EXPECT_EQ(day2, c.Day2);
      EXPECT_EQ(FileText().find("Salti=6000"), std::string::npos);
    }
  }
}

// A first trade held with records on top of it is neither lost nor taken as a trade when the
// source reconnects or the instrument is subscribed again: the next record judges it.
TEST_F(StepMemory, AReconnectOrANewSubscriptionCarriesWhatIsHeld) {
  for (const TStop stop : {TStop::Reconnect, TStop::Resubscribe}) {
    SCOPED_TRACE(StopName(stop));
    SetUp();
    ASSERT_EQ(Feed(1'000'008, 777.75), TradeOutcome::Unjudged);
    ASSERT_EQ(Feed(1'000'018, 100.75, 10), TradeOutcome::Unjudged);
    Stop(stop);
    ASSERT_EQ(Step().Held.Records.size(), 2u);
    // The record that shows the first trade a print: the trade on top stands under it.
    EXPECT_EQ(Feed(27, 101, 10), TradeOutcome::Trade);
    EXPECT_EQ(Heard(), (std::vector<Volume>{17, 27}));
    EXPECT_DOUBLE_EQ(sub.Trades[0].Last, 100.75);
    sub.Trades.clear();
  }
}

// Everything the step can hold comes back as it was written: a size the adapter gave
// negative, prices it left at 0, a start's first record on top, placed trades, refused rises.
TEST_F(StepMemory, WhatTheMemoryWritesItReadsBack) {
  TTradeStep step;
  step.Day = 46083;
  step.DayVolume = 0;
  step.Level.Source = 1'000'018;
  step.Level.Refused.Refuse(2'000'000);
  step.Level.Refused.LeaveOut(7);
  step.Held.Before.Source = 1050;
  step.Held.Before.Refused.Refuse(3'000'000);
  step.Held.Before.Resumed = true;
  THeldTrade first{46083.5, 777.75, 0, 0, 0, -5, 1'000'008, 1'000'008, true, 1, false, false};
  THeldTrade onTop{46083.6, 100.75, 100.5, 101, 100.25, 10, 1'000'018, 1'000'018, false, 0, true, true};
  step.Held.Records = {first, onTop};
  step.Held.Placed = {THeldTrade{46083.4, 99.5, 0, 0, 0, 3, 17, 17, false, 0, false, false}};
  RememberTradeStep("FIB", step);
  WaitTradeStepMemory();
  ResetTradeStepMemory();
  TTradeStep back;
  ASSERT_TRUE(RestoreTradeStep(test::MakeSymbol("FIB"), back)) << qvtest::ReadFile(File());
  EXPECT_EQ(back.Day, step.Day);
  EXPECT_EQ(back.Level.Source, step.Level.Source);
  EXPECT_EQ(back.Level.Refused.Rises, step.Level.Refused.Rises);
  EXPECT_EQ(back.Level.Refused.Held, step.Level.Refused.Held);
  EXPECT_EQ(back.Held.Before.Refused.Held, 3'000'000);
  EXPECT_TRUE(back.Held.Before.Resumed);
  ASSERT_EQ(back.Held.Records.size(), 2u);
  ASSERT_EQ(back.Held.Placed.size(), 1u);
  for (const auto& [a, b] : {std::pair{back.Held.Records[0], first}, std::pair{back.Held.Records[1], onTop},
                             std::pair{back.Held.Placed[0], step.Held.Placed[0]}}) {
    EXPECT_EQ(a.Time, b.Time);
    EXPECT_EQ(a.Last, b.Last);
    EXPECT_EQ(a.Open, b.Open);
    EXPECT_EQ(a.LastSize, b.LastSize);
    EXPECT_EQ(a.Cum, b.Cum);
    EXPECT_EQ(a.Day, b.Day);
    EXPECT_EQ(a.SourceInBand, b.SourceInBand);
    EXPECT_EQ(a.Tipo, b.Tipo);
    EXPECT_EQ(a.Print, b.Print);
    EXPECT_EQ(a.Whole, b.Whole);
  }
  EXPECT_TRUE(back.Level.Resumed) << "its next record is a start's first";
}

// The memory of an instrument not subscribed for more than a week after the newest day it
// knows is not read back, nor written again: a week to the day is kept, a day more is not. A
// first trade still held then goes with its records, and the trace names them.
TEST_F(StepMemory, AnInstrumentsMemoryOfADayLongGoneIsNotReadBack) {
  struct Case {
    int DaysBefore;
    bool Held, Kept;
  };
  const Case cases[] = {{7, false, true}, {8, false, false}, {10, false, false}, {8, true, false}, {7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.DaysBefore) + (c.Held ? " days, a first trade held" : " days"));
    SetUp();
    TraceDir = tmp.path().toStdString();
    OpenTrace();
    TTradeStep recent, old;
    recent.Day = 46083;
    recent.DayVolume = recent.Level.Source = 1000;
    old.Day = 46083 - c.DaysBefore;
    old.DayVolume = old.Level.Source = 2000;
    old.Level.Refused.Refuse(2'000'000);
    if (c.Held) {
      old.Held.Records.push_back(THeldTrade{46083.5 - c.DaysBefore, 101, 0, 0, 0, 5, 600'000, 600'000, false, 0, false, false});
      old.Held.Records.push_back(THeldTrade{46083.6 - c.DaysBefore, 101, 0, 0, 0, 5, 600'005, 600'005, false, 0, false, false});
    }
    RememberTradeStep("ES", recent);
    RememberTradeStep("OLD", old);
    WaitTradeStepMemory();
    EXPECT_EQ(qvtest::ReadFile(File()).find("Codice=OLD") != std::string::npos, c.Kept);
    ResetTradeStepMemory();
    // The same in a file an earlier run left.
    std::filesystem::remove(File());
    RememberTradeStep("ES", recent);
    WaitTradeStepMemory();
    ResetTradeStepMemory();
    {
      std::ofstream out(File(), std::ios::app);
      out << "[Strumento9]\r\nCodice=OLD\r\n" << stepfile::EntryText("OLD", old).substr(std::string("Codice=OLD\r\n").size());
    }
    TTradeStep back;
    EXPECT_TRUE(RestoreTradeStep(test::MakeSymbol("ES"), back));
    EXPECT_EQ(RestoreTradeStep(test::MakeSymbol("OLD"), back), c.Kept);
    const std::string trace = qvtest::ReadFile(TraceFilePath());
    EXPECT_EQ(trace.find("OLD : 2 scambi tenuti di un giorno di oltre 7 giorni fa persi") != std::string::npos,
              c.Held && !c.Kept)
        << trace;
  }
}

// An instrument subscribed throughout holds its day's first trade (one trade 5,000: 3,000 may
// be a print, 3,010 on top of it) and stays silent while another trades every day. The memory
// keeps the hold past its week: the file still holds it once the other's eighth day is
// written, and the watchdog's next tick releases it into its own day, as a record of a later
// day would, with a line in the trace. A stop or a kill on a day before changes nothing.
TEST_F(StepMemory, ASilentSubscribedInstrumentsHoldGoesOutIntoItsOwnDay) {
  struct Case {
    const char* Name;
    int StopDay;  // the other's day the program stops on (0: it runs throughout)
    bool Killed;
  };
  const Case cases[] = {{"running throughout", 0, false}, {"killed on the fourth day", 4, true},
                        {"stopped on the seventh day", 7, false}};
  const std::int64_t day0 = static_cast<std::int64_t>(EncodeDate(2026, 3, 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Start(1);
    TraceDir = tmp.path().toStdString();
    OpenTrace();
    TRecSymbol es = test::MakeSymbol("ES", 1'000'000'000, 100);
    es.BarreA = 1;
    es.ReqToIB = 1;
    TRecSymbol nq = es;
    nq.CodDB = nq.LinkIB = "NQ";
    test::SetMaster({es, nq}, TActiveSource::None);
    test::Subscribe(0, sub);
    TRecordingSubscriber other;
    test::Subscribe(1, other);
    ASSERT_EQ(Feed(3000, 100, 10), TradeOutcome::Unjudged);
    ASSERT_EQ(Feed(3010, 100.25, 10), TradeOutcome::Unjudged);
    for (int d = 1; d <= 8; ++d) {
      SCOPED_TRACE("day " + std::to_string(d));
      TBlockRT& rt = RTItems.BlockRT[1];
      rt.Time = EncodeDateTime(2026, 3, 2 + d, 10, 0, 0, 0);
      rt.Last = 200;
      rt.LastSize = 10;
      ApplyTradeVolume(RTItems, 1, 10, false);
      if (d == c.StopDay) qvtest::RestartTheProgram(RTItems, 0, c.Killed);
      if (d < 8) {
        FlushTradeSteps(RTItems);
        ASSERT_EQ(Step().Held.Records.size(), 2u);
        continue;
      }
      // The other's eighth day written: the hold is a week and a day old, still in the file.
      SaveTradeStep("NQ", RTItems.Steps[1]);
      WaitTradeStepMemory();
      EXPECT_NE(qvtest::ReadFile(File()).find("Tenuto=2"), std::string::npos) << qvtest::ReadFile(File());
      EXPECT_TRUE(sub.Trades.empty());
      FlushTradeSteps(RTItems);
    }
    EXPECT_EQ(Heard(), (std::vector<Volume>{3000, 3010}));
    for (const auto& r : sub.Trades) EXPECT_EQ(r.Day, day0);
    ASSERT_EQ(sub.Trades.size(), 2u);
    EXPECT_EQ(sub.Trades[0].Start, 1);
    EXPECT_DOUBLE_EQ(sub.Trades[1].Last, 100.25);
    EXPECT_TRUE(Step().Held.empty());
    EXPECT_EQ(FileText().find("Tenuto"), std::string::npos);
    const std::string trace = qvtest::ReadFile(TraceFilePath());
    EXPECT_NE(trace.find("ES : 2 scambi tenuti del 02/03/2026 rilasciati nel loro giorno"), std::string::npos) << trace;
    // Nothing of it comes back at the next start.
    qvtest::RestartTheProgram(RTItems, 0);
    EXPECT_TRUE(Step().Held.empty());
    ResetRTItems();
  }

  // A hold made in a day already more than a week before the newest the program lived (the
  // file holds another entry eight days on: a clock set back) is no silent instrument's: its
  // records judge it, the watchdog's ticks release nothing.
  Start(1);
  ResetTradeStepMemory();
  TTradeStep later;
  later.Day = day0 + 8;
  later.DayVolume = later.Level.Source = 10;
  RememberTradeStep("NQ", later);
  WaitTradeStepMemory();
  ResetTradeStepMemory();
  qvtest::FreshSlot(RTItems, 0);
  ASSERT_EQ(Feed(3000, 100, 10), TradeOutcome::Unjudged);
  ASSERT_EQ(Feed(3010, 100.25, 10), TradeOutcome::Unjudged);
  FlushTradeSteps(RTItems);
  FlushTradeSteps(RTItems);
  EXPECT_TRUE(sub.Trades.empty());
  ASSERT_EQ(Feed(3020, 100.5, 10), TradeOutcome::Unjudged);
  // A fall of more than half of one trade: 3,000 was a print, the records on top stand under it.
  Feed(400, 100.75, 10);
  EXPECT_EQ(Heard(), (std::vector<Volume>{380, 390, 400}));
}

// No record or file decides a day the clock has not reached. A record stamped 35 days ahead
// (the clock set wrong, then back) leaves the step on the day of the records after it: the
// next morning's first record opens its day at its own price, the same day's records carry
// their own day, a stop in between changes nothing. A file whose entry lies ahead of the clock
// leaves today's first record the day's first trade, and makes no other entry a week old.
TEST_F(StepMemory, NoDayAheadOfTheClockIsKept) {
  struct Case {
    const char* Name;
    Volume BarreA;
    int NextDay;  // the day after the record stamped ahead that the clock comes back to
    bool Restart;
    std::vector<Volume> Next, Heard;
  };
  const Case cases[] = {
      {"the next day", 200, 1, false, {100, 110, 120, 130}, {100, 110, 120, 130}},
      {"the next day, after a restart", 200, 1, true, {100, 110, 120, 130}, {100, 110, 120, 130}},
      {"the same day", 200, 0, false, {5020, 5030}, {5020, 5030}},
      // One trade 5,000: the record ahead was held as a first trade that may be a print; it
      // goes out in its own stamped day, before the day the clock came back to opens.
      {"the next day, the record ahead held", 1, 1, false, {100, 110, 120, 130}, {5010, 100, 110, 120, 130}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Start(c.BarreA);
    Feed(0, 100);
    for (Volume v = 1000; v <= 5000; v += 1000) Feed(v, 100, 1000, 600);
    const double back = t;
    t += 35;
    sub.Trades.clear();
    Feed(5010, 101.25, 10);
    t = back + c.NextDay;
    if (c.Restart) qvtest::RestartTheProgram(RTItems, 0);
    if (c.BarreA > 1) sub.Trades.clear();
    for (const Volume v : c.Next) Feed(v, 101, 10, 60);
    EXPECT_EQ(Heard(), c.Heard);
    for (const auto& r : sub.Trades) {
      EXPECT_EQ(r.Day, static_cast<std::int64_t>(std::floor(r.Time)));
      if (r.Time < back + 30) {
        EXPECT_DOUBLE_EQ(r.Last, 101);
      }
    }
  }

  // A file written by a run whose clock stood ahead: a day past the one after the clock's
  // (a trading day runs at most one ahead of the calendar) is none the program lived, and
  // makes no other entry a week old; the day after the clock's may be one.
  struct FileCase {
    int Ahead, Before;  // ES's day after the clock's, NQ's before it
    bool Kept;          // NQ's entry is read back
  };
  for (const FileCase f : {FileCase{30, 3, true}, FileCase{2, 7, true}, FileCase{1, 7, false}, FileCase{1, 6, true}}) {
    SCOPED_TRACE("a day " + std::to_string(f.Ahead) + " ahead, one " + std::to_string(f.Before) + " before");
    Start(200);  // one trade 1,000,000
    ResetTradeStepMemory();
    const std::int64_t today = static_cast<std::int64_t>(std::floor(Now()));
    TTradeStep ahead, refused;
    ahead.Day = today + f.Ahead;
    ahead.DayVolume = ahead.Level.Source = 20'000;
    refused.Day = today - f.Before;
    refused.DayVolume = 1000;
    refused.Level.Source = 2'001'000;
    refused.Level.Refused.Refuse(2'000'000);
    RememberTradeStep("ES", ahead);
    RememberTradeStep("NQ", refused);
    WaitTradeStepMemory();
    ResetTradeStepMemory();
    TTradeStep nq;
    ASSERT_EQ(RestoreTradeStep(test::MakeSymbol("NQ"), nq), f.Kept);
    if (!f.Kept) continue;
    EXPECT_EQ(nq.Level.Refused.Held, 2'000'000);
    if (f.Ahead < 2) continue;
    qvtest::FreshSlot(RTItems, 0);
    sub.Trades.clear();
    EXPECT_EQ(Feed(12'000, 101, 10), TradeOutcome::FirstTrade);
    EXPECT_EQ(Heard(), (std::vector<Volume>{12'000}));
  }
}

// An earlier version wrote no day. Its entry keeps what still stands: a print refused the
// same trading day stays refused after the first start of this version (the day taken from
// the file's own time, with the instrument's sessions), and the record that corrects it is
// the trade it reports; on a later day the refusal is gone with its day.
TEST_F(StepMemory, AnEarlierVersionsEntryKeepsWhatStillStands) {
  struct Case {
    const char* Name;
    int DaysLater;
    std::vector<Volume> Feed;
    std::vector<Volume> Heard;
  };
  const Case cases[] = {
      {"the same day", 0, {560'021, 560'031, 560'041, 560'051, 60'061}, {60'020, 60'030, 60'040, 60'050, 60'061}},
      {"a later day", 1, {20'000, 20'010}, {20'000, 20'010}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Start(100);  // one trade 500,000
    ResetTradeStepMemory();
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File()) << "[Strumento1]\r\nCodice=ES\r\nVolume=560011\r\nSalti=500001\r\nSaltiEsclusi=0\r\n";
    // Written just after the print, at 10:05 of the day.
    const DateTime written = EncodeDateTime(2026, 3, 2, 10, 5, 0, 0);
    std::filesystem::last_write_time(File(), FileTimeAt(written));
    qvtest::FreshSlot(RTItems, 0);
    EXPECT_EQ(Step().Level.Refused.Held, 500'001);
    t = EncodeDateTime(2026, 3, 2 + c.DaysLater, 10, 10, 0, 0);
    sub.Trades.clear();
    for (const Volume v : c.Feed) Feed(v, v > 500'000 ? 100.5 : 101, 10);
    EXPECT_EQ(Heard(), c.Heard);
    if (!sub.Trades.empty()) {
      EXPECT_EQ(sub.Trades.back().TradeSize, 10 + (c.DaysLater == 0 ? 1 : 0));
    }
  }
}

// One program's memory: another program started from the same folder holds its lock, so this
// one reads none of it, writes none of it, and says so where a trader looks.
TEST_F(StepMemory, AnotherProgramsMemoryIsNeitherTakenNorOverwritten) {
  ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
  ASSERT_EQ(Feed(1'501'001, 777.75), TradeOutcome::Print);
  const std::string written = FileText();
  ASSERT_NE(written.find("Salti=1500001"), std::string::npos) << written;
  ResetTradeStepMemory();
  // The other program: a lock of its own on the memory's lock file.
  const int other = ::open((std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.lock").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  std::vector<std::string> said;
  SetStepMemoryFailureHandler([&](const std::string& text) { said.push_back(text); });
  TTradeStep step;
  EXPECT_FALSE(RestoreTradeStep(test::MakeSymbol("ES"), step));
  TTradeStep mine;
  mine.Day = 46083;
  mine.DayVolume = mine.Level.Source = 5;
  SaveTradeStep("ES", mine);
  WaitTradeStepMemory();
  EXPECT_EQ(qvtest::ReadFile(File()), written);
  ReportTradeStepMemoryFailures();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("è usata da un altro programma aperto da questa cartella"), std::string::npos) << said[0];
  ::close(other);
  // Once the other program ended, the next start takes its memory.
  ResetTradeStepMemory();
  EXPECT_TRUE(RestoreTradeStep(test::MakeSymbol("ES"), step));
  EXPECT_EQ(step.Level.Refused.Held, 1'500'001);
}

// Where the memory's lock cannot be taken (its lock file a folder: no account, root included,
// can open it), the memory is still written and read, but no word in the lock file tells the
// next start how the last write went, and another program of the folder may write it too: the
// trader is told, with the system's cause, in the box and the trace, at every start that cannot
// take it. The held records of such a file wait for the store's answer at the next start, as
// after a failed write, whether the lock can be taken by then or not (the file says so itself).
TEST_F(StepMemory, ALockThatCannotBeTakenIsSaidAndItsHoldAsksTheStore) {
  struct Case {
    const char* Name;
    bool LockedBefore, LockedAfter;  // the lock could be taken at the stop, at the next start
    bool Asked;
  };
  const Case cases[] = {
      {"no lock before nor after", false, false, true},
      {"no lock before, one after", false, true, true},
      {"a lock before, none after", true, false, true},
      {"a lock before and after", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    TraceDir = tmp.path().toStdString();
    OpenTrace();
    ResetTraceFileOnce();
    std::vector<std::string> said;
    SetStepMemoryFailureHandler([&](const std::string& text) { said.push_back(text); });
    ResetTradeStepMemory();
    std::filesystem::remove_all(File().parent_path());
    if (!c.LockedBefore) std::filesystem::create_directories(LockFile());
    ASSERT_EQ(Feed(1'000'008, 100.5), TradeOutcome::Unjudged);
    ASSERT_EQ(Feed(1'000'018, 100.75, 10), TradeOutcome::Unjudged);
    const std::vector<DateTime> held = {t - 1.0 / 86400, t};
    const std::string file = FileText();
    EXPECT_NE(file.find("Tenuto=2"), std::string::npos) << file;
    EXPECT_EQ(file.find("Verifica=1") != std::string::npos, !c.LockedBefore) << file;
    EXPECT_EQ(said.size(), c.LockedBefore ? 0u : 1u);
    ResetTradeStepMemory();  // the program stops
    std::filesystem::remove_all(LockFile());
    if (!c.LockedAfter) std::filesystem::create_directories(LockFile());
    said.clear();
    std::vector<std::vector<DateTime>> asked;
    SetStoredTradeQuestion(
        [&](const std::string&, std::vector<TStoredTradeKey> records, std::function<void(TStoreAnswer)>) {
          std::vector<DateTime> times;
          for (const TStoredTradeKey& r : records) times.push_back(r.Time);
          asked.push_back(times);
        });
    qvtest::FreshSlot(RTItems, 0);  // and starts again
    EXPECT_EQ(Step().Held.Records.size(), 2u);
    ASSERT_EQ(asked.size(), c.Asked ? 1u : 0u);
    if (c.Asked) {
      EXPECT_EQ(asked[0], held);
    }
    ReportTradeStepMemoryFailures();
    if (c.LockedAfter) {
      EXPECT_TRUE(said.empty());
    } else {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find("non può essere riservata a questo programma"), std::string::npos) << said[0];
      EXPECT_NE(said[0].find("Is a directory"), std::string::npos) << said[0];
      const std::string trace = qvtest::ReadFile(TraceFilePath());
      EXPECT_NE(trace.find("QVTradeStep.lock : blocco non preso: Is a directory"), std::string::npos) << trace;
    }
    SetStoredTradeQuestion(nullptr);
    SetStepMemoryFailureHandler(nullptr);
    ResetRTItems();
    ResetTradeStepMemory();
  }
}

// A memory that cannot be written is said on screen and in the trace, once while the cause
// lasts; once it can be written again, it is, and the trace says so.
TEST_F(StepMemory, AMemoryThatCannotBeWrittenIsSaid) {
  TraceDir = tmp.path().toStdString();
  OpenTrace();
  std::vector<std::string> said;
  SetStepMemoryFailureHandler([&](const std::string& text) { said.push_back(text); });
  ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
  FileText();
  // A folder where the file should be: no file can be renamed over it.
  std::filesystem::remove(File());
  std::filesystem::create_directories(File() / "x");
  for (Volume day = 1001; day < 1004; ++day) {
    ASSERT_EQ(Feed(day + 1'500'000, 777.75), TradeOutcome::Print);
    ASSERT_EQ(Feed(day, 100), TradeOutcome::Trade);
    FileText();
  }
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("La memoria degli scambi non può essere scritta"), std::string::npos) << said[0];
  std::filesystem::remove_all(File());
  ASSERT_EQ(Feed(1010, 100), TradeOutcome::Trade);
  ASSERT_EQ(Feed(1'600'000, 777.75), TradeOutcome::Print);
  EXPECT_NE(FileText().find("Codice=ES"), std::string::npos);
  const std::string trace = qvtest::ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("file non scritto"), std::string::npos) << trace;
  EXPECT_NE(trace.find("file scritto di nuovo"), std::string::npos) << trace;
  EXPECT_EQ(said.size(), 1u);
}

// The stop's own write, the one the next start reads, fails (a folder where the file goes):
// the stop traces it, and the next start says it in the box and the trace with the system's
// own cause.
TEST_F(StepMemory, AStopsFailedWriteIsSaidAtTheNextStart) {
  TraceDir = tmp.path().toStdString();
  OpenTrace();
  ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
  FileText();
  std::filesystem::remove(File());
  std::filesystem::create_directories(File() / "x");
  ASSERT_EQ(Feed(1'501'001, 777.75), TradeOutcome::Print);
  FlushTradeSteps(RTItems);
  ResetTradeStepMemory();  // the stop: its write fails
  const std::string stopTrace = qvtest::ReadFile(TraceFilePath());
  EXPECT_NE(stopTrace.find("file non scritto"), std::string::npos) << stopTrace;
  EXPECT_NE(stopTrace.find("Is a directory"), std::string::npos) << stopTrace;
  std::filesystem::remove_all(File());
  std::vector<std::string> said;
  SetStepMemoryFailureHandler([&](const std::string& text) { said.push_back(text); });
  ResetTraceFileOnce();
  TTradeStep step;
  RestoreTradeStep(test::MakeSymbol("ES"), step);
  ReportTradeStepMemoryFailures();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("non era stata scritta per intero prima della chiusura precedente: "), std::string::npos)
      << said[0];
  EXPECT_NE(said[0].find("Is a directory"), std::string::npos) << said[0];
  const std::string trace = qvtest::ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("non scritto per intero prima della chiusura precedente: "), std::string::npos) << trace;
}

// What the kernel saw in the memory's folder, in order (inotify): the file renamed into place,
// the folder opened (a write's sync of it, or a look at what it holds), the lock file written.
class FolderEvents {
 public:
  explicit FolderEvents(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_OPEN | IN_MODIFY);
  }
  ~FolderEvents() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Valid() const { return fd_ >= 0; }
  // "renamed <name>", "opened folder", "written <name>"; what came so far.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return out;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        const std::string name = e->len > 0 ? std::string(e->name) : std::string();
        if (e->mask & IN_MOVED_TO) out.push_back("renamed " + name);
        if ((e->mask & IN_OPEN) && (e->mask & IN_ISDIR) && name.empty()) out.push_back("opened folder");
        if (e->mask & IN_MODIFY) out.push_back("written " + name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_;
};

// The word says "written" only once the file's rename is on the disk: after the rename the
// writer opens the folder (to sync it) before it writes the word, so that a power cut never
// leaves the word over the file before. Shown where the word changes: a write that fails (a
// folder where the file goes), then one that succeeds.
TEST_F(StepMemory, TheFolderIsSyncedAfterTheRenameBeforeTheWord) {
  ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
  FileText();
  std::filesystem::remove(File());
  std::filesystem::create_directories(File());
  ASSERT_EQ(Feed(1'501'001, 777.75), TradeOutcome::Print);
  FileText();
  std::filesystem::remove_all(File());
  FolderEvents events(File().parent_path());
  ASSERT_TRUE(events.Valid());
  ASSERT_EQ(Feed(1010, 100), TradeOutcome::Trade);  // the print given back
  FileText();
  const std::vector<std::string> seen = events.Take();
  const auto renamed = std::find(seen.begin(), seen.end(), "renamed QVTradeStep.ini");
  ASSERT_NE(renamed, seen.end()) << ::testing::PrintToString(seen);
  const auto synced = std::find(renamed, seen.end(), "opened folder");
  const auto word = std::find(renamed, seen.end(), "written QVTradeStep.lock");
  ASSERT_NE(word, seen.end()) << "the word was not written: " << ::testing::PrintToString(seen);
  EXPECT_LT(synced, word) << ::testing::PrintToString(seen);
  EXPECT_EQ(qvtest::ReadFile(LockFile()).substr(0, 9), "1 scritta");
}

// A memory whose last write failed (the word its writer left in the lock file says so) may
// hold records the program released and stored since: they wait for the store's answer, asked
// for those records themselves (each at its time and the day's volume it made; the one on top
// of the first trade may have gone out lower under a later record). Held in the store: they
// go, and the first record after the start takes the day on from before them; not held: they
// stay held and are judged as they would have been. The first records after the start wait
// with them for an answer that comes later, unheard, within ten seconds of the first: then
// they are judged as they came, at the next record or the watchdog's tick, or when the source
// stops. The store cannot say, or says nothing within the wait: set aside, not released, their volume taken whole with
// the first record (how the earlier run judged them is not known, nor the day's volume after
// them: the next record is a first trade). A memory written whole asks nothing: another
// program's later trades of the same code in the store change nothing.
TEST_F(StepMemory, HeldRecordsTheStoreHoldsAreNotHeldAgain) {
  struct Case {
    const char* Name;
    bool WrittenWhole;
    std::optional<TStoreAnswer> Answer;  // nullopt: the store does not answer within the wait
    bool Late;                           // the answer comes after the first record
    bool Kept;                           // the held records stay held
    bool Stop = false;                   // the source stops while the record waits
  };
  const Case cases[] = {
      {"in the store", false, TStoreAnswer::Holds, false, false},
      {"not in the store", false, TStoreAnswer::HoldsNot, false, true},
      {"the store cannot say", false, TStoreAnswer::Unknown, false, false},
      {"in the store, said after the first record", false, TStoreAnswer::Holds, true, false},
      {"not in the store, said after the first record", false, TStoreAnswer::HoldsNot, true, true},
      {"cannot say, said after the first record", false, TStoreAnswer::Unknown, true, false},
      {"no answer within the wait", false, std::nullopt, false, false},
      {"no answer before the source stops", false, std::nullopt, false, false, true},
      {"written whole", true, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    ASSERT_EQ(Feed(1'000'008, 100.5), TradeOutcome::Unjudged);
    ASSERT_EQ(Feed(1'000'018, 100.75, 10), TradeOutcome::Unjudged);
    const std::vector<TStoredTradeKey> held = {{t - 1.0 / 86400, 100.5, 1'000'008, false},
                                               {t, 100.75, 1'000'018, true}};
    FileText();
    ResetTradeStepMemory();  // the program stops
    if (!c.WrittenWhole) {
      // What the writer leaves when a write fails, as the program stopped.
      const int lock = ::open(LockFile().c_str(), O_RDWR);
      ASSERT_GE(lock, 0);
      const std::string word = "0 non scritta: No space left on device";
      ASSERT_EQ(::pwrite(lock, word.data(), word.size(), 0), static_cast<ssize_t>(word.size()));
      ::close(lock);
    }
    std::vector<std::pair<std::string, std::vector<TStoredTradeKey>>> asked;
    std::function<void(TStoreAnswer)> later;
    SetStoredTradeQuestion([&](const std::string& code, std::vector<TStoredTradeKey> records,
                               std::function<void(TStoreAnswer)> answer) {
      asked.emplace_back(code, records);
      if (!c.Answer) return;
      if (c.Late)
        later = std::move(answer);
      else
        answer(*c.Answer);
    });
    qvtest::FreshSlot(RTItems, 0);  // and starts again
    EXPECT_EQ(Step().Held.Records.size(), 2u);
    ASSERT_EQ(asked.size(), c.WrittenWhole ? 0u : 1u);
    if (!c.WrittenWhole) {
      EXPECT_EQ(asked[0].first, "ES");
      EXPECT_EQ(asked[0].second, held);
    }
    sub.Trades.clear();
    const TradeOutcome first = Feed(1'000'028, 101, 10, 600);
    const bool waits = !c.WrittenWhole && (!c.Answer || c.Late);
    EXPECT_EQ(Step().Waiting.size(), waits ? 1u : 0u);
    if (waits) {
      EXPECT_EQ(first, TradeOutcome::Unjudged);
      // The watchdog's tick within the wait: it goes on waiting.
      JudgeWaitingRecords(RTItems, t + 9.0 / 86400);
      EXPECT_EQ(Step().Waiting.size(), 1u);
      // A source that gives no size takes it from the record that waits.
      EXPECT_EQ(OwnTradeSize(Step(), 1'000'038), 10);
      if (c.Late) {
        ASSERT_TRUE(later);
        later(*c.Answer);
        JudgeWaitingRecords(RTItems, t + 9.5 / 86400);
      } else if (c.Stop) {
        JudgeWaitingRecordsAtStop(RTItems);
      } else {
        JudgeWaitingRecords(RTItems, t + 11.0 / 86400);
      }
      EXPECT_TRUE(Step().Waiting.empty()) << "the record that waited was not judged";
    }
    EXPECT_TRUE(sub.Trades.empty());
    Feed(1'000'038, 101.25, 10, 600);
    Feed(1'000'048, 101.5, 10, 600);
    Feed(1'000'058, 101.75, 10, 600);
    Feed(1'000'068, 102, 10, 600);
    if (c.Kept) {
      // Records on top of the held first trade: the fourth releases them as they came.
      EXPECT_EQ(Heard(), (std::vector<Volume>{1'000'008, 1'000'018, 1'000'028, 1'000'038, 1'000'048, 1'000'058,
                                              1'000'068}));
    } else {
      // A first trade past half of one trade, held in turn until the fourth on top of it.
      EXPECT_EQ(Heard(), (std::vector<Volume>{1'000'028, 1'000'038, 1'000'048, 1'000'058, 1'000'068}));
      ASSERT_FALSE(sub.Trades.empty());
      // The day's volume taken whole at its price.
      EXPECT_EQ(sub.Trades[0].Start, 1);
      EXPECT_EQ(sub.Trades[0].Last, 101);
      EXPECT_EQ(sub.Trades[0].TradeSize, 10);
      for (const auto& r : sub.Trades) EXPECT_NE(r.Last, 100.5) << "a held record released again";
    }
    // Each record heard at its own time and price, as it came.
    for (std::size_t i = 1; i < sub.Trades.size(); ++i) EXPECT_LT(sub.Trades[i - 1].Time, sub.Trades[i].Time);
    SetStoredTradeQuestion(nullptr);
  }
}

// A question may answer at once, inside the call: a client whose store is not set up says at
// once that it holds nothing, or cannot say. Several instruments wait for it; it is installed
// before the memory is read (asked as the memory loads) or after (a store that connects
// later). Each instrument is asked once and takes its own answer.
TEST_F(StepMemory, AQuestionThatAnswersAtOnceIsAskedOnceForEachInstrument) {
  const std::map<std::string, TStoreAnswer> answers = {{"ES", TStoreAnswer::Holds},
                                                       {"FDAX", TStoreAnswer::HoldsNot},
                                                       {"FIB", TStoreAnswer::Unknown},
                                                       {"NQ", TStoreAnswer::HoldsNot},
                                                       {"STM", TStoreAnswer::Holds}};
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "installed before the memory is read" : "installed after");
    SetUp();
    for (const auto& [code, answer] : answers) {
      TTradeStep step;
      step.Day = 46083;
      step.Level.Source = 600'010;
      step.Held.Records = {THeldTrade{46083.5, 101, 0, 0, 0, 5, 600'000, 600'000, false, 0, false, false},
                           THeldTrade{46083.6, 101.25, 0, 0, 0, 10, 600'010, 600'010, false, 0, false, false}};
      RememberTradeStep(code, step);
    }
    WaitTradeStepMemory();
    ResetTradeStepMemory();
    const int lock = ::open(LockFile().c_str(), O_RDWR);
    ASSERT_GE(lock, 0);
    const std::string word = "0 non scritta: No space left on device";
    ASSERT_EQ(::pwrite(lock, word.data(), word.size(), 0), static_cast<ssize_t>(word.size()));
    ::close(lock);
    std::map<std::string, int> asked;
    const auto question = [&](const std::string& code, std::vector<TStoredTradeKey> records,
                              std::function<void(TStoreAnswer)> answer) {
      ++asked[code];
      EXPECT_EQ(records.size(), 2u);
      answer(answers.at(code));
    };
    if (before) SetStoredTradeQuestion(question);
    std::map<std::string, TTradeStep> steps;
    for (const auto& [code, answer] : answers) {
      ASSERT_TRUE(RestoreTradeStep(test::MakeSymbol(code.c_str()), steps[code])) << code;
      EXPECT_TRUE(steps[code].AwaitsStore);
      if (!before && code == answers.begin()->first) {
        EXPECT_TRUE(asked.empty());
        EXPECT_TRUE(AwaitsStoresAnswer(code));
        SetStoredTradeQuestion(question);
      }
    }
    for (const auto& [code, answer] : answers) {
      SCOPED_TRACE(code);
      EXPECT_EQ(asked[code], 1);
      EXPECT_FALSE(AwaitsStoresAnswer(code));
      EXPECT_EQ(TakeStoresAnswer(code, steps[code]), answer == TStoreAnswer::HoldsNot);
    }
    SetStoredTradeQuestion(nullptr);
  }
}

// The file is one a user can edit: a section with a value no market has, a record of the
// wrong shape or more records than a hold keeps is left out, traced once for the file, and the
// good sections come back.
TEST_F(StepMemory, AFileThatDoesNotReadLeavesOutWhatItCannotTell) {
  TraceDir = tmp.path().toStdString();
  OpenTrace();
  ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
  ASSERT_EQ(Feed(1'501'001, 777.75), TradeOutcome::Print);
  const std::string good = FileText();
  ASSERT_NE(good.find("Codice=ES"), std::string::npos) << good;
  ResetTradeStepMemory();
  const std::string bad[] = {
      "[Strumento7]\r\nCodice=FDAX\r\nGiorno=46083\r\nVolume=nan\r\nSalti=\r\n",
      "[Strumento8]\r\nCodice=FIB\r\nGiorno=46083\r\nVolume=10\r\nSalti=-5\r\n",
      "[Strumento9]\r\nCodice=ENI\r\nVolume=10\r\nSalti=\r\nSaltiEsclusi=0\r\nSotto=0\r\nSaltiSotto=\r\n"
      "SaltiSottoEsclusi=0\r\nRipreso=0\r\nPosto=0\r\nTenuto=1\r\nTenuto1=1;2;3\r\n",
      "[Strumento10]\r\nCodice=STM\r\nVolume=10\r\nSalti=\r\nSaltiEsclusi=0\r\nSotto=0\r\nSaltiSotto=\r\n"
      "SaltiSottoEsclusi=0\r\nRipreso=0\r\nPosto=0\r\nTenuto=100000\r\n",
      "[Strumento11]\r\nCodice=ENEL\r\nGiorno=46083\r\nVolume=10\r\nSalti=\r\nVerifica=2\r\n",
  };
  {
    std::ofstream out(File(), std::ios::app);
    for (const std::string& b : bad) out << b;
  }
  ResetTraceFileOnce();
  for (const char* code : {"FDAX", "FIB", "ENI", "STM", "ENEL"}) {
    TTradeStep step;
    EXPECT_FALSE(RestoreTradeStep(test::MakeSymbol(code), step)) << code;
  }
  TTradeStep es;
  ASSERT_TRUE(RestoreTradeStep(test::MakeSymbol("ES"), es));
  EXPECT_EQ(es.Level.Refused.Held, 1'500'001);
  EXPECT_EQ(es.Level.Source, 1'501'001);
  EXPECT_EQ(es.DayVolume, 1000);
  const std::string trace = qvtest::ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("5 strumenti scartati"), std::string::npos) << trace;

  // A folder where the file should be: nothing comes back, nothing breaks, and the trader is
  // told why the first trades are judged as at a first start. The writer (busy with what the
  // restore read) is done with the file first.
  ResetTradeStepMemory();
  std::filesystem::remove(File());
  std::filesystem::create_directories(File());
  std::vector<std::string> said;
  SetStepMemoryFailureHandler([&](const std::string& text) { said.push_back(text); });
  TTradeStep again;
  EXPECT_FALSE(RestoreTradeStep(test::MakeSymbol("ES"), again));
  ReportTradeStepMemoryFailures();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("non può essere letta"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("come alla prima partenza"), std::string::npos) << said[0];
  EXPECT_NE(qvtest::ReadFile(TraceFilePath()).find("file non letto"), std::string::npos);
}

// A kill in the middle of a rewrite leaves the temporary file beside the memory's file: the
// next start that takes the memory's lock removes every one of them, whatever program wrote
// it and however young (no write of that file can be in progress then), and leaves other
// files' temporaries to their own writers. A start that finds the lock held removes nothing.
TEST_F(StepMemory, AStartRemovesWhatAKilledRewriteLeft) {
  const std::string pid = std::to_string(::getpid());
  const std::vector<std::string> ours = {"QVTradeStep.ini.tmp~999999999.3", "QVTradeStep.ini.tmp~1.0",
                                         "QVTradeStep.ini.tmp~" + pid + ".7"};
  const std::vector<std::string> others = {"QVFuso.ini.tmp~999999999.0", "QVTradeStep.ini.tmp~x.1",
                                           "QVTradeStep.ini.bak"};
  for (const bool heldElsewhere : {false, true}) {
    SCOPED_TRACE(heldElsewhere ? "the lock held by another program" : "the lock free");
    SetUp();
    ResetTradeStepMemory();
    const std::filesystem::path folder = File().parent_path();
    std::filesystem::create_directories(folder);
    for (const auto& names : {ours, others})
      for (const std::string& name : names) std::ofstream(folder / name) << "[Strumento1]\r\nCodice=ES\r\n";
    int other = -1;
    if (heldElsewhere) {
      other = ::open(LockFile().c_str(), O_RDWR | O_CREAT, 0600);
      ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    }
    TTradeStep step;
    RestoreTradeStep(test::MakeSymbol("ES"), step);
    for (const std::string& name : ours) EXPECT_EQ(std::filesystem::exists(folder / name), heldElsewhere) << name;
    for (const std::string& name : others) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    if (other >= 0) ::close(other);
    ResetTradeStepMemory();
  }
}

// Prints and their corrections in a burst: the file keeps what is held now, not a history.
TEST_F(StepMemory, ABurstOfBadRecordsLeavesTheFileSmall) {
  ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
  Volume day = 1000;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(Feed(day + 1'500'001, 777.75, 0, 0.01), TradeOutcome::Print);
    ASSERT_EQ(Feed(day += 2, 100, 2, 0.01), TradeOutcome::Trade);
  }
  EXPECT_LT(FileText().size(), 512u);
}

}  // namespace
}  // namespace qv
