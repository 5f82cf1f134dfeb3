// The bid/ask chart on the offscreen platform against MariaDB: the stored quotes and
// trades of the history range summed at the ask and at the bid (against sums worked out
// here from the rows), a range without rows, the live chart waiting for a source, the
// rows that change nothing, and one repaint for many trades in one pass.

#include <gtest/gtest.h>

#include <memory>

#include "AxisPixels.h"
#include "ChartStyles.h"
#include "TestFrameContext.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TMarkedSeries.h"
#include "TfraGBidAsk.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "support/NamedChild.h"
#include "support/PaintedPixels.h"

namespace qv {
namespace {

using qvtest::WaitFor;

struct Row {
  int tipo;  // 0 bid, 1 ask, 2 trade
  int minute;
  double price;
  Volume cum;
};

// Monday's rows before the clock's 10:00: quotes, then trades at the quotes.
const Row kRows[] = {
    {0, 0, 99.75, 0},  {1, 0, 100, 0},     {2, 1, 100, 10},     {2, 2, 100, 15},   {2, 3, 99.75, 18},
    {0, 4, 99.5, 0},   {1, 4, 99.75, 0},   {2, 5, 99.75, 25},   {2, 6, 99.5, 500}, {2, 7, 99.5, 502},
    {2, 8, 99.75, 490}, {2, 9, 99.75, 491},
};
constexpr Volume kBlock = 100;

class BidAskChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    TRecSymbol s = qvtest::Instrument("FDAX");
    s.BlockTrade = kBlock;
    SymbolMaster.push_back(s);
    SymbolMaster.push_back(qvtest::Instrument("FESX"));
    ActiveSource = TActiveSource::None;
    ResetRTItems();
    ResetOfflineItems();
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    std::string sql = "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ";
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
      const Row& r = kRows[i];
      sql += std::string(i ? "," : "") + "('FDAX'," + std::to_string(r.tipo) + "," + calcfmt::FloatToStr(Time(r)) +
             "," + calcfmt::FloatToStr(r.price) + "," + std::to_string(r.cum) + ")";
    }
    db->Execute(sql);
  }
  void TearDown() override {
    frames.clear();
    qvtest::CloseStore();
    ActiveSource = TActiveSource::None;
    InstallEngineServices({});
  }
  DateTime Time(const Row& r) const { return DateOf(clock.now) + EncodeTime(9, r.minute, 0, 0); }

  TfraGBidAsk& MakeFrame(GStyle style, int symbol = 0) {
    std::unique_ptr<TfraGBidAsk> f(CreateFrame<TfraGBidAsk>(nullptr, style, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = style;
    request.SymbolIndex = symbol;
    request.Symbol = SymbolMaster[static_cast<std::size_t>(symbol)];
    f->SetSelectedGraph(request);
    f->Engine()->SetSymbolParameters(request.Symbol);
    f->resize(300, 300);
    f->show();
    frames.push_back(std::move(f));
    return *frames.back();
  }
  static TBlockRT Live(std::uint8_t side, Volume size) {
    TBlockRT t;
    t.CodDB = "FDAX";
    t.Last = 100;
    t.Tipo = side;
    t.TradeSize = size;
    return t;
  }

  // The two sums as the rows say: a trade at or above the last ask lifts it, one at or
  // below the last bid hits it; its size is the rise of the cumulative volume (1 for the
  // day's first trade, 0 after a fall or for a block jump).
  static std::pair<double, double> ExpectedSums() {
    double ask = 0, bid = 0, lastAsk = 0, lastBid = 0;
    Volume prev = -1;
    for (const Row& r : kRows) {
      if (r.tipo == 0) lastBid = r.price;
      if (r.tipo == 1) lastAsk = r.price;
      if (r.tipo != 2) continue;
      const Volume jump = r.cum - prev;
      const Volume size = prev < 0 ? 1 : jump < 0 || jump >= kBlock ? 0 : jump;
      prev = r.cum;
      if (r.price >= lastAsk) ask += static_cast<double>(size);
      else if (r.price <= lastBid) bid += static_cast<double>(size);
    }
    return {ask, bid};
  }

  qvtest::TTestClock clock;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::vector<std::unique_ptr<TfraGBidAsk>> frames;
};

TEST_F(BidAskChartTest, HistorySumsOfTheStoredRows) {
  TfraGBidAsk& f = MakeFrame(BIDASK_H);
  f.LoadHistory(SymbolMaster[0]);
  EXPECT_EQ(f.StatusBar()->Text(1), TfraGBase::LoadingText);
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  const auto [ask, bid] = ExpectedSums();
  ASSERT_GT(ask, 0);
  ASSERT_GT(bid, 0);
  EXPECT_EQ(f.AskShown(), ask);
  EXPECT_EQ(f.BidShown(), bid);
  EXPECT_EQ(f.Engine()->AskVolume, ask);
  EXPECT_EQ(f.Engine()->BidVolume, bid);
  EXPECT_EQ(f.StatusBar()->Text(1), "");
  EXPECT_TRUE(qvtest::Child<QTimer>(f, "TmrReqToIB")->isActive()) << "waits for a source";
  EXPECT_FALSE(qvtest::Child<QTimer>(f, "TmrNotifyEnd")->isActive()) << "the load ends no restore step";
  EXPECT_EQ(ChartCaption(f.SelectedGraph(), qvtest::TestContext()), "FDAX BAH");
  ASSERT_NE(FindChartStyle(BIDASK_H), nullptr);
  EXPECT_TRUE(FindChartStyle(BIDASK_H)->Enabled());
  EXPECT_TRUE(FindChartStyle(BIDASK_R)->Enabled());

  // Replayed rows and quotes alone change nothing.
  TBlockRT replay = Live(1, 50);
  f.DispatchOfflineData(replay);
  TBlockBA quote;
  quote.CodDB = "FDAX";
  quote.Ask = 101;
  f.DispatchBidAsk(quote);
  EXPECT_EQ(f.AskShown(), ask);
  EXPECT_EQ(f.BidShown(), bid);

  // Live trades add their size on their side.
  TBlockRT t = Live(1, 4);
  f.DispatchData(t);
  t = Live(0, 6);
  f.DispatchData(t);
  EXPECT_EQ(f.AskShown(), ask + 4);
  EXPECT_EQ(f.BidShown(), bid + 6);
}

// Both bars stand on the right scale, the one scale painted: nothing is written left of
// the bars (but the pictures laid over the chart), at a small size and a maximised one.
TEST_F(BidAskChartTest, OnlyTheRightScaleIsPainted) {
  TfraGBidAsk& f = MakeFrame(BIDASK_H);
  f.LoadHistory(SymbolMaster[0]);
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  ASSERT_GT(f.AskShown(), 0);
  TChart& chart = *f.Chart();
  for (const QSize size : {QSize(300, 300), QSize(1900, 1000)}) {
    SCOPED_TRACE(std::to_string(size.width()));
    f.resize(size);
    qvtest::Pump(std::chrono::milliseconds(5));
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage picture = qvtest::Grabbed(chart);
    EXPECT_GE(qvtest::AxisLabelPixels(picture, chart, chart, chart.yAxis2), qvtest::kTextPixels);
    const QRect plot = chart.axisRect()->rect();
    const QRect left(QPoint(0, plot.top() - 8), QPoint(plot.left() - 1, plot.bottom() + 8));
    int written = 0;
    for (int y = left.top(); y <= left.bottom(); ++y)
      for (int x = left.left(); x <= left.right(); ++x) {
        const QPoint p(x, y);
        if (!picture.rect().contains(p)) continue;
        const QWidget* over = chart.childAt(p);
        if (over && over != &chart) continue;
        if (qvtest::ColourDistance(QColor::fromRgb(picture.pixel(p)), Qt::white) <= 120) ++written;
      }
    EXPECT_EQ(written, 0) << "a scale left of the bars";
  }
}

TEST_F(BidAskChartTest, NoRowsShowZeroAndZero) {
  TfraGBidAsk& f = MakeFrame(BIDASK_H, 1);
  f.LoadHistory(SymbolMaster[1]);
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  EXPECT_EQ(f.AskShown(), 0);
  EXPECT_EQ(f.BidShown(), 0);
  EXPECT_EQ(f.Series1->data()->size(), 1);
  EXPECT_EQ(f.Series2->data()->size(), 1);
}

TEST_F(BidAskChartTest, LiveChartWaitsForTheReconnect) {
  TfraGBidAsk& f = MakeFrame(BIDASK_R);
  f.LoadHistory(SymbolMaster[0]);
  EXPECT_EQ(f.AskShown(), 0);
  EXPECT_EQ(f.BidShown(), 0);
  EXPECT_EQ(f.StatusBar()->Text(1), "");
  EXPECT_TRUE(f.LiveSubscription().Empty()) << "no source: not subscribed";
  EXPECT_FALSE(qvtest::Child<QTimer>(f, "TmrReqToIB")->isActive()) << "only the reconnect subscribes it";
  qvtest::Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(f.AskShown(), 0);

  ActiveSource = TActiveSource::IB;
  f.RenewSubscription();
  EXPECT_FALSE(f.LiveSubscription().Empty());
  TBlockRT t = Live(1, 3);
  f.DispatchData(t);
  EXPECT_EQ(f.AskShown(), 3);
  EXPECT_EQ(f.BidShown(), 0);

  // A live chart opened while a source runs subscribes at once.
  TfraGBidAsk& g = MakeFrame(BIDASK_R);
  g.LoadHistory(SymbolMaster[0]);
  EXPECT_FALSE(g.LiveSubscription().Empty());
}

TEST_F(BidAskChartTest, ManyTradesInOnePassRepaintOnce) {
  ActiveSource = TActiveSource::IB;
  TfraGBidAsk& f = MakeFrame(BIDASK_R);
  f.LoadHistory(SymbolMaster[0]);
  qvtest::Pump(std::chrono::milliseconds(100));
  int replots = 0;
  QObject::connect(f.Chart(), &QCustomPlot::afterReplot, [&] { ++replots; });
  for (int i = 0; i < 500; ++i) {
    TBlockRT t = Live(static_cast<std::uint8_t>(i % 2), 2);
    f.DispatchData(t);
  }
  EXPECT_EQ(replots, 0) << "no repaint inside the pass";
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(replots, 1);
  EXPECT_EQ(f.AskShown(), 500);
  EXPECT_EQ(f.BidShown(), 500);
}

}  // namespace
}  // namespace qv
