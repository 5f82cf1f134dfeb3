// The volume-profile frames on the offscreen platform against the real MariaDB: stored
// ISTO days and today's REALTIME trades, the columns they make, the draws, the live path
// and the interaction.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <map>
#include <memory>

#include "ChartFrameKit.h"
#include "TestFrameContext.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "ProfileTexts.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TPriceLineTool.h"
#include "TProfileBars.h"
#include "TfraGIst2Days.h"
#include "TfraGIst5.h"
#include "TfraGIst5Week.h"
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

namespace qv {
namespace {

using qvtest::Instrument;
using qvtest::TTestClock;
using qvtest::WaitFor;

const QColor Red(255, 0, 0), DarkGreen(0, 128, 64), Azure(0, 128, 255);

// The stored days: Thursday 26 Feb 2026 to Thursday 5 Mar (six trading days).
const int Days[] = {46079, 46080, 46083, 46084, 46085, 46086};
// Day d: levels base .. base + 5 by 0.5 with base = 4200 + d, volumes these x 100 x (d + 1).
const double Shape[] = {1, 1, 2, 4, 8, 40, 8, 4, 2, 1, 1};
// Of this shape: point of control at level 5, value area levels 3 .. 7 (the first step
// takes both pairs around the point of control; the next has no room above).
constexpr int Poc = 5, VaLow = 3, VaHigh = 7;

QColor ExpectedColor(int level) {
  if (level < VaLow || level > VaHigh) return Azure;
  return level == Poc ? Red : DarkGreen;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    readOutLabel = std::make_unique<QLabel>();
    clock.now = EncodeDateTime(2026, 3, 6, 10, 0, 0, 0);  // Friday
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ActiveSource = TActiveSource::None;
    qvtest::OnlyInstrument(qvtest::SessionInstrument("FDAX"));
  }
  void TearDown() override {
    frame.reset();
    readOutLabel.reset();
    qvtest::CloseStore();
    InstallEngineServices({});
    ActiveSource = TActiveSource::None;
  }

  qvtest::TestDatabase& Database() {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    return *db;
  }

  // The six stored days, each with its opening row (OP1 = base + 1) and its first
  // session's closing row (CL1 = base + 4), volume -1.
  void StoredDays() {
    for (int d = 0; d < 6; ++d) {
      const double base = 4200 + d;
      std::string sql = "INSERT INTO ISTO (CodIB, Prezzo, Data, Volume, OP1, OP2, CL1, CL2) VALUES ";
      sql += "('FDAX', -1, " + std::to_string(Days[d]) + ", -1, " + std::to_string(base + 1) + ", 0, 0, 0)";
      for (int i = 0; i < 11; ++i)
        sql += ", ('FDAX', " + std::to_string(base + i * 0.5) + ", " + std::to_string(Days[d]) + ", " +
               std::to_string(static_cast<long>(Shape[i] * 100 * (d + 1))) + ", 0, 0, 0, 0)";
      sql += ", ('FDAX', -1, " + std::to_string(Days[d]) + ", -1, 0, 0, " + std::to_string(base + 4) + ", 0)";
      db->Execute(sql);
    }
  }

  // Today's trades from 09:00: 4210 (opens the day with volume 1), 4211 +10, 4210 +20,
  // 4212 +5.
  void TodaysTrades() {
    db->Execute(
        "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES "
        "('FDAX', 2, 46087.375, 4210, 1000), ('FDAX', 1, 46087.3751, 4209, 0), "
        "('FDAX', 2, 46087.376, 4211, 1010), ('FDAX', 2, 46087.377, 4210, 1030), "
        "('FDAX', 2, 46087.378, 4212, 1035)");
  }

  template <class Frame>
  void Open(GStyle style, DateTime dateTo) {
    TSelectedGraph request = qvtest::FrameRequest(style);
    request.DateFrom = dateTo - 10;
    request.DateTo = dateTo;
    frame.reset(qvtest::NewFrame<Frame>(request, 1));
    frame->SetCursorPosPanel(readOutLabel.get());
    frame->resize(1000, 500);
    frame->show();
    frame->ApplyViewSettings();
    frame->LoadHistory(request.Symbol);
  }

