// The tick line chart on the offscreen platform: the engine's fixture day loaded through
// MariaDB, the series against the engine's arrays, live trades against a full draw,
// scaling, time labels and title, trend lines, presets and styles, user lines across a
// shift, and the picture's colours by pane.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

#include "ChartStyles.h"
#include "TestFrameContext.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "ScaleChecks.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "TFrameStatusBar.h"
#include "THorizontalBars.h"
#include "LineChartShell.h"
#include "LineViewExtremes.h"
#include "TfraGLineare.h"
#include "TfraGLineareSlim.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/TickFixture.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "ClickPicture.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using qvtest::TTestClock;
using qvtest::WaitFor;

// Fixture shared by every test below: it installs a test clock and engine services, restricts the
// instrument list to the fixture symbol, and owns the frames and the test database so they outlive
// each test body.
class LineChartTest : public ::testing::Test {
 protected:
  // The GUI application has to exist before any frame widget is built, so it comes first.
  void SetUp() override {
    qvtest::GuiApp();
    // Times are day serials, with seconds added below as k / 86400.0, so 0.5 puts the clock half a
    // day into the fixture day.
    clock.now = qv::test::kFixtureToday + 0.5;
    // Only the clock slot is filled here. The fourth slot takes a file export, which is how the
    // replay test records written files.
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    // No live source is active, so only the test's DispatchData calls feed trades into a frame.
    ActiveSource = TActiveSource::None;
    qvtest::OnlyInstrument(qv::test::TickFixtureSymbol());
  }
  // Teardown runs in reverse order of setup. Frames are destroyed first, then the store is closed,
  // then the services are emptied.
  void TearDown() override {
    frames.clear();
    qvtest::CloseStore();
    InstallEngineServices({});
  }

  // The returned reference stays valid until `frames` is cleared, because the vector holds
  // unique_ptrs and growing it never moves the frames themselves.
  TfraGLineare& MakeFrame() {
    std::unique_ptr<TfraGLineare> f(qvtest::NewFrame<TfraGLineare>(qvtest::FrameRequest(LINEARE), 2));
    // The chart is pinned to 891 by 454, the same size the pixel tests render. The frame is 66
    // pixels taller to fit what surrounds the chart.
    f->Chart()->setFixedSize(891, 454);
    f->resize(891, 520);
    f->show();
    // A short pump lets the shown widget lay out and paint before the test drives it.
    qvtest::Pump(std::chrono::milliseconds(20));
    frames.push_back(std::move(f));
    return *frames.back();
  }

  // The fixture's rows stored in REALTIME.
  void StoreFixture() {
    // The database lives in a member so it stays open for every later Load in the test.
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    qvtest::StoreTickRows(*db);
  }

  // An ASSERT inside a void helper only returns from the helper. Tests that call this still go on
  // after a failed wait, with gtest recording the failure.
  void Load(TfraGLineare& f) {
    f.LoadHistory(SymbolMaster[0]);
    // Loading is asynchronous: the history comes through the store's reader threads, and WaitFor
    // polls until the frame reports the load as ended.
    ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  }

  // An engine set up as the frame's and fed what the history query returns: trades
  // before today, every row of today.
  std::unique_ptr<TCalcClass> ExpectedEngine(const TfraGLineare& f) {
    // The reference engine copies the frame engine's capacity, shift chunk and close time, so both
    // shift and close on the same points.
    auto e = std::make_unique<TCalcClass>(LINEARE, InstalledEngineServices());
    e->SetCapacity(f.Engine()->Capacity, f.Engine()->ShiftChunk);
    e->CloseTime = f.Engine()->CloseTime;
    e->SetSymbolParameters(SymbolMaster[0]);
    for (TBlockRT r : qv::test::TickFixtureRows()) {
      // Rows with Tipo 2 are kept from any day, while every other row is kept only from the
      // fixture day onward. After that, the frame's own date window applies, end excluded.
      if (r.Tipo != 2 && r.Time < qv::test::kFixtureToday) continue;
    if (r.Time < f.StartDate() || r.Time >= f.EndDate()) continue;
      // The band flag and the zeroed High/Low repeat what the history query hands the frame, so
      // the two engines see identical rows.
      r.InBand = InBlockTradeBand(r.Time) ? 1 : 0;
      r.High = r.Low = 0;
      e->AddLineHistRow(r);
    }
    return e;
  }

  // A live trade a second after the last one.
  TBlockRT NextTrade(const TCalcClass& c, int k) {
    // CodDB is set, but High/Low/CumVolume are derived from the engine's current last values, so
    // each call depends on the trades already added.
    TBlockRT b;
    b.CodDB = "FIB";
    // The gap to the last trade cycles through 1, 2 and 3 seconds: for k = 0, 1, 2 it is 1/86400,
    // 2/86400 and 3/86400 of a day.
    b.Time = c.LastTime + (1 + k % 3) / 86400.0;
    // The price step cycles with k through (k*7)%5 - 2 ticks of 0.25. k = 0 gives -0.5, k = 1
    // gives 0, k = 2 gives +0.5, k = 3 gives -0.25 and k = 4 gives +0.25.
    b.Last = c.LastPrice + ((k * 7) % 5 - 2) * 0.25;
    b.High = b.Last + 1;
    b.Low = b.Last - 1;
    // Cumulative volume always grows, by 1 to 4. It reads the engine's last total, so the array
    // must not be empty when this is called.
    b.CumVolume = c.ArTotVolume.back() + 1 + k % 4;
    // Tipo alternates 0, 1, 0, 1 with k.
    b.Tipo = static_cast<std::uint8_t>(k % 2);
    return b;
  }

  TTestClock clock;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::vector<std::unique_ptr<TfraGLineare>> frames;
};

