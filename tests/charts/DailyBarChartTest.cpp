// The daily and weekly bar chart on the offscreen platform: the daily fixture's stored
// days through MariaDB (barreD, then today's trades from REALTIME) against the engine's
// arrays; live trades against a full draw; the moving averages, the two bar sets, the
// label formats, the pane states, the trend-line extension, events by day and the
// settings saved and applied again.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ChartStyles.h"
#include "TestFrameContext.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "ScaleChecks.h"
#include "DailyBarShell.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "TArrayLine.h"
#include "TBarMarks.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TTrendLineTool.h"
#include "TBarView.h"
#include "TfraGHLOCDaily.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/DailyFixture.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "core/TempAppPath.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using qvtest::WaitFor;
using test::kDailyRows;
using test::kLiveTrades;

constexpr DateTime kToday = 46408;  // the first day of the fixture's live trades

// Turns a fixture trade into the realtime block that both the frame and the reference engine take.
// Tipo 2 matches the rows StoreFixture writes to REALTIME, while LiveTradesMatchAFullDraw sends
// Tipo 1 as a quote that must change nothing.
TBlockRT LiveRow(const test::LiveTrade& t) {
  TBlockRT b;
  b.CodDB = "FIB";
  b.Tipo = 2;
  b.Time = t.Time;
  b.Last = t.Price;
  b.CumVolume = t.Cum;
  b.InBand = InBlockTradeBand(t.Time) ? 1 : 0;
  return b;
}

// A shell that records what the chart opens.
struct TRecordingShell final : IDailyBarShell {
  // Keeps the caption, the names and the values so a test can compare the whole data window text
  // in one step.
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) override {
    data = {Caption, Names, Values};
  }
  // With answer set, the edit is accepted at once with that record; left empty, Done never runs
  // and the frame keeps its averages.
  void EditMovingAverages(const TMedieMobiliRec& Rec, std::function<void(const TMedieMobiliRec&)> Done) override {
    edited = Rec;
    if (answer) Done(*answer);
  }
  // Only the name and the last two arrays are kept; the statistics test checks that Close2 has one
  // value per bar.
  void ShowDailyVolatility(const std::string& Name, const std::vector<double>&, const std::vector<double>&,
                           const std::vector<double>& Close2, const std::vector<double>& Close) override {
    table = {Name};
    close2 = Close2;
    close = Close;
  }
  std::vector<std::string> data, table;
  std::vector<double> close2, close;
  std::optional<TMedieMobiliRec> edited, answer;
};

// Each test gets the offscreen GUI app, a fake clock, a recording shell and a single instrument,
// SymbolMaster[0], which every frame and reference engine uses.
class DailyBarChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    clock.now = kToday + 0.75;
    // Only the clock is installed, so the engine's other services stay empty; TearDown installs an
    // empty set to undo this.
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    InstallDailyBarShell(&shell);
    ActiveSource = TActiveSource::None;
    qvtest::OnlyInstrument(test::DailyTestSymbol());
  }
  void TearDown() override {
    // The frames are destroyed first, while the store, the shell and the services they were built
    // with are still installed.
    frames.clear();
    qvtest::CloseStore();
    InstallDailyBarShell(nullptr);
    InstallEngineServices({});
  }

  // Every frame starts with VWAP, the close line and the first set on, plus fixed Bollinger, RS
  // and ACC settings; SettingsSavedAndApplied relies on HLOCBB being 3.
  TfraGHLOCDaily& MakeFrame(GStyle style, TMedieMobiliRec mm = {}) {
    TSelectedGraph request;
    request.Style = style;
    request.Symbol = SymbolMaster[0];
    request.Info.MedieMobili = mm;
    request.Info.DailyWap = true;
    request.Info.DailyClose = true;
    request.Info.DailyT1 = true;
    request.Info.HLOCBB = 3;
    request.Info.HLOCRS = 1;
    request.Info.HLOCACC = 2;
    std::unique_ptr<TfraGHLOCDaily> f(qvtest::NewFrame<TfraGHLOCDaily>(request, 2));
    // The view settings are applied before the frame is sized and shown, so its first layout
    // already has the chosen series.
    f->ApplyViewSettings();
    f->resize(1000, 520);
    f->show();
    // The vector owns the frame; the returned reference stays valid only until frames is cleared,
    // which LoadRangeFromTheNewestStoredDay does between its loads.
    frames.push_back(std::move(f));
    return *frames.back();
  }

  // The first `days` stored days in barreD; with `todayTrades` the fixture's trades of its
  // first live day in REALTIME.
  void StoreFixture(std::size_t days = std::size(kDailyRows), bool todayTrades = true,
                    std::vector<std::size_t> zeroVolume = {}) {
    // The previous store is closed before a fresh test database replaces the old one, so each call
    // starts from empty tables.
    qvtest::CloseStore();
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    std::string sql = "INSERT INTO barreD (CodIB, OP, HI, LO, CL, Data, Volume, OP2, HI2, LO2, CL2, vWap) VALUES ";
    for (std::size_t i = 0; i < days; ++i) {
      const test::DailyRow& r = kDailyRows[i];
      auto F = [](double v) { return calcfmt::FloatToStr(v); };
      // Rows whose index is listed in zeroVolume are stored with volume 0. For example, {0, 4}
      // gives zero volume to days 0 and 4 and keeps the fixture's volume for the rest.
      sql += std::string(i ? "," : "") + "('FIB'," + F(r.Open) + "," + F(r.High) + "," + F(r.Low) + "," + F(r.Close) +
             "," + F(r.Time) + "," +
             std::to_string(std::count(zeroVolume.begin(), zeroVolume.end(), i) ? 0 : r.Vol) + "," + F(r.Open2) + "," + F(r.High2) + "," + F(r.Low2) +
             "," + F(r.Close2) + "," + F(r.VWap) + ")";
    }
    // With zero days the VALUES list would be empty, so nothing is written and the frame loads no
    // stored bars.
    if (days > 0) db->Execute(sql);
    if (!todayTrades) return;
    sql = "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ";
    bool first = true;
    for (const test::LiveTrade& t : kLiveTrades) {
      // Only trades dated kToday are stored; trades on later days are left for the tests to send
      // live through DispatchData.
      if (DateOf(t.Time) != kToday) continue;
      sql += std::string(first ? "" : ",") + "('FIB',2," + calcfmt::FloatToStr(t.Time) + "," +
             calcfmt::FloatToStr(t.Price) + "," + std::to_string(t.Cum) + ")";
      first = false;
    }
    db->Execute(sql);
  }

  // The history is read asynchronously, so the helper polls until the frame reports that loading
  // has ended before any test reads the engine.
  void Load(TfraGHLOCDaily& f) {
    f.LoadHistory(SymbolMaster[0]);
    ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  }

  // Builds an independent engine from the same fixture rows in memory, with the weekly row and
  // tick calls for the weekly style. Comparing it with the frame's engine shows that the path
  // through MariaDB lost nothing.
  std::unique_ptr<TCalcClass> ExpectedEngine(GStyle style, std::size_t days, bool todayTrades) {
    auto e = std::make_unique<TCalcClass>(style, InstalledEngineServices());
    e->SetSymbolParameters(SymbolMaster[0]);
    for (std::size_t i = 0; i < days; ++i)
      style == CVBARS_WEEKLY ? e->AddWeeklyBarRow(test::DailyBlock(kDailyRows[i])) : e->AddDailyBarRow(test::DailyBlock(kDailyRows[i]));
    if (todayTrades)
      for (const test::LiveTrade& t : kLiveTrades)
        if (DateOf(t.Time) == kToday)
          style == CVBARS_WEEKLY ? e->AddWeeklyLiveTick(LiveRow(t)) : e->AddDailyLiveTick(LiveRow(t));
    return e;
  }

  qvtest::TTestClock clock;
  TRecordingShell shell;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::vector<std::unique_ptr<TfraGHLOCDaily>> frames;
};

