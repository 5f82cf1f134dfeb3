// The intraday bar chart on the offscreen platform: the engine's bar fixture loaded
// through MariaDB (stored bars, then today's trades) against the engine's arrays; live
// and replayed trades against a full draw; the view window, scroll bar and candle
// width; the pane layouts and the settings saved and applied again; reloads and a
// window closed during its load.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include <cmath>
#include <memory>

#include "engine/BarsFixture.h"
#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "ScaleChecks.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "THorizontalLineTool.h"
#include "TTrendLineTool.h"
#include "BarViewExtremes.h"
#include "TBarView.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "support/NamedChild.h"
#include "support/PaintCounter.h"

namespace qv {
namespace {

using qvtest::TTestClock;
using qvtest::WaitFor;
using test::kFixtureToday;
using test::kStoredBars;

class BarChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::FixtureNoon(clock);
  }
  void TearDown() override {
    frames.clear();
    qvtest::CloseStore();
    InstallEngineServices({});
  }

  TfraGHLOC& MakeFrame(GStyle style = CVBARS_A, bool offline = false, DateTime offlineStart = 0) {
    TSelectedGraph request = qvtest::FrameRequest(style);
    request.Offline = offline;
    request.OfflineStart = offlineStart;
    std::unique_ptr<TfraGHLOC> f(qvtest::NewFrame<TfraGHLOC>(request, 2));
    f->resize(1000, 520);
    f->show();
    qvtest::Pump(std::chrono::milliseconds(20));
    frames.push_back(std::move(f));
    return *frames.back();
  }

  // The fixture's stored bars in barreA, its rows in REALTIME.
  void StoreFixture() {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    std::string sql = "INSERT INTO barreA (CodIB, OP, HI, LO, CL, Data, VSI) VALUES ";
    for (std::size_t i = 0; i < std::size(kStoredBars); ++i) {
      const test::StoredBar& b = kStoredBars[i];
      sql += std::string(i ? "," : "") + "('FIB'," + calcfmt::FloatToStr(b.Open) + "," + calcfmt::FloatToStr(b.High) +
             "," + calcfmt::FloatToStr(b.Low) + "," + calcfmt::FloatToStr(b.Close) + "," +
             calcfmt::FloatToStr(b.Time) + "," + calcfmt::FloatToStr(b.VSI) + ")";
    }
    db->Execute(sql);
    qvtest::StoreTickRows(*db);
  }

  void Load(TfraGHLOC& f) {
    f.LoadHistory(SymbolMaster[0]);
    ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  }

  // An engine of the frame's style fed what the two queries return.
  std::unique_ptr<TCalcClass> ExpectedEngine(const TfraGHLOC& f, GStyle style = CVBARS_A) {
    auto e = std::make_unique<TCalcClass>(style, InstalledEngineServices());
    e->SetSymbolParameters(SymbolMaster[0]);
    if (style == CVBARS_A)
      for (const test::StoredBar& b : kStoredBars)
        if (b.Time >= f.StartDate() && b.Time <= f.EndDate()) e->AddBarRow(test::StoredBarRow(b));
    if (f.IncludeToday()) {
      for (TBlockRT r : test::TickFixtureRows()) {
        if (r.Tipo != 2 || r.Time < f.TodayStart() || r.Time > clock.now) continue;
        r.InBand = InBlockTradeBand(r.Time) ? 1 : 0;
        r.High = r.Low = r.Open = 0;
        e->AddBarTick(r);
      }
    }
    return e;
  }

  TTestClock clock;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::vector<std::unique_ptr<TfraGHLOC>> frames;
};

