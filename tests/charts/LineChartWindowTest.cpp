// The line chart in its chart window: opened from the style table's LINEARE row, it
// loads its history from MariaDB and moves with trades of the IW T3 test peer; opened
// offline, it moves with the store's replay of the stored day. As painted at every size:
// the range and from-point histograms on their own volume scale, and 'TAB' only over
// trades whose side is known.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "AxisPixels.h"
#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ClickPicture.h"
#include "ChartTestKit.h"
#include "T3ChartSource.h"
#include "FrameServices.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "THorizontalBars.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TraderScreens.h"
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
#include "support/PaintedPixels.h"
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

// ---- the histograms beside the price and 'TAB', as painted at every size ----

using qvtest::TScreen;

// A line chart window of the store in the main window at the screen's size, its load
// ended; null frame when it did not load.
std::pair<TfrmContainer*, TfraGLineare*> OpenShown(TfrmMain& main, const TScreen& screen, const TSelectedGraph& r) {
  main.resize(screen.main);
  qvtest::Pump(std::chrono::milliseconds(20));
  TfrmContainer* w = TfrmContainer::Open(r, &main);
  auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
  if (!f || !WaitFor([&] { return f->LoadEnded(); }, 10000)) return {w, nullptr};
  if (screen.maximised) qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMaximized();
  qvtest::Pump(std::chrono::milliseconds(50));
  return {w, f};
}