// The candles show the chosen set, coloured by the first set; the frame's own arrays by
// the full draw's rules.
void ExpectFullDraw(const TfraGHLOCDaily& f, const TCalcClass& e) {
  // Checks the frame's series against the engine's arrays bar by bar, using only the first
  // BarCount entries because the arrays can be longer.
  const int n = e.BarCount;
  ASSERT_EQ(f.DrawnCount(), n);
  ASSERT_EQ(f.Candles()->Count(), n);
  ASSERT_EQ(f.Volumes->Count(), n);
  ASSERT_EQ(f.VSILine()->PointCount(), 0);  // no VSI
  const double largest = *std::max_element(e.BarVolume.begin(), e.BarVolume.begin() + n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    const auto k = static_cast<std::size_t>(i);
    // The second set is drawn only when T1 is off and the bar has a nonzero Open2 and High2;
    // otherwise the first set stands in for it.
    const bool second = !f.ShowT1 && e.BarOpen2[k] != 0 && e.BarHigh2[k] != 0;
    EXPECT_EQ(f.Candles()->Open(i), second ? e.BarOpen2[k] : e.BarOpen[k]);
    EXPECT_EQ(f.Candles()->High(i), second ? e.BarHigh2[k] : e.BarHigh[k]);
    EXPECT_EQ(f.Candles()->Low(i), second ? e.BarLow2[k] : e.BarLow[k]);
    EXPECT_EQ(f.Candles()->Close(i), second ? e.BarClose2[k] : e.BarClose[k]);
    // Candle and volume colours always come from the first set, so switching to the second set
    // moves the candles but does not recolour them.
    const TColor colour = TfraGHLOC::CandleColour(e.BarOpen[k], e.BarHigh[k], e.BarClose[k]);
    EXPECT_EQ(f.Candles()->ColourAt(i), colour);
    EXPECT_EQ(f.HeikinAshiCandles()->Close(i), e.HAClose[k]);
    EXPECT_EQ(f.HeikinAshiCandles()->ColourAt(i), TfraGHLOC::CandleColour(e.HAOpen[k], e.HAHigh[k], e.HAClose[k]));
    // Volumes are scaled down by 100. A zero volume takes a substitute: bar 0 takes the largest
    // volume, and any later bar takes the previous bar's stored volume, not the previous bar's
    // substitute.
    const double volume = e.BarVolume[k] != 0 ? e.BarVolume[k] / 100
                          : i == 0            ? largest / 100
                                              : e.BarVolume[k - 1] / 100;
    EXPECT_EQ(f.Volumes->Close(i), volume);
    EXPECT_EQ(f.Volumes->Open(i), 0);
    EXPECT_EQ(f.Volumes->ColourAt(i), colour);
    EXPECT_EQ(f.CloseSeries->Y(i), e.BarClose[k]);
    // A zero VWAP leaves a null point, which shows as a gap in the line, rather than a value of 0.
    EXPECT_EQ(f.VWapSeries->IsNull(i), e.BarVWap[k] == 0);
    if (e.BarVWap[k] != 0) {
      EXPECT_EQ(f.VWapSeries->Y(i), e.BarVWap[k]);
    }
    // The close average is shifted one bar, so bar i shows CloseMM[i-1] and bar 0 is not checked.
    if (i > 0) {
      EXPECT_EQ(f.CloseAverage()->Y(i), e.CloseMM[k - 1]);
    }
    EXPECT_EQ(f.BarLabel(i), FormatDateTime(f.LabelFormat, e.BarTime[k]));
  }
}