  bool Loaded() {
    return qvtest::LoadedOrFailed(*frame);
  }

  TBlockRT Trade(DateTime t, double price, Volume cum) {
    TBlockRT r;
    r.CodDB = "FDAX";
    r.Time = t;
    r.Last = price;
    r.CumVolume = cum;
    r.TradeSize = 1;
    return r;
  }

  std::string Title(int c) const { return frame->Axes[static_cast<std::size_t>(c)].Key->label().toStdString(); }
  QCPRange PriceRange(int c) const { return frame->Axes[static_cast<std::size_t>(c)].Value->range(); }
  QCPRange VolumeRange(int c) const { return frame->Axes[static_cast<std::size_t>(c)].Key->range(); }
  std::string Label(int c) const {
    return frame->Columns[static_cast<std::size_t>(c)].InfoLabel->text().toStdString();
  }

  // Column c shows stored day d: its levels, colours, marks and candle.
  void ExpectStoredDay(int c, int d) {
    SCOPED_TRACE("column " + std::to_string(c) + " day " + std::to_string(d));
    const TProfileBars* bars = frame->Columns[static_cast<std::size_t>(c)].Series;
    ASSERT_EQ(bars->LevelCount(), 11);
    for (int i = 0; i < 11; ++i) {
      EXPECT_DOUBLE_EQ(bars->Price(i), 4200 + d + i * 0.5);
      EXPECT_DOUBLE_EQ(bars->Volume(i), Shape[i] * 100 * (d + 1));
      EXPECT_EQ(bars->LevelColor(i), ExpectedColor(i)) << "level " << i;
    }
    EXPECT_EQ(Title(c), FormatDateTime("dd-mmm", Days[d]));
    const double maxVolume = 4000.0 * (d + 1);
    // Open at a tenth of the largest bin, close at its end.
    const QCPGraph* m1 = frame->Marks1[static_cast<std::size_t>(c)];
    ASSERT_EQ(m1->dataCount(), 2);
    EXPECT_DOUBLE_EQ(m1->data()->at(0)->key, maxVolume / 10);
    EXPECT_DOUBLE_EQ(m1->data()->at(0)->value, 4201 + d);
    EXPECT_DOUBLE_EQ(m1->data()->at(1)->key, maxVolume);
    EXPECT_DOUBLE_EQ(m1->data()->at(1)->value, 4204 + d);
    // The first session's candle: open 4201+d, close 4204+d (up: lime).
    const QCPFinancial* t = frame->CandlesT[static_cast<std::size_t>(c)];
    ASSERT_EQ(t->data()->size(), 1);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->key, maxVolume / 5);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->open, 4201 + d);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->high, 4205 + d);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->low, 4200 + d);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->close, 4204 + d);
    EXPECT_EQ(t->brushPositive().color(), QColor(0, 255, 0));
  }

  TTestClock clock;
  std::unique_ptr<QLabel> readOutLabel;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TfraGIstBase> frame;
};

TEST_F(ProfileTest, FiveDaysEndingYesterdayShowTheFiveNewestStoredDays) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGIstBase::IstoLoadingText);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  EXPECT_FALSE(frame->IncludeToday());
  for (int c = 0; c < 5; ++c) ExpectStoredDay(c, c + 1);
  // One price scale: the lowest low and highest high of all five days.
  for (int c = 0; c < 5; ++c) {
    EXPECT_DOUBLE_EQ(PriceRange(c).lower, 4201);
    EXPECT_DOUBLE_EQ(PriceRange(c).upper, 4210);
    // One volume scale: the largest bin of all.
    EXPECT_DOUBLE_EQ(VolumeRange(c).upper, 4000.0 * 6);
  }
  // The newest column carries the last price (its highest level, the last stored row).
  ASSERT_EQ(frame->LastPriceMark->dataCount(), 1);
  EXPECT_DOUBLE_EQ(frame->LastPriceMark->data()->at(0)->value, 4210);
  EXPECT_EQ(Label(1), "4207 4202\r\n4204.5 4207\r\n216 48\r\n_______\r\nV22% P50%");
  EXPECT_EQ(Label(4), "4210 4205\r\n4207.5 4210 4210\r\n432 96\r\nV99% P100%\r\nV22% P50%");
  EXPECT_TRUE(frame->Columns[0].InfoLabel->isVisible());
  // Nothing to wait for: no tick phase, no subscription, no retry timer.
  EXPECT_EQ(frame->LoadPhase, 1);
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  ActiveSource = TActiveSource::IB;
  frame->SubscribeRealtime();
  EXPECT_TRUE(frame->LiveSubscription().Empty());
  EXPECT_FALSE(frame->LastPriceLine()->Active());
}