void CloseShown(TfrmContainer* w) {
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A right click on the price pane at point i, as a pick of the armed tool.
void PickAt(TfraGLineare& f, int i) {
  const QPointF p(f.Panes().AxBottom->coordToPixel(i + 0.5), f.Panes().PriceRect->rect().center().y());
  qvtest::ClickAt(f.Chart(), p, Qt::RightButton);
}

// A histogram pane as painted, on a volume scale up to Top: each level's bar reaches its
// share of Top, the point of control as far as its own share (the pane's edge when it sets
// the scale); the scale is labelled up to about Top. Levels under a marker (at the
// prices Marked) are left out.
void ExpectPaintedOnScale(TfraGLineare& f, QCPAxisRect* Pane, const TArrIstOggiIeri& h, double Top,
                          std::initializer_list<double> Marked) {
  ASSERT_FALSE(h.Empty);
  f.Chart()->replot();
  const QImage shown = qvtest::Grabbed(*f.Chart());
  const QRect pane = Pane->rect();
  QCPAxis* prices = Pane->axis(QCPAxis::atLeft);
  QCPAxis* volumes = Pane->axis(QCPAxis::atBottom);
  // From the pane's left edge to the last pixel of the bar's fill or outline on its middle row.
  auto reach = [&](double price) {
    const int y = qRound(prices->coordToPixel(price));
    int end = pane.left();
    for (int x = pane.left(); x <= pane.right(); ++x) {
      const QColor c = QColor::fromRgb(shown.pixel(x, y));
      if (qvtest::ColourDistance(c, BgrColour(clSilver)) <= 60 || qvtest::ColourDistance(c, Qt::white) <= 60) end = x;
    }
    return end - pane.left();
  };
  const double step = prices->coordToPixel(h.Low) - prices->coordToPixel(h.High);
  const double rowsPerLevel = h.LevelCount() > 1 ? step / (h.LevelCount() - 1) : 0;
  int proportional = 0;
  for (int i = 0; i < h.LevelCount(); ++i) {
    const double price = h.Prezzi[static_cast<std::size_t>(i)];
    const double volume = h.Volumi[static_cast<std::size_t>(i)];
    const double y = prices->coordToPixel(price);
    // Bars the pane's edge cuts, those under a marker and those as short as the axis' tick
    // marks are left out.
    const double share = volume / Top * pane.width();
    const bool marked = std::any_of(Marked.begin(), Marked.end(), [&](double m) {
      return std::fabs(prices->coordToPixel(m) - y) < std::max(rowsPerLevel, 6.0);
    });
    if (y < pane.top() + 3 || y > pane.bottom() - 3 || marked || share < 10) continue;
    ++proportional;
    EXPECT_NEAR(reach(price), share, 4) << "level " << price << ": " << volume << " on a scale to " << Top;
  }
  EXPECT_GE(proportional, 3) << "bars shorter than the point of control's";
  const auto poc = std::max_element(h.Volumi.begin(), h.Volumi.end());
  EXPECT_GE(reach(h.Prezzi[static_cast<std::size_t>(poc - h.Volumi.begin())]), *poc / Top * pane.width() - 8)
      << "the point of control's bar reaches as far as its volume";
  ASSERT_FALSE(volumes->tickVector().isEmpty());
  EXPECT_GE(volumes->tickVector().back(), Top / 2) << "the volume scale runs up to the histogram's";
  EXPECT_LE(volumes->range().upper, Top * 1.05);
  const QRect labels = qvtest::AxisLabelBand(volumes);
  EXPECT_GE(qvtest::PixelsUnlike(shown, labels, qvtest::DominantColour(shown, labels), qvtest::kReadableDistance),
            qvtest::kTextPixels)
      << "the volumes labelled";
}

double LargestVolume(const TArrIstOggiIeri& h) { return *std::max_element(h.Volumi.begin(), h.Volumi.end()); }

// The right histogram on a scale of its own: its point of control reaches the pane's edge.
void ExpectRightHistogramOnItsOwnScale(TfraGLineare& f, const TArrIstOggiIeri& h) {
  ASSERT_EQ(f.Plots().YesterdayBars->LevelCount(), h.LevelCount());
  ExpectPaintedOnScale(f, f.Panes().Hist2Rect, h, LargestVolume(h), {h.LastPrice});
}

// "Rg" and "Pt" on a day without a trade yet (yesterday's history, the right pane empty)
// and "Pt" in an offline window whose right pane showed today's larger histogram: each
// fills the right pane on a volume scale of its own, on both screens at the window's
// opening size and maximised.
TEST(LineChartWindowTest, RangeAndFromPointHistogramsFitTheirOwnVolumeScaleAtEverySize) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoredTickDay day(8.0 / 24);
  TfrmMain main;
  main.show();
  for (const TScreen& screen : qvtest::kScreens) {
    SCOPED_TRACE(screen.name);
    {
      SCOPED_TRACE("realtime before today's first trade");
      day.clock.now = test::kFixtureToday + 8.0 / 24;
      const auto [w, f] = OpenShown(main, screen, qvtest::ChartRequest(LINEARE));
      ASSERT_NE(f, nullptr);
      const int n = f->Engine()->PointCount;
      ASSERT_GT(n, 50);
      ASSERT_TRUE(f->Engine()->IstoOggi.Empty);
      ASSERT_EQ(f->Plots().YesterdayBars->LevelCount(), 0) << "the right pane starts empty";
      w->ToolBIstON->click();
      PickAt(*f, n / 2);
      {
        SCOPED_TRACE("Pt");
        ExpectRightHistogramOnItsOwnScale(*f, f->Engine()->IstoFromPoint());
      }
      w->ToolBIstOff->click();
      PickAt(*f, 10);
      PickAt(*f, n - 10);
      {
        SCOPED_TRACE("Rg");
        ExpectRightHistogramOnItsOwnScale(*f, f->Engine()->IstoRange());
      }
      CloseShown(w);
    }
    {
      SCOPED_TRACE("offline, Pt after today's histogram");
      day.clock.now = test::kFixtureToday + 0.95;
      TSelectedGraph r = qvtest::ChartRequest(LINEARE);
      r.Offline = true;
      r.OfflineStart = test::kFixtureToday + 0.9;
      OfflineSymbolIndex = 0;
      const auto [w, f] = OpenShown(main, screen, r);
      ASSERT_NE(f, nullptr);
      const TCalcClass& c = *f->Engine();
      ASSERT_FALSE(c.IstoOggi.Empty);
      ASSERT_EQ(f->Plots().YesterdayBars->LevelCount(), c.IstoOggi.LevelCount()) << "today's histogram on the right";
      w->ToolBIstON->click();
      PickAt(*f, c.PointCount - 40);
      const TArrIstOggiIeri& h = c.IstoFromPoint();
      ASSERT_FALSE(h.Empty);
      ASSERT_LT(*std::max_element(h.Volumi.begin(), h.Volumi.end()), 0.6 * c.IstoOggi.MaxVolume)
          << "a histogram smaller than the one it replaces";
      ExpectRightHistogramOnItsOwnScale(*f, h);
      CloseShown(w);
      ResetOfflineItems();
    }
  }
}