// Every array series of the frame against the engine's arrays and the drawing rules:
// bands and Bollinger one bar later, no average on bar 0, null points before the
// Bollinger period and the acceleration look-back, a level of 0 a gap.
void ExpectSeriesFromEngine(const TfraGHLOC& f, const TCalcClass& e) {
  const int n = e.BarCount;
  ASSERT_EQ(f.DrawnCount(), n);
  ASSERT_EQ(f.Candles()->Count(), n);
  ASSERT_EQ(f.HeikinAshiCandles()->Count(), n);
  const bool coloured = f.SelectedGraph().Style != CVBARS_TT;
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    const auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(f.Candles()->Open(i), e.BarOpen[k]);
    EXPECT_EQ(f.Candles()->High(i), e.BarHigh[k]);
    EXPECT_EQ(f.Candles()->Low(i), e.BarLow[k]);
    EXPECT_EQ(f.Candles()->Close(i), e.BarClose[k]);
    if (coloured) { EXPECT_EQ(f.Candles()->ColourAt(i), TfraGHLOC::CandleColour(e.BarOpen[k], e.BarHigh[k], e.BarClose[k])); }
    EXPECT_EQ(f.HeikinAshiCandles()->Open(i), e.HAOpen[k]);
    EXPECT_EQ(f.HeikinAshiCandles()->Close(i), e.HAClose[k]);
    EXPECT_EQ(f.HeikinAshiCandles()->ColourAt(i), TfraGHLOC::CandleColour(e.HAOpen[k], e.HAHigh[k], e.HAClose[k]));
    EXPECT_EQ(f.BarLabel(i), FormatDateTime("dd/mm hh.nn", e.BarTime[k]));
    // The average and its bands.
    const std::pair<const TBarLine*, const std::vector<double>*> bands[] = {
        {f.CloseAverage(), &e.CloseMM}, {f.BandUp(), &e.BoolUP}, {f.BandDown(), &e.BoolDOWN}};
    for (const auto& [s, a] : bands) {
      EXPECT_EQ(s->HasPoint(i), i > 0);
      if (i > 0) { EXPECT_EQ(s->Y(i), (*a)[k - 1]); }
    }
    const std::pair<const TBarLine*, const std::vector<double>*> boll[] = {{f.BollingerMid(), &e.RealBollingerM},
                                                                          {f.BollingerUp(), &e.RealBollingerUP},
                                                                          {f.BollingerDown(), &e.RealBollingerDOWN},
                                                                          {f.VolatilityLine(), &e.Volatility}};
    for (const auto& [s, a] : boll) {
      const bool null = i < e.BollingerPeriod - 1 || i == 0;
      EXPECT_EQ(s->IsNull(i), null);
      if (!null) { EXPECT_EQ(s->Y(i), (*a)[k - 1]); }
    }
    if (i >= 2 && i >= e.BollingerPeriod - 1) {
      EXPECT_EQ(f.VolatilityLine()->ColourAt(i), e.Volatility[k - 1] > e.Volatility[k - 2] ? TfraGHLOC::VolatilityRising
                                                                                   : TfraGHLOC::VolatilityFalling);
    }
    EXPECT_EQ(f.VSILine()->Y(i), e.BarVSI[k]);
    const std::pair<const TBarLine*, const std::vector<double>*> levels[] = {
        {f.ResLevel(1), &e.ResLev1}, {f.SupLevel(1), &e.SupLev1}, {f.ResLevel(2), &e.ResLev2},
        {f.SupLevel(2), &e.SupLev2}, {f.ResLevel(3), &e.ResLev3}, {f.SupLevel(3), &e.SupLev3}};
    for (const auto& [s, a] : levels) {
      EXPECT_EQ(s->IsNull(i), (*a)[k] == 0);
      if ((*a)[k] != 0) { EXPECT_EQ(s->Y(i), (*a)[k]); }
    }
    EXPECT_EQ(f.AccelerationLine()->IsNull(i), i < e.AccLookBack);
    if (i >= e.AccLookBack) { EXPECT_EQ(f.AccelerationLine()->Y(i), e.AccelerazioneBarre[k]); }
  }
}

std::string ExpectedTitle(const TfraGHLOC& f, const TCalcClass& e, double close) {
  const auto l = static_cast<std::size_t>(e.BarCount - 1);
  auto F = [&](double v) { return calcfmt::FormatFloat(f.PriceFormat(), v); };
  return "MM:" + F(e.CloseMM[l]) + " Sup:" + F(e.BoolUP[l]) + " Inf:" + F(e.BoolDOWN[l]) +
         " B:" + calcfmt::FloatToStr(static_cast<double>(e.BarSize) - e.BarVolume[l]) + " L-MM:" +
         F(close - e.CloseMM[l]) + " L:" + F(close);
}

TEST_F(BarChartTest, StoredBarsAndTodaysTradesFillEverySeriesFromTheEngineArrays) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGHLOC& f = MakeFrame();
  int replots = 0;
  QObject::connect(f.Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
  Load(f);
  ASSERT_TRUE(f.IncludeToday());
  EXPECT_EQ(f.LoadPhase(), 2);
  const auto e = ExpectedEngine(f);
  const TCalcClass& c = *f.Engine();
  ASSERT_EQ(c.BarCount, e->BarCount);
  ASSERT_GT(c.BarCount, static_cast<int>(std::size(kStoredBars)));  // today's trades added bars
  EXPECT_EQ(c.BarClose, e->BarClose);
  EXPECT_EQ(c.ResLev3, e->ResLev3);
  ExpectSeriesFromEngine(f, c);
  // The fixture reaches both sides of the rules.
  EXPECT_GT(c.BarCount, c.BollingerPeriod);
  EXPECT_GT(c.BarCount, c.AccLookBack);
  EXPECT_TRUE(std::count(c.ResLev1.begin(), c.ResLev1.end(), 0.0) > 0);
  EXPECT_TRUE(std::count_if(c.ResLev1.begin(), c.ResLev1.end(), [](double v) { return v != 0; }) > 0);

  const double close = c.BarClose.back();
  EXPECT_EQ(f.Chart()->Title()->text().toStdString(), ExpectedTitle(f, c, close));
  ASSERT_EQ(f.LastPriceMark()->dataCount(), 1);
  EXPECT_EQ(f.LastPriceMark()->data()->at(0)->key, c.BarCount - 0.5);
  EXPECT_EQ(f.LastPriceMark()->data()->at(0)->value, c.LastPrice);
  EXPECT_EQ(f.LastCloseLine()->Value(), close);
  EXPECT_EQ(f.StatusBar()->Text(1), "");
  EXPECT_TRUE(qvtest::Child<QTimer>(f, "TmrReqToIB")->isActive());  // waits for a source
  qvtest::Pump(std::chrono::milliseconds(30));
  EXPECT_EQ(replots, 1);
  // Up and down candles in the price pane's picture.
  const QImage picture = f.Chart()->toPixmap().toImage();
  const QRect pane = f.PricePane()->rect();
  int up = 0, down = 0;
  for (int y = pane.top(); y <= pane.bottom(); ++y)
    for (int x = pane.left(); x <= pane.right(); ++x) {
      const QRgb p = picture.pixel(x, y) & 0xFFFFFF;
      up += p == 0x1CFF1C;
      down += p == 0xFF1515;
    }
  EXPECT_GT(up, 0);
  EXPECT_GT(down, 0);
  // All bars fit the default window.
  EXPECT_EQ(f.BarAxis()->range().lower, -1);
  EXPECT_EQ(f.BarAxis()->range().upper, c.BarCount);
}