TEST_F(ProfileTest, TheDrawnPictureShowsThePointOfControlAndTheValueArea) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  ASSERT_TRUE(Loaded());
  const QImage img = frame->Chart()->toPixmap().toImage();
  // Column 2 (day 3): the row of the point of control is red near the volume origin,
  // a value-area row dark green, an outer row azure.
  const TColumnAxes& a = frame->Axes[2];
  auto colorAt = [&](double price) {
    const int y = static_cast<int>(a.Value->coordToPixel(price));
    const int x = static_cast<int>(a.Key->coordToPixel(100)) + 1;
    return img.pixelColor(x, y).name().toStdString();
  };
  EXPECT_EQ(colorAt(4203 + 2.5), Red.name().toStdString());
  EXPECT_EQ(colorAt(4203 + 1.5), DarkGreen.name().toStdString());
  EXPECT_EQ(colorAt(4203 + 4), Azure.name().toStdString());
}

TEST_F(ProfileTest, FiveDaysEndingTodayAddTodayFromItsTradesAndGoLive) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  TodaysTrades();
  ActiveSource = TActiveSource::IB;
  Open<TfraGIst5>(IST_5, clock.now);
  ASSERT_TRUE(WaitFor([&] { return frame->LoadPhase == 2; }));
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  EXPECT_TRUE(frame->IncludeToday());
  for (int c = 0; c < 4; ++c) ExpectStoredDay(c, c + 2);
  const TProfileBars* today = frame->Columns[4].Series;
  ASSERT_EQ(today->LevelCount(), 3);
  EXPECT_DOUBLE_EQ(today->Price(0), 4210);
  EXPECT_DOUBLE_EQ(today->Volume(0), 21);
  EXPECT_DOUBLE_EQ(today->Volume(1), 10);
  EXPECT_DOUBLE_EQ(today->Volume(2), 5);
  EXPECT_EQ(today->LevelColor(0), Red);
  EXPECT_EQ(Title(4), "06-mar");
  EXPECT_DOUBLE_EQ(PriceRange(0).upper, 4212);
  EXPECT_DOUBLE_EQ(PriceRange(0).lower, 4202);
  // Today's candles close at the last price.
  EXPECT_DOUBLE_EQ(frame->CandlesT[4]->data()->at(0)->close, 4212);
  EXPECT_FALSE(frame->LiveSubscription().Empty());
  EXPECT_TRUE(frame->LastPriceLine()->Active());
}