struct StyleCase {
  GStyle Style;
  const char* Format;
};

class DailyStyles : public DailyBarChartTest, public ::testing::WithParamInterface<StyleCase> {};

// Runs once per style with the full fixture and today's trades, and checks the engine, the labels,
// the title, the pixels, the set switch and the statistics table.
TEST_P(DailyStyles, StoredDaysAndTodaysTradesFillEverySeries) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  TfraGHLOCDaily& f = MakeFrame(GetParam().Style);
  Load(f);
  // The clock is at 18:00 of kToday and today's trades are stored, so the load must take them in
  // after the stored days.
  ASSERT_TRUE(f.IncludeToday());
  EXPECT_EQ(f.LoadPhase(), 2);
  const TCalcClass& c = *f.Engine();
  const auto e = ExpectedEngine(GetParam().Style, std::size(kDailyRows), true);
  ASSERT_EQ(c.BarCount, e->BarCount);
  EXPECT_EQ(std::vector<double>(c.BarClose.begin(), c.BarClose.begin() + c.BarCount),
            std::vector<double>(e->BarClose.begin(), e->BarClose.begin() + e->BarCount));
  EXPECT_EQ(f.LabelFormat, GetParam().Format);
  ExpectFullDraw(f, c);
  const double close = c.BarClose[static_cast<std::size_t>(c.BarCount - 1)];
  // The title after a load is "L:" plus the last close, with no leading space, unlike the live
  // title checked later.
  EXPECT_EQ(f.Chart()->Title()->text().toStdString(), "L:" + calcfmt::FormatFloat(f.PriceFormat(), close));
  // Up and down candles in the price pane, volume columns in the lower pane.
  f.SetACCMini(1);
  const QImage picture = f.Chart()->toPixmap().toImage();
  // Counts the pixels in a pane whose RGB equals the given colour, masking off alpha so that only
  // the colour is compared.
  auto count = [&](const QRect& pane, QRgb colour) {
    int k = 0;
    for (int y = pane.top(); y <= pane.bottom(); ++y)
      for (int x = pane.left(); x <= pane.right(); ++x) k += (picture.pixel(x, y) & 0xFFFFFF) == colour;
    return k;
  };
  EXPECT_GT(count(f.PricePane()->rect(), 0x1CFF1C), 0);
  EXPECT_GT(count(f.PricePane()->rect(), 0xFF1515), 0);
  EXPECT_GT(count(f.LowerPane()->rect(), 0x1CFF1C) + count(f.LowerPane()->rect(), 0xFF1515), 0);
  // Days without a VWAP leave gaps (a week takes its latest day's close).
  if (GetParam().Style == CVBARS_DAILY) {
    // This is checked only for the daily style, because a week takes its latest day's value and
    // may have no gaps.
    EXPECT_GT(std::count(c.BarVWap.begin(), c.BarVWap.begin() + c.BarCount, 0.0), 0);
  }

  // The second set, its colour from the first; a click on a yellow image changes nothing.
  QLabel* t2 = f.ImgT2;
  // Clicking the T2 image switches to the second set and shows its yellow image; clicking the
  // yellow image again must not switch back.
  f.ImgT1Click(t2);
  EXPECT_FALSE(f.ShowT1);
  EXPECT_TRUE(f.ImgT2Yellow->isVisibleTo(&f));
  f.ImgT1Click(f.ImgT2Yellow);
  EXPECT_TRUE(f.ImgT2Yellow->isVisibleTo(&f));
  EXPECT_FALSE(f.ImgT1Yellow->isVisibleTo(&f));
  // With T1 now off, both the candles and the close line follow the same fallback rule that
  // ExpectFullDraw applies.
  for (int i = 0; i < c.BarCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const bool second = c.BarOpen2[k] != 0 && c.BarHigh2[k] != 0;
    EXPECT_EQ(f.Candles()->Close(i), second ? c.BarClose2[k] : c.BarClose[k]);
    EXPECT_EQ(f.CloseSeries->Y(i), second ? c.BarClose2[k] : c.BarClose[k]);
  }
  // The statistic table takes the second set whichever set is shown.
  f.ImgT1Click(f.ImgT1);
  f.ImgTabStatsClick();
  ASSERT_EQ(shell.table, std::vector<std::string>{"FIB"});
  EXPECT_EQ(shell.close2.size(), static_cast<std::size_t>(c.BarCount));
}

// The third argument names the instances Daily and Weekly instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Styles, DailyStyles,
                         ::testing::Values(StyleCase{CVBARS_DAILY, "dd/mm"}, StyleCase{CVBARS_WEEKLY, "mm/yyyy"}),
                         [](const auto& i) { return std::string(i.param.Style == CVBARS_DAILY ? "Daily" : "Weekly"); });

