// The base chart frame's life on the offscreen platform: the load window on a fixed
// clock, history from MariaDB filled without painting, the repaint throttle, the
// subscriptions and their removal, waiting for a source, a load's end and its errors,
// and a frame closed while its history is still streaming.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "FrameServices.h"
#include "TestFrameContext.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "TTestFrame.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SubscriptionsReset.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using qvtest::Instrument;
using qvtest::TTestClock;
using qvtest::TTestFrame;
using qvtest::WaitFor;



// A subscriber of the dispatcher other than a frame.
class TOtherSubscriber final : public IDispatcher {
 public:
  // Counts each live block the dispatcher hands it; the tests only check that it stays registered
  // after a frame's stale token is removed.
  int Records = 0;
  void DispatchData(TBlockRT&) override { ++Records; }
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
};

// Chooses its window and reads nothing.
class TIdleFrame : public TTestFrame {
 public:
  using TTestFrame::TTestFrame;
  // Calling the base class directly bypasses TTestFrame's own LoadHistory, so the window and
  // status are set up but the load only ends when a test calls SendDataDone at a clock time of its
  // choosing.
  void LoadHistory(const TRecSymbol& Symbol) override { TfraGBase::LoadHistory(Symbol); }
};

class FrameTest : public ::testing::Test {
 protected:
  // Every test starts from the same global state: the fixed clock as the only engine service, a
  // symbol master of FDAX, ABC and DEF at indices 0, 1 and 2 (the indices Subscribers checks), no
  // live source, empty live and replay sets, and a shown line frame.
  void SetUp() override {
    qvtest::GuiApp();
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    for (const char* code : {"FDAX", "ABC", "DEF"}) SymbolMaster.push_back(Instrument(code));
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
    frame = MakeFrame(LINEARE, false);
  }
  // The frame is destroyed before the store closes, and the load-end hook, the services and the
  // source are reset, because all of them are global and would otherwise reach the next test.
  void TearDown() override {
    frame.reset();
    qvtest::CloseStore();
    SetLoadEndHook(nullptr);
    InstallEngineServices({});
    ActiveSource = TActiveSource::None;
  }

  // Builds, sizes and shows a frame for the first instrument, with its offline start one day
  // before the clock (DateTime counts in days). The 20 ms pump lets the first paint happen here,
  // so replot counters connected afterwards start from zero.
  template <class Frame = TTestFrame>
  std::unique_ptr<Frame> MakeFrame(GStyle style, bool offline) {
    std::unique_ptr<Frame> f(CreateFrame<Frame>(nullptr, style, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = style;
    request.SymbolIndex = 0;
    request.Symbol = SymbolMaster[0];
    request.Offline = offline;
    request.OfflineStart = clock.now - 1;
    f->SetSelectedGraph(request);
    f->Engine()->SetSymbolParameters(request.Symbol);
    f->resize(781, 450);
    f->show();
    qvtest::Pump(std::chrono::milliseconds(20));  // the first layout and its paint
    return f;
  }

  // One live trade of the first instrument, a millisecond step of the clock later.
  void Trade(TTestFrame& f, double stepMs) {
    // The clock moves before the trade is stamped, so each trade is stepMs later than the one
    // before; the throttle tests choose their spacing through this. The price cycles 4501 to 4506,
    // then 4500.
    clock.AdvanceMs(stepMs);
    live.CodDB = "FDAX";
    live.Time = clock.now;
    live.Last = 4500 + (++trades % 7);
    live.CumVolume += 1;
    live.TradeSize = 1;
    f.DispatchData(live);
  }

  // The test database as the store's, with the schema loaded.
  qvtest::TestDatabase& Database() {
    // Replaces any earlier test database and opens the store on it; callers skip first with
    // QV_SKIP_WITHOUT_TEST_DB, since this needs the server.
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    return *db;
  }

  // An index with no dispatcher in the set counts as zero subscribers, so checks after a reset or
  // a removal need no separate null test.
  int Subscribers(TSubscribeItems& set, std::int32_t index) const {
    const TDispatchData* d = set.DispatcherAt(index);
    return d ? static_cast<int>(d->SubscriberCount()) : 0;
  }

  TTestClock clock;
  std::unique_ptr<TTestFrame> frame;
  std::unique_ptr<qvtest::TestDatabase> db;
  TBlockRT live;
  int trades = 0;
};

// ---- the load's window and the history ----

TEST_F(FrameTest, LoadChoosesItsWindowOnTheInstalledClock) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  // The table is empty here: the load still picks its window and must reach its end with no rows.
  frame->LoadHistory(SymbolMaster[0]);
  EXPECT_EQ(frame->Table(), HistoryTable::Realtime);
  EXPECT_EQ(frame->HistoryDays(), 1);
  EXPECT_NEAR(frame->StartDate(), EncodeDateTime(2026, 2, 27, 0, 1, 0, 0), 1e-9);  // Friday
  EXPECT_NEAR(frame->EndDate(), clock.now, 1e-9);
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGBase::LoadingText);
  EXPECT_EQ(frame->LoadedSymbol().CodDB, "FDAX");
  // Waiting for the end lets the reader finish before the teardown closes the store.
  ASSERT_TRUE(WaitFor([&] { return frame->Dones == 1; }));
}