TEST_F(ProfileTest, LiveTradesDrawWhatAFullDrawDraws) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  TodaysTrades();
  Open<TfraGIst5>(IST_5, clock.now);
  ASSERT_TRUE(Loaded());
  const TArrIstOggiIeri& today = frame->Slot(4);
  // No session close yet: the marks and the label show the last price, the slot keeps 0.
  auto closeMark = [&] { return frame->Marks1[4]->data()->at(frame->Marks1[4]->dataCount() - 1)->value; };
  EXPECT_DOUBLE_EQ(closeMark(), 4212);
  EXPECT_EQ(today.CL1, 0);

  struct Step {
    const char* name;
    double hour;
    double price;
    Volume cum;
    int levels;
  };
  const Step steps[] = {
      {"existing level", 11, 4211, 1100, 3},
      {"new level above", 11.5, 4213.5, 1150, 4},
      {"new level below", 12, 4209, 1160, 5},
      {"after the first session's close", 17.6, 4210, 1170, 5},
      {"later", 17.7, 4213.5, 1180, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    TBlockRT t = Trade(46087 + s.hour / 24, s.price, s.cum);
    clock.now = t.Time;
    frame->DispatchData(t);
    ASSERT_EQ(frame->Columns[4].Series->LevelCount(), s.levels);
    EXPECT_EQ(frame->LastPriceLine()->Price(), s.price);
    // What the live path drew equals what a full draw draws from the same slots.
    std::vector<QColor> colors;
    for (int i = 0; i < s.levels; ++i) colors.push_back(frame->Columns[4].Series->LevelColor(i));
    const std::string label = Label(4);
    const double mark = closeMark();
    const QCPRange range = PriceRange(0), volume = VolumeRange(4);
    frame->DisegnaGraficoDaStorico();
    frame->UpdateInfoLabels();
    for (int i = 0; i < s.levels; ++i) EXPECT_EQ(frame->Columns[4].Series->LevelColor(i), colors[i]);
    EXPECT_EQ(Label(4), label);
    EXPECT_EQ(closeMark(), mark);
    EXPECT_EQ(PriceRange(0), range);
    EXPECT_EQ(VolumeRange(4), volume);
  }
  // The close came at 17:36 (4210) and stays, whatever the last price does afterwards.
  EXPECT_DOUBLE_EQ(today.CL1, 4210);
  EXPECT_DOUBLE_EQ(closeMark(), 4210);
  EXPECT_DOUBLE_EQ(PriceRange(0).upper, 4213.5);
}

TEST_F(ProfileTest, ATradeOfANewDayReloadsTheChartOntoThatDay) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  TodaysTrades();
  Open<TfraGIst5>(IST_5, clock.now);
  ASSERT_TRUE(Loaded());
  ASSERT_EQ(Title(4), "06-mar");
  frame->LastClickPrice = 4211.5;
  frame->HorizontalLineCommand(0);
  // Saturday: the trade after midnight (recorded, as the recorder would) moves the range.
  clock.now = EncodeDateTime(2026, 3, 7, 0, 6, 0, 0);
  db->Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, 46088.0035, 4220, 50)");
  TBlockRT t = Trade(46088.0035, 4220, 50);
  frame->DispatchData(t);
  ASSERT_TRUE(WaitFor([&] { return !frame->LoadEnded(); }));
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(Title(4), "07-mar");
  // The stored days before it (06-mar is not stored yet: it was read from its trades).
  EXPECT_EQ(Title(0), "02-mar");
  EXPECT_DOUBLE_EQ(frame->Slot(4).LastPrice, 4220);
  ASSERT_EQ(frame->LevelLineCount(), 1);
  EXPECT_DOUBLE_EQ(frame->LevelLine(0)->Price(), 4211.5);
}

// An instrument whose day opens at 18:00 the evening before: the evening's first trade is
// of the next trading day, and the chart loads again onto it, reading that day from 18:00.
TEST_F(ProfileTest, ATradeOfTheNextTradingDayReloadsTheChartOntoItFromItsEvening) {
  QV_SKIP_WITHOUT_TEST_DB();
  TRecSymbol evening = qvtest::SessionInstrument("FDAX");
  evening.OraOpen1 = evening.OraOpen2 = EncodeTime(18, 0, 0, 0);
  evening.OraClose1 = evening.OraClose2 = EncodeTime(17, 0, 0, 0);
  qvtest::OnlyInstrument(evening);
  Database();
  StoredDays();
  TodaysTrades();
  Open<TfraGIst5>(IST_5, clock.now);
  ASSERT_TRUE(Loaded());
  ASSERT_EQ(Title(4), "06-mar");
  // Friday 18:00:08, recorded with its trading day (Saturday's) as the source step judged it.
  clock.now = 46087.7501;
  db->Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume, Giorno) VALUES "
              "('FDAX', 2, 46087.7501, 4220, 50, 46088)");
  TBlockRT t = Trade(clock.now, 4220, 50);
  t.Day = 46088;
  frame->DispatchData(t);
  ASSERT_TRUE(WaitFor([&] { return !frame->LoadEnded(); })) << "no reload";
  ASSERT_TRUE(Loaded());
  EXPECT_EQ(Title(4), "07-mar");
  EXPECT_EQ(frame->Slot(4).Prezzi, std::vector<double>{4220});
  EXPECT_DOUBLE_EQ(frame->Slot(4).LastPrice, 4220);
  // The stored days before it (Friday's is not stored yet: it was read from its trades).
  EXPECT_EQ(Title(3), "05-mar");
}

