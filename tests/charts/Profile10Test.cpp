// The ten-column profile frames on the offscreen platform against the real MariaDB: ten
// days from the stored days and today's trades, ten weeks and ten months of stored days,
// ten clock hours of stored and live trades.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <memory>

#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "TPriceLineTool.h"
#include "TProfileBars.h"
#include "TfraGIst10.h"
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

// A day's profile: levels base .. base + 5 by 0.5, volumes Shape x 100 x (d + 1); open
// row OP1 = base + 1, first-session close row CL1 = base + 4.
const double Shape[] = {1, 1, 2, 4, 8, 40, 8, 4, 2, 1, 1};

class Profile10Test : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::GuiApp();
    clock.now = EncodeDateTime(2026, 3, 6, 10, 0, 0, 0);  // Friday
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ActiveSource = TActiveSource::None;
    EccomiMode = false;
    qvtest::OnlyInstrument(qvtest::SessionInstrument("FDAX"));
  }
  void TearDown() override {
    frame.reset();
    qvtest::CloseStore();
    InstallEngineServices({});
    ActiveSource = TActiveSource::None;
    EccomiMode = false;
  }

  void Database() {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
  }

  // Stored day number d (volumes and prices grow with d) on date day.
  void StoredDay(int d, DateTime day) {
    const double base = 4200 + d;
    const std::string date = std::to_string(static_cast<long>(day));
    std::string sql = "INSERT INTO ISTO (CodIB, Prezzo, Data, Volume, OP1, OP2, CL1, CL2) VALUES ";
    sql += "('FDAX', -1, " + date + ", -1, " + std::to_string(base + 1) + ", 0, 0, 0)";
    for (int i = 0; i < 11; ++i)
      sql += ", ('FDAX', " + std::to_string(base + i * 0.5) + ", " + date + ", " +
             std::to_string(static_cast<long>(Shape[i] * 100 * (d + 1))) + ", 0, 0, 0, 0)";
    sql += ", ('FDAX', -1, " + date + ", -1, 0, 0, " + std::to_string(base + 4) + ", 0)";
    db->Execute(sql);
  }

  // Trades of one day from 09:00: base (volume 1 opens), base + 1 +10, base +20, base + 2 +5.
  void DayTrades(DateTime day, double base = 4210) {
    const std::string d = std::to_string(static_cast<long>(day));
    auto p = [&](double x) { return std::to_string(base + x); };
    db->Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, " + d + ".375, " + p(0) +
                ", 1000), ('FDAX', 1, " + d + ".3751, " + p(-1) + ", 0), ('FDAX', 2, " + d + ".376, " + p(1) +
                ", 1010), ('FDAX', 2, " + d + ".377, " + p(0) + ", 1030), ('FDAX', 2, " + d + ".378, " + p(2) +
                ", 1035)");
  }

  template <class Frame>
  void Open(GStyle style, DateTime dateTo) {
    TSelectedGraph request = qvtest::FrameRequest(style);
    request.DateFrom = dateTo - 10;
    request.DateTo = dateTo;
    frame.reset(qvtest::NewFrame<Frame>(request, 1));
    frame->resize(1200, 500);
    frame->show();
    frame->ApplyViewSettings();
    frame->LoadHistory(request.Symbol);
  }

  bool Loaded() {
    return qvtest::LoadedOrFailed(*frame);
  }

  TBlockRT Trade(DateTime t, double price, Volume cum, std::uint8_t tipo = 0) {
    TBlockRT r;
    r.CodDB = "FDAX";
    r.Time = t;
    r.Last = price;
    r.CumVolume = cum;
    r.TradeSize = 1;
    r.Tipo = tipo;
    return r;
  }

  std::string Title(int c) const { return frame->Axes[static_cast<std::size_t>(c)].Key->label().toStdString(); }
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (int c = 0; c < 10; ++c) t.push_back(Title(c));
    return t;
  }
  bool HasSeries(const QString& name) const {
    for (int i = 0; i < frame->Chart()->plottableCount(); ++i)
      if (frame->Chart()->plottable(i)->name() == name) return true;
    return false;
  }

  TTestClock clock;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TfraGIst10> frame;
};