// The panel of trading hours shows the instrument's sessions and says in which clock they
// are read.
TEST_F(DailyBarChartTest, TheTradingHoursAreTimesOfThisComputersClock) {
  QV_SKIP_WITHOUT_TEST_DB();
  // Two stored days without trades are enough for the load to finish and fill the info label.
  StoreFixture(2, false);
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  Load(f);
  // The text must match exactly, including the CRLF line breaks and the aligned "=" signs.
  EXPECT_EQ(f.lblInfo->text().toStdString(),
            "Open1  = 09:00:00\r\nClose1 = 17:30:00\r\nOpen2  = 15:30:00\r\nClose2 = 22:00:00\r\n"
            "(orari dell'orologio di questo computer)");
  // The panel starts hidden and is shown only by the Image6 click.
  EXPECT_TRUE(f.pnlInfo->isHidden());
  f.Image6Click();
  EXPECT_TRUE(f.pnlInfo->isVisibleTo(&f));
}

TEST_F(DailyBarChartTest, ZeroVolumesTakeASubstituteInTheFullDrawOnly) {
  QV_SKIP_WITHOUT_TEST_DB();
  // Days 0 and 4 are stored with zero volume, so one case hits the first-bar substitute and the
  // other hits the previous-bar substitute.
  StoreFixture(10, false, {0, 4});
  clock.now = kToday + 0.3;
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  Load(f);
  const TCalcClass& c = *f.Engine();
  ASSERT_EQ(c.BarCount, 10);
  ASSERT_EQ(c.BarVolume[0], 0);
  double largest = 0;
  for (std::size_t i = 0; i < 10; ++i) largest = std::max(largest, static_cast<double>(kDailyRows[i].Vol));
  // Bar 0 takes the largest raw volume of the ten days divided by 100; the two zero volumes cannot
  // raise that maximum.
  EXPECT_EQ(f.Volumes->Close(0), largest / 100);
  EXPECT_EQ(f.Volumes->Close(4), kDailyRows[3].Vol / 100.0);
  ExpectFullDraw(f, c);
  // A live day whose first trade brings no volume shows 0.
  TBlockRT first = LiveRow(kLiveTrades[0]);
  f.DispatchData(first);
  TBlockRT next = first;
  next.Time = kToday + 1.4;
  f.DispatchData(next);
  ASSERT_EQ(c.BarCount, 12);
  ASSERT_EQ(c.BarVolume[11], 0);
  EXPECT_EQ(f.Volumes->Close(11), 0);
}