TEST_F(ProfileTest, ATradeOfANewWeekReloadsTheFiveWeekChartOntoThatWeek) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  // One stored day in each of the three weeks before: five weeks with rows in all.
  for (int day : {46058, 46065, 46072})
    db->Execute("INSERT INTO ISTO (CodIB, Prezzo, Data, Volume, OP1, OP2, CL1, CL2) VALUES ('FDAX', 4190, " +
                std::to_string(day) + ", 100, 0, 0, 0, 0)");
  TodaysTrades();
  Open<TfraGIst5Week>(IST_5WEEKLY, clock.now);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  ASSERT_EQ(Title(0), "05-feb");
  ASSERT_EQ(Title(4), "02-mar");
  // Monday 9 March, a new week with every column full: the chart loads again onto it.
  clock.now = EncodeDateTime(2026, 3, 9, 9, 0, 5, 0);
  db->Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, 46090.375, 4230, 70)");
  TBlockRT t = Trade(46090.375, 4230, 70);
  frame->DispatchData(t);
  ASSERT_TRUE(WaitFor([&] { return !frame->LoadEnded(); }));
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  EXPECT_EQ(Title(0), "12-feb");
  EXPECT_EQ(Title(3), "02-mar");
  EXPECT_EQ(Title(4), "09-mar");
  EXPECT_DOUBLE_EQ(frame->Slot(4).LastPrice, 4230);
}

TEST_F(ProfileTest, TwoDaysShowYesterdayAndToday) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  TodaysTrades();
  Open<TfraGIst2Days>(IST_2DAYS, clock.now);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  ASSERT_EQ(frame->ColumnCount(), 2);
  ExpectStoredDay(0, 5);
  EXPECT_EQ(Title(1), "06-mar");
  EXPECT_EQ(frame->Columns[1].Series->LevelCount(), 3);
  EXPECT_EQ(frame->LastPriceMark->valueAxis(), frame->Axes[1].Value);
  EXPECT_DOUBLE_EQ(frame->LastPriceMark->data()->at(0)->value, 4212);
  EXPECT_FALSE(frame->pnl10Ist->isVisibleTo(frame.get()));
  // The bands: 5-20 % and 50-65 % of the chart's width.
  EXPECT_EQ(frame->Columns[1].X1, frame->Chart()->width() * 50 / 100);
  EXPECT_EQ(frame->Columns[1].X2, frame->Chart()->width() * 65 / 100);
  // A larger window: the bands and the labels over them follow the chart's new width.
  const int before = frame->Columns[1].X1;
  frame->resize(1400, 600);
  qvtest::Pump(std::chrono::milliseconds(50));
  EXPECT_GT(frame->Columns[1].X1, before);
  EXPECT_EQ(frame->Columns[1].X1, frame->Chart()->width() * 50 / 100);
  EXPECT_EQ(frame->Columns[1].InfoLabel->x(), frame->Columns[1].X1);
}