// The price, VSI, volatility and acceleration scales of the stored bars: a scale shows
// while its series does, with labels, through the lower-pane layouts.
TEST_F(BarChartTest, EveryShownScaleCarriesAShownSeriesWithItsLabels) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGHLOC& f = MakeFrame();
  Load(f);
  auto check = [&] {
    qvtest::ExpectLabelledScales(
        *f.Chart(), {{"price", f.PriceAxis()}, {"VSI", f.VSIAxis()}, {"volatility", f.VolatilityAxis()}, {"acceleration", f.AccelerationAxis()}});
  };
  {
    SCOPED_TRACE("as loaded");
    check();
  }
  for (int state : {1, 2, 4, 5, 8, 10}) {
    SCOPED_TRACE("VSI state " + std::to_string(state));
    f.SetVSIState(state);
    f.Rescale();
    check();
  }
}

TEST_F(BarChartTest, ARangeEndingYesterdayReadsTheStoredBarsAlone) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGHLOC& f = MakeFrame(CVBARS_A, true, kFixtureToday - 1 + 0.9);
  Load(f);
  EXPECT_FALSE(f.IncludeToday());
  EXPECT_EQ(f.LoadPhase(), 1);
  const auto e = ExpectedEngine(f);
  ASSERT_EQ(f.Engine()->BarCount, static_cast<int>(std::size(kStoredBars)));
  EXPECT_EQ(f.Engine()->BarClose, e->BarClose);
  ExpectSeriesFromEngine(f, *f.Engine());
}

// The range a bar chart hands to a profile opened beside it starts where its first bar's
// trading day starts: the evening before where the day opens then, midnight otherwise.
TEST_F(BarChartTest, AHandedRangeStartsWithTheFirstBarsTradingDay) {
  QV_SKIP_WITHOUT_TEST_DB();
  const DateTime d = kFixtureToday - 2;
  struct Case {
    const char* name;
    double open1, close1;
    DateTime from;
  };
  for (const Case& c : {Case{"opening the evening before", 18, 17, d + 18.0 / 24}, Case{"within the day", 9, 17.5, d}}) {
    SCOPED_TRACE(c.name);
    TRecSymbol s = test::TickFixtureSymbol();
    s.OraOpen1 = s.OraOpen2 = c.open1 / 24;
    s.OraClose1 = s.OraClose2 = c.close1 / 24;
    qvtest::OnlyInstrument(s);
    frames.clear();
    qvtest::CloseStore();
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    db->Execute("INSERT INTO barreA (CodIB, OP, HI, LO, CL, Data, VSI) VALUES ('FIB', 100, 101, 99, 100.5, " +
                calcfmt::FloatToStr(d + 19.0 / 24) + ", 0), ('FIB', 100, 101, 99, 100.5, " +
                calcfmt::FloatToStr(d + 1 + 10.0 / 24) + ", 0)");
    TfraGHLOC& f = MakeFrame();
    Load(f);
    ASSERT_EQ(f.Engine()->BarCount, 2);
    TVisibleRange r;
    f.GetVisibleRange(r);
    ASSERT_TRUE(r.Valid);
    EXPECT_NEAR(r.FromDate, c.from, 1e-9);
  }
}

TEST_F(BarChartTest, AFailedQueryShowsTheErrorAndDrawsNothing) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  db->Execute("DROP TABLE barreA");
  TfraGHLOC& f = MakeFrame();
  f.LoadHistory(SymbolMaster[0]);
  ASSERT_TRUE(WaitFor([&] { return f.StatusBar()->Text(1).rfind("Errore: ", 0) == 0; }));
  EXPECT_FALSE(f.LoadEnded());
  EXPECT_EQ(f.DrawnCount(), 0);
  EXPECT_FALSE(qvtest::Child<QTimer>(f, "TmrReqToIB")->isActive());
}

// What the chart shows, for comparing two ways of drawing.
struct Shown {
  int n = 0;
  std::vector<double> values;
  std::vector<std::uint32_t> colours;
  std::vector<bool> nulls;
  std::string title;
  double marker = 0, markerKey = 0, lastLine = 0;
  bool operator==(const Shown&) const = default;
};