// Samples three points of a drawn series against an engine array: the first, the middle (n / 2)
// and the last. For n = 101 these are indices 0, 50 and 100.
template <class T>
void ExpectSeries(const TArrayLine& s, const std::vector<T>& a, int n, const char* name) {
  SCOPED_TRACE(name);
  // The count must match exactly, and the array may be longer than what is drawn, but never
  // shorter.
  ASSERT_EQ(s.Count(), n);
  ASSERT_GE(a.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(s.Value(0), static_cast<double>(a[0]));
  EXPECT_EQ(s.Value(n / 2), static_cast<double>(a[static_cast<std::size_t>(n / 2)]));
  EXPECT_EQ(s.Value(n - 1), static_cast<double>(a[static_cast<std::size_t>(n - 1)]));
}

// Loads the fixture day from the test database and checks that each series, colour, marker and
// histogram the frame draws matches an engine fed independently with the same rows.
TEST_F(LineChartTest, TheFixtureDayLoadedThroughTheDatabaseFillsEverySeriesFromItsEngineArray) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGLineare& f = MakeFrame();
  // Counting afterReplot signals checks that the whole load causes exactly one repaint.
  int replots = 0;
  QObject::connect(f.Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
  Load(f);
  const auto e = ExpectedEngine(f);
  const TCalcClass& c = *f.Engine();
  const int n = c.PointCount;
  // Both engines must have the same number of points before any index-based comparison below means
  // anything.
  ASSERT_EQ(n, e->PointCount);
  // Over 100 points ensures the first, middle and last samples are distinct points.
  ASSERT_GT(n, 100);
  EXPECT_EQ(c.PointPrice, e->PointPrice);
  EXPECT_EQ(c.PointAccelerazione, e->PointAccelerazione);
  EXPECT_EQ(c.PointSomma30Minuti, e->PointSomma30Minuti);
  ExpectSeries(*f.Plots().PriceLine, e->PointPrice, n, "Prezzo");
  ExpectSeries(*f.Plots().TabLine, e->PointTAB, n, "TAB");
  ExpectSeries(*f.Plots().MeanLine, e->PointMM, n, "Media Close");
  ExpectSeries(*f.Plots().AccLine, e->PointAccelerazione, n, "Accelerazione");
  ExpectSeries(*f.Plots().BollUpLine, e->PointBollUP, n, "BollUP");
  ExpectSeries(*f.Plots().BollDownLine, e->PointBollDOWN, n, "BollDOWN");
  ExpectSeries(*f.Plots().PressBookLine, e->PointPressBook, n, "PressBook");
  ExpectSeries(*f.Plots().BpvLine, e->PointBPV, n, "BPV");
  ExpectSeries(*f.Plots().Vol10Line, e->PointSommaVol10, n, "SommaVol_10");
  ExpectSeries(*f.Plots().VolumeLine, e->PointVolume, n, "Volumes");
  ExpectSeries(*f.Plots().Sum30Line, e->PointSomma30Minuti, n, "Somma30Minuti");
  // Colours per point from the engine, the price in its own colours until switched.
  EXPECT_EQ(f.Plots().PriceLine->ColourAt(n - 1), e->PointColour.back());
  // Colours are checked at one index per series: the last point for price and volume-10, the
  // middle for acceleration.
  EXPECT_EQ(f.Plots().AccLine->ColourAt(n / 2), e->PointAccColour[static_cast<std::size_t>(n / 2)]);
  EXPECT_EQ(f.Plots().Vol10Line->ColourAt(n - 1), e->PointSommaVol10Colour.back());
  // Markers: newest price right of the last point, the acceleration and 30-minute ones.
  ASSERT_EQ(f.Plots().PriceMark->dataCount(), 1);
  // The price marker sits one past the last point, at key n rather than n - 1.
  EXPECT_EQ(f.Plots().PriceMark->data()->at(0)->key, n);
  EXPECT_EQ(f.Plots().PriceMark->data()->at(0)->value, e->LastPrice);
  // The acceleration marker lies AccPointCount points back from the last one. For n = 500 and
  // AccPointCount = 30 it is at index 469, and its price marker takes that point's price.
  const int m = n - 1 - e->AccPointCount;
  ASSERT_EQ(f.Plots().AccMark->dataCount(), 1);
  EXPECT_EQ(f.Plots().AccMark->data()->at(0)->key, m);
  EXPECT_EQ(f.Plots().AccPriceMark->data()->at(0)->value, e->PointPrice[static_cast<std::size_t>(m)]);
  ASSERT_EQ(f.Plots().Sum30PriceMark->dataCount(), 1);
  // The 30-minute price marker is keyed at the engine's Start30 index.
  EXPECT_EQ(f.Plots().Sum30PriceMark->data()->at(0)->key, e->Start30);
  // The two days' histograms: yesterday left, today right.
  ASSERT_FALSE(e->IstoIeri.Empty);
  ASSERT_FALSE(e->IstoOggi.Empty);
  EXPECT_EQ(f.Plots().TodayBars->LevelCount(), e->IstoIeri.LevelCount());
  EXPECT_EQ(f.Plots().YesterdayBars->LevelCount(), e->IstoOggi.LevelCount());
  EXPECT_EQ(f.Plots().YesterdayMark->data()->at(0)->value, e->IstoOggi.LastPrice);
  // One paint for the whole load, then the frame waits for a source.
  EXPECT_EQ(replots, 1);
  // After the load, the named timer is running and the second status-bar field is empty.
  EXPECT_TRUE(qvtest::Child<QTimer>(f, "TmrReqToIB")->isActive());
  EXPECT_EQ(f.StatusBar()->Text(1), "");
}

// The chart's visible state, for comparing two ways of drawing.
struct DrawnState {
  // One Count() per series, in the order StateOf lists them.
  std::vector<int> counts;
  // Ranges of the bottom, right, acceleration (Custom[1]) and Custom[10] axes.
  QCPRange bottom, right, acc, somma30;
  QString title;
  std::vector<std::pair<int, std::string>> labels;
  // -1 means no acceleration marker was drawn. Both fields start at -1 so a missing value still
  // compares.
  double accMarker = -1, pricePos = -1;
  // The defaulted comparison compares every field in declaration order.
  bool operator==(const DrawnState&) const = default;
};

// What the screen shows: a live trade leaves its title and time labels to the repaint.
DrawnState StateOf(TfraGLineare& f) {
  // Replotting first makes the title and time labels reflect the repaint, because a live trade
  // alone does not set them.
  f.Chart()->replot();
  DrawnState s;
  // Bollinger lines are left out of the counts, since whether they are shown depends on the
  // preset.
  for (TArrayLine* l : {f.Plots().PriceLine, f.Plots().TabLine, f.Plots().MeanLine, f.Plots().AccLine, f.Plots().PressBookLine, f.Plots().BpvLine, f.Plots().Vol10Line,
                        f.Plots().VolumeLine, f.Plots().Sum30Line})
    s.counts.push_back(l->Count());
  s.bottom = f.Panes().AxBottom->range();
  s.right = f.Panes().AxRight->range();
  s.acc = f.Panes().Custom[1]->range();
  s.somma30 = f.Panes().Custom[10]->range();
  s.title = f.Chart()->Title()->text();
  s.labels = f.TimeLabels();
  s.accMarker = f.Plots().AccMark->dataCount() ? f.Plots().AccMark->data()->at(0)->key : -1;
  // PriceMark must hold a point here. This reads index 0 without checking dataCount.
  s.pricePos = f.Plots().PriceMark->data()->at(0)->key;
  return s;
}

// Two frames load the same day. One takes 300 trades through DispatchData and draws them one by
// one; the other only feeds its engine and draws everything once at the end.
TEST_F(LineChartTest, LiveTradesDrawnOneByOneEqualAFullDrawOfTheSameEngine) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGLineare& live = MakeFrame();
  TfraGLineare& full = MakeFrame();
  Load(live);
  Load(full);
  for (int k = 0; k < 300; ++k) {
    TBlockRT b = NextTrade(*live.Engine(), k);
    live.DispatchData(b);
    // The full frame's engine takes the same trade directly, with no drawing until
    // DisegnaGraficoDaStorico.
    full.Engine()->AddLineLiveTick(b);
  }
  full.DisegnaGraficoDaStorico();
  EXPECT_EQ(live.Engine()->PointCount, full.Engine()->PointCount);
  const DrawnState a = StateOf(live), b = StateOf(full);
  EXPECT_EQ(a.counts, b.counts);
  // Only some bounds are compared: both ends of bottom and right, the upper of the acceleration
  // axis and the lower of Custom[10].
  EXPECT_EQ(a.bottom.lower, b.bottom.lower);
  EXPECT_EQ(a.bottom.upper, b.bottom.upper);
  EXPECT_EQ(a.right.lower, b.right.lower);
  EXPECT_EQ(a.right.upper, b.right.upper);
  EXPECT_EQ(a.acc.upper, b.acc.upper);
  EXPECT_EQ(a.somma30.lower, b.somma30.lower);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.labels, b.labels);
  EXPECT_EQ(a.accMarker, b.accMarker);
  // The newest-point draw puts 'PosPrezzo' at the new point's index, the full one past it.
  EXPECT_EQ(a.pricePos + 1, b.pricePos);
}