TEST_F(ProfileTest, FiveWeeksGroupTheStoredDaysByWeek) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  Open<TfraGIst5Week>(IST_5WEEKLY, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  // Week 9 (26-27 Feb) and week 10 (2-5 Mar); the rest "-----".
  EXPECT_EQ(Title(0), "26-feb");
  EXPECT_EQ(Title(1), "02-mar");
  for (int c = 2; c < 5; ++c) EXPECT_EQ(Title(c), "-----");
  const TArrIstOggiIeri& w = frame->Slot(0);
  // 4200..4205 of day 0 and 4201..4206 of day 1, merged by price: 13 levels.
  EXPECT_EQ(w.LevelCount(), 13);
  // No marker rows reach the engine: no session prices.
  EXPECT_EQ(w.OP1, 0);
  EXPECT_EQ(w.CL1, 0);
  EXPECT_EQ(frame->Marks1[0]->dataCount(), 0);
  EXPECT_EQ(frame->CandlesT[0]->data()->size(), 0);
  auto* pos = static_cast<TfraGIst5Week*>(frame.get())->PosSeries[1];
  ASSERT_EQ(pos->dataCount(), 1);
  EXPECT_DOUBLE_EQ(pos->data()->at(0)->value, frame->Slot(1).LastPrice);
  // The week's close is printed as stored (0), after a leading blank.
  EXPECT_NE(Label(0).find("\r\n "), std::string::npos);
  EXPECT_NE(Label(0).find(" 0\r\n"), std::string::npos);
}

TEST_F(ProfileTest, FiveWeeksEndingTodayJoinTodayToItsWeekAndWaitForASource) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  TodaysTrades();
  Open<TfraGIst5Week>(IST_5WEEKLY, clock.now);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  EXPECT_EQ(Title(1), "02-mar");
  EXPECT_EQ(Title(2), "-----");
  // Monday to Thursday's levels 4202 .. 4210 by 0.5, and today's 4211 and 4212.
  EXPECT_EQ(frame->Slot(1).LevelCount(), 19);
  EXPECT_DOUBLE_EQ(frame->Slot(1).LastPrice, 4212);
  // No source: the chart waits; once one is there it subscribes, its line still hidden.
  ASSERT_TRUE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  EXPECT_TRUE(frame->LiveSubscription().Empty());
  qvtest::Child<QTimer>(frame, "TmrReqToIB")->setInterval(5);
  ActiveSource = TActiveSource::IB;
  ASSERT_TRUE(WaitFor([&] { return !frame->LiveSubscription().Empty(); }));
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  EXPECT_FALSE(frame->LastPriceLine()->Active());
  frame->SubscribeRealtime();
  EXPECT_TRUE(frame->LastPriceLine()->Active());
}

TEST_F(ProfileTest, AReaderErrorShowsItsText) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  db->Execute("DROP TABLE ISTO");
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->Text(1).rfind("Errore: ", 0) == 0; }));
  EXPECT_FALSE(frame->LoadEnded());
}

TEST_F(ProfileTest, ATickReaderErrorAfterTheStoredDaysLeavesTheChartUndrawn) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  db->Execute("DROP TABLE REALTIME");
  ActiveSource = TActiveSource::IB;
  Open<TfraGIst5>(IST_5, clock.now);
  ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->Text(1).rfind("Errore: ", 0) == 0; }));
  // The reader's own text follows the prefix.
  EXPECT_GT(frame->StatusBar()->Text(1).size(), std::string("Errore: ").size());
  EXPECT_EQ(frame->LoadPhase, 2);
  EXPECT_FALSE(frame->LoadEnded());
  EXPECT_TRUE(frame->LiveSubscription().Empty());
  EXPECT_EQ(frame->Columns[0].Series->LevelCount(), 0);
  EXPECT_EQ(Title(0), " ");
}