// What the screen shows: a live trade leaves its title to the repaint.
Shown Snapshot(TfraGHLOC& f) {
  f.Chart()->replot();
  Shown s;
  s.n = f.DrawnCount();
  for (int i = 0; i < s.n; ++i) {
    for (const TArrayCandles* c : {f.Candles(), f.HeikinAshiCandles()}) {
      s.values.insert(s.values.end(), {c->Open(i), c->High(i), c->Low(i), c->Close(i)});
      s.colours.push_back(c->ColourAt(i));
    }
    for (const TBarLine* l : {f.CloseAverage(), f.BandUp(), f.BandDown(), f.VSILine(), f.BollingerMid(), f.BollingerUp(), f.BollingerDown(), f.ResLevel(1),
                              f.SupLevel(1), f.ResLevel(2), f.SupLevel(2), f.ResLevel(3), f.SupLevel(3), f.VolatilityLine(), f.AccelerationLine()}) {
      s.nulls.push_back(l->IsNull(i));
      s.values.push_back(l->Y(i));
      s.colours.push_back(l->ColourAt(i));
    }
  }
  s.title = f.Chart()->Title()->text().toStdString();
  if (f.LastPriceMark()->dataCount() == 1) {
    s.markerKey = f.LastPriceMark()->data()->at(0)->key;
    s.marker = f.LastPriceMark()->data()->at(0)->value;
  }
  s.lastLine = f.LastCloseLine()->Value();
  return s;
}

struct LiveCase {
  const char* name;
  GStyle style;
  // Contracts of each trade: -1 closes the open bar, -2 closes it and two bars more.
  std::vector<Volume> steps;
  int barsAdded;
};

TEST_F(BarChartTest, LiveTradesDrawWhatAFullDrawShows) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  const LiveCase cases[] = {
      {"a trade inside the bar", CVBARS_A, {1}, 0},
      {"a trade closing a bar", CVBARS_A, {-1}, 1},
      {"a trade closing three bars", CVBARS_A, {-2}, 3},
      {"a stream of trades", CVBARS_A, {3, 7, -1, 5, 40, -1, 2}, 2},
      {"tick-by-tick bars keep their colour", CVBARS_TT, {5, -1, 7}, 1},
  };
  for (const LiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TfraGHLOC& f = MakeFrame(c.style);
    Load(f);
    TCalcClass& e = *f.Engine();
    ASSERT_GT(e.BarCount, 0);
    const int before = e.BarCount;
    Volume cum = e.LastCumVolume;
    int k = 0;
    for (Volume step : c.steps) {
      const Volume open = e.BarSize - static_cast<Volume>(e.BarVolume.back());
      if (step == -1) step = open + 1;
      if (step == -2) step = open + 2 * e.BarSize + 1;
      TBlockRT t;
      t.CodDB = "FIB";
      t.Time = e.LastTime + 1.0 / 86400;
      t.Last = e.LastPrice + (k++ % 2 ? -0.25 : 0.5);
      cum += step;
      t.CumVolume = cum;
      t.InBand = 1;  // a block of contracts is a trade here
      f.DispatchData(t);
      EXPECT_EQ(e.LastCumVolume, cum);
    }
    EXPECT_EQ(e.BarCount, before + c.barsAdded);
    const Shown live = Snapshot(f);
    EXPECT_EQ(live.n, e.BarCount);
    if (c.style == CVBARS_TT) {
      for (int i = 0; i < e.BarCount; ++i) EXPECT_EQ(f.Candles()->ColourAt(i), 0x00FF00u);
    }
    f.DisegnaGraficoDaStorico();
    EXPECT_TRUE(live == Snapshot(f));
    ExpectSeriesFromEngine(f, e);
    frames.clear();
  }
}

TEST_F(BarChartTest, ReplayedQuotesChangeNothingAndReplayedTradesDraw) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGHLOC& f = MakeFrame(CVBARS_A, true, kFixtureToday + 0.45);
  Load(f);
  TCalcClass& e = *f.Engine();
  const Shown start = Snapshot(f);
  const int bars = e.BarCount;
  TBlockRT q;
  q.CodDB = "FIB";
  q.Time = e.LastTime + 1.0 / 86400;
  q.Last = e.LastPrice + 5;
  q.CumVolume = e.LastCumVolume + 30;
  for (std::uint8_t tipo : {0, 1}) {
    q.Tipo = tipo;
    f.DispatchOfflineData(q);
  }
  EXPECT_TRUE(start == Snapshot(f));
  EXPECT_EQ(e.BarCount, bars);
  q.Tipo = 2;
  q.CumVolume = e.LastCumVolume + e.BarSize - static_cast<Volume>(e.BarVolume.back()) + 1;
  q.InBand = 1;
  f.DispatchOfflineData(q);
  EXPECT_EQ(e.BarCount, bars + 1);
  const Shown replayed = Snapshot(f);
  f.DisegnaGraficoDaStorico();
  EXPECT_TRUE(replayed == Snapshot(f));
}

// ---- without the database: bars fed to the frame's engine directly ----

class BarViewTest : public BarChartTest {
 protected:
  // n stored bars around `base`, one price step apart, each with the given range.
  void Feed(TfraGHLOC& f, int n, double base, double step = 1, double range = 2) {
    for (int i = 0; i < n; ++i) {
      TBlockRT r;
      r.CodDB = "FIB";
      r.Time = kFixtureToday - 2 + i / 1440.0;
      const double p = base + step * i;
      r.Open = p;
      r.Last = p + 0.5;
      r.High = p + range / 2;
      r.Low = p - range / 2;
      f.Engine()->AddBarRow(r);
    }
  }
};