// The axes each live trade leaves, with the window's extremes kept from trade to trade,
// against a second frame fed the same trades that scans its window at every trade; at
// the end against a full draw. The window slides one point per trade, the bands come
// in midway, the engine drops its oldest points at its capacity.
struct KeptLineAxesCase {
  const char* name;
  int window;
  int bandsAt;   // trade at which the bands are shown (-1 never)
  int capacity;  // points the engine keeps (0: its default)
  int repaintEvery = 1;  // trades between two repaints (the axes are scaled at a repaint)
};

// Collects the eight axes that scaling touches, always in the same order, so two frames compare
// element by element.
std::vector<QCPRange> LineAxesOf(const TfraGLineare& f) {
  return {f.Panes().AxBottom->range(), f.Panes().AxRight->range(),  f.Panes().AxLeft->range(),  f.Panes().Custom[1]->range(), f.Panes().Custom[7]->range(),
          f.Panes().Custom[8]->range(), f.Panes().Custom[9]->range(), f.Panes().Custom[10]->range()};
}

TEST_F(LineChartTest, AxesKeptThroughLiveTradesEqualAScanOfTheWindow) {
  // Each case runs 2000 generated trades. The bands switch on at trade 700 where bandsAt says so.
  // Capacity 900 with chunk 100 forces shifts. repaintEvery 37 or 61 leaves the kept extremes
  // unchecked across many trades.
  const KeptLineAxesCase cases[] = {
      {"a window of 250 points", 250, -1, 0},
      {"a window of 12 points", 12, -1, 0},
      {"the bands shown midway", 100, 700, 0},
      {"the oldest points dropped at the capacity", 150, -1, 900},
      {"repainted every 37 trades", 250, -1, 0, 37},
      {"repainted every 61 trades, the oldest points dropped", 150, 700, 900, 61},
  };
  // Trades start at 09:00 of the fixture day and come one per second.
  const DateTime nine = qv::test::kFixtureToday + 9.0 / 24;
  for (const KeptLineAxesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // pair[0] keeps its window extremes from trade to trade, while pair[1] has them reset before
    // every compared repaint.
    TfraGLineare* pair[2] = {&MakeFrame(), &MakeFrame()};
    for (TfraGLineare* f : pair) {
      // A shift chunk of 100 means each shift drops 100 of the oldest points.
      if (c.capacity > 0) f->Engine()->SetCapacity(c.capacity, 100);
      f->SetSeriesPreset(12);
      // Tag holds the number of points the window shows.
      f->Chart()->Tag = c.window;
      f->SendDataDone();  // an empty history: the frame takes live trades
    }
    // Fixed-seed linear congruential generator using the high bits, so every run and both frames
    // get the same trades. next(n) returns a value in 0..n-1.
    std::uint64_t seed = 3;
    auto next = [&seed](int n) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    double price = 4500;
    Volume cum = 1000;
    for (int k = 0; k < 2000; ++k) {
      if (k == c.bandsAt)
        for (TfraGLineare* f : pair) f->SetSeriesPreset(9);
      // Each step moves the price between -4 and +4 ticks of 0.25.
      price += (next(9) - 4) * 0.25;
      // Cumulative volume grows by 1 to 12 per trade.
      cum += 1 + next(12);
      TBlockRT b;
      b.CodDB = "FIB";
      b.Time = nine + k / 86400.0;
      b.Last = price;
      b.High = price + 3;
      b.Low = price - 3;
      b.CumVolume = cum;
      b.Tipo = static_cast<std::uint8_t>(next(2));
      for (TfraGLineare* f : pair) f->DispatchData(b);
      ASSERT_EQ(pair[0]->DrawnCount(), pair[1]->DrawnCount());
      // Axes are only set at a repaint. With repaintEvery 37 the comparison runs at k = 36, 73,
      // 110 and so on, and trades in between only update the kept extremes.
      if ((k + 1) % c.repaintEvery != 0) continue;
      pair[1]->ViewExtremes().Reset();  // the second frame scans its window
      for (TfraGLineare* f : pair) f->PrepareRepaint();  // what a repaint does before it draws
      // The trade index in the message pinpoints where the kept extremes first diverged from the
      // scan.
      ASSERT_EQ(LineAxesOf(*pair[0]), LineAxesOf(*pair[1])) << "trade " << k;
    }
    // Fewer than 2000 points proves the capacity cases really shifted.
    if (c.capacity > 0) { EXPECT_LT(pair[0]->Engine()->PointCount, 2000); }
    // The live axes are taken after a repaint preparation, then compared with a full redraw of the
    // same frame.
    pair[0]->PrepareRepaint();
    const std::vector<QCPRange> live = LineAxesOf(*pair[0]);
    pair[0]->DisegnaGraficoDaStorico();
    EXPECT_EQ(live, LineAxesOf(*pair[0]));
    // Frames are destroyed per case, so the next case starts with two new ones.
    frames.clear();
  }
}

