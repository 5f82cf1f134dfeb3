// The line chart in its chart window: opened from the style table's LINEARE row, it
// loads its history from MariaDB and moves with trades of the IW T3 test peer; opened
// offline, it moves with the store's replay of the stored day.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>

#include <memory>
#include <set>

#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "T3ChartSource.h"
#include "FrameServices.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "EngineFormat.h"
#include "engine/TickFixture.h"
#include "store/TReplay.h"
#include "dispatch/TDispatchData.h"
#include "app/Globals.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/t3/T3LineServer.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using qvtest::WaitFor;

// The tick fixture's day in the store, the engine's clock at a given time of that day.
struct StoredTickDay {
  explicit StoredTickDay(double TimeOfDay) {
    qvtest::GuiApp();
    clock.now = qv::test::kFixtureToday + TimeOfDay;
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    qvtest::OnlyInstrument(qv::test::TickFixtureSymbol());
    ActiveSource = TActiveSource::None;
    qvtest::StoreTickRows(db);
    qvtest::OpenStore(db);
  }
  ~StoredTickDay() {
    qvtest::CloseStore();
    InstallEngineServices({});
  }
  qvtest::TTestClock clock;
  qvtest::TestDatabase db;
};

TEST(LineChartWindowTest, TheLineChartOpensFromItsRowAndMovesWithT3PeerTrades) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::GuiApp();
  InstallEngineServices({});  // the source stamps trades with the system clock
  qvtest::OnlyInstrument(qvtest::Instrument("FDAX", 2, 1));
  qvtest::TestDatabase db;
  const DateTime now = qv::Now();
  for (int i = 0; i < 200; ++i)
    db.Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, " +
               FloatToText(now - (200 - i) / 86400.0) + ", " + std::to_string(4500 + i % 5) + ", " +
               std::to_string(i + 1) + ")");
  qvtest::OpenStore(db);
  peers::TT3LineServer server;
  auto source = qvtest::ConnectToT3Peer(server);
  ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));

  {
    TfrmMain main;
    const TSelectedGraph r = qvtest::ChartRequest(LINEARE);
    TfrmContainer* w = TfrmContainer::Open(r, &main);
    EXPECT_EQ(w->windowTitle(), "FDAX Lin");
    ASSERT_EQ(w->Frames.size(), 1u);
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames[0]);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitFor([&] { return f->LoadEnded(); }));
    EXPECT_EQ(f->Engine()->PointCount, 200);
    EXPECT_EQ(f->DrawnCount(), 200);
    EXPECT_FALSE(f->Chart()->Title()->text().isEmpty());
    ASSERT_TRUE(server.WaitForSubscription("IW.FDAX", 5000));

    int replots = 0;
    QObject::connect(f->Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
    // The first line only sets the quotes; then each line is a trade.
    std::vector<std::string> lines = {"IW.FDAX|4501|4500||1000"};
    for (int i = 1; i <= 5; ++i)
      lines.push_back("IW.FDAX|4511|4510|" + std::to_string(4510 + i) + "|" + std::to_string(1000 + i));
    ASSERT_TRUE(server.SendLines("IW.FDAX", lines));
    ASSERT_TRUE(WaitFor([&] { return f->Engine()->PointCount == 205; }));
    EXPECT_EQ(f->DrawnCount(), 205);
    EXPECT_EQ(f->Plots().PriceLine->Value(204), 4515);
    // Painted through the throttle: the last change reaches the screen.
    ASSERT_TRUE(WaitFor([&] { return replots >= 1 && !qvtest::Child<QTimer>(f, "TmrRepaint")->isActive(); }, 3000));
    EXPECT_LE(replots, 3);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  qvtest::DisconnectT3Peer(source);
  qvtest::CloseStore();
  ActiveSource = TActiveSource::None;
}