TEST_F(ProfileTest, ReadOutRangeStatisticsAndLevelLines) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  ASSERT_TRUE(Loaded());
  frame->Chart()->replot();
  const TColumnAxes& a = frame->Axes[3];
  auto at = [&](double volume, double price) {
    return QPointF(a.Key->coordToPixel(volume), a.Value->coordToPixel(price));
  };
  auto click = [&](Qt::MouseButton b, QPointF p) {
    QMouseEvent e(QEvent::MouseButtonPress, p, frame->Chart()->mapToGlobal(p), b, b, Qt::NoModifier);
    frame->GMouseDown(&e);
  };
  // A right click in column 3 reads price and volume under the pointer.
  click(Qt::RightButton, at(1234, 4206.3));
  EXPECT_TRUE(readOutLabel->text().startsWith("4206.3 | 123")) << readOutLabel->text().toStdString();
  EXPECT_NEAR(frame->LastClickPrice, 4206.3, 0.05);
  EXPECT_TRUE(frame->ClickLine()->Active());
  EXPECT_TRUE(frame->CursorTool()->Active());
  QMouseEvent up(QEvent::MouseButtonRelease, at(1234, 4206.3), frame->Chart()->mapToGlobal(at(1234, 4206.3)),
                 Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  frame->GMouseUp(&up);
  EXPECT_FALSE(frame->ClickLine()->Active());

  // Two clicks with the panels shown give each enabled column its statistics.
  frame->SetLegendMode(1);
  EXPECT_TRUE(frame->RangePanelsShown);
  frame->RangeChecks[3]->setChecked(true);
  EXPECT_EQ(frame->Columns[3].RangePanel->height(), TfraGIstBase::RangePanelTallHeight);
  frame->ShowRangeStatistics(4209, 4205);
  const std::string st = frame->RangeTexts[3]->text().toStdString();
  EXPECT_EQ(st, RangeStatisticsText(frame->Slot(3), 4209, 4205, "0.#"));
  EXPECT_EQ(st.rfind("Max: 4208.5", 0), 0u);
  EXPECT_EQ(frame->RangeTexts[2]->text(), "");  // not enabled
  EXPECT_DOUBLE_EQ(frame->UpperRangeLine()->Price(), 4209);
  EXPECT_DOUBLE_EQ(frame->LowerRangeLine()->Price(), 4205);
  // Hidden panels lose their texts and ticks; a pending first price stays.
  frame->RangePrice1 = 4207;
  frame->SetLegendMode(0);
  EXPECT_EQ(frame->RangeTexts[3]->text(), "");
  EXPECT_FALSE(frame->RangeChecks[3]->isChecked());
  EXPECT_EQ(frame->Columns[3].RangePanel->height(), TfraGIstBase::RangePanelHeight);
  EXPECT_EQ(frame->RangePrice1, 4207);

  // Level lines at prices with decimals and below 1, saved and restored once per load.
  for (double price : {0.95, 4200.5}) {
    frame->LastClickPrice = price;
    frame->HorizontalLineCommand(0);
  }
  ASSERT_EQ(frame->LevelLineCount(), 2);
  EXPECT_DOUBLE_EQ(frame->LevelLine(0)->Price(), 0.95);
  frame->SaveTrendLines();
  ASSERT_EQ(frame->TrendLines().size(), 2u);
  EXPECT_DOUBLE_EQ(frame->TrendLines()[1].y0, 4200.5);
  for (int load = 0; load < 2; ++load) {
    frame->LoadHistory(SymbolMaster[0]);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(frame->LevelLineCount(), 2);
  }
  // Deleting takes the level lines and keeps the fixed tools.
  frame->HorizontalLineCommand(1);
  EXPECT_EQ(frame->LevelLineCount(), 0);
  EXPECT_EQ(frame->Chart()->ToolCount(), TfraGIstBase::FirstLevelTool);
}

TEST_F(ProfileTest, CandleModesCycleAndAreSaved) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  frame.reset(CreateFrame<TfraGIst5>(nullptr, IST_5, qvtest::TestContext()));
  TSelectedGraph request;
  request.Style = IST_5;
  request.Info.IstCandleTag = 2;
  frame->SetSelectedGraph(request);
  frame->ApplyViewSettings();
  auto shown = [&](int c) {
    return std::make_pair(frame->CandlesT[static_cast<std::size_t>(c)]->visible(),
                          frame->CandlesR[static_cast<std::size_t>(c)]->visible());
  };
  EXPECT_EQ(frame->CandleMode(), 2);
  EXPECT_EQ(shown(0), std::make_pair(false, true));
  const std::pair<bool, bool> expected[] = {{true, true}, {false, false}, {true, false}, {false, true}};
  for (const auto& e : expected) {
    frame->btnCandle->click();
    EXPECT_EQ(shown(4), e);
  }
  EXPECT_EQ(frame->CandleMode(), 2);
  frame->btnCandle->click();
  frame->SaveSettings();
  EXPECT_EQ(frame->Info().IstCandleTag, 3);
  frame->UpDown2->setValue(7);
  EXPECT_DOUBLE_EQ(frame->CandlesR[1]->width(), 7);
}