// Twenty trades one minute apart, with High/Low fixed at 4520.25/4490.75. These check the time
// labels at several stages and the whole title text the newest point produces.
TEST_F(LineChartTest, TimeLabelsAndTitleOfADayAreTheTextsOfTheNewestPoint) {
  TfraGLineare& f = MakeFrame();
  f.SendDataDone();  // an empty history: nothing drawn, the frame takes live trades
  EXPECT_EQ(f.DrawnCount(), 0);
  const DateTime nine = qv::test::kFixtureToday + 9.0 / 24;
  for (int k = 0; k < 20; ++k) {
    TBlockRT b;
    b.CodDB = "FIB";
    b.Time = nine + k / 1440.0;  // one a minute from 09:00
    b.Last = 4500 + k * 0.5;
    b.High = 4520.25;
    b.Low = 4490.75;
    b.CumVolume = 1000 + 2 * k;
    f.DispatchData(b);
    if (k == 0) {
      EXPECT_EQ(f.DrawnCount(), 1);  // the first live trade after an empty history
    }
    if (k == 9) {
      EXPECT_TRUE(f.TimeLabels().empty());  // fewer than 11 points: no labels
    }
  }
  // Labels are index/text pairs, spaced two points apart up to 09:10, then 09:15.
  const std::vector<std::pair<int, std::string>> labels = {{0, "09:00"}, {2, "09:02"},  {4, "09:04"}, {6, "09:06"},
                                                           {8, "09:08"}, {10, "09:10"}, {15, "09:15"}};
  EXPECT_EQ(f.TimeLabels(), labels);
  const TCalcClass& c = *f.Engine();
  // Every number in the title is formatted with "0.##", i.e. at most two decimals and no trailing
  // zeros.
  auto F = [](double v) { return calcfmt::FormatFloat("0.##", v); };
  // Index 19 is the 20th and newest point.
  const std::size_t k = 19;
  // Close 4509.5 is 4500 + 19 * 0.5 and volume 1038 is 1000 + 2 * 19. The DifMM part appears only
  // when HasDifMM is set, and "Next Swap" counts the points left before the capacity, which is
  // capacity minus 20.
  const std::string expected =
      "MM " + F(c.PointMM[k]) + " H 4520.25 L 4490.75 C 4509.5 L-MM " + F(4509.5 - c.PointMM[k]) + " Acc " +
      F(c.PointAccelerazione[k]) + " Osc PB " + F(c.PointPressBook[k]) + "\r\n{" + F(c.PointSomma30Minuti[k]) +
      "} " + (c.HasDifMM ? "DifMM " + F(c.DifMMHigh) + " " + F(c.DifMMLow) : "") + " Vol 1038 Poc O " +
      F(c.IstoOggi.Prezzi[static_cast<std::size_t>(c.IstoOggi.POCIndex)]) + " Last 4509.5\r\n BVP " + F(c.PointBPV[k]) +
      " Next Swap : " + std::to_string(c.Capacity - 20);
  // TitleText returns the text the realtime draw stored, before any repaint shows it.
  EXPECT_EQ(f.TitleText("DisegnaGraficoRealtime"), expected);
  f.Chart()->replot();  // the repaint shows the title of the newest point
  // The widget keeps bare newlines, so they are turned back into \r\n before comparing with the
  // stored form.
  EXPECT_EQ(f.Chart()->Title()->text().replace("\n", "\r\n").toStdString(), expected);
  // Title colour: green when LastSide is non-zero, red otherwise.
  EXPECT_EQ(f.Chart()->Title()->textColor(), c.LastSide != 0 ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

// Preset 9 shows the bands and preset 12 hides them. The right axis must span the bands only under
// preset 9, and the price alone under preset 12.
TEST_F(LineChartTest, AutoscaleTakesTheBandsOnlyWhileTheyAreShown) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGLineare& f = MakeFrame();
  Load(f);
  // A window of 250 points, ending one before the last drawn index.
  f.Chart()->Tag = 250;
  const TCalcClass& c = *f.Engine();
  // For example, with 1000 drawn points L is 999, so the window runs over indices 749 to 998.
  const int L = f.DrawnCount() - 1, first = L - 250, last = L - 1;
  // Expected range: the maximum of the `hi` arrays and the minimum of the `lo` arrays over the
  // window, each widened by a quarter per mille of its own size.
  auto range = [&](std::initializer_list<const std::vector<double>*> hi, std::initializer_list<const std::vector<double>*> lo) {
    double mx = -1e300, mn = 1e300;
    for (int i = first; i <= last; ++i) {
      for (auto* a : hi) mx = std::max(mx, (*a)[static_cast<std::size_t>(i)]);
      for (auto* a : lo) mn = std::min(mn, (*a)[static_cast<std::size_t>(i)]);
    }
    // For a low of 4000, the lower bound comes out 1.0 lower, at 3999.
    return QCPRange(mn - 0.25 * std::fabs(mn) / 1000, mx + std::fabs(mx) * 0.25 / 1000);
  };
  struct Case {
    std::int32_t preset;
    QCPRange expected;
  } cases[] = {
      {9, range({&c.PointPrice, &c.PointBollUP}, {&c.PointPrice, &c.PointBollDOWN})},
      {12, range({&c.PointPrice}, {&c.PointPrice})},
  };
  ASSERT_GT(cases[0].expected.size(), cases[1].expected.size());  // the bands lie outside the price
  for (const Case& k : cases) {
    SCOPED_TRACE(k.preset);
    // Switching the preset must rescale at once, with no trade and no explicit repaint in between.
    f.SetSeriesPreset(k.preset);
    EXPECT_DOUBLE_EQ(f.Panes().AxRight->range().lower, k.expected.lower);
    EXPECT_DOUBLE_EQ(f.Panes().AxRight->range().upper, k.expected.upper);
    // The bottom axis follows only the window and the drawn count, so it is the same for both
    // presets.
    EXPECT_EQ(f.Panes().AxBottom->range().lower, first);
    EXPECT_EQ(f.Panes().AxBottom->range().upper, last);
  }
}

// Forty trades rising one point per second. The first line (slope 1) must be stretched to the
// newest point; the vertical line stops it; the line added after the vertical one keeps its ends.
TEST_F(LineChartTest, TrendLinesReachTheNewestPointAndAVerticalLineEndsThePass) {
  TfraGLineare& f = MakeFrame();
  f.SendDataDone();
  for (int k = 0; k < 40; ++k) {
    TBlockRT b;
    b.Time = qv::test::kFixtureToday + 0.4 + k / 86400.0;
    b.Last = 100 + k;
    b.CumVolume = 10 + k;
    f.DispatchData(b);
  }
  // Stored as a double so it can be used directly as an x coordinate.
  const double n = f.Engine()->PointCount;
  TUserLinesTool& t = *f.TrendLineTool();
  t.AddLine(f.Panes().AxBottom, f.Panes().AxRight, {10, 100}, {20, 110});   // slope 1
  t.AddLine(f.Panes().AxBottom, f.Panes().AxRight, {25, 100}, {25, 130});   // vertical
  t.AddLine(f.Panes().AxBottom, f.Panes().AxRight, {5, 100}, {15, 90});     // after it: untouched
  f.RedrawTrendLines();
  // The slope-1 line from (10, 100) reaches x = n at y = 100 + (n - 10). With 40 points that is
  // (40, 130).
  EXPECT_EQ(t.Line(0)->end->coords(), QPointF(n, 100 + (n - 10)));
  EXPECT_EQ(t.Line(1)->end->coords(), QPointF(25, 130));
  EXPECT_EQ(t.Line(2)->end->coords(), QPointF(15, 90));
  // No extended end may be NaN or infinite, including the vertical line's, whose slope would
  // divide by zero.
  for (int i = 0; i < t.Count(); ++i) EXPECT_TRUE(std::isfinite(t.Line(i)->end->coords().y()));
}

// Each preset code is applied from both an all-off and an all-on start, so -1 entries prove the
// code leaves that series alone. Code 13 leaves every series alone but is still stored as
// BollState.
TEST_F(LineChartTest, SeriesPresetsSwitchTheirSeriesAndUnknownCodesOnlyKeepTheCode) {
  TfraGLineare& f = MakeFrame();
  struct Case {
    std::int32_t code;
    int price, tab, mean, bands;  // -1: as before
  } cases[] = {{9, 1, 1, 1, 1},   {10, 1, 0, -1, 1}, {11, 0, 1, -1, 1}, {12, 1, 1, -1, 0},
               {27, 1, 0, 0, 0},  {58, 1, 0, 1, 0},  {13, -1, -1, -1, -1}};
  for (const Case& k : cases) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(std::to_string(k.code) + (before ? " from on" : " from off"));
      // Series 0, 1 and 2 are price, TAB and mean; 10 and 11 are the two band lines, which every
      // case sets together.
      for (int i : {0, 1, 2, 10, 11}) f.SetSeriesActive(i, before);
      f.SetSeriesPreset(k.code);
      // Any code, known or not, ends up as BollState.
      EXPECT_EQ(f.BollState(), k.code);
      // A negative state expects the value before the preset, otherwise non-zero means on.
      auto want = [&](int state) { return state < 0 ? before : state != 0; };
      EXPECT_EQ(f.SeriesActive(0), want(k.price));
      EXPECT_EQ(f.SeriesActive(1), want(k.tab));
      EXPECT_EQ(f.SeriesActive(2), want(k.mean));
      EXPECT_EQ(f.SeriesActive(10), want(k.bands));
      EXPECT_EQ(f.SeriesActive(11), want(k.bands));
    }
  }
}