TEST_F(DailyBarChartTest, LoadRangeFromTheNewestStoredDay) {
  QV_SKIP_WITHOUT_TEST_DB();
  struct Case {
    const char* Name;
    bool Stored;
    std::uint8_t ReqToIB;
  } cases[] = {{"stored, recorded", true, 1}, {"stored, not recorded", true, 0}, {"none stored", false, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    StoreFixture(k.Stored ? std::size(kDailyRows) : 0, false);
    // ReqToIB moves the load's end date: with 1 it ends at yesterday's 23:59:59.999, and with 0 it
    // ends one day later.
    SymbolMaster[0].ReqToIB = k.ReqToIB;
    TfraGHLOCDaily& first = MakeFrame(CVBARS_DAILY);
    Load(first);
    // A day just inside the range counted back from the newest stored day, and just
    // outside the one counted back from today; seen by the next frame's load.
    const DateTime oldest = kDailyRows[std::size(kDailyRows) - 1].Time - first.HistoryDays() + 0.5;
    // Destroying the first frame leaves the first reference dangling, so HistoryDays is read
    // before this line.
    frames.clear();
    if (k.Stored)
      db->Execute("INSERT INTO barreD (CodIB, OP, HI, LO, CL, Data, Volume, OP2, HI2, LO2, CL2, vWap) VALUES "
                  "('FIB',10,11,9,10," + calcfmt::FloatToStr(oldest) + ",5,10,11,9,10,10)");
    TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
    Load(f);
    const DateTime yesterdayEnd = kToday - 1 + EncodeTime(23, 59, 59, 999);
    EXPECT_NEAR(f.EndDate(), yesterdayEnd + (k.ReqToIB ? 0 : 1), 1e-9);
    EXPECT_LT(f.StartDate(), kToday - 19000);
    EXPECT_GT(f.StartDate(), oldest);
    // When stored, the extra old row becomes bar 0, which the next check confirms by date; with an
    // empty store no bars load.
    EXPECT_EQ(f.Engine()->BarCount, k.Stored ? static_cast<int>(std::size(kDailyRows)) + 1 : 0);
    if (k.Stored) { EXPECT_EQ(DateOf(f.Engine()->BarTime[0]), DateOf(oldest)); }
    // The frames are cleared before the next case so that StoreFixture closes the store with no
    // frame still using it.
    frames.clear();
  }
}

TEST_F(DailyBarChartTest, LiveTradesMatchAFullDraw) {
  QV_SKIP_WITHOUT_TEST_DB();
  // No trades are stored, so every fixture trade, including today's, reaches the frame live.
  StoreFixture(std::size(kDailyRows), false);
  clock.now = kToday + 0.3;
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  Load(f);
  int bars = f.Engine()->BarCount;
  for (const test::LiveTrade& t : kLiveTrades) {
    TBlockRT r = LiveRow(t);
    f.DispatchData(r);
  }
  const TCalcClass& c = *f.Engine();
  // More than one new bar means the trades opened at least two new days.
  ASSERT_GT(c.BarCount, bars + 1);  // new days opened bars
  // The candles, the close line and the average match a full draw; live volumes have no
  // substitutes and live bars no VWAP point.
  const std::vector<double> liveVolume = f.VolumeValues();
  // Only the stored bars have VWAP points; live bars add none.
  EXPECT_EQ(f.VWapSeries->PointCount(), bars);
  for (int i = bars; i < c.BarCount; ++i)
    EXPECT_EQ(liveVolume[static_cast<std::size_t>(i)], c.BarVolume[static_cast<std::size_t>(i)] / 100);
  // The live title is written during the repaint, so the chart is replotted before the title is
  // read.
  f.Chart()->replot();  // the live title is written at the repaint
  EXPECT_EQ(f.Chart()->Title()->text().toStdString(), " L:" + calcfmt::FormatFloat(f.PriceFormat(), c.LastPrice));
  // What the incremental draws show, then the same after a full draw.
  auto shown = [&] {
    std::vector<double> v;
    for (int i = 0; i < c.BarCount; ++i) {
      for (double x : {f.Candles()->Open(i), f.Candles()->High(i), f.Candles()->Low(i), f.Candles()->Close(i),
                       f.HeikinAshiCandles()->Close(i), f.CloseSeries->Y(i), f.BollingerMid()->Y(i), f.VolatilityLine()->Y(i),
                       f.AccelerationLine()->Y(i), f.ResLevel(3)->Y(i), f.Volumes->Close(i)})
        v.push_back(x);
      v.push_back(f.VolatilityLine()->IsNull(i));
      v.push_back(f.Candles()->ColourAt(i));
    }
    return v;
  };
  const std::vector<double> incremental = shown();
  // A full redraw from the engine must reproduce exactly what the incremental live draws produced.
  f.DisegnaGraficoDaStorico();
  EXPECT_EQ(shown(), incremental);
  ExpectFullDraw(f, c);
  // A replayed quote changes nothing.
  const int before = c.BarCount;
  // A quote (Tipo 1) three days after the last trade must open no bar.
  TBlockRT quote = LiveRow(kLiveTrades[std::size(kLiveTrades) - 1]);
  quote.Tipo = 1;
  quote.Time += 3;
  f.DispatchOfflineData(quote);
  EXPECT_EQ(c.BarCount, before);
  // A replayed trade of the same day grows the last bar.
  TBlockRT replayed = LiveRow(kLiveTrades[std::size(kLiveTrades) - 1]);
  // 0.01 day is 14.4 minutes later on the same day, so the trade updates the last bar; its price
  // of 4999 becomes that bar's high and close.
  replayed.Time += 0.01;
  replayed.Last = 4999;
  replayed.CumVolume += 50;
  f.DispatchOfflineData(replayed);
  EXPECT_EQ(c.BarCount, before);
  EXPECT_EQ(f.Candles()->High(before - 1), 4999);
  EXPECT_EQ(f.CloseSeries->Y(before - 1), 4999);
}

TEST_F(DailyBarChartTest, MovingAverages) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture(15, false);
  clock.now = kToday + 0.3;
  TMedieMobiliRec mm;
  // The first average has period 20, more than the 15 stored bars, so it stays null; the third has
  // period 0 and never draws.
  mm.Visible[0] = true;
  mm.Periodi[0] = 20;
  mm.Colore[0] = 0x00FFFF;
  mm.Visible[1] = true;
  mm.Periodi[1] = 3;
  mm.Visible[2] = true;
  mm.Periodi[2] = 0;  // an edited profile
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY, mm);
  Load(f);
  const TCalcClass& c = *f.Engine();
  ASSERT_EQ(c.BarCount, 15);
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(f.MM[0]->IsNull(i));
    EXPECT_TRUE(f.MM[2]->IsNull(i));
    // A period of 3 leaves bars 0 and 1 null, so the first value is at bar 2.
    EXPECT_EQ(f.MM[1]->IsNull(i), i < 2);
  }
  // Bar 14 is the mean of the closes of bars 12, 13 and 14.
  EXPECT_NEAR(f.MM[1]->Y(14), (kDailyRows[12].Close + kDailyRows[13].Close + kDailyRows[14].Close) / 3, 1e-9);
  // A trade opens bar 15: the first average's point is the mean of all 16 closes.
  TBlockRT r = LiveRow(kLiveTrades[0]);
  // The new bar 15 gives the period-20 average its only point, the mean of all 16 closes, while
  // bar 14 stays null.
  f.DispatchData(r);
  ASSERT_EQ(c.BarCount, 16);
  double sum = 0;
  for (int i = 0; i < 16; ++i) sum += c.BarClose[static_cast<std::size_t>(i)];
  EXPECT_FALSE(f.MM[0]->IsNull(15));
  EXPECT_NEAR(f.MM[0]->Y(15), sum / 16, 1e-9);
  EXPECT_TRUE(f.MM[0]->IsNull(14));
  EXPECT_TRUE(f.MM[2]->IsNull(15));
  // A trade inside the bar rewrites the value.
  TBlockRT r2 = LiveRow(kLiveTrades[5]);
  f.DispatchData(r2);
  ASSERT_EQ(c.BarCount, 16);
  sum = 0;
  for (int i = 0; i < 16; ++i) sum += c.BarClose[static_cast<std::size_t>(i)];
  EXPECT_NEAR(f.MM[0]->Y(15), sum / 16, 1e-9);
  // The data window with the averages on and off.
  const std::string text = f.DataWindowText(15);
  EXPECT_NE(text.find(":" + calcfmt::FormatFloat(f.PriceFormat(), f.MMValues[0][15]) + "\r\n"), std::string::npos);
  // Bar 16 is past the last bar, so the window text is empty.
  EXPECT_EQ(f.DataWindowText(16), "");
  // Hidden in the dialog: values and points stay; shown again: recomputed.
  mm.Visible[1] = false;
  shell.answer = mm;
  // The dialog answer hides the second average: its series goes inactive but keeps its 16 points.
  f.ImgMedieClick();
  EXPECT_FALSE(f.SeriesActive(TfraGHLOCDaily::IdxMM1 + 1));
  EXPECT_EQ(f.MM[1]->PointCount(), 16);
  mm.Visible[1] = true;
  mm.Periodi[1] = 5;
  shell.answer = mm;
  // Shown again with period 5, the average is recomputed: bars 0 to 3 are null and bar 4 has the
  // first value.
  f.ImgMedieClick();
  EXPECT_TRUE(f.SeriesActive(TfraGHLOCDaily::IdxMM1 + 1));
  EXPECT_TRUE(f.MM[1]->IsNull(3));
  EXPECT_FALSE(f.MM[1]->IsNull(4));
}