// Twelve trading days before Friday 6 March 2026, oldest first: Wednesday 18 Feb ..
// Thursday 5 Mar.
const int TwelveDays[] = {46071, 46072, 46073, 46076, 46077, 46078, 46079, 46080, 46083, 46084, 46085, 46086};

TEST_F(Profile10Test, TenDaysEndingTodayShowNineStoredDaysAndTodayAndGoLive) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  for (int d = 0; d < 12; ++d) StoredDay(d, TwelveDays[d]);
  DayTrades(46087);
  ActiveSource = TActiveSource::IB;
  Open<TfraGIst10>(IST_10, clock.now);
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGIstBase::IstoLoadingText);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  EXPECT_TRUE(frame->IncludeToday());
  EXPECT_EQ(qvtest::Child<QTimer>(frame, "TmrReqToIB")->interval(), 5000);
  // Nine newest stored days (3 .. 11), then today.
  for (int c = 0; c < 9; ++c) {
    SCOPED_TRACE("column " + std::to_string(c));
    const int d = c + 3;
    const TProfileBars* bars = frame->Columns[static_cast<std::size_t>(c)].Series;
    ASSERT_EQ(bars->LevelCount(), 11);
    EXPECT_DOUBLE_EQ(bars->Price(0), 4200 + d);
    EXPECT_DOUBLE_EQ(bars->Volume(5), 4000.0 * (d + 1));
    EXPECT_EQ(Title(c), FormatDateTime("dd-mmm", TwelveDays[d]));
    const double maxVolume = 4000.0 * (d + 1);
    const QCPGraph* m1 = frame->Marks1[static_cast<std::size_t>(c)];
    ASSERT_EQ(m1->dataCount(), 2);
    EXPECT_DOUBLE_EQ(m1->data()->at(0)->key, maxVolume / 10);
    EXPECT_DOUBLE_EQ(m1->data()->at(0)->value, 4201 + d);
    EXPECT_DOUBLE_EQ(m1->data()->at(1)->key, maxVolume);
    EXPECT_DOUBLE_EQ(m1->data()->at(1)->value, 4204 + d);
    const QCPFinancial* t = frame->CandlesT[static_cast<std::size_t>(c)];
    ASSERT_EQ(t->data()->size(), 1);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->key, maxVolume / 5);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->high, 4205 + d);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->low, 4200 + d);
    EXPECT_DOUBLE_EQ(t->data()->at(0)->close, 4204 + d);
    EXPECT_EQ(t->brushPositive().color(), QColor(0, 255, 0)) << "close above the open";
    // No second session in the stored days: open and close 0, white.
    const QCPFinancial* r = frame->CandlesR[static_cast<std::size_t>(c)];
    EXPECT_DOUBLE_EQ(r->data()->at(0)->key, maxVolume / 2);
  }
  // Today: 4210 x 21, 4211 x 10, 4212 x 5; the slot being filled shows the last trade
  // at the end of its bar, not a close.
  EXPECT_EQ(frame->Engine()->IstoCurrent, 9);
  const TProfileBars* today = frame->Columns[9].Series;
  ASSERT_EQ(today->LevelCount(), 3);
  EXPECT_DOUBLE_EQ(today->Volume(0), 21);
  EXPECT_EQ(Title(9), "06-mar");
  const QCPGraph* m1 = frame->Marks1[9];
  ASSERT_EQ(m1->dataCount(), 2);
  EXPECT_DOUBLE_EQ(m1->data()->at(1)->key, 5);
  EXPECT_DOUBLE_EQ(m1->data()->at(1)->value, 4212);
  const QCPFinancial* t = frame->CandlesT[9];
  EXPECT_DOUBLE_EQ(t->data()->at(0)->open, 4210);
  EXPECT_DOUBLE_EQ(t->data()->at(0)->close, 4212);
  EXPECT_EQ(t->brushPositive().color(), QColor(0, 255, 0));
  // One price scale and one volume scale over all ten.
  for (int c = 0; c < 10; ++c) {
    EXPECT_DOUBLE_EQ(frame->Axes[static_cast<std::size_t>(c)].Value->range().lower, 4203);
    EXPECT_DOUBLE_EQ(frame->Axes[static_cast<std::size_t>(c)].Value->range().upper, 4216);
    EXPECT_DOUBLE_EQ(frame->Axes[static_cast<std::size_t>(c)].Key->range().upper, 48000);
  }
  EXPECT_FALSE(HasSeries("LastPrice"));
  EXPECT_TRUE(HasSeries("Candle 10G Rombo"));
  // Bands 7 % wide from 5 + 9c %.
  EXPECT_EQ(frame->Columns[3].X1, frame->Chart()->width() * 32 / 100);
  EXPECT_EQ(frame->Columns[3].X2, frame->Chart()->width() * 39 / 100);
  EXPECT_FALSE(frame->LiveSubscription().Empty());

  // A live trade grows today's column.
  TBlockRT tr = Trade(46087 + 11.0 / 24, 4213, 1100);
  clock.now = tr.Time;
  frame->DispatchData(tr);
  ASSERT_EQ(frame->Columns[9].Series->LevelCount(), 4);
  EXPECT_DOUBLE_EQ(frame->Marks1[9]->data()->at(1)->value, 4213);
  EXPECT_EQ(frame->LastPriceLine()->Price(), 4213);

  // A trade of a new day with all ten slots in use loads the chart again on that day.
  TBlockRT monday = Trade(46090 + 9.5 / 24, 4220, 10);
  clock.now = monday.Time;
  frame->DispatchData(monday);
  EXPECT_TRUE(frame->ReloadPending);
  EXPECT_EQ(DateOf(frame->SelectedGraph().DateTo), 46090);
}