TEST_F(FrameTest, HistoryFillsWithoutPaintingAndPaintsOnceAtItsEnd) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase& d = Database();
  // 9,000 trades this morning from 09:00 (more than two reader batches), quotes between
  // them, and trades of last Thursday, outside the one-day window.
  d.Execute(
      "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) "
      "SELECT 'FDAX', 2, 46083 + 0.375 + seq / 259200.0, 4500 + seq % 13, seq FROM seq_1_to_9000");
  // 300 quotes, one every ten seconds (8640 per day), Tipo alternating 0 and 1 with no volume; the
  // tiny offset keeps them off the trades' times. None may become a row or a point.
  d.Execute(
      "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) "
      "SELECT 'FDAX', seq % 2, 46083 + 0.375 + seq / 8640.0 + 0.0000001, 4499, 0 FROM seq_1_to_300");
  // Fifty trades one second apart, four days before the clock's day, which the one-day window must
  // leave out.
  d.Execute(
      "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) "
      "SELECT 'FDAX', 2, 46079 + 0.5 + seq / 86400.0, 4400, seq FROM seq_1_to_50");
  // The inserts assume the clock's day is serial 46083; 0.375 of a day is 09:00, and a trade every
  // 1/259200 of a day is a third of a second, so the 9000 trades run from 09:00 to 09:50.
  ASSERT_NEAR(DateOf(clock.now), 46083, 0);
  int replots = 0;
  QObject::connect(frame->Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });

  frame->LoadHistory(SymbolMaster[0]);
  ASSERT_TRUE(WaitFor([&] { return frame->Dones == 1; }));

  // Only the 9000 trades of the window arrive: no quotes and none of the older trades.
  EXPECT_EQ(frame->Rows.size(), 9000u);
  EXPECT_GE(frame->Batches, 3);
  EXPECT_EQ(frame->Engine()->PointCount, 9000);
  EXPECT_EQ(frame->PriceGraph()->dataCount(), 9000);
  // Several batches but one full draw and one replot: the batches fill the graph and only the
  // load's end paints it.
  EXPECT_EQ(frame->FullDraws, 1);
  EXPECT_EQ(replots, 1);
  EXPECT_EQ(frame->StatusBar()->Text(1), "");
  EXPECT_TRUE(frame->Errors.empty());
  // No source yet: the frame waits for one instead of subscribing.
  EXPECT_EQ(frame->Subscribes, 0);
  EXPECT_TRUE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  EXPECT_TRUE(frame->LoadEnded());
}