// Clicking the visible picture advances the acceleration style one step, from Normal through Bold,
// SingleColor and SingleColorBold back to Normal. Stored codes must map to their styles on every
// load.
TEST_F(LineChartTest, AccelerationStylesCycleByTheirIconsAndStoredCodesReachTheirStyle) {
  TfraGLineare& f = MakeFrame();
  struct Step {
    const char* shown;
    bool single;
    double width;
    bool pressDotted;
  } steps[] = {{"ImgAccBold", false, 2, true},
               {"ImgAccSingleColor", true, 1, true},
               {"ImgAccSingleColorBold", true, 2, true},
               {"ImgAccNormal", false, 1, false}};
  // Exactly one of these pictures is visible at a time, and it names the current style.
  const char* const pictures[] = {"ImgAccNormal", "ImgAccBold", "ImgAccSingleColor", "ImgAccSingleColorBold"};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.shown);
    // A click on the picture shown now.
    const auto* before =
        std::find_if(std::begin(pictures), std::end(pictures), [&](const char* p) { return qvtest::Picture(f, p)->isVisible(); });
    // If no picture is visible, the cycle cannot go on.
    ASSERT_NE(before, std::end(pictures));
    qvtest::ClickPicture(f, *before);
    // After the click only the expected picture is visible.
    for (const char* p : pictures) EXPECT_EQ(qvtest::Picture(f, p)->isVisible(), std::string(p) == s.shown) << p;
    EXPECT_EQ(f.Icons().AccSingleColour(), s.single);
    EXPECT_EQ(f.Plots().AccLine->SingleColour(), s.single);
    EXPECT_EQ(f.Plots().AccLine->pen().widthF(), s.width);
    EXPECT_EQ(f.Plots().PressBookLine->pen().style() == Qt::DotLine, s.pressDotted);
  }
  // Stored codes: 0 Normal, 1 Bold, 2 SingleColorBold, 3 SingleColor; BPV and
  // 'SommaVol_10' follow their stored flags on every load, not toggled.
  struct Stored {
    std::int32_t code;
    TAccStyle style;
  } stored[] = {{0, TAccStyle::Normal}, {1, TAccStyle::Bold}, {2, TAccStyle::SingleColorBold}, {3, TAccStyle::SingleColor}};
  for (const Stored& s : stored) {
    TSelectedGraph request = f.SelectedGraph();
    // Both acceleration style codes and both visibility flags are set in the request before it is
    // applied.
    request.Info.Acc120Stile = s.code;
    request.Info.Acc10Stile = s.code;
    request.Info.BVPVisible = true;
    request.Info.Acc10Visible = true;
    f.SetSelectedGraph(request);
    // Applying the stored options twice catches a toggle: a flag that flips on each load would
    // fail the second pass.
    for (int load = 0; load < 2; ++load) {
      f.ApplyStoredOptions();
      EXPECT_EQ(f.Icons().AccStyle(), s.style);
      EXPECT_EQ(f.Icons().Acc10Style(), s.style);
      EXPECT_TRUE(f.SeriesActive(13));
      EXPECT_TRUE(f.SeriesActive(14));
    }
  }
}