TEST_F(DailyBarChartTest, LabelsFollowTheVisibleCount) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture(std::size(kDailyRows), false);
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  Load(f);
  // The threshold sits between 251 and 252 visible bars: up to 251 the labels use dd/mm, and from
  // 252 on they use mm/yy.
  EXPECT_EQ(f.DrawLabelFormat(251), "dd/mm");
  EXPECT_EQ(f.DrawLabelFormat(252), "mm/yy");
  f.SetVisibleCount(300);
  f.SetViewWindow(f.Engine()->BarCount, true);
  EXPECT_EQ(f.LabelFormat, "mm/yy");
  EXPECT_EQ(f.BarLabel(0), FormatDateTime("mm/yy", kDailyRows[0].Time));
  // Weekly bars use mm/yyyy even though 200 visible bars is under the daily threshold.
  f.Weekly = true;
  f.SetVisibleCount(200);
  f.SetViewWindow(f.Engine()->BarCount, true);
  EXPECT_EQ(f.LabelFormat, "mm/yyyy");
  // Room above the highest volume column.
  f.SetACCMini(1);
  f.SetViewWindow(f.Engine()->BarCount, true);
  double hi = 0;
  for (int i = 0; i < f.Volumes->Count(); ++i) hi = std::max(hi, f.Volumes->Close(i));
  // The volume axis leaves a quarter of room on top; for example, a highest column of 400 gives an
  // upper bound of 500.
  EXPECT_NEAR(f.AccelerationAxis()->range().upper, hi * 1.25, 1e-9);
}

TEST_F(DailyBarChartTest, PaneStates) {
  qvtest::GuiApp();
  // No data is loaded, since pane states depend only on the state number.
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  struct Case {
    int State;
    bool Price, Boll, Volatility, Volumes;
    int End;
  } cases[] = {{1, true, true, true, false, 70},    {2, true, false, false, false, 100},
               {3, false, false, false, false, 100}, {4, true, true, true, false, 70},
               {7, true, true, false, false, 100},  {8, true, false, false, true, 70},
               {10, true, true, false, true, 70}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.State);
    f.SetVSIState(k.State);
    EXPECT_EQ(f.SeriesActive(0), k.Price);
    EXPECT_EQ(f.SeriesActive(6), k.Boll);
    EXPECT_EQ(f.SeriesActive(15), k.Volatility);
    EXPECT_EQ(f.SeriesActive(TfraGHLOCDaily::IdxVolumes), k.Volumes);
    // Series 16 is never active in any state on day bars.
    EXPECT_FALSE(f.SeriesActive(16));
    EXPECT_EQ(f.PriceAxesEnd(), k.End);
    EXPECT_EQ(f.View().CandleWidth(), 4);
    // A scale shows beside its series only (no VSI on day bars).
    qvtest::ExpectLabelledScales(
        *f.Chart(), {{"price", f.PriceAxis()}, {"VSI", f.VSIAxis()}, {"volatility", f.VolatilityAxis()}, {"volumes", f.AccelerationAxis()}});
  }
  // State 9 changes only the candle width, so the volumes stay as state 10 left them.
  f.SetVSIState(9);  // nothing but the candle width
  EXPECT_EQ(f.SeriesActive(TfraGHLOCDaily::IdxVolumes), true);
  f.SetACCMini(2);
  EXPECT_FALSE(f.SeriesActive(TfraGHLOCDaily::IdxVolumes));
  // The peak-lines mode ends: its spike points go.
  f.SpikePoints->addData(1, 2);
  f.ImgOrizViolaOffClick(f.PeakLinesImage(true));
  EXPECT_EQ(f.SpikePoints->dataCount(), 0);
}