// In its chart window, at the window's first size and maximised: the mouse over the
// price pane and over a histogram writes the read-out into the window's box right of
// "Snd".
TEST(LineChartWindowTest, TheReadOutBoxFollowsTheMouseAtEverySize) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoredTickDay day(0.9);
  {
    TfrmMain main;
    main.resize(1400, 1000);
    main.show();
    TfrmContainer* w = TfrmContainer::Open(qvtest::ChartRequest(LINEARE), &main);
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitFor([&] { return f->LoadEnded(); }, 10000));
    ASSERT_GT(f->Engine()->PointCount, 10);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    for (const bool maximised : {false, true}) {
      SCOPED_TRACE(maximised ? "maximised" : "first size");
      if (maximised) sub->showMaximized();
      qvtest::Pump(std::chrono::milliseconds(50));
      auto move = [&](QPointF p) {
        QMouseEvent e(QEvent::MouseMove, p, f->Chart()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f->Chart(), &e);
        return w->stCursorPos->text().toStdString();
      };
      const QRect price = f->Panes().PriceRect->rect();
      const std::string atPrice = move(price.center());
      EXPECT_NE(atPrice.find(':'), std::string::npos) << atPrice;  // hh:nn:ss - price
      EXPECT_NE(atPrice.find(" - "), std::string::npos) << atPrice;
      const std::string atHistogram = move(f->Panes().Hist2Rect->rect().center());
      EXPECT_NE(atHistogram.find(" - "), std::string::npos) << atHistogram;  // price - volume
      EXPECT_EQ(atHistogram.find(':'), std::string::npos) << atHistogram;
    }
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A replay window opened at the morning of the stored day: the history ends at that
// moment, then every replayed trade is drawn as it comes, painted at most twice a second.
TEST(LineChartWindowTest, AnOfflineLineChartMovesTradeByTradeWhileItsDayIsReplayed) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoredTickDay day(0.5);
  qvtest::TestDatabase& db = day.db;
  const DateTime start = qv::test::kFixtureToday + EncodeTime(9, 30, 0, 0);
  int replayed = 0;
  for (const auto& r : qv::test::kTickRows) replayed += r.Time >= start && r.Tipo == 2 ? 1 : 0;
  ASSERT_GT(replayed, 20);

  // Sees each replayed row after the chart: subscribed once the chart has loaded.
  struct Probe final : IDispatcher {
    TfraGLineare* f = nullptr;
    std::vector<int> drawn;
    int outOfStep = 0;
    void DispatchData(TBlockRT&) override {}
    void DispatchBidAsk(TBlockBA) override {}
    void DispatchOfflineData(TBlockRT rec) override {
      if (rec.Tipo != 2) return;
      drawn.push_back(f->DrawnCount());
      if (f->DrawnCount() != f->Engine()->PointCount) ++outOfStep;
    }
  } probe;

  {
    TSelectedGraph r = qvtest::ChartRequest(LINEARE);
    r.Offline = true;
    r.OfflineStart = start;
    OfflineSymbolIndex = 0;
    TfrmContainer* w = TfrmContainer::Open(r, nullptr, false);
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitFor([&] { return f->LoadEnded(); }, 10000));
    const int loaded = f->Engine()->PointCount;
    ASSERT_GT(loaded, 0);
    EXPECT_EQ(f->DrawnCount(), loaded);
    EXPECT_LT(f->Engine()->PointTime.at(static_cast<std::size_t>(loaded - 1)), start);
    probe.f = f;
    std::string token;
    ASSERT_TRUE(AddSubscriber(OfflineItems.DispatcherAt(0), &probe, token));

    int replots = 0;
    QObject::connect(f->Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
    QElapsedTimer took;
    took.start();
    TReplay& replay = Store->Replay();
    replay.PlayOffline(0, db.Settings(), start);
    replay.SetPlaySpeed(6);  // 20 ms a row
    ASSERT_TRUE(WaitFor([&] { return !replay.Running(); }, 30000));
    ASSERT_TRUE(WaitFor([&] { return !qvtest::Child<QTimer>(f, "TmrRepaint")->isActive(); }, 3000));
    const double seconds = took.elapsed() / 1000.0;

    ASSERT_EQ(static_cast<int>(probe.drawn.size()), replayed);
    EXPECT_EQ(probe.outOfStep, 0);
    // One point per trade: the chart moved by steps, not once at the end.
    const std::set<int> steps(probe.drawn.begin(), probe.drawn.end());
    EXPECT_GT(static_cast<int>(steps.size()), replayed / 2);
    EXPECT_GT(f->Engine()->PointCount, loaded + replayed / 2);
    EXPECT_EQ(f->DrawnCount(), f->Engine()->PointCount);
    EXPECT_EQ(f->Plots().PriceLine->Value(f->DrawnCount() - 1), f->Engine()->LastPrice);
    EXPECT_GE(replots, 1);
    EXPECT_LE(replots, 2 * seconds + 2) << seconds << " s";
    RemoveSubscriber(OfflineItems.DispatcherAt(0), token);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ResetOfflineItems();
}

}  // namespace
}  // namespace qv