// Capacity 100 with chunk 50: the 101st trade drops 50 points. Lines are moved left by 50; a line
// entirely left of zero is removed, and one partly left is kept.
TEST_F(LineChartTest, AUserLineFollowsItsPointsAcrossAShiftAndALineWhollyOutGoes) {
  TfraGLineare& f = MakeFrame();
  f.Engine()->SetCapacity(100, 50);
  f.SendDataDone();
  auto trade = [&](int k) {
    TBlockRT b;
    b.Time = qv::test::kFixtureToday + 0.4 + k / 86400.0;
    b.Last = 100 + k % 9;
    b.CumVolume = 10 + k;
    f.DispatchData(b);
  };
  // Exactly 100 trades fill the capacity without shifting.
  for (int k = 0; k < 100; ++k) trade(k);
  ASSERT_EQ(f.Engine()->PointCount, 100);
  // After the shift it becomes 10..30 and stays.
  f.Tools().ChartTool7->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {60, 101}, {80, 105});
  // After the shift it would be at -40..-30, entirely out, so it is removed.
  f.Tools().ChartTool7->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {10, 101}, {20, 105});
  // After the shift it spans -10..20, partly out, so it is kept with a negative start.
  f.Tools().ChartTool11->AddLine(f.Panes().AxBottom, f.Panes().AxRight, {40, 101}, {70, 105});
  trade(100);
  ASSERT_TRUE(f.Engine()->Shifted);
  // 100 points minus the 50 dropped, plus the new one, gives 51.
  ASSERT_EQ(f.Engine()->PointCount, 51);  // 50 points dropped
  ASSERT_EQ(f.Tools().ChartTool7->Count(), 1);
  EXPECT_EQ(f.Tools().ChartTool7->Line(0)->start->coords(), QPointF(10, 101));
  // The surviving line is the one that was at 60..80, now 50 to the left.
  EXPECT_EQ(f.Tools().ChartTool7->Line(0)->end->coords(), QPointF(30, 105));
  ASSERT_EQ(f.Tools().ChartTool11->Count(), 1);  // partly out: kept
  EXPECT_EQ(f.Tools().ChartTool11->Line(0)->start->coords(), QPointF(-10, 101));
  EXPECT_EQ(f.DrawnCount(), 51);
  // The last point's index is 50, one less than the drawn count of 51.
  EXPECT_EQ(f.LastPointIndex(), 50);
  // A full redraw in step (a band change) right after the shift moves nothing more.
  f.DisegnaGraficoDaStorico();
  EXPECT_EQ(f.Tools().ChartTool7->Line(0)->start->coords(), QPointF(10, 101));
  // A reload clears them.
  f.ClearChart();
  EXPECT_EQ(f.Tools().ChartTool7->Count(), 0);
  EXPECT_EQ(f.Tools().ChartTool11->Count(), 0);
}