TEST_F(DailyBarChartTest, TrendLinesFollowABarCloseUntilAVerticalLine) {
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  for (int i = 0; i < 5; ++i) f.Engine()->AddDailyBarRow(test::DailyBlock(kDailyRows[static_cast<std::size_t>(i)]));
  // The first line rises 2 per bar from (0,10), so extending it to the last bar, 4, gives 10 + 2 ×
  // 4 = 18.
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), QPointF(0, 10), QPointF(2, 14));
  // A vertical line at bar 1 stays as drawn.
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), QPointF(1, 10), QPointF(1, 20));
  f.DrawingTool(8)->AddLine(f.BarAxis(), f.PriceAxis(), QPointF(0, 10), QPointF(1, 11));
  f.ExtendTrendLines();
  EXPECT_EQ(f.TrendLineTool()->End(0), QPointF(4, 18));
  EXPECT_EQ(f.TrendLineTool()->End(1), QPointF(1, 20));
  EXPECT_EQ(f.DrawingTool(8)->End(0), QPointF(1, 11));  // after the vertical line: unchanged
}

TEST_F(DailyBarChartTest, NewLinesMoveToTheToolOfTheirColour) {
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  struct Case {
    QLabel* Image;
    bool Segment;
    TTrendLineTool* Target;
    TColor Colour;
  } cases[] = {{f.ImgColourOFF[1], false, f.DrawingTool(8), TfraGHLOCDaily::TrendRed},
               {f.ImgColourOFF[2], false, f.DrawingTool(9), TfraGHLOCDaily::TrendAzure},
               {f.ImgColourOFF[3], false, f.DrawingTool(10), TfraGHLOCDaily::TrendViolet},
               {f.ImgColourOFF[0], false, f.TrendLineTool(), TfraGHLOCDaily::TrendWhite},
               {f.ImgColourOFF[1], true, f.DrawingTool(7), TfraGHLOCDaily::TrendRed}};
  for (const Case& k : cases) {
    f.ImgTrendColorsClick(k.Image);
    EXPECT_EQ(f.NextTrendColor(), k.Colour);
    f.SetSegmentMode(k.Segment);
    const int before = k.Target->Count();
    f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), QPointF(0, 1), QPointF(3, 2));
    f.NewTrendLine(f.TrendLineTool());
    ASSERT_EQ(k.Target->Count(), before + 1);
    EXPECT_EQ(k.Target->End(before), QPointF(3, 2));
    if (k.Target != f.TrendLineTool()) {
      EXPECT_EQ(k.Target->Line(before)->pen().color(), BgrColour(k.Colour));
    }
  }
  // Only the white, non-segment case keeps its line on the trend tool itself, so that tool ends
  // with one line.
  EXPECT_EQ(f.TrendLineTool()->Count(), 1);
}

TEST_F(DailyBarChartTest, VolumePeakLinesAndTheDataWindow) {
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  for (int i = 0; i < 12; ++i) f.Engine()->AddDailyBarRow(test::DailyBlock(kDailyRows[static_cast<std::size_t>(i)]));
  const TCalcClass& c = *f.Engine();
  // Runs of volumes above the level each give one line at their highest bar.
  const double level = 300;
  // Runs the scan with the same level that the reference loop below uses.
  f.VolumePeakLines(0.5, level);
  std::vector<int> peaks;
  double best = 0;
  int peak = 0;
  // Reference scan from bar 1: track the highest volume over the level in each run, and record it
  // when a volume drops below the level. For example, 250, 320, 410, 280 give one peak at the 410
  // bar; a run still open at the last bar gives none.
  for (int i = 1; i < c.BarCount; ++i) {
    const double v = c.BarVolume[static_cast<std::size_t>(i)] / 100;
    if (v > level && v > best) best = v, peak = i;
    if (v < level && best != 0) peaks.push_back(peak), best = 0;
  }
  ASSERT_FALSE(peaks.empty());
  ASSERT_EQ(f.SpikePoints->dataCount(), static_cast<int>(peaks.size()));
  ASSERT_EQ(f.TrendLineTool()->Count(), static_cast<int>(peaks.size()));
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    const auto p = static_cast<std::size_t>(peaks[k]);
    EXPECT_EQ(f.SpikePoints->data()->at(static_cast<int>(k))->key, peaks[k]);
    EXPECT_EQ(f.TrendLineTool()->Start(static_cast<int>(k)), QPointF(peaks[k], c.BarClose[p]));
    // Each peak line is horizontal at the peak bar's close and reaches 600 bars to the right.
    EXPECT_EQ(f.TrendLineTool()->End(static_cast<int>(k)), QPointF(peaks[k] + 600, c.BarClose[p]));
  }
  // The mouse handlers' hook takes the click on the volume pane.
  f.SetACCMini(1);
  f.Chart()->replot();
  QCPAxis* key = f.Volumes->keyAxis();
  TfraGHLOC& core = f;
  // A click on the volume pane at the level runs the scan again, so the spike points double.
  EXPECT_TRUE(core.PeakLinesAt(QPointF(key->coordToPixel(0.5), f.AccelerationAxis()->coordToPixel(level))));
  EXPECT_EQ(f.SpikePoints->dataCount(), 2 * static_cast<int>(peaks.size()));
  // The data window: T2 shows the second set, whatever its values.
  f.ImgT1Click(f.ImgT2);
  auto P = [&](double v) { return ":" + calcfmt::FormatFloat(f.PriceFormat(), v) + "\r\n"; };
  // With T2 shown, the window lists the date, the four second-set prices, the raw volume and three
  // empty lines.
  const std::string expected = ":" + FormatDateTime("dd/mm/yy-hh:nn:ss", c.BarTime[3]) + "\r\n" + P(c.BarOpen2[3]) +
                               P(c.BarHigh2[3]) + P(c.BarLow2[3]) + P(c.BarClose2[3]) + ":" +
                               calcfmt::FloatToStr(c.BarVolume[3]) + "\r\n\r\n\r\n\r\n";
  EXPECT_EQ(f.DataWindowText(3), expected);
  f.SetSymbolCode("FIB");
  f.ShowDataWindow(3);
  EXPECT_EQ(shell.data, (std::vector<std::string>{"FIB", TfraGHLOCDaily::DailyDataWindowNames, expected}));

  // The same through the shared mouse handlers: a move over bar 3 shows the daily data
  // window; a right click in the peak-lines mode runs the volume pane's scan.
  shell.data.clear();
  f.SetShowInfo(true);
  f.resize(1000, 520);
  f.show();
  QCoreApplication::processEvents();
  // The axes are set so that bar 3 and its close are on screen before the mouse move is built.
  f.BarAxis()->setRange(0, 12);
  f.PriceAxis()->setRange(c.BarClose[3] - 100, c.BarClose[3] + 100);
  f.Chart()->replot();
  const QPointF over(f.BarAxis()->coordToPixel(3.2), f.PriceAxis()->coordToPixel(c.BarClose[3]));
  QMouseEvent move(QEvent::MouseMove, over, f.Chart()->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  f.GMouseMove(&move);
  EXPECT_EQ(shell.data, (std::vector<std::string>{"FIB", TfraGHLOCDaily::DailyDataWindowNames, expected}));
  f.SetPeakLinesMode(true);
  const QPointF click(key->coordToPixel(0.5), f.AccelerationAxis()->coordToPixel(level));
  QMouseEvent up(QEvent::MouseButtonRelease, click, f.Chart()->mapToGlobal(click), Qt::RightButton, Qt::NoButton,
                 Qt::NoModifier);
  // A right-button release in peak-lines mode runs a third scan, so there are three times as many
  // points.
  f.GMouseUp(&up);
  EXPECT_EQ(f.SpikePoints->dataCount(), 3 * static_cast<int>(peaks.size()));
}