TEST_F(Profile10Test, TenDaysEndingBeforeTodayShowTheTenNewestAndStayStill) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  for (int d = 0; d < 12; ++d) StoredDay(d, TwelveDays[d]);
  Open<TfraGIst10>(IST_10, TwelveDays[11] + 0.75);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  EXPECT_FALSE(frame->IncludeToday());
  for (int c = 0; c < 10; ++c) EXPECT_EQ(Title(c), FormatDateTime("dd-mmm", TwelveDays[c + 2]));
  // Older columns show their close; the newest slot is still the engine's current one
  // and shows its last row's price at the end of that row's bar.
  EXPECT_DOUBLE_EQ(frame->Marks1[8]->data()->at(1)->value, 4204 + 10);
  EXPECT_EQ(frame->Engine()->IstoCurrent, 9);
  // (The series keeps its points by volume: the last trade's bar is the shorter here.)
  ASSERT_EQ(frame->Marks1[9]->dataCount(), 2);
  EXPECT_DOUBLE_EQ(frame->Marks1[9]->data()->at(0)->key, frame->Slot(9).LastVolume);
  EXPECT_DOUBLE_EQ(frame->Marks1[9]->data()->at(0)->value, frame->Slot(9).LastPrice);
  EXPECT_DOUBLE_EQ(frame->Marks1[9]->data()->at(1)->value, 4201 + 11);
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
  EXPECT_TRUE(frame->LiveSubscription().Empty());
}

TEST_F(Profile10Test, MondayOfWeek) {
  struct Case {
    DateTime day, monday;
  };
  const Case cases[] = {
      {46085.5, 46083.5},  // Wednesday 4 Mar 2026 -> Monday 2 Mar, time kept
      {46083, 46083},      // a Monday is its own
      {46082, 46083},      // Sunday 1 Mar -> the Monday after
      {46081, 46076},      // Saturday 28 Feb -> the Monday before
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TfraGIst10Week::MondayOfWeek(c.day), c.monday) << c.day;
}