// A replay start gives the frame a new engine: the switches its parts own reach it (the
// moving-average file is written as the load moves the average, the switched-on BVP line
// follows a live trade, the other does not), and the real-time BVP line waits for a new
// anchor on the points loaded again.
TEST_F(LineChartTest, TheSwitchesOfThePartsReachTheNewEngineOfAReplayStart) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  // The shell answers the peak settings edit at once, with Confirmed set to 1, so clicking the
  // peak monitor switches it on without a dialog.
  struct ConfirmingShell final : ILineChartShell {
    void ShowData(const std::string&, const std::string&, const std::string&) override {}
    void ShowAlert(const std::string&, const std::string&) override {}
    void EditPeakSettings(const TPeakMonitorSettings& Settings,
                          std::function<void(const TPeakMonitorSettings&)> Done) override {
      TPeakMonitorSettings s = Settings;
      s.Confirmed = 1;
      Done(s);
    }
  } shell;
  // Installed before the frame is made so the frame sees it. It is removed at the end of the test.
  InstallLineChartShell(&shell);
  TfraGLineare& f = MakeFrame();
  Load(f);
  ASSERT_GT(f.Engine()->PointCount, 12);
  // Switches the realtime BVP line on; the pick at index 12 then sets its first anchor.
  qvtest::ClickPicture(f, "BvpRTOff");
  f.MouseTools().PickAt(12);
  ASSERT_EQ(f.BvpRealtime().Anchor(0), 12);
  qvtest::ClickPicture(f, "ImgPM_Off");
  ASSERT_TRUE(f.PeakMonitor().On());
  qvtest::ClickPicture(f, "M30Off");
  ASSERT_TRUE(f.MM30Export().On());

  // Records every file name the engine rewrites, so the moving-average export can be checked.
  struct RecordingExport final : IFileExport {
    void RewriteFile(const std::string& fileName, const std::string&) override { Files.push_back(fileName); }
    void ShowError(const std::string&) override {}
    std::vector<std::string> Files;
  } files;
  // The file export goes in the fourth service slot and stays installed until the frame is
  // destroyed.
  InstallEngineServices({&clock, nullptr, nullptr, &files});
  // The returned engine is held in `previous` until the end of the test.
  const std::unique_ptr<TCalcClass> previous = f.ReplaceEngine(LINEARE);
  // The new engine needs the symbol's parameters before the reload.
  f.Engine()->SetSymbolParameters(SymbolMaster[0]);
  Load(f);
  ASSERT_FALSE(files.Files.empty());
  // The last written file must be the moving-average file for the symbol, at the frame's download
  // path.
  EXPECT_EQ(files.Files.back(), f.DownloadFilePath("MM" + SymbolMaster[0].CodDB + ".txt"));
  EXPECT_TRUE(f.PeakMonitor().On());
  // The "On" pictures stay shown for all three switches.
  for (const char* on : {"BvpRTOn", "ImgPM_On", "M30On"}) EXPECT_FALSE(qvtest::Picture(f, on)->isHidden()) << on;
  // After the reload the realtime BVP anchor is back at 0, so a new pick is needed.
  EXPECT_EQ(f.BvpRealtime().Anchor(0), 0);
  ASSERT_GT(f.Engine()->PointCount, 12);
  f.MouseTools().PickAt(12);
  EXPECT_EQ(f.BvpRealtime().Anchor(0), 12);
  // The pick must reach the new engine too, not only the frame's part.
  EXPECT_EQ(f.Engine()->BVPAnchor(0), 12);
  EXPECT_TRUE(f.Engine()->BVPDone(0));
  TBlockRT b = NextTrade(*f.Engine(), 1);
  f.DispatchData(b);
  const auto k = static_cast<std::size_t>(f.Engine()->PointCount - 1);
  // Only the switched-on realtime line (BVPRT) diverges from BPV after the live trade; BVPRT2
  // still equals it.
  EXPECT_NE(f.Engine()->PointBVPRT[k], f.Engine()->PointBPV[k]);
  EXPECT_EQ(f.Engine()->PointBVPRT2[k], f.Engine()->PointBPV[k]);
  frames.clear();  // before the recording export goes
  // Removes the confirming shell so later tests see none.
  InstallLineChartShell(nullptr);
}

// Pixels of one colour inside a rectangle of the picture.
int CountColour(const QImage& img, const QRect& r, QRgb colour) {
  int count = 0;
  // The rectangle is clipped to the image first, so a pane partly outside is counted only inside,
  // and one entirely outside counts 0.
  const QRect in = r.intersected(img.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
  return count;
}

// Renders the chart to an image after switching the price to its single colour and the
// acceleration to its own single colour. Lime must appear only in the price pane, and silver bars
// only in the two histogram panes.
TEST_F(LineChartTest, ThePictureHasTheSingleColouredPriceOnlyInItsPaneAndTheBarsOnlyInTheHistograms) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGLineare& f = MakeFrame();
  Load(f);
  // PriceGreenClick switches the price to its single colour, lime, which the pixel counts look
  // for.
  f.Icons().PriceGreenClick();
  ASSERT_TRUE(f.Icons().PriceSingleColour());
  // The acceleration rises in lime too: drawn in its single colour (yellow) here.
  f.Icons().ImgAccBoldClick();
  f.Icons().ImgAccBoldClick();
  ASSERT_TRUE(f.Icons().AccSingleColour());
  // The pixmap is rendered at the chart's fixed size; the size assert guards the pane rectangles
  // used below.
  const QImage img = f.Chart()->toPixmap(891, 454).toImage();
  ASSERT_EQ(img.size(), QSize(891, 454));
  const QRgb lime = qRgb(0, 255, 0), silver = qRgb(192, 192, 192);
  const QRect price = f.Panes().PriceRect->rect(), acc = f.Panes().AccRect->rect(), h1 = f.Panes().Hist1Rect->rect(), h2 = f.Panes().Hist2Rect->rect();
  // More than 200 lime pixels means the price line is really drawn, not just a stray pixel.
  EXPECT_GT(CountColour(img, price, lime), 200);
  for (const QRect& r : {acc, h1, h2}) EXPECT_EQ(CountColour(img, r, lime), 0);
  EXPECT_GT(CountColour(img, h1, silver), 100);
  EXPECT_GT(CountColour(img, h2, silver), 100);
  // Silver must not leak into the price or acceleration panes.
  for (const QRect& r : {price, acc}) EXPECT_EQ(CountColour(img, r, silver), 0);
  // The columns: price left of both histograms, the histograms apart.
  EXPECT_LT(price.right(), h1.left());
  EXPECT_LT(h1.right(), h2.left());
  // 891 * 48 / 100 is 427 in integer arithmetic, so the price pane must end within 40 pixels of x
  // = 427.
  EXPECT_LT(std::abs(price.right() - 891 * 48 / 100), 40);
}

// Counts pixels that are not black, ignoring alpha, inside the rectangle clipped to the image.
int CountLit(const QImage& img, const QRect& r) {
  int count = 0;
  const QRect in = r.intersected(img.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) count += (img.pixel(x, y) & 0xFFFFFF) != 0;
  return count;
}