// "Istogrammi - Asse X uguale!" puts both histograms on one volume scale: after "Pt" on
// today's trades and live trades that grow both, each pane is painted on the scale of the
// larger, not on the one it had before the trades.
TEST(LineChartWindowTest, OnOneVolumeScaleBothHistogramsFollowTheLargerAsTradesComeIn) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoredTickDay day(0.9);
  TfrmMain main;
  main.show();
  const auto [w, f] = OpenShown(main, qvtest::kScreens[0], qvtest::ChartRequest(LINEARE));
  ASSERT_NE(f, nullptr);
  QAction* same = qvtest::Child<QAction>(w->PopCharts, "mnuIsto");
  ASSERT_TRUE(same->isEnabled());
  same->trigger();
  ASSERT_TRUE(same->isChecked());
  const TCalcClass& c = *f->Engine();
  w->ToolBIstON->click();
  PickAt(*f, c.PointCount - 60);
  ASSERT_FALSE(c.IstoFromPoint().Empty);
  // Trades of one price, below a block trade each, past the larger histogram's top.
  const double before = c.IstoOggi.MaxVolume;
  for (int k = 1; c.IstoOggi.MaxVolume < 1.5 * before; ++k) {
    TBlockRT t;
    t.CodDB = "FIB";
    t.Time = c.LastTime + 1 / 86400.0;
    t.Last = t.High = t.Low = c.LastPrice;
    t.CumVolume = c.ArTotVolume.back() + test::kFixtureBlockTrade - 1;
    t.Tipo = static_cast<std::uint8_t>(k % 2);
    f->DispatchData(t);
    ASSERT_LT(k, 100);
  }
  const double top = std::max(c.IstoOggi.MaxVolume, LargestVolume(c.IstoFromPoint()));
  const double bpv = c.PointBPV.back();
  {
    SCOPED_TRACE("today's, left");
    ExpectPaintedOnScale(*f, f->Panes().Hist1Rect, c.IstoOggi, top, {c.IstoOggi.LastPrice, bpv});
  }
  {
    SCOPED_TRACE("from the point, right");
    ExpectPaintedOnScale(*f, f->Panes().Hist2Rect, c.IstoFromPoint(), top, {c.IstoFromPoint().LastPrice});
  }
  EXPECT_EQ(f->Panes().Custom[2]->range(), f->Panes().Custom[4]->range());
  CloseShown(w);
}

// 'TAB''s light cyan in the price pane as painted, left of column x and from it on: the
// pixels on each side and the rows the right side spans; the 30-minute markers, of the
// same colour, left out.
struct TTabPixels {
  int Before = 0, After = 0;
  int AfterTop = -1, AfterBottom = -1;
};