// One stored Wednesday per week, twelve weeks up to Wednesday 4 Mar 2026 (the oldest two
// fall outside the 70 days); "today" moves.
TEST_F(Profile10Test, TenWeeksCountNineOrTenStoredWeeksByTodaysWeek) {
  QV_SKIP_WITHOUT_TEST_DB();
  struct Case {
    const char* name;
    DateTime today;
    int storedWeeks;  // stored periods the reader sends
    const char* lastTitle;
  };
  const Case cases[] = {
      {"Monday: nine, today opens the tenth", 46090, 9, "09-mar"},
      {"Thursday, stored row this week: ten, today joins it", 46086, 10, "02-mar"},
      {"Friday, newest stored row last week: nine, today opens the tenth", 46094, 9, "09-mar"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Database();
    for (int w = 0; w < 12; ++w) StoredDay(w, 46085 - 7 * (11 - w));
    clock.now = k.today + 10.0 / 24;
    DayTrades(k.today, 4230);
    Open<TfraGIst10Week>(IST_10WEEKS, clock.now);
    ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
    EXPECT_EQ(Title(9), k.lastTitle);
    // The first column: the oldest week kept.
    const int first = 12 - k.storedWeeks;
    EXPECT_EQ(Title(0), FormatDateTime("dd-mmm", TfraGIst10Week::MondayOfWeek(46085 - 7 * (11 - first))));
    EXPECT_FALSE(HasSeries("OPCL1_1"));
    EXPECT_TRUE(HasSeries("Pos10Giorno"));
    EXPECT_FALSE(frame->PosSeries[9]->visible());
    // The current week's candle closes at the last price; an earlier week at its CL1.
    EXPECT_DOUBLE_EQ(frame->CandlesT[9]->data()->at(0)->close, 4232);
    EXPECT_DOUBLE_EQ(frame->CandlesT[8]->data()->at(0)->close, frame->Slot(8).CL1);
    // Earlier weeks have no second session: a close of 0 stays 0 in the engine.
    EXPECT_DOUBLE_EQ(frame->Slot(8).CL2, 0);
    EXPECT_DOUBLE_EQ(frame->CandlesR[8]->data()->at(0)->close, 0);
    frame.reset();
    qvtest::CloseStore();
  }
}

TEST_F(Profile10Test, TenMonthsAreTitledMonthAndYear) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  // The 15th of each month, May 2023 .. March 2024.
  for (int m = 0; m < 11; ++m) {
    const int month = (5 + m - 1) % 12 + 1;
    const int year = 2023 + (5 + m - 1) / 12;
    StoredDay(m, EncodeDate(year, month, 15));
  }
  Open<TfraGIst10Months>(IST_10MONTHS, EncodeDateTime(2024, 3, 29, 18, 0, 0, 0));
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  const std::vector<std::string> titles = {"06-23", "07-23", "08-23", "09-23", "10-23",
                                           "11-23", "12-23", "01-24", "02-24", "03-24"};
  EXPECT_EQ(Titles(), titles);
  EXPECT_EQ(frame->Columns[9].Series->LevelCount(), 11);
}

// ---- ten hours ----

class Profile10HoursTest : public Profile10Test {
 protected:
  // Stored trades of Monday 13 and Tuesday 14 April 2026 (today), and one quote.
  void StoredHours() {
    auto at = [](int day, int h, int m, int s) { return std::to_string(EncodeDateTime(2026, 4, day, h, m, s, 0)); };
    std::string sql = "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ";
    struct Row {
      int day, h, m, s, tipo;
      double price;
    };
    const Row rows[] = {
        {13, 9, 15, 0, 2, 100},  {13, 14, 20, 0, 2, 101}, {13, 16, 0, 0, 2, 102},  {14, 7, 0, 0, 1, 90},  // quote
        {14, 8, 10, 0, 2, 103},  {14, 9, 15, 0, 2, 104},  {14, 9, 59, 59, 2, 105}, {14, 10, 0, 0, 2, 106},
        {14, 10, 30, 0, 2, 104}, {14, 11, 5, 0, 2, 107},  {14, 12, 0, 0, 2, 108},  {14, 13, 0, 0, 2, 109},
        {14, 14, 0, 0, 2, 110},  {14, 14, 30, 0, 2, 110},
    };
    long cum = 0;
    bool first = true;
    for (const Row& r : rows) {
      cum += 10;
      sql += std::string(first ? "" : ", ") + "('FDAX', " + std::to_string(r.tipo) + ", " + at(r.day, r.h, r.m, r.s) +
             ", " + std::to_string(r.price) + ", " + std::to_string(cum) + ")";
      first = false;
    }
    db->Execute(sql);
  }
};