TEST_F(FrameTest, AFrameClosedOrDestroyedDuringItsLoadReceivesNothingMore) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::TestDatabase& d = Database();
  // 80000 trades, each 1/1000000 of a day apart, so the reader is still streaming when the first
  // delivery arrives.
  d.Execute(
      "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) "
      "SELECT 'FDAX', 2, 46083 + 0.375 + seq / 1000000.0, 4500, seq FROM seq_1_to_80000");
  // Each pass builds its own frame and load, so both the closed case and the destroyed case stop a
  // load in flight.
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    int deliveries = 0;
    auto f = MakeFrame(LINEARE, false);
    f->DeliveryCounter = &deliveries;
    f->LoadHistory(SymbolMaster[0]);
    // Waiting for only the first delivery stops the frame mid-stream.
    ASSERT_TRUE(WaitFor([&] { return deliveries >= 1; }));
    if (destroy) {
      f.reset();
    } else {
      f->Close();
      EXPECT_TRUE(f->Closed());
    }
    // After the close or destruction, 400 ms of event processing must bring no further delivery,
    // and the reader thread must end too.
    const int seen = deliveries;
    qvtest::Pump(std::chrono::milliseconds(400));
    EXPECT_EQ(deliveries, seen);
    EXPECT_TRUE(WaitFor([] { return ReaderThreads::Instance().Running() == 0; }));
    // Only a closed frame is left to inspect: it must not report the load's end or subscribe.
    if (f) {
      EXPECT_EQ(f->Dones, 0);
      EXPECT_EQ(f->Subscribes, 0);
      EXPECT_EQ(Subscribers(RTItems, 0), 0);
    }
  }
}

TEST_F(FrameTest, AReaderErrorIsShownAndTheFrameStaysUnsubscribed) {
  // No database is needed: the error goes straight to the frame, which shows it with the "Errore:
  // " prefix and starts neither the source wait nor the end notice.
  frame->SendDataError("Lost connection to server");
  EXPECT_EQ(frame->StatusBar()->Text(1), "Errore: Lost connection to server");
  EXPECT_FALSE(frame->LoadEnded());
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrNotifyEnd")->isActive());
  EXPECT_EQ(frame->Subscribes, 0);
}

TEST_F(FrameTest, TheLoadEndReachesTheProfileRestore100MsLater) {
  int ends = 0;
  SetLoadEndHook([&] { ++ends; });
  QElapsedTimer elapsed;
  elapsed.start();
  // The hook is not called synchronously; the 90 ms lower bound allows for timer slack on the 100
  // ms delay, and the later pump shows it fires only once.
  frame->SendDataDone();
  EXPECT_EQ(ends, 0);
  ASSERT_TRUE(WaitFor([&] { return ends == 1; }));
  EXPECT_GE(elapsed.elapsed(), 90);
  qvtest::Pump(std::chrono::milliseconds(250));
  EXPECT_EQ(ends, 1);
}

TEST_F(FrameTest, InEccomiModeTheLoadTimeStaysInTheStatusBar) {
  auto idle = MakeFrame<TIdleFrame>(LINEARE, false);
  EccomiMode = true;
  idle->LoadHistory(SymbolMaster[0]);
  clock.AdvanceMs(3127);
  idle->SendDataDone();
  EccomiMode = false;
  EXPECT_EQ(idle->StatusBar()->Text(1), "0.0.3.127");
  // With the mode off, a later end, two hours and a minute on, clears the field instead of showing
  // a time.
  clock.AdvanceMs(2 * 3600000.0 + 61000);
  idle->SendDataDone();
  EXPECT_EQ(idle->StatusBar()->Text(1), "");
}

// ---- live trades and the repaint throttle ----