TTabPixels TabPixelsAround(TfraGLineare& f, double x) {
  f.Chart()->replot();
  const QImage shown = qvtest::Grabbed(*f.Chart());
  const QRect pane = f.Panes().PriceRect->rect();
  std::vector<QRect> markers;
  for (QCPGraph* g : {f.Plots().Sum30PriceMark, f.Plots().Sum30AccMark})
    if (g->dataCount() == 1) {
      const QPointF at = g->coordsToPixels(g->data()->at(0)->key, g->data()->at(0)->value);
      markers.emplace_back(at.toPoint() - QPoint(8, 8), QSize(17, 17));
    }
  const QColor tab = BgrColour(0xFFFF80);
  TTabPixels t;
  for (int y = pane.top(); y <= pane.bottom(); ++y)
    for (int px = pane.left(); px <= pane.right(); ++px) {
      if (std::any_of(markers.begin(), markers.end(), [&](const QRect& m) { return m.contains(px, y); })) continue;
      if (qvtest::ColourDistance(QColor::fromRgb(shown.pixel(px, y)), tab) > 40) continue;
      if (px < x) {
        ++t.Before;
        continue;
      }
      ++t.After;
      if (t.AfterTop < 0) t.AfterTop = y;
      t.AfterBottom = y;
    }
  return t;
}

// "Ser" once from the new window's preset (price and average): 'TAB' among the series.
void ShowTab(TfrmContainer& w, TfraGLineare& f) {
  qvtest::Click(w.ToolBHideLinearSeries);
  ASSERT_TRUE(f.SeriesActive(1));
}

// The realtime chart reads the days before today as trades only, without the quotes that
// tell a buy from a sell: 'TAB' (buyers minus sellers) is drawn from the first trade of
// today after a bid and an ask, on a scale of its own points, not as a ramp of "all
// buying" over yesterday; before today's first trade it is not drawn at all. Both screens, opening size and maximised.
TEST(LineChartWindowTest, TabIsDrawnOnlyWhereTheTradesSidesAreKnownAtEverySize) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoredTickDay day(0.9);
  TfrmMain main;
  main.show();
  for (const TScreen& screen : qvtest::kScreens) {
    SCOPED_TRACE(screen.name);
    {
      SCOPED_TRACE("yesterday's trades and today's rows");
      day.clock.now = test::kFixtureToday + 0.9;
      const auto [w, f] = OpenShown(main, screen, qvtest::ChartRequest(LINEARE));
      ASSERT_NE(f, nullptr);
      ShowTab(*w, *f);
      const TCalcClass& c = *f->Engine();
      ASSERT_GT(c.TodayFirstPoint, 50);
      ASSERT_GE(c.SideKnownFrom, c.TodayFirstPoint);
      ASSERT_LT(c.SideKnownFrom, c.TodayFirstPoint + 5);
      const double from = f->Panes().AxBottom->coordToPixel(c.SideKnownFrom) - 1;
      const TTabPixels tab = TabPixelsAround(*f, from);
      EXPECT_EQ(tab.Before, 0) << "'TAB' over yesterday's trades";
      EXPECT_GT(tab.After, 150) << "'TAB' over today's";
      // On a scale of the points it draws: from near the pane's top to near its bottom.
      const QRect pane = f->Panes().PriceRect->rect();
      EXPECT_GT(tab.AfterBottom - tab.AfterTop, pane.height() * 9 / 10) << "of " << pane.height() << " rows";
      CloseShown(w);
    }
    {
      SCOPED_TRACE("before today's first trade");
      day.clock.now = test::kFixtureToday + 8.0 / 24;
      const auto [w, f] = OpenShown(main, screen, qvtest::ChartRequest(LINEARE));
      ASSERT_NE(f, nullptr);
      ShowTab(*w, *f);
      ASSERT_GT(f->Engine()->PointCount, 50);
      EXPECT_EQ(f->Engine()->SideKnownFrom, -1);
      EXPECT_EQ(TabPixelsAround(*f, f->Panes().PriceRect->rect().right() + 1).Before, 0)
          << "'TAB' over yesterday's trades";
      CloseShown(w);
    }
  }
}

// The header's colour as painted: pixels of its text close to green (a buy), red (a sell)
// and grey (no side known).
struct THeaderColours {
  int Green = 0, Red = 0, Grey = 0;
};