TEST_F(BarViewTest, ViewWindowAndScrollRange) {
  struct Row {
    const char* name;
    int bars, visible;
    bool lock;
    double lower, upper;  // bottom axis after the draw
    int sbMin, sbMax, sbValue;
  };
  const Row rows[] = {
      {"fewer bars than the window", 50, 200, false, -1, 50, 200, 200, 200},
      {"more bars than the window", 300, 250, false, 49, 300, 250, 300, 300},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TfraGHLOC& f = MakeFrame();
    f.SetVisibleCount(r.visible);
    Feed(f, r.bars, 100);
    f.DisegnaGraficoDaStorico();
    EXPECT_EQ(f.BarAxis()->range().lower, r.lower);
    EXPECT_EQ(f.BarAxis()->range().upper, r.upper);
    EXPECT_EQ(f.ScrollBar()->minimum(), r.sbMin);
    EXPECT_EQ(f.ScrollBar()->maximum(), r.sbMax);
    EXPECT_EQ(f.ScrollBar()->value(), r.sbValue);
    frames.clear();
  }

  TfraGHLOC& f = MakeFrame();
  f.SetVisibleCount(250);
  Feed(f, 300, 100);
  f.DisegnaGraficoDaStorico();
  // Scrolling back moves the window without a forced rescale.
  f.ScrollBar()->setValue(260);
  EXPECT_EQ(f.BarAxis()->range().upper, 260);
  EXPECT_EQ(f.BarAxis()->range().lower, 9);
  // Locked: new bars are drawn but neither the window nor the scroll bar moves.
  f.ImgUnlockClick();
  ASSERT_TRUE(f.Locked());
  Feed(f, 5, 400);
  f.RidisegnaGrafico();
  EXPECT_EQ(f.DrawnCount(), 305);
  EXPECT_EQ(f.ScrollBar()->maximum(), 300);
  EXPECT_EQ(f.BarAxis()->range().upper, 260);
  f.ImgUnlockClick();
  f.RidisegnaGrafico();
  EXPECT_EQ(f.ScrollBar()->maximum(), 305);
  EXPECT_EQ(f.BarAxis()->range().upper, 305);
}

TEST_F(BarViewTest, ThePriceAxisGrowsAtOnceAndShrinksOnlyWhenForced) {
  TfraGHLOC& f = MakeFrame();
  f.SetVisibleCount(250);
  Feed(f, 100, 100, 0, 2);  // flat around 100: 99 .. 101
  f.DisegnaGraficoDaStorico();
  const double margin = 0.25 / 1000;
  EXPECT_DOUBLE_EQ(f.PriceAxis()->range().upper, 101 * (1 + margin));
  EXPECT_DOUBLE_EQ(f.PriceAxis()->range().lower, 99 * (1 - margin));
  // A rise widens at once.
  Feed(f, 1, 110, 0, 2);
  f.RidisegnaGrafico();
  EXPECT_DOUBLE_EQ(f.PriceAxis()->range().upper, 111 * (1 + margin));
  // Back to the flat bars: the axis stays until a forced call.
  f.SetViewWindow(100, false);
  EXPECT_DOUBLE_EQ(f.PriceAxis()->range().upper, 111 * (1 + margin));
  f.SetViewWindow(100, true);
  EXPECT_DOUBLE_EQ(f.PriceAxis()->range().upper, 101 * (1 + margin));
  // Prices at or below 0 never reach the price axis.
  const QCPRange kept = f.PriceAxis()->range();
  Feed(f, 3, 0.5, 0, 1);  // lows at 0
  ASSERT_EQ(f.Engine()->BarCount, 104);
  f.DisegnaGraficoDaStorico();  // a forced rescale over all bars
  EXPECT_EQ(f.PriceAxis()->range(), kept);
  // Heikin-Ashi alone: the axis follows those candles.
  frames.clear();
  TfraGHLOC& h = MakeFrame();
  Feed(h, 30, 100, 1, 2);
  h.DisegnaGraficoDaStorico();
  h.SetSeriesActive(0, false);
  h.SetSeriesActive(30, true);
  h.SetViewWindow(30, true);
  double lo = 0, hi = 0;
  ASSERT_TRUE(h.HeikinAshiCandles()->MinMax(0, 29, lo, hi));
  EXPECT_DOUBLE_EQ(h.PriceAxis()->range().upper, hi * (1 + margin));
  EXPECT_DOUBLE_EQ(h.PriceAxis()->range().lower, lo * (1 - margin));
}

// The axes a live trade leaves, with the extremes kept from trade to trade, against the
// same frame state scaled from a scan of the window (the kept extremes dropped first),
// after every trade of a long run: bar closes of one and of several bars, a scroll
// back, a locked window, a new visible count, Heikin-Ashi alone; at the end a forced
// rescale of both.
struct KeptAxesCase {
  const char* name;
  int visible;
  bool haOnly;
  int scrollBackAt;  // trade at which the window scrolls back and locks (-1 never)
  int widenAt;       // trade at which the visible count doubles (-1 never)
};

struct ScaledAxes {
  QCPRange bottom, right, left, volatility, acceleration;
  bool operator==(const ScaledAxes&) const = default;
};

ScaledAxes AxesOf(const TfraGHLOC& f) {
  return {f.BarAxis()->range(), f.PriceAxis()->range(), f.VSIAxis()->range(), f.VolatilityAxis()->range(), f.AccelerationAxis()->range()};
}

