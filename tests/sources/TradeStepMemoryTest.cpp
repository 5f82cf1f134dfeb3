// What the trade step holds back outlives the slot that held it: a reconnect, a new
// subscription and a program restart hand it on, and its file is read as a file a user can
// edit.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SourceTestKit.h"
#include "sources/TradeIntake.h"
#include "sources/TradeStepMemory.h"
#include "support/TestFiles.h"
#include "support/TradeStepRestart.h"
#include "util/CheckedFile.h"
#include "util/Trace.h"

namespace qv {
namespace {

using test::TRecordingSubscriber;

// ES: one trade at most 1,000,000 contracts (BarreA 200).
class StepMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    AppPath = tmp.path().toStdString() + "/";
    ResetTradeStepMemory();
    TRecSymbol es = test::MakeSymbol("ES", 1'000'000'000, 100);
    es.ReqToIB = 1;  // asked of the source: a reconnect subscribes it again
    test::SetMaster({es}, TActiveSource::None);
    test::Subscribe(0, sub);
  }
  TradeOutcome Feed(Volume cum, double price, Volume lastSize = 0) {
    TBlockRT& rt = RTItems.BlockRT[0];
    rt.Time = (t += 1.0 / 86400);
    rt.Last = price;
    rt.LastSize = lastSize;
    return ApplyTradeVolume(RTItems, 0, cum, false);
  }
  std::vector<Volume> Heard() const {
    std::vector<Volume> out;
    for (const auto& r : sub.Trades) out.push_back(r.CumVolume);
    return out;
  }
  std::filesystem::path File() const { return std::filesystem::path(AppPath) / "QVSettings" / "QVTradeStep.ini"; }

  QTemporaryDir tmp;
  TRecordingSubscriber sub;
  double t = EncodeDateTime(2026, 3, 2, 10, 0, 0, 0);
};

// A print held when the program stops: the restarted step still leaves it out of the day's
// volume the feed goes on from, gives it back where the feed corrected it meanwhile (a fall of
// more than half of it), and forgets it where the volume started again below it.
TEST_F(StepMemory, APrintHeldAtAStopStaysOutOfTheDayAfterTheRestart) {
  struct Case {
    const char* Name;
    Volume After;  // the first record after the restart
    Volume Day;    // the day's volume it makes, a first trade
    bool Killed;
  };
  const Case cases[] = {
      {"the feed goes on from the print", 1'501'061, 1060, false},
      {"the same after a kill", 1'501'061, 1060, true},
      {"corrected meanwhile", 1080, 1080, false},
      {"the volume started again below it", 40, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    ASSERT_EQ(Feed(1000, 100), TradeOutcome::FirstTrade);
    ASSERT_EQ(Feed(1050, 100.25), TradeOutcome::Trade);
    ASSERT_EQ(Feed(1'501'051, 777.75), TradeOutcome::Print);
    qvtest::RestartTheProgram(RTItems, 0, c.Killed);
    EXPECT_EQ(RTItems.BlockRT[0].Refused.Held, 1'500'001) << "the print was not kept";
    EXPECT_EQ(Feed(c.After, 101, 10), TradeOutcome::FirstTrade);
    ASSERT_FALSE(sub.Trades.empty());
    EXPECT_EQ(sub.Trades.back().CumVolume, c.Day);
    EXPECT_EQ(sub.Trades.back().TradeSize, 10);
    for (const auto& r : sub.Trades) EXPECT_NE(r.Last, 777.75);
    sub.Trades.clear();
  }
}

// A first trade held with records on top of it is neither lost nor taken as a trade when the
// source reconnects or the instrument is subscribed again: the next record judges it.
TEST_F(StepMemory, AReconnectOrANewSubscriptionCarriesWhatIsHeld) {
  for (const bool reconnect : {true, false}) {
    SCOPED_TRACE(reconnect ? "a reconnect" : "a new subscription");
    SetUp();
    ASSERT_EQ(Feed(1'000'008, 777.75), TradeOutcome::Unjudged);
    ASSERT_EQ(Feed(1'000'018, 100.75, 10), TradeOutcome::Unjudged);
    if (reconnect) {
      RebuildSubscriptions();
    } else {
      ResetRTItems();
      ActiveSource = TActiveSource::None;
      SubscribeSymbol(0);
    }
    std::string token;
    ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &sub, token));
    ASSERT_EQ(RTItems.BlockRT[0].Unjudged.Records.size(), 2u);
    // The record that shows the first trade a print: the trade on top stands under it.
    EXPECT_EQ(Feed(27, 101, 10), TradeOutcome::Trade);
    EXPECT_EQ(Heard(), (std::vector<Volume>{17, 27}));
    EXPECT_DOUBLE_EQ(sub.Trades[0].Last, 100.75);
    sub.Trades.clear();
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
  FlushTradeStepMemory();
  std::string good = qvtest::ReadFile(File());
  ASSERT_NE(good.find("Codice=ES"), std::string::npos) << good;
  const std::string bad[] = {
      "[Strumento7]\r\nCodice=FDAX\r\nVolume=nan\r\nSalti=\r\n",
      "[Strumento8]\r\nCodice=FIB\r\nVolume=10\r\nSalti=-5\r\n",
      "[Strumento9]\r\nCodice=ENI\r\nVolume=10\r\nSalti=\r\nSaltiEsclusi=0\r\nSotto=0\r\nSaltiSotto=\r\n"
      "SaltiSottoEsclusi=0\r\nRipreso=0\r\nPosto=0\r\nTenuto=1\r\nTenuto1=1;2;3\r\n",
      "[Strumento10]\r\nCodice=STM\r\nVolume=10\r\nSalti=\r\nSaltiEsclusi=0\r\nSotto=0\r\nSaltiSotto=\r\n"
      "SaltiSottoEsclusi=0\r\nRipreso=0\r\nPosto=0\r\nTenuto=100000\r\n",
  };
  std::ofstream(File(), std::ios::app) << bad[0] << bad[1] << bad[2] << bad[3];
  ResetTradeStepMemory();
  ResetTraceFileOnce();
  for (const char* code : {"FDAX", "FIB", "ENI", "STM"}) {
    TBlockRT rt;
    rt.CodDB = code;
    EXPECT_FALSE(RestoreTradeStep(rt)) << code;
  }
  TBlockRT es;
  es.CodDB = "ES";
  ASSERT_TRUE(RestoreTradeStep(es));
  EXPECT_EQ(es.Refused.Held, 1'500'001);
  EXPECT_EQ(es.SourceVolume, 1'501'001);
  const std::string trace = qvtest::ReadFile(TraceFilePath());
  EXPECT_NE(trace.find("4 strumenti scartati"), std::string::npos) << trace;

  // A folder where the file should be: nothing comes back, nothing breaks.
  std::filesystem::remove(File());
  std::filesystem::create_directories(File());
  ResetTradeStepMemory();
  TBlockRT again;
  again.CodDB = "ES";
  EXPECT_FALSE(RestoreTradeStep(again));
}

}  // namespace
}  // namespace qv