TEST_F(ProfileTest, InfoLabelsCopyAndGrow) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  ASSERT_TRUE(Loaded());
  QLabel* l = frame->Columns[2].InfoLabel;
  frame->lblInfo01DblClick(l);
  EXPECT_EQ(QApplication::clipboard()->text(), l->text());
  frame->lblInfo01MouseMove(l);
  EXPECT_EQ(l->height(), TfraGIstBase::InfoLabelTallHeight);
  frame->lblInfo01MouseLeave(l);
  EXPECT_EQ(l->height(), TfraGIstBase::InfoLabelHeight);
}

// The largest level volume of stored days [first, last] merged by price.
double LargestMergedLevel(int first, int last) {
  std::map<double, double> levels;
  for (int d = first; d <= last; ++d)
    for (int i = 0; i < 11; ++i) levels[4200 + d + i * 0.5] += Shape[i] * 100 * (d + 1);
  double m = 0;
  for (const auto& [price, volume] : levels) m = std::max(m, volume);
  return m;
}

TEST_F(ProfileTest, TwoDaysAndFiveWeeksShareOnePriceAndOneVolumeScale) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  struct Case {
    const char* name;
    GStyle style;
    double low, high, volume;
  };
  // Two days: 4 and 5 March. Five weeks: 26-27 February and 2-5 March.
  const Case cases[] = {
      {"two days", IST_2DAYS, 4204, 4210, 4000.0 * 6},
      {"five weeks", IST_5WEEKLY, 4200, 4210, std::max(LargestMergedLevel(0, 1), LargestMergedLevel(2, 5))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.style == IST_2DAYS)
      Open<TfraGIst2Days>(c.style, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
    else
      Open<TfraGIst5Week>(c.style, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
    ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
    for (int col = 0; col < frame->ColumnCount(); ++col) {
      SCOPED_TRACE(col);
      if (!frame->Slot(col).Empty) {
        EXPECT_DOUBLE_EQ(PriceRange(col).lower, c.low);
        EXPECT_DOUBLE_EQ(PriceRange(col).upper, c.high);
      }
      EXPECT_DOUBLE_EQ(VolumeRange(col).upper, c.volume);
    }
  }
}

TEST_F(ProfileTest, TheVolumeAxesButtonLetsEachColumnFillItsWidth) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  ASSERT_TRUE(Loaded());
  // The chart window's button inverts SharedAxes and rescales: each column ends at its own
  // largest bin (day d: 4,000 x (d + 1)).
  frame->SetSharedAxes(true);
  frame->Rescale();
  EXPECT_TRUE(frame->VolumeAxesAutomatic);
  for (int c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(VolumeRange(c).upper, 4000.0 * (c + 2)) << c;
  // And back: one scale, the largest bin of all.
  frame->SetSharedAxes(false);
  frame->Rescale();
  for (int c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(VolumeRange(c).upper, 4000.0 * 6) << c;
}

TEST_F(ProfileTest, ANewLoadCancelsTheRunningReaders) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredDays();
  Open<TfraGIst5>(IST_5, EncodeDateTime(2026, 3, 5, 18, 0, 0, 0));
  // "Play Offline" while the first load still reads: only the new load's rows count.
  frame->PlayOffline(EncodeDate(2026, 3, 5), EncodeTime(18, 0, 0, 0));
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  for (int c = 0; c < 5; ++c) ExpectStoredDay(c, c + 1);
  // Nothing of the first load arrives late.
  qvtest::Pump(std::chrono::milliseconds(200));
  for (int c = 0; c < 5; ++c) ExpectStoredDay(c, c + 1);
}

}  // namespace
}  // namespace qv