THeaderColours HeaderColours(TfraGLineare& f) {
  f.Chart()->replot();
  const QImage shown = qvtest::Grabbed(*f.Chart());
  const QRect text = f.Chart()->TitleTextRect();
  THeaderColours c;
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x) {
      const QColor p = QColor::fromRgb(shown.pixel(x, y));
      c.Green += qvtest::ColourDistance(p, QColor(0, 0xFF, 0)) <= 40;
      c.Red += qvtest::ColourDistance(p, QColor(0xFF, 0, 0)) <= 40;
      c.Grey += qvtest::ColourDistance(p, QColor(0xC0, 0xC0, 0xC0)) <= 40;
    }
  return c;
}

// 'PressBook' pixels (its light cyan) in the acceleration pane left of column x.
int PressBookPixelsBefore(TfraGLineare& f, double x) {
  f.Chart()->replot();
  const QImage shown = qvtest::Grabbed(*f.Chart());
  const QRect pane = f.Panes().AccRect->rect();
  int n = 0;
  for (int y = pane.top(); y <= pane.bottom(); ++y)
    for (int px = pane.left(); px < std::min<double>(x, pane.right() + 1); ++px)
      n += qvtest::ColourDistance(QColor::fromRgb(shown.pixel(px, y)), BgrColour(0xFFFF80)) <= 40;
  return n;
}

// A realtime chart over yesterday's trades, read without quotes: no side is known, so the
// header reads "Osc PB n.d." in grey, not "Osc PB 1" in green (all buying), and the book
// pressure is not drawn. From today's rows with their quotes on, the header has its
// number and the colour of the last trade's side, and the book pressure is drawn only where
// its window reads known sides. Both screens, opening size and maximised.
TEST(LineChartWindowTest, TheHeaderAndTheBookPressureShowNoSideWhereNoneIsKnownAtEverySize) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoredTickDay day(8.0 / 24);
  TfrmMain main;
  main.show();
  for (const TScreen& screen : qvtest::kScreens) {
    SCOPED_TRACE(screen.name);
    {
      SCOPED_TRACE("before today's first trade");
      day.clock.now = test::kFixtureToday + 8.0 / 24;
      const auto [w, f] = OpenShown(main, screen, qvtest::ChartRequest(LINEARE));
      ASSERT_NE(f, nullptr);
      ASSERT_GT(f->Engine()->PointCount, 50);
      ASSERT_EQ(f->Engine()->SideKnownFrom, -1);
      const std::string header = f->Chart()->Title()->text().toStdString();
      EXPECT_NE(header.find("Osc PB n.d."), std::string::npos) << header;
      const THeaderColours c = HeaderColours(*f);
      EXPECT_EQ(c.Green, 0) << "a buy said";
      EXPECT_EQ(c.Red, 0) << "a sell said";
      EXPECT_GT(c.Grey, 50) << "the header as painted";
      ASSERT_TRUE(f->SeriesActive(12));
      EXPECT_EQ(PressBookPixelsBefore(*f, f->Panes().AccRect->rect().right() + 1), 0) << "'PressBook' over unknown sides";
      CloseShown(w);
    }
    {
      SCOPED_TRACE("today's rows with their quotes");
      day.clock.now = test::kFixtureToday + 0.9;
      const auto [w, f] = OpenShown(main, screen, qvtest::ChartRequest(LINEARE));
      ASSERT_NE(f, nullptr);
      const TCalcClass& e = *f->Engine();
      ASSERT_GE(e.PressBookKnownFrom, e.SideKnownFrom);
      ASSERT_TRUE(e.PressBookKnown(e.PointCount - 1));
      const std::string header = f->Chart()->Title()->text().toStdString();
      EXPECT_EQ(header.find("n.d."), std::string::npos) << header;
      const THeaderColours c = HeaderColours(*f);
      EXPECT_GT(e.LastSide == 1 ? c.Green : c.Red, 50) << "the last trade's side";
      EXPECT_EQ(c.Grey, 0);
      const double from = f->Panes().AxBottom->coordToPixel(e.PressBookKnownFrom) - 1;
      EXPECT_EQ(PressBookPixelsBefore(*f, from), 0) << "'PressBook' over unknown sides";
      EXPECT_GT(PressBookPixelsBefore(*f, f->Panes().AccRect->rect().right() + 1), 50) << "'PressBook' where known";
      CloseShown(w);
    }
  }
}