TEST_F(BarViewTest, AxesKeptThroughLiveTradesEqualAScanOfTheWindow) {
  const KeptAxesCase cases[] = {
      {"a window sliding with the bars", 60, false, -1, -1},
      {"a window wider than the bars", 2000, false, -1, -1},
      {"Heikin-Ashi alone", 45, true, -1, -1},
      {"scrolled back and locked, then unlocked", 80, false, 300, -1},
      {"a visible count that grows", 40, false, -1, 500},
  };
  for (const KeptAxesCase& c : cases) {
    SCOPED_TRACE(c.name);
    TfraGHLOC* pair[2] = {&MakeFrame(), &MakeFrame()};
    std::uint64_t seed = 7;
    auto next = [&seed](int n) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    for (TfraGHLOC* f : pair) {
      f->SetVisibleCount(c.visible);
      Feed(*f, 150, 100, 0.25, 3);
      for (int i : {1, 2, 3, 5, 6, 7, 8, 15, 16}) f->SetSeriesActive(i, true);
      if (c.haOnly) {
        f->SetSeriesActive(0, false);
        f->SetSeriesActive(30, true);
      }
      f->SendDataDone();  // drawn; live trades are taken from now on
    }
    const TCalcClass& e = *pair[0]->Engine();
    ASSERT_GT(e.BarSize, 0);
    Volume cum = 1000;
    double price = e.BarClose.back();
    for (int k = 0; k < 900; ++k) {
      // A random walk; now and then a trade closes the bar, or several.
      price += (next(9) - 4) * 0.25;
      const int kind = next(40);
      cum += kind == 0 ? 2 * e.BarSize + 1 : kind < 4 ? e.BarSize : 1 + next(static_cast<int>(e.BarSize) / 4 + 1);
      TBlockRT t;
      t.CodDB = "FIB";
      t.Time = kFixtureToday + 0.375 + k / 86400.0;
      t.Last = price;
      t.CumVolume = cum;
      t.InBand = 1;
      if (k == c.scrollBackAt)
        for (TfraGHLOC* f : pair) {
          f->ScrollBar()->setValue(f->ScrollBar()->value() - 30);
          f->ImgUnlockClick();
        }
      if (k == c.scrollBackAt + 100)
        for (TfraGHLOC* f : pair) f->ImgUnlockClick();
      if (k == c.widenAt)
        for (TfraGHLOC* f : pair) {
          f->SetVisibleCount(c.visible * 2);
          f->SetViewWindow(f->Engine()->BarCount, false);
        }
      pair[1]->View().Extremes().Reset();  // the second frame scans its window
      for (TfraGHLOC* f : pair) f->DispatchData(t);
      ASSERT_EQ(pair[0]->Engine()->BarCount, pair[1]->Engine()->BarCount);
      ASSERT_TRUE(AxesOf(*pair[0]) == AxesOf(*pair[1])) << "trade " << k;
    }
    EXPECT_GT(e.BarCount, 150 + 40);
    pair[1]->View().Extremes().Reset();
    for (TfraGHLOC* f : pair) f->Rescale();
    EXPECT_TRUE(AxesOf(*pair[0]) == AxesOf(*pair[1]));
    frames.clear();
  }
}

// Live bar closes with a user line on the chart: the line reaches the new bar and the
// scroll bar takes it at once, but the chart and the scroll bar are painted with the
// throttled repaint, not once per close.
TEST_F(BarViewTest, LiveBarClosesArePaintedWithTheThrottledRepaintOnly) {
  TfraGHLOC& f = MakeFrame();
  f.SetVisibleCount(40);
  Feed(f, 150, 100, 0.25, 3);
  f.SendDataDone();
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {10, 95}, {20, 100});
  f.TmrRepaintTimer();
  qvtest::Pump(std::chrono::milliseconds(20));
  const TCalcClass& e = *f.Engine();
  ASSERT_GT(e.BarSize, 0);
  const int before = e.BarCount;
  qvtest::PaintCounter paints{f.Chart(), f.ScrollBar()};
  QElapsedTimer clock;
  clock.start();
  Volume cum = 1000;
  for (int k = 0; k < 30; ++k) {
    TBlockRT t;
    t.CodDB = "FIB";
    t.Time = e.LastTime + 1.0 / 86400;
    t.Last = e.LastPrice + (k % 2 ? -0.25 : 0.5);
    cum += e.BarSize;
    t.CumVolume = cum;
    t.InBand = 1;  // a block of contracts is a trade here
    f.DispatchData(t);
    qvtest::Pump(std::chrono::milliseconds(1));
  }
  ASSERT_GE(e.BarCount, before + 29);
  EXPECT_EQ(f.TrendLineTool()->End(0).x(), e.BarCount - 1);
  EXPECT_EQ(f.ScrollBar()->maximum(), e.BarCount);
  EXPECT_EQ(f.ScrollBar()->value(), e.BarCount);
  // 30 closes in a few milliseconds paint nothing; a busy machine that stretches them over
  // several repaint gaps gets at most one repaint per gap, never one per close.
  const int gaps = static_cast<int>(clock.elapsed() / TfraGBase::MinRepaintGapMs);
  const int chartPaints = paints.Of(f.Chart());
  const int barPaints = paints.Of(f.ScrollBar());
  EXPECT_LE(chartPaints, gaps) << clock.elapsed() << " ms";
  EXPECT_LE(barPaints, gaps) << clock.elapsed() << " ms";
  f.TmrRepaintTimer();
  qvtest::Pump(std::chrono::milliseconds(20));
  EXPECT_EQ(paints.Of(f.Chart()), chartPaints + 1);
  // The scroll bar paints only a changed look: once more unless a repaint took the last close.
  if (barPaints == 0) {
    EXPECT_EQ(paints.Of(f.ScrollBar()), 1);
  } else {
    EXPECT_LE(paints.Of(f.ScrollBar()), barPaints + 1);
  }
}