TEST_F(FrameTest, FiveHundredTradesInASecondPaintTwiceAndOnceMoreAfter750Ms) {
  // Ending the load first lets live trades reach the chart.
  frame->SendDataDone();
  int replots = 0;
  QObject::connect(frame->Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
  // The extra second puts the first trade well past any earlier paint, so it paints at once.
  clock.AdvanceMs(1000);
  for (int i = 0; i < 500; ++i) Trade(*frame, 2);
  EXPECT_EQ(frame->Engine()->PointCount, 500);
  EXPECT_EQ(frame->PriceGraph()->dataCount(), 500);
  EXPECT_EQ(replots, 2);  // the first trade and the first after 500 ms
  EXPECT_TRUE(qvtest::Child<QTimer>(frame, "TmrRepaint")->isActive());
  QElapsedTimer elapsed;
  elapsed.start();
  // The pending timer paints the remaining trades; the wall-clock bound shows it waited rather
  // than painting immediately.
  ASSERT_TRUE(WaitFor([&] { return replots == 3; }, 3000));
  EXPECT_GE(elapsed.elapsed(), 500);
  // With no new trades, no further replot comes and the timer stops.
  qvtest::Pump(std::chrono::milliseconds(900));
  EXPECT_EQ(replots, 3);
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrRepaint")->isActive());
}

TEST_F(FrameTest, ASecondTradeWithin500MsIsPaintedByTheTimer) {
  frame->SendDataDone();
  int replots = 0;
  QObject::connect(frame->Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
  // 1000 ms after the load's end: painted immediately. The next trade, 100 ms later, is left to
  // the timer.
  Trade(*frame, 1000);
  EXPECT_EQ(replots, 1);
  Trade(*frame, 100);
  EXPECT_EQ(replots, 1);
  QElapsedTimer elapsed;
  elapsed.start();
  ASSERT_TRUE(WaitFor([&] { return replots == 2; }, 3000));
  EXPECT_GE(elapsed.elapsed(), 650);
  // The timer's repaint keeps the last immediate one as the reference.
  Trade(*frame, 450);
  EXPECT_EQ(replots, 3);
}

// ---- subscriptions ----

TEST_F(FrameTest, SubscribingAgainReplacesTheRegistrationAndTheFrameTakesItAlong) {
  // A second call yields a new token and still only one registration for symbol 0; destroying the
  // frame removes it.
  frame->SubscribeRealtime();
  const std::string first = frame->LiveSubscription().Token();
  frame->SubscribeRealtime();
  EXPECT_NE(frame->LiveSubscription().Token(), first);
  EXPECT_EQ(Subscribers(RTItems, 0), 1);
  frame.reset();
  EXPECT_EQ(Subscribers(RTItems, 0), 0);
}

TEST_F(FrameTest, AnOfflineFrameSubscribesToTheReplaySet) {
  // The offline flag sends the registration to OfflineItems and leaves RTItems untouched, and
  // unsubscribing removes it from there.
  auto offline = MakeFrame(LINEARE, true);
  offline->SubscribeRealtime();
  EXPECT_EQ(Subscribers(OfflineItems, 0), 1);
  EXPECT_EQ(Subscribers(RTItems, 0), 0);
  offline->UnsubscribeRealtime();
  EXPECT_EQ(Subscribers(OfflineItems, 0), 0);
}

TEST_F(FrameTest, ATokenFromBeforeAResetRemovesNobodyElse) {
  // The reset discards the set the frame's token belongs to; the other subscriber then registers
  // on the new dispatcher for symbol 0. The frame's stale token, on unsubscribe and on
  // destruction, must leave that subscriber in place.
  frame->SubscribeRealtime();
  ResetRTItems();
  TOtherSubscriber other;
  SubscribeSymbol(0);
  std::string token;
  ASSERT_TRUE(AddSubscriber(RTItems.DispatcherAt(0), &other, token));
  frame->UnsubscribeRealtime();
  frame.reset();
  EXPECT_EQ(Subscribers(RTItems, 0), 1);
  // Removes the stack-allocated subscriber before it goes out of scope.
  RemoveSubscriber(RTItems.DispatcherAt(0), token);
}

TEST_F(FrameTest, ASymbolListSubscribesTheCodesFoundAndKeepsItsEntriesAligned) {
  auto multi = MakeFrame(SIN_QORVEND, false);
  // Entries are split at ';', trimmed, and lose a " Historical" suffix in any letter case. XYZ is
  // not in the symbol master, so its token stays empty while the token list keeps one slot per
  // entry.
  multi->SetSymbolList("ABC;XYZ Historical; DEF;FDAX hIsToRiCaL ");
  ASSERT_TRUE(multi->SymbolList().has_value());
  EXPECT_EQ(*multi->SymbolList(), (std::vector<std::string>{"ABC", "XYZ", "DEF", "FDAX"}));
  multi->AddSubscriptionList(*multi);
  ASSERT_EQ(multi->TokenList().size(), 4u);
  EXPECT_FALSE(multi->TokenList()[0].Empty());
  EXPECT_TRUE(multi->TokenList()[1].Empty());
  EXPECT_FALSE(multi->TokenList()[2].Empty());
  // Indices 0, 1 and 2 are FDAX, ABC and DEF in the symbol master.
  for (std::int32_t i : {0, 1, 2}) EXPECT_EQ(Subscribers(RTItems, i), 1) << i;
  multi->AddSubscriptionList(*multi);  // again: still once each
  for (std::int32_t i : {0, 1, 2}) EXPECT_EQ(Subscribers(RTItems, i), 1) << i;
  multi->UnsubscribeRealtime();
  for (std::int32_t i : {0, 1, 2}) EXPECT_EQ(Subscribers(RTItems, i), 0) << i;
  // Subscribed again only to show that a new list clears these registrations.
  multi->AddSubscriptionList(*multi);
  multi->SetSymbolList("ABC");  // a new list drops the old registrations
  for (std::int32_t i : {0, 1, 2}) EXPECT_EQ(Subscribers(RTItems, i), 0) << i;
}

TEST_F(FrameTest, WithoutASourceTheFrameSubscribesOnceOneConnects) {
  frame->SendDataDone();
  EXPECT_TRUE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  // The 10-second wait is shortened to 5 ms so that retries run during the pump; with no source,
  // none of them subscribes.
  EXPECT_EQ(qvtest::Child<QTimer>(frame, "TmrReqToIB")->interval(), 10000);
  qvtest::Child<QTimer>(frame, "TmrReqToIB")->setInterval(5);
  qvtest::Pump(std::chrono::milliseconds(60));
  EXPECT_EQ(frame->Subscribes, 0);
  ActiveSource = TActiveSource::IWT3Open;
  ASSERT_TRUE(WaitFor([&] { return frame->Subscribes == 1; }));
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  EXPECT_EQ(Subscribers(RTItems, 0), 1);
}

TEST_F(FrameTest, RenewalReachesOnlyOpenLiveFramesThatEndedTheirLoad) {
  // Four kinds of frame: ended and live, offline, closed after its end, and still loading. Only
  // the first may subscribe on renewal.
  auto offline = MakeFrame(LINEARE, true);
  auto closed = MakeFrame(LINEARE, false);
  auto loading = MakeFrame(LINEARE, false);
  ActiveSource = TActiveSource::IWT3Open;
  for (TTestFrame* f : {frame.get(), offline.get(), closed.get()}) f->SendDataDone();
  closed->Close();
  // The counters are zeroed after the loads end, so only subscriptions made by the renewal are
  // counted.
  for (TTestFrame* f : {frame.get(), offline.get(), closed.get(), loading.get()}) f->Subscribes = 0;
  for (TTestFrame* f : {frame.get(), offline.get(), closed.get(), loading.get()}) f->RenewSubscription();
  EXPECT_EQ(frame->Subscribes, 1);
  EXPECT_EQ(offline->Subscribes, 0);
  EXPECT_EQ(closed->Subscribes, 0);
  EXPECT_EQ(loading->Subscribes, 0);
}

// A live source of a kind no chart knows: it rebuilds the live set and says so.
class TAnotherSource {
 public:
  // Changes the source, rebuilds the live set and raises the reset without any chart-specific
  // call, standing in for any source.
  void Connected() {
    ActiveSource = TActiveSource::IWT3Open;
    ResetRTItems();
    RaiseSubscriptionsReset();
  }
};

TEST_F(FrameTest, AResetRaisedByAnySourceSubscribesEveryLiveFrameAgain) {
  auto loading = MakeFrame(LINEARE, false);
  ActiveSource = TActiveSource::IWT3Open;
  frame->SendDataDone();
  ASSERT_EQ(Subscribers(RTItems, 0), 1);
  // The counter is zeroed so only the subscription made by the reset counts; the set still holds
  // one registration afterwards.
  frame->Subscribes = 0;
  TAnotherSource().Connected();
  EXPECT_EQ(frame->Subscribes, 1);
  EXPECT_EQ(loading->Subscribes, 0);  // it subscribes at the end of its load
  EXPECT_EQ(Subscribers(RTItems, 0), 1);
  frame.reset();
  // After destruction the frame no longer answers the reset, so symbol 0 stays without
  // subscribers.
  RaiseSubscriptionsReset();  // a destroyed frame is no longer reached
  EXPECT_EQ(Subscribers(RTItems, 0), 0);
}

TEST_F(FrameTest, AFrameTakesItsStyleAndContextAtCreationNotFromTheProgramsState) {
  QV_SKIP_WITHOUT_TEST_DB();
  // The context carries its own profile and download folder and no store; the program's globals
  // are set to different values to show the frame ignores them.
  QTemporaryDir pictures, downloads;
  TProfileRec profile;
  profile.PathImg = pictures.path().toStdString();
  profile.GMaxLinearData = 50000;
  profile.GSwapLinearData = 20000;
  TFrameContext context;  // no store
  context.Profile = &profile;
  context.DownloadDir = downloads.path().toStdString() + "/";
  // The program's state says something else: the frame does not look at it.
  SelectedGraph.Style = IST_5;
  const TProfileRec savedProfile = CurProfile;
  CurProfile.PathImg = "/nonexistent/pictures";
  CurProfile.GMaxLinearData = 40000;
  Database();  // the program has a store

  std::unique_ptr<TTestFrame> f(CreateFrame<TTestFrame>(nullptr, LINEARE, context));
  EXPECT_EQ(f->Engine()->ChartType, LINEARE);
  // The capacity comes from the context's profile (50000), not from the program's 40000.
  EXPECT_EQ(f->Engine()->Capacity, 50000);
  EXPECT_EQ(f->PictureFile().parent_path(), std::filesystem::path(pictures.path().toStdString()));
  EXPECT_EQ(f->DownloadPath("a.txt"), std::filesystem::path(downloads.path().toStdString()) / "a.txt");
  // Its context has no store, whatever the program has: the load fails with its error.
  TSelectedGraph request;
  request.Style = LINEARE;
  request.Symbol = SymbolMaster[0];
  f->SetSelectedGraph(request);
  // The program's store is open, but the context has none: the load throws and no reader thread is
  // started.
  EXPECT_THROW(f->LoadHistory(SymbolMaster[0]), std::runtime_error);
  EXPECT_EQ(ReaderThreads::Instance().Running(), 0);
  // A profile setting changed while the chart is open counts from then on.
  profile.PathImg = downloads.path().toStdString();
  EXPECT_EQ(f->PictureFile().parent_path(), std::filesystem::path(downloads.path().toStdString()));
  CurProfile = savedProfile;
}

}  // namespace
}  // namespace qv