// Where the label of an axis' highest tick in its range stands: beside the axis, centred on
// the tick's row, as wide as its text.
QRect TopTickLabel(QCPAxis* scale) {
  const QVector<double> ticks = scale->tickVector();
  const QVector<QString> labels = scale->tickVectorLabels();
  qsizetype top = -1;
  for (qsizetype i = 0; i < ticks.size(); ++i)
    if (scale->range().contains(ticks[i]) && (top < 0 || ticks[i] > ticks[top])) top = i;
  if (top < 0) return {};
  const QFontMetrics m(scale->tickLabelFont());
  const QRect band = qvtest::AxisLabelBand(scale);
  const int y = qRound(scale->coordToPixel(ticks[top]));
  return QRect(band.left(), y - m.height() / 2, m.horizontalAdvance(labels[top]) + 2, m.height());
}

// The acceleration range's read-out, as the trader picks it: its average price with the
// instrument's decimals (quarter points: two), and its box clear of the upper pane's scale
// (the label of its top tick painted whole) and of the oscillator's period field. Both
// screens, opening size and maximised.
TEST(LineChartWindowTest, TheRangeReadOutGivesItsPriceWithTheInstrumentsDecimalsClearOfTheUpperScaleAtEverySize) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoredTickDay day(0.9);
  TRecSymbol quarters = test::TickFixtureSymbol();
  quarters.NumDecimali = 2;
  qvtest::OnlyInstrument(quarters);
  TfrmMain main;
  main.show();
  for (const TScreen& screen : qvtest::kScreens) {
    SCOPED_TRACE(screen.name);
    const auto [w, f] = OpenShown(main, screen, qvtest::ChartRequest(LINEARE));
    ASSERT_NE(f, nullptr);
    const int n = f->Engine()->PointCount;
    ASSERT_GT(n, 50);
    w->ToolBOffAcc->click();
    PickAt(*f, 10);
    PickAt(*f, n - 10);
    ASSERT_TRUE(f->AnnotationTool()->Active());
    const std::string text = f->AnnotationTool()->Text().toStdString();
    const std::size_t at = text.find(" BvpOff: ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string price = text.substr(at + 9);
    EXPECT_EQ(price, calcfmt::FormatFloat("0.##", f->Engine()->RangeBPV)) << text;
    ASSERT_NE(price.find('.'), std::string::npos) << "an average between two quarters: " << text;
    EXPECT_EQ(price.size() - price.find('.') - 1, 2u) << text;

    f->Chart()->replot();
    const QImage shown = qvtest::Grabbed(*f->Chart());
    const QRect box = f->AnnotationTool()->BoxRect();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(f->Chart()->rect().contains(box)) << "the whole read-out inside the chart";
    const QRect label = TopTickLabel(f->Panes().AccRect->axis(QCPAxis::atRight));
    ASSERT_FALSE(label.isEmpty());
    EXPECT_FALSE(box.intersects(label)) << "the read-out at " << box.x() << "," << box.y() << " " << box.width() << "x"
                                        << box.height() << " over the upper pane's top tick at " << label.x() << ","
                                        << label.y();
    EXPECT_GE(qvtest::PixelsUnlike(shown, label, Qt::black, qvtest::kReadableDistance), qvtest::kTextPixels)
        << "the top tick's label painted";
    const QWidget* field = qvtest::Child<QWidget>(f->Chart(), "edtDynamicOS");
    ASSERT_TRUE(field->isVisibleTo(f->Chart()));
    const QRect period(field->mapTo(f->Chart(), QPoint(0, 0)), field->size());
    EXPECT_FALSE(box.intersects(period)) << "the read-out over the oscillator's period field";
    CloseShown(w);
  }
}

}  // namespace
}  // namespace qv