TEST_F(BarViewTest, NoBarsLeaveTheAxesAsTheyAre) {
  TfraGHLOC& f = MakeFrame();
  f.PriceAxis()->setRange(10, 20);
  f.BarAxis()->setRange(3, 7);
  f.SetViewWindow(0, true);
  f.SetViewWindow(5, true);
  f.Rescale();
  EXPECT_EQ(f.PriceAxis()->range(), QCPRange(10, 20));
  EXPECT_EQ(f.BarAxis()->range(), QCPRange(3, 7));
}

TEST_F(BarViewTest, CandleWidthFollowsThePixelsPerBar) {
  const std::pair<double, int> rows[] = {{40, 20}, {39.9, 15}, {30, 15}, {29, 8}, {15, 8}, {14.9, 6}, {11, 6},
                                         {10.9, 4}, {7.8, 4}, {7.7, 3}, {6.4, 3}, {6.3, 2}, {4.18, 2}, {4.1, 1}, {0.5, 1}};
  for (const auto& [x, w] : rows) EXPECT_EQ(TBarView::CandleWidthFor(x), w) << x;
  TfraGHLOC& f = MakeFrame();
  f.resize(1000, 520);
  f.SetVisibleCount(250);
  f.AutoBarWidth();
  EXPECT_EQ(f.View().CandleWidth(), 1);
  f.SetVisibleCount(50);
  f.AutoBarWidth();
  EXPECT_EQ(f.View().CandleWidth(), 8);
  EXPECT_EQ(f.CandleWidthBox()->value(), 8);
  // A bar style other than the automatic candle click ends at 4 pixels.
  f.SetBarStyle(0);
  EXPECT_EQ(f.View().CandleWidth(), 4);
}

TEST_F(BarViewTest, VSILayouts) {
  // Prezzo, VSI, Bollinger (6), Volatility, Acceleration, price axes end.
  struct Row {
    int state;
    bool price, vsi, boll, vol, acc;
    int end;
  };
  const Row rows[] = {
      {1, true, true, true, true, false, 80},     {2, true, true, false, false, false, 100},
      {3, false, true, false, false, false, 100}, {4, true, false, true, true, false, 80},
      {5, true, false, false, false, false, 100}, {6, true, true, false, false, false, 100},
      {7, true, true, true, false, false, 100},   {8, true, false, false, false, true, 80},
      {10, true, true, true, false, true, 80},
  };
  TfraGHLOC& f = MakeFrame();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    f.View().SetCandleWidth(9);
    f.SetVSIState(r.state);
    EXPECT_EQ(f.SeriesActive(0), r.price);
    EXPECT_EQ(f.SeriesActive(5), r.vsi);
    for (int i : {6, 7, 8}) EXPECT_EQ(f.SeriesActive(i), r.boll);
    EXPECT_EQ(f.SeriesActive(15), r.vol);
    EXPECT_EQ(f.SeriesActive(16), r.acc);
    EXPECT_EQ(f.PriceAxesEnd(), r.end);
    EXPECT_EQ(f.View().CandleWidth(), 4);
    EXPECT_EQ(f.VSIState(), r.state);
  }
  // 9 only sets the candle width.
  f.SetVSIState(1);
  f.View().SetCandleWidth(9);
  std::array<bool, TfraGHLOC::SeriesCount> before{};
  for (int i = 0; i < TfraGHLOC::SeriesCount; ++i) before[static_cast<std::size_t>(i)] = f.SeriesActive(i);
  f.SetVSIState(9);
  for (int i = 0; i < TfraGHLOC::SeriesCount; ++i) EXPECT_EQ(f.SeriesActive(i), before[static_cast<std::size_t>(i)]);
  EXPECT_EQ(f.PriceAxesEnd(), 80);
  EXPECT_EQ(f.View().CandleWidth(), 4);
  // The acceleration off keeps the lower pane while the volatility is shown.
  f.SetACCMini(1);
  f.SetACCMini(2);
  EXPECT_TRUE(f.SeriesActive(15));
  EXPECT_EQ(f.PriceAxesEnd(), 80);
}