TEST_F(DailyBarChartTest, EventsGoOnTheirDays) {
  qvtest::TempAppPath app;
  app.SetDefaults();
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  for (int i = 0; i < 5; ++i) f.Engine()->AddDailyBarRow(test::DailyBlock(kDailyRows[static_cast<std::size_t>(i)]));
  const double d0 = kDailyRows[0].Time, d2 = kDailyRows[2].Time, d4 = kDailyRows[4].Time;
  // Each line is a day serial and a text separated by "|".
  qvtest::TempAppPath::WriteFile(std::filesystem::path(DownloadDir) / "EVENTI.txt",
                                 calcfmt::FloatToStr(d0 - 3) + "|before\r\n" + calcfmt::FloatToStr(d2 + 0.5) +
                                     "|on day 2\r\n" + calcfmt::FloatToStr(d4 + 0.2) + "|on the last day\r\n");
  // Read off the GUI thread; the marks show when it ends.
  f.ReadEventiFile(1);
  ASSERT_TRUE(WaitFor([&] { return !f.ReadsBusy(); }));
  // Only two marks appear: the event three days before bar 0 lands on key 0, and the one half a
  // day into day 2 lands on key 2 at that day's high.
  ASSERT_EQ(f.Marks().Events(1)->dataCount(), 2);
  EXPECT_EQ(f.Marks().Events(1)->data()->at(0)->key, 0);
  EXPECT_EQ(f.Marks().Events(1)->data()->at(1)->key, 2);
  EXPECT_EQ(f.Marks().Events(1)->data()->at(1)->value, kDailyRows[2].High);
  EXPECT_EQ(f.EventTexts[0], (std::vector<std::string>{"before", "on day 2"}));
}

TEST_F(DailyBarChartTest, SettingsSavedAndApplied) {
  TfraGHLOCDaily& f = MakeFrame(CVBARS_DAILY);
  // VWAP is hidden and T2 chosen, so saving must record both, while the close line and HLOCBB keep
  // MakeFrame's values.
  f.VWapHideClick();
  f.ImgT1Click(f.ImgT2);
  f.SaveSettings();
  EXPECT_FALSE(f.Info().DailyWap);
  EXPECT_TRUE(f.Info().DailyClose);
  EXPECT_FALSE(f.Info().DailyT1);
  EXPECT_EQ(f.Info().HLOCBB, 3);
  TSelectedGraph again = f.SelectedGraph();
  again.Info = f.Info();
  // A new frame without a parent, given the saved settings, must restore the same view.
  std::unique_ptr<TfraGHLOCDaily> g(CreateFrame<TfraGHLOCDaily>(nullptr, CVBARS_DAILY, qvtest::TestContext()));
  g->SetSelectedGraph(again);
  g->ApplyViewSettings();
  EXPECT_FALSE(g->SeriesActive(TfraGHLOCDaily::IdxVWap));
  EXPECT_TRUE(g->SeriesActive(TfraGHLOCDaily::IdxCloseSeries));
  EXPECT_FALSE(g->ShowT1);
  EXPECT_TRUE(g->ImgT2Yellow->isVisibleTo(g.get()));
}

TEST_F(DailyBarChartTest, BothStylesAreInTheChooser) {
  for (GStyle s : {CVBARS_DAILY, CVBARS_WEEKLY}) {
    // Each style needs an enabled row so that users can choose it.
    const TChartStyleRow* row = FindChartStyle(s);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->Enabled());
  }
}

}  // namespace
}  // namespace qv

