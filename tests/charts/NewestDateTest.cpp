// The frames that count their range back from the newest stored date ask for it on the
// reader's thread: a database that does not answer holds no window while they load, and
// against the real server the range still starts there.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "TCalcClass.h"
#include "TfraGHLOC.h"
#include "TfraGHLOCDaily.h"
#include "TfraGIst10Swing.h"
#include "TfraGIst5_Irregular.h"
#include "db/Connection.h"
#include "peers/silent/SilentPeer.h"
#include "support/GuiApp.h"
#include "support/TimeBudget.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct NewestDateCase {
  const char* name;
  GStyle style;
  std::function<TfraGBase*(const TSelectedGraph&)> make;
};

template <class Frame>
std::function<TfraGBase*(const TSelectedGraph&)> Maker() {
  return [](const TSelectedGraph& r) { return qvtest::NewFrame<Frame>(r, 1); };
}

const NewestDateCase Frames[] = {
    {"bars B", CVBARS_B, Maker<TfraGHLOC>()},
    {"daily bars", CVBARS_DAILY, Maker<TfraGHLOCDaily>()},
    {"ten swings", IST_10SWING, Maker<TfraGIst10Swing>()},
    {"chosen ranges", IST_5IRREGULAR, Maker<TfraGIst5_Irregular>()},
};

class NewestDateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    TRecSymbol s = qvtest::Instrument("FDAX");
    s.Tick = 0.5;  // the swing chart loads nothing without one
    qvtest::OnlyInstrument(s);
  }
  void TearDown() override { qvtest::CloseStore(); }
};

TEST_F(NewestDateTest, ASilentDatabaseHoldsNoWindowWhileFramesLoad) {
  peers::TSilentPeer silent;
  Store = new TQVDatabase();
  db::ConnectionSettings settings;
  settings.host = "127.0.0.1";
  settings.port = static_cast<unsigned>(silent.Port());
  settings.user = "nobody";
  Store->UseConnectionSettings(settings);
  for (const NewestDateCase& c : Frames) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TfraGBase> f(c.make(qvtest::FrameRequest(c.style)));
    f->ApplyViewSettings();
    const auto start = Clock::now();
    f->LoadHistory(f->SelectedGraph().Symbol);
    // The store's own link would wait for its connect time-out; a reader's wait is not the window's.
    EXPECT_LT(Clock::now() - start, qvtest::BudgetBelow(2s, db::ConnectTimeout));
    EXPECT_TRUE(qvtest::WaitFor([&] { return silent.Accepted() > 0; }, 5000)) << "the reader went to the server";
    f.reset();  // cancels the reader waiting on the server
  }
  const auto start = Clock::now();
  ReaderThreads::Instance().CancelAndJoinAll();
  // A reader that did not stop at its cancel would end at its connect time-out.
  EXPECT_LT(Clock::now() - start, qvtest::BudgetBelow(5s, db::ConnectTimeout));
}

// Bars B reach back 455 days from the newest stored tick, whatever today is.
TEST_F(NewestDateTest, BarsBCountBackFromTheNewestStoredTick) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase db;
  qvtest::OpenStore(db);
  const DateTime newest = EncodeDateTime(2025, 6, 3, 10, 0, 0, 0);  // long before today
  db.Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, " +
             calcfmt::FloatToStr(newest) + ", 100, 1)");
  // One bar a day at noon from 600 days before the newest tick to its day.
  std::string bars = "INSERT INTO barreB (CodIB, OP, HI, LO, CL, Data, VSI) VALUES ";
  for (int d = 600; d >= 0; --d)
    bars += std::string(d == 600 ? "" : ",") + "('FDAX', 100, 101, 99, 100.5, " +
            calcfmt::FloatToStr(DateOf(newest) - d + 0.5) + ", 0)";
  db.Execute(bars);
  std::unique_ptr<TfraGBase> f(Frames[0].make(qvtest::FrameRequest(CVBARS_B)));
  f->ApplyViewSettings();
  f->LoadHistory(f->SelectedGraph().Symbol);
  ASSERT_TRUE(qvtest::LoadedOrFailed(*f)) << f->StatusBar()->Text(1);
  const TCalcClass& e = *f->Engine();
  ASSERT_EQ(f->HistoryDays(), 455);
  ASSERT_EQ(e.BarCount, 456) << "the bars of the 455 days before the newest tick and of its day";
  EXPECT_EQ(e.BarTime[0], DateOf(newest) - 455 + 0.5);
  EXPECT_EQ(e.BarTime[455], DateOf(newest) + 0.5);
}

}  // namespace
}  // namespace qv