TEST_F(BarViewTest, ModesAreSavedAndAppliedAgain) {
  TfraGHLOC& f = MakeFrame();
  f.ImgOSMiniClick();                          // 29 -> 28: bands on
  f.ImgRSMiniMouseDown(Qt::RightButton);       // 1 -> 2
  f.ImgBBMiniMouseDown(Qt::LeftButton);        // 3 -> 2
  f.ImgVSIMiniMouseDown(Qt::RightButton);      // 1 -> 2
  f.ImgACCMiniMouseDown(Qt::LeftButton);       // 1 -> 2
  f.ImgACCMiniMouseDown(Qt::LeftButton);       // 2 -> 1: acceleration on
  f.SetBarStyle(2);
  f.SaveSettings();
  const TInfoForm saved = f.Info();
  EXPECT_EQ(saved.HLOCOS, 28);
  EXPECT_EQ(saved.HLOCRS, 2);
  EXPECT_EQ(saved.HLOCBB, 2);
  EXPECT_EQ(saved.HLOCVSI, 2);
  EXPECT_EQ(saved.HLOCACC, 1);
  EXPECT_EQ(saved.BarStyle, 2);
  EXPECT_EQ(saved.BollState, 28);
  EXPECT_EQ(saved.ResSupState, 2);

  std::array<bool, TfraGHLOC::SeriesCount> shown{};
  for (int i = 0; i < TfraGHLOC::SeriesCount; ++i) shown[static_cast<std::size_t>(i)] = f.SeriesActive(i);
  TfraGHLOC& g = MakeFrame();
  TSelectedGraph request = g.SelectedGraph();
  request.Info = saved;
  g.SetSelectedGraph(request);
  g.SetBarStyle(saved.BarStyle);
  g.ApplyViewSettings();
  for (int i = 0; i < TfraGHLOC::SeriesCount; ++i)
    EXPECT_EQ(g.SeriesActive(i), shown[static_cast<std::size_t>(i)]) << TfraGHLOC::SeriesTitle(i);
  EXPECT_EQ(g.Candles()->Style(), TCandleStyle::OpenClose);
  EXPECT_EQ(g.PriceAxesEnd(), f.PriceAxesEnd());
  EXPECT_FALSE(g.ResLevel(3)->Marks());

  // A window saved without Bollinger mode touches none of its series.
  TfraGHLOC& h = MakeFrame();
  h.SetBBMini(1);
  TSelectedGraph blank = h.SelectedGraph();
  blank.Info.HLOCBB = 0;
  blank.Info.HLOCOS = 29;
  blank.Info.HLOCRS = 1;
  blank.Info.HLOCVSI = 0;
  blank.Info.HLOCACC = 2;
  h.SetSelectedGraph(blank);
  h.ApplyViewSettings();
  for (int i : {6, 7, 8, 15}) EXPECT_TRUE(h.SeriesActive(i));
  // A middle click changes no series and no Tag.
  h.ImgBBMiniMouseDown(Qt::MiddleButton);
  for (int i : {6, 7, 8, 15}) EXPECT_TRUE(h.SeriesActive(i));
  EXPECT_EQ(h.BollingerImage()->property("Tag").toInt(), 0);
}

TEST_F(BarViewTest, VolatilityColoursNeverReadBeforeTheFirstBar) {
  for (int period : {1, 2}) {
    SCOPED_TRACE(period);
    TfraGHLOC& f = MakeFrame();
    f.Engine()->BollingerPeriod = period;
    Feed(f, 5, 100, 1, 2);
    f.DisegnaGraficoDaStorico();
    EXPECT_TRUE(f.VolatilityLine()->IsNull(0));
    EXPECT_EQ(f.VolatilityLine()->ColourAt(0), TfraGHLOC::VolatilityFalling);
    EXPECT_EQ(f.VolatilityLine()->ColourAt(1), TfraGHLOC::VolatilityFalling);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(f.VolatilityLine()->IsNull(i), i < period - 1);
    frames.clear();
  }
}

TEST_F(BarViewTest, TheTestTradeRefusesTextThatIsNoNumber) {
  TfraGHLOC& f = MakeFrame();
  Feed(f, 3, 100);
  f.DisegnaGraficoDaStorico();
  qvtest::Child<QLineEdit>(f, "edtPrice")->setText("abc");
  qvtest::Child<QLineEdit>(f, "edtVolume")->setText("10");
  EXPECT_THROW(f.btnSendClick(), std::invalid_argument);
  qvtest::Child<QLineEdit>(f, "edtPrice")->setText("100");
  qvtest::Child<QLineEdit>(f, "edtVolume")->setText("1x");
  EXPECT_THROW(f.btnSendClick(), std::invalid_argument);
  EXPECT_EQ(qvtest::Child<QLineEdit>(f, "edtVolume")->text(), "1x");
}

TEST_F(BarChartTest, AReloadDuringALoadFeedsTheEngineOneLoad) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGHLOC& f = MakeFrame();
  f.LoadHistory(SymbolMaster[0]);
  f.TmrReloadChartTimer();  // at once, while the first load runs
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  qvtest::Pump(std::chrono::milliseconds(50));
  const auto e = ExpectedEngine(f);
  EXPECT_EQ(f.Engine()->BarCount, e->BarCount);
  EXPECT_EQ(f.Engine()->BarClose, e->BarClose);
  ExpectSeriesFromEngine(f, *f.Engine());
}

TEST_F(BarChartTest, AWindowClosedDuringItsLoad) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  for (int i = 0; i < 3; ++i) {
    TfraGHLOC& f = MakeFrame();
    f.LoadHistory(SymbolMaster[0]);
    f.Close();
    frames.clear();  // the frame and its engine go while the reader may still run
    qvtest::Pump(std::chrono::milliseconds(20));
  }
  ReaderThreads::Instance().CancelAndJoinAll();
  EXPECT_EQ(ReaderThreads::Instance().Running(), 0);
  // Nothing of the closed loads reaches the next window: it loads and draws as usual.
  TfraGHLOC& f = MakeFrame();
  Load(f);
  EXPECT_GT(f.DrawnCount(), 0);
  EXPECT_EQ(f.StatusBar()->Text(1).rfind("Errore", 0), std::string::npos);
}

}  // namespace
}  // namespace qv