// The end of the load paints the header and both volume-at-price histograms with their
// scales: seen on the widget's own last paint (grab), no mouse move, no later repaint.
// The slim chart paints its header the same way.
TEST_F(LineChartTest, TheEndOfTheLoadPaintsTheHeaderAndTheHistogramsWithTheirScales) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  // The slim frame runs through the same load and header checks, then skips the histogram part.
  for (const GStyle style : {LINEARE, LINEARE_SLIM}) {
    SCOPED_TRACE(style == LINEARE ? "line" : "slim line");
    // The slim frame is held through the base frame type so both styles share the code below.
    std::unique_ptr<TfraGLineare> owned(
        style == LINEARE ? qvtest::NewFrame<TfraGLineare>(qvtest::FrameRequest(style), 2)
                         : qvtest::NewFrame<TfraGLineareSlim>(qvtest::FrameRequest(style), 2));
    TfraGLineare& f = *owned;
    f.Chart()->setFixedSize(891, 454);
    f.resize(891, 520);
    f.show();
    qvtest::Pump(std::chrono::milliseconds(20));
    Load(f);
    // A second pump lets the paint queued at the end of the load happen before grab() captures the
    // widget.
    qvtest::Pump(std::chrono::milliseconds(30));
    const QImage shown = f.Chart()->grab().toImage();

    const QString title = f.Chart()->Title()->text();
    // Two newlines, so the header has three lines.
    EXPECT_EQ(title.count('\n'), 2) << title.toStdString();
    const QRect header = f.Chart()->Title()->outerRect();
    EXPECT_GT(header.height(), 30);
    // At least 200 non-black pixels inside the header rectangle shows it was painted.
    EXPECT_GT(CountLit(shown, header), 200);
    // The slim chart skips the histogram checks below.
    if (style == LINEARE_SLIM) continue;

    const QRgb silver = qRgb(192, 192, 192);
    ASSERT_FALSE(f.Engine()->IstoOggi.Empty);
    ASSERT_FALSE(f.Engine()->IstoIeri.Empty);
    EXPECT_GT(CountColour(shown, f.Panes().Hist1Rect->rect(), silver), 100);
    EXPECT_GT(CountColour(shown, f.Panes().Hist2Rect->rect(), silver), 100);
    // Two days side by side on one price range, the days' own range (not the empty 0..5).
    const TCalcClass& c = *f.Engine();
    // Both histogram price axes share one range: the lower of the two days' lows and the higher of
    // their highs.
    const double low = std::min(c.IstoOggi.Low, c.IstoIeri.Low), high = std::max(c.IstoOggi.High, c.IstoIeri.High);
    for (QCPAxis* prices : {f.Panes().Custom[3], f.Panes().Custom[5]}) EXPECT_EQ(prices->range(), QCPRange(low, high));
    qvtest::ExpectLabelledScales(*f.Chart(), {{"yesterday's prices", f.Panes().Custom[3]},
                                        {"yesterday's volumes", f.Panes().Custom[2]},
                                        {"today's prices", f.Panes().Custom[5]},
                                        {"today's volumes", f.Panes().Custom[4]}});
    // Every tick on the volume axes must be a whole number.
    for (QCPAxis* volumes : {f.Panes().Custom[2], f.Panes().Custom[4]})
      for (double tick : volumes->tickVector()) EXPECT_EQ(tick, std::round(tick)) << "a volume tick between two volumes";
  }
}

TEST_F(LineChartTest, TheStyleTableCreatesTheLineFrame) {
  const TChartStyleRow* row = FindChartStyle(LINEARE);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->Enabled());
  // The style table row builds the frame itself, with no parent and the test context.
  std::unique_ptr<TfraGBase> f(row->Frame(nullptr, LINEARE, qvtest::TestContext()));
  EXPECT_NE(dynamic_cast<TfraGLineare*>(f.get()), nullptr);
  // The line frame's chart carries 15 tools.
  EXPECT_EQ(f->Chart()->ToolCount(), 15);
  // The window size starts at the frame's VisibleDefault.
  EXPECT_EQ(f->Chart()->Tag, TfraGLineare::VisibleDefault);
}

// The help pictures: hidden panels the program's help switch shows, two of them at the
// histogram panes, each picture opening its own help topic.
TEST_F(LineChartTest, HelpPicturesOpenTheirTopicsAndFollowThePanes) {
  // The shell records each help topic that is asked for; everything else it is handed does
  // nothing.
  struct HelpShell final : IFrameShell {
    std::vector<int> topics;
    std::string MakeWindowKey(std::int32_t) override { return "1"; }
    void EditChartAlarms(const std::string&, std::function<void()>) override {}
    void OpenChartWindow(const TSelectedGraph&, const std::function<void(IChartWindow&, TfraGBase*)>&) override {}
    void ShowAdditionalInfo(const std::string&, const std::vector<std::string>&) override {}
    void ShowList(const std::vector<std::string>&, const std::string&, int) override {}
    void ShowHelp(int Id, const std::string&) override { topics.push_back(Id); }
  } shell;
  // Installed before the frame is built and removed at the end of the test.
  InstallFrameShell(&shell);
  TfraGLineare& f = MakeFrame();
  std::vector<QWidget*> panels;
  // Help panels are found by their Tag property, not by name.
  for (QWidget* w : f.findChildren<QWidget*>())
    if (w->property("Tag").toInt() == TfraGLineare::HelpPanelTag) panels.push_back(w);
  // All 16 panels start hidden.
  ASSERT_EQ(panels.size(), 16u);
  for (QWidget* p : panels) EXPECT_TRUE(p->isHidden()) << p->objectName().toStdString();
  auto panel = [&](const char* name) { return qvtest::Child<QWidget>(f, name); };
  // Panel6 and Panel7 sit at the top-left corners of the second and third pane rectangles.
  EXPECT_EQ(panel("Panel6")->pos(), QPoint(f.MouseTools().PaneRects()[1].XMin, f.MouseTools().PaneRects()[1].YMin));
  EXPECT_EQ(panel("Panel7")->pos(), QPoint(f.MouseTools().PaneRects()[2].XMin, f.MouseTools().PaneRects()[2].YMin));
  // pnlImage02 sits at the right edge of the first pane, and pnlImage03 halfway down it.
  EXPECT_EQ(panel("pnlImage02")->x(), f.MouseTools().PaneRects()[0].XMax);
  EXPECT_EQ(panel("pnlImage03")->y(), f.MouseTools().PaneRects()[0].YMax / 2);
  struct Click {
    QWidget* panel;
    int topic;
  } clicks[] = {{panel("pnlImage01"), 0}, {panel("Panel6"), 14}, {panel("Panel7"), 62}};
  for (const Click& c : clicks) {
    // Each panel is shown before its picture gets the click.
    c.panel->show();
    auto* picture = c.panel->findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    // A left-button release at (4, 4), sent straight to the picture label, is what opens the help.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &up);
  }
  // Topics arrive in click order: 0, 14, 62.
  EXPECT_EQ(shell.topics, (std::vector<int>{0, 14, 62}));
  // The frame shell is removed again so later tests see none.
  InstallFrameShell(nullptr);
}

}  // namespace
}  // namespace qv