TEST_F(Profile10HoursTest, TenHoursFromStoredTradesThenLiveRollTheColumns) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  StoredHours();
  clock.now = EncodeDateTime(2026, 4, 14, 14, 50, 0, 0);
  Open<TfraGIst10Hours>(IST_10HOURS, clock.now);
  ASSERT_TRUE(Loaded()) << frame->StatusBar()->Text(1);
  // The 07:00 quote opens no hour; 09:59:59 and 10:00:00 are two hours.
  const std::vector<std::string> titles = {"13-09", "13-14", "13-16", "14-08", "14-09",
                                           "14-10", "14-11", "14-12", "14-13", "14-14"};
  EXPECT_EQ(Titles(), titles);
  // 09:15 and 09:59:59 in one hour: two levels; 10:00 and 10:30 another.
  EXPECT_EQ(frame->Columns[4].Series->LevelCount(), 2);
  EXPECT_EQ(frame->Columns[5].Series->LevelCount(), 2);
  EXPECT_FALSE(HasSeries("Candle 1G Rombo"));
  // Candles shown at open, one per hour: first price, highest, lowest, close.
  const QCPFinancial* c5 = frame->CandlesT[5];
  EXPECT_EQ(c5->name(), "Candle6h Triangolo");
  EXPECT_TRUE(c5->visible());
  ASSERT_EQ(c5->data()->size(), 1);
  EXPECT_DOUBLE_EQ(c5->data()->at(0)->open, 106);
  EXPECT_DOUBLE_EQ(c5->data()->at(0)->high, 106);
  EXPECT_DOUBLE_EQ(c5->data()->at(0)->low, 104);
  EXPECT_DOUBLE_EQ(c5->data()->at(0)->close, 104);
  EXPECT_EQ(c5->brushNegative().color(), QColor(255, 0, 0));
  EXPECT_DOUBLE_EQ(c5->data()->at(0)->key, frame->Slot(5).MaxVolume / 2);
  // The last hour: 110 twice, first price = last price: white.
  EXPECT_EQ(frame->CandlesT[9]->brushPositive().color(), QColor(255, 255, 255));
  // The drawing does not write closes into the engine.
  EXPECT_DOUBLE_EQ(frame->Slot(5).CL1, 0);
  EXPECT_TRUE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive()) << "no source: waits for one, whatever the range";

  // EccomiMode: the candle stands 30 right of the longest bar.
  EccomiMode = true;
  frame->DisegnaGraficoDaStorico();
  EXPECT_DOUBLE_EQ(frame->CandlesT[5]->data()->at(0)->key, frame->Slot(5).MaxVolume + 30);
  EccomiMode = false;

  // A click hides the candles, the next shows them; the saved tag stays the window's.
  frame->btnCandle->click();
  EXPECT_FALSE(frame->CandlesT[0]->visible());
  frame->btnCandle->click();
  EXPECT_TRUE(frame->CandlesT[0]->visible());

  // Live records count whatever their Tipo; the eleventh hour drops the oldest.
  ActiveSource = TActiveSource::IB;
  frame->SubscribeRealtime();
  TBlockRT same = Trade(EncodeDateTime(2026, 4, 14, 14, 55, 0, 0), 111, 200, 1);
  frame->DispatchData(same);
  EXPECT_EQ(frame->Columns[9].Series->LevelCount(), 2);
  TBlockRT next = Trade(EncodeDateTime(2026, 4, 14, 15, 1, 0, 0), 112, 210);
  clock.now = next.Time;
  frame->DispatchData(next);
  EXPECT_FALSE(frame->ReloadPending);
  const std::vector<std::string> shifted = {"13-14", "13-16", "14-08", "14-09", "14-10",
                                            "14-11", "14-12", "14-13", "14-14", "14-15"};
  EXPECT_EQ(Titles(), shifted);
  // The closed 14:00 hour closes at its own last price.
  EXPECT_DOUBLE_EQ(frame->CandlesT[8]->data()->at(0)->close, 111);
}

}  // namespace
}  // namespace qv
