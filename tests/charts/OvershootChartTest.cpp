// The overshoot distribution chart on the offscreen platform: its classes over a
// three-day fixture (expected values written by overshoot_expected.py), the
// detail range and its refusals, the read-out, the two files, and a load of stored
// trades from the real MariaDB.

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ChartFrameKit.h"
#include "TestFrameContext.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TfraGIstOverShooting.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using qvtest::WaitFor;

// The three trading days of the fixture as date serials; DayB and DayC are three serials apart, so
// a detail range between them holds no loaded day strictly inside.
constexpr DateTime DayA = 46083, DayB = 46084, DayC = 46087;  // Mon 2, Tue 3, Fri 6 March 2026

// Builds one day of overshoot values with its trade times, starting at 0.375 of the day (09:00)
// and stepping 0.001 of a day per value, so value 1 of DayA sits at 46083.376 as the export test
// expects. The extremes are folded with std::max and std::min onto whatever a fresh
// TOverShootArray holds. The loop must read the values before they are moved into the array.
TOverShootArray Day(DateTime d, std::vector<double> values, std::vector<double> volumes) {
  TOverShootArray a;
  a.Day = d;
  for (std::size_t j = 0; j < values.size(); ++j) {
    a.Times.push_back(d + 0.375 + 0.001 * static_cast<double>(j));
    a.MaxValue = std::max(a.MaxValue, values[j]);
    a.MinValue = std::min(a.MinValue, values[j]);
  }
  a.Values = std::move(values);
  a.Volumes = std::move(volumes);
  return a;
}

// Fourteen trades over three days; together they reach from -4.99 on DayC to 5 on DayC, and DayA
// holds the one zero value.
std::vector<TOverShootArray> ThreeDays() {
  return {Day(DayA, {-4, -2.5, -1, 0, 0.5, 3}, {1, 2, 3, 4, 5, 6}), Day(DayB, {-1.5, 1, 2, 2.5}, {2, 2, 1, 7}),
          Day(DayC, {-0.25, 0.75, 5, -4.99}, {3, 1, 2, 9})};
}

// Reads a line edit as a std::string, so the read-out checks can compare to plain literals.
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

class OvershootChartTest : public ::testing::Test {
 protected:
  // Fixes the test clock at 9 March 2026 10:00, which names the extra-log file, and points
  // DownloadDir at a temporary directory so the export tests write nowhere else. The frame asks
  // for 2 March to 4 March and draws prices with one decimal.
  void SetUp() override {
    qvtest::GuiApp();
    clock.now = EncodeDateTime(2026, 3, 9, 10, 0, 0, 0);
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    TRecSymbol s = qvtest::Instrument("FDAX");
    s.OraOpen1 = s.OraOpen2 = EncodeTime(9, 0, 0, 0);
    s.OraClose1 = s.OraClose2 = EncodeTime(17, 30, 0, 0);
    SymbolMaster.push_back(s);
    ASSERT_TRUE(downloads.isValid());
    savedDownloadDir = DownloadDir;
    // The trailing slash matters because the program joins DownloadDir to file names as a string
    // prefix.
    DownloadDir = downloads.path().toStdString() + "/";
    frame.reset(CreateFrame<TfraGIstOverShooting>(nullptr, IST_OVERSHOOTING, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = IST_OVERSHOOTING;
    request.Symbol = s;
    request.DateFrom = DayA;
    request.DateTo = EncodeDate(2026, 3, 4);
    frame->SetSelectedGraph(request);
    frame->Engine()->SetSymbolParameters(s);
    frame->SetLoadedSymbol(s);
    frame->SetDecimals(1);
    frame->resize(1000, 500);
    frame->show();
    frame->ApplyViewSettings();
  }
  // The frame goes before the store is closed; DownloadDir and the engine services are put back
  // for the next test.
  void TearDown() override {
    frame.reset();
    qvtest::CloseStore();
    DownloadDir = savedDownloadDir;
    InstallEngineServices({});
  }

  // Places days straight into the engine and tells the frame about them, bypassing the database
  // for every test that does not need it.
  void Loaded(std::vector<TOverShootArray> days) {
    frame->Engine()->OverShootDays = std::move(days);
    frame->UpdateOvershootDays();
  }

  std::string Title() const { return frame->Chart()->Title()->text().toStdString(); }

  qvtest::TTestClock clock;
  QTemporaryDir downloads;
  std::string savedDownloadDir;
  // Declared before frame, so on destruction the frame goes first and its load never outlives the
  // database.
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TfraGIstOverShooting> frame;
};

// Per case the counted classes (index, VW, NVW) and the shares of each half at those
// classes, the totals and the outer bounds; OvershootExpectedData.inc is written by
// overshoot_expected.py, which counts them the long way.
struct TClassRow {
  // index is the class position in 0..K; vw and nvw are its volume-weighted and plain counts.
  int index;
  double vw, nvw, sharePerVW, sharePerN;
};
struct TExpectedClasses {
  std::vector<TClassRow> rows;
  // firstBound and lastBound are the outer edges of the class range, Bounds.front() and
  // Bounds.back().
  double totVW, totN, firstBound, lastBound;
};
#include "OvershootExpectedData.inc"

// For each case the class edges, the counts of every class and the shares of each half are
// compared with the generated data; a class missing from the expected rows must count zero in both
// arrays.
TEST_F(OvershootChartTest, TheClassesOfTheThreeDaysInNormalAndDetailMode) {
  struct Case {
    const char* name;
    int K;
    bool detail;
    DateTime from, to;
    std::string title;
    const TExpectedClasses& expected;
  } cases[] = {
      {"K 500: class 1 empty, -M and the top class uncounted", 500, false, 0, 0,
       "Istogramma Overshooting dal 02/03/26 al 06/03/26", kExpectedK500},
      {"K 200", 200, false, 0, 0, "Istogramma Overshooting dal 02/03/26 al 06/03/26", kExpectedK200},
      {"detail of two days, width 0.16 rounded to 0.2", 50, true, DayA, DayB,
       "Istogramma Overshooting dal 02/03/26 al 06/03/26 - Dettaglio  dal 02/03/26 al 03/03/26", kExpectedDetailAB},
      {"detail width rounding to 0: the title and no bars", 500, true, DayB, DayC,
       "Istogramma Overshooting dal 02/03/26 al 06/03/26 - Dettaglio  dal 03/03/26 al 06/03/26", kExpectedDetailBC},
  };
  Loaded(ThreeDays());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame->Compression = c.K;
    frame->DetailMode = c.detail;
    frame->DetailFrom = c.from;
    frame->DetailTo = c.to;
    // In normal mode from and to are left at zero; only detail mode reads them.
    frame->DrawOvershootDistribution();
    EXPECT_EQ(Title(), c.title);
    const TArrToGraph& a = frame->ClassArrays;
    // K classes need K + 1 entries, e.g. 501 for K 500, with the entry at K/2 (250) fixed at zero
    // so the halves split there.
    ASSERT_EQ(a.Bounds.size(), static_cast<std::size_t>(c.K + 1));
    EXPECT_EQ(a.Bounds[static_cast<std::size_t>(c.K / 2)], 0);
    EXPECT_NEAR(a.Bounds.front(), c.expected.firstBound, 1e-9);
    EXPECT_NEAR(a.Bounds.back(), c.expected.lastBound, 1e-9);
    std::map<int, TClassRow> byIndex;
    for (const TClassRow& r : c.expected.rows) byIndex[r.index] = r;
    for (int i = 0; i <= c.K; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const auto it = byIndex.find(i);
      EXPECT_EQ(a.NVW[k], it == byIndex.end() ? 0 : it->second.nvw) << "class " << i;
      EXPECT_EQ(a.VW[k], it == byIndex.end() ? 0 : it->second.vw) << "class " << i;
      if (it == byIndex.end()) continue;
      // Classes below K/2 are negative overshoots and read the negative share arrays; the others
      // read the positive ones.
      const bool neg = i < c.K / 2;
      EXPECT_NEAR(neg ? a.VWPercNeg[k] : a.VWPercPos[k], it->second.sharePerVW, 1e-3) << "class " << i;
      EXPECT_NEAR(neg ? a.NVWPercNeg[k] : a.NVWPercPos[k], it->second.sharePerN, 1e-3) << "class " << i;
    }
    EXPECT_EQ(frame->TotVW, c.expected.totVW);
    EXPECT_EQ(frame->TotNVW, c.expected.totN);
    // A case with no counted class draws no bar at all, otherwise each series holds one bar per
    // index 0..K.
    const int bars = c.expected.rows.empty() ? 0 : c.K + 1;
    EXPECT_EQ(frame->SerieVW->dataCount(), bars);
    EXPECT_EQ(frame->SerieNVW->dataCount(), bars);
    // Class K/2 + 1 is the first positive class; its label is the class width, 0.02 for K 500,
    // 0.05 for K 200 and 0.2 in the two-day detail with K 50.
    if (bars) { EXPECT_EQ(frame->ClassLabels[static_cast<std::size_t>(c.K / 2 + 1)], c.K == 500 ? "0.02" : c.K == 200 ? "0.05" : "0.2"); }
  }
}

// Only positive values on the day, so each of the negative classes 0..249 must show a zero share
// rather than a division by an empty total.
TEST_F(OvershootChartTest, AHalfWithoutTradesShowsZeroAndAllZeroValuesDrawNoBars) {
  Loaded({Day(DayA, {0.5, 1}, {1, 3})});
  frame->DrawOvershootDistribution();
  const TArrToGraph& a = frame->ClassArrays;
  for (std::size_t s = 0; s < 250; ++s) {
    EXPECT_EQ(a.VWPercNeg[s], 0) << s;
    EXPECT_EQ(a.NVWPercNeg[s], 0) << s;
  }
  EXPECT_EQ(frame->TotNVW, 1);  // 1 = M lies in the uncounted top class
  // The whole volume-weighted share of the positive half falls in class 375.
  EXPECT_EQ(a.VWPercPos[375], 100);

  // Two zero values leave nothing counted, yet the title still names the loaded day.
  Loaded({Day(DayA, {0, 0}, {1, 3})});
  frame->DrawOvershootDistribution();
  EXPECT_EQ(frame->SerieVW->dataCount(), 0);
  EXPECT_EQ(frame->TotNVW, 0);
  EXPECT_EQ(Title(), "Istogramma Overshooting dal 02/03/26 al 02/03/26");
}

TEST_F(OvershootChartTest, TheReadOutShowsTheSharesOfTheClassUnderTheMouse) {
  Loaded(ThreeDays());
  frame->DrawOvershootDistribution();
  struct Case {
    double v;
    const char *tp, *pp, *pt, *tn, *pn, *nt;
  } cases[] = {
      {-3.95, "0", "0", "0", "9.09", "20.00", "0"},
      {0.01, "0.00", "0.00", "4", "0", "0", "0"},  // the first positive class
      {2.51, "59.09", "33.33", "7", "0", "0", "0"},
      {0, "59.09", "33.33", "7", "0", "0", "0"},  // only the totals change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    // Fills the read-out edits for the class that holds the given value; the two totals stay at 37
    // and 12 in every case.
    frame->ShowExtraInfo(c.v);
    EXPECT_EQ(Text(frame->edTPPerc), c.tp);
    EXPECT_EQ(Text(frame->edPosPerc), c.pp);
    EXPECT_EQ(Text(frame->EdPTicks), c.pt);
    EXPECT_EQ(Text(frame->edTNPerc), c.tn);
    EXPECT_EQ(Text(frame->edNegPerc), c.pn);
    EXPECT_EQ(Text(frame->EdNTicks), c.nt);
    EXPECT_EQ(Text(frame->EdTVW), "37");
    EXPECT_EQ(Text(frame->EdTNVW), "12");
  }
  // Silver bars in both panes of the picture.
  const QImage picture = frame->Chart()->toPixmap().toImage();
  // Setting QV_TEST_PICTURES saves the drawn chart for inspection; the test does not depend on it.
  if (const char* out = std::getenv("QV_TEST_PICTURES")) picture.save(QString(out) + "/overshoot.png");
  for (const TColumnAxes& pane : frame->Axes) {
    const QRect r = pane.Rect->rect();
    int silver = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) silver += (picture.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0;
    EXPECT_GT(silver, 0);
  }
  // Twice the same drawing, the same bars and read-out.
  const std::vector<double> vw = frame->ClassArrays.VW;
  // A second drawing of the same days must give identical volume-weighted classes.
  frame->Rescale();
  EXPECT_EQ(frame->ClassArrays.VW, vw);
}

TEST_F(OvershootChartTest, TheRightButtonReadsTheValueUnderTheMouseIntoThePanel) {
  Loaded(ThreeDays());
  frame->DrawOvershootDistribution();
  // The replot lays out the axes first, so coordToPixel maps the point against their drawn
  // geometry.
  frame->Chart()->replot();
  frame->ToggleSettingsPanel();
  const TColumnAxes& vw = frame->Axes[0];
  // Key 3 and value 2.51 in the first pane, the same value whose class the read-out test showed as
  // 59.09.
  const QPointF at(vw.Key->coordToPixel(3), vw.Value->coordToPixel(2.51));
  // On press the right button is both the event's button and the held buttons; the release below
  // holds none.
  QMouseEvent press(QEvent::MouseButtonPress, at, frame->Chart()->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  frame->GMouseDown(&press);
  EXPECT_TRUE(frame->CursorTool()->Active());
  EXPECT_TRUE(frame->ChartTool6->Active());
  EXPECT_EQ(Text(frame->edtValue), "2.5");  // the price format of one decimal
  EXPECT_EQ(Text(frame->edTPPerc), "59.09");
  EXPECT_EQ(Text(frame->EdTNVW), "12");
  QMouseEvent release(QEvent::MouseButtonRelease, at, frame->Chart()->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  frame->GMouseUp(&release);
  EXPECT_FALSE(frame->CursorTool()->Active());
  EXPECT_FALSE(frame->ChartTool6->Active());
  // The left button reads nothing.
  frame->edtValue->setText("0");
  QMouseEvent left(QEvent::MouseButtonPress, at, frame->Chart()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  frame->GMouseDown(&left);
  EXPECT_EQ(Text(frame->edtValue), "0");
}

TEST_F(OvershootChartTest, ApplyRefusesRangesOutsideTheLoadedDays) {
  struct Case {
    const char* name;
    std::vector<DateTime> days;
    DateTime from, to;
    bool refused, detail;
  } cases[] = {
      {"all loaded days", {DayA, DayB, DayC}, DayA, DayC, false, false},
      {"the first day alone", {DayA, DayB, DayC}, DayA, DayA, false, true},
      {"end past the last day", {DayA, DayB, DayC}, DayA, DayC + 1, true, false},
      {"start after end", {DayA, DayB, DayC}, DayC, DayB, true, false},
      {"start before the first day", {DayA, DayB, DayC}, DayA - 1, DayC, true, false},
      {"no loaded day inside", {DayA, DayB, DayC}, DayB + 1, DayC - 1, true, false},
      {"one loaded day, itself", {DayA}, DayA, DayA, false, false},
      {"one loaded day, any other", {DayA}, DayA - 1, DayA, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TOverShootArray> days;
    for (DateTime d : c.days) days.push_back(Day(d, {-1, 1}, {1, 1}));
    Loaded(days);
    frame->DetailMode = false;
    frame->Compression = 500;
    // The spin box value becomes Compression on apply even when the range is refused.
    frame->UpDown1->setValue(100);
    // 30 December 1899 is serial day zero, so adding the serial gives the calendar date of DayA
    // and the rest.
    frame->DtFrom->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(c.from)));
    frame->DTTo->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(c.to)));
    frame->ToggleSettingsPanel();
    frame->cmdApplica->click();
    // The new class count stays either way.
    EXPECT_EQ(frame->Compression, 100);
    // Null when apply left no message open.
    QMessageBox* box = frame->OpenMessage();
    if (c.refused) {
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text().toStdString(), TfraGIstOverShooting::RangeRefused);
      box->button(QMessageBox::Ok)->click();
      // Flushes deferred deletes so the closed box is gone before the next case looks for one.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
      EXPECT_EQ(box, nullptr);
      EXPECT_EQ(frame->DetailMode, c.detail);
      // 101 edges follow from the new class count of 100.
      EXPECT_EQ(frame->ClassArrays.Bounds.size(), 101u);
    }
    // Apply leaves the panel open either way; Cancel hides it, so the next case's toggle opens it
    // again.
    EXPECT_FALSE(frame->pnlSettings->isHidden());
    frame->cmdCancel->click();
    EXPECT_TRUE(frame->pnlSettings->isHidden());
  }
}

// Binary mode keeps the CRLF line ends as written.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(OvershootChartTest, ExportWritesOneLinePerTradeNamedByTheFirstAndLastDay) {
  // No day: nothing written.
  frame->cmdExportClick();
  EXPECT_TRUE(std::filesystem::is_empty(DownloadDir));

  Loaded({Day(DayA, {-4, 0.5}, {1, 5}), Day(DayC, {2.5}, {7})});
  frame->cmdExport->click();
  // The name joins the symbol code, the first loaded day, "_A_" and the last loaded day.
  const auto file = std::filesystem::path(DownloadDir) / "FDAX20260302_A_20260306.txt";
  ASSERT_TRUE(std::filesystem::exists(file));
  // Each line is day serial, trade time, volume and value, split by bars and ended by CRLF.
  EXPECT_EQ(ReadFile(file),
            "46083|46083.375|1|-4\r\n"
            "46083|46083.376|5|0.5\r\n"
            "46087|46087.375|7|2.5\r\n");
  EXPECT_TRUE(frame->cmdExport->isEnabled());

  Loaded({Day(DayB, {1}, {2})});
  frame->cmdExportClick();
  EXPECT_EQ(ReadFile(std::filesystem::path(DownloadDir) / "FDAX20260303_A_20260303.txt"), "46084|46084.375|2|1\r\n");
}

// Per day, the 08:00 trade lies before the 09:00 open and the quote row (Tipo 1) is not a trade,
// so three trades remain. Values are each price minus the day's first counted price 4200 (0, 1,
// -2); volumes are the steps of the cumulative volume from 1000 (0, 10, 20).
TEST_F(OvershootChartTest, StoredTradesLoadDayByDayAndTheExtraLogHoldsTheLastDay) {
  QV_SKIP_WITHOUT_TEST_DB();
  db = std::make_unique<qvtest::TestDatabase>();
  qvtest::OpenStore(*db);
  // Three days of trades inside one bar: each value is the price minus the day's first.
  std::string sql = "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ";
  for (int d : {0, 1, 2}) {
    const double day = DayA + d;
    auto row = [&](int tipo, int h, int m, double price, int cum) {
      std::ostringstream t;
      // Seventeen digits carry the time serial through the SQL text without rounding it to another
      // minute.
      t.precision(17);
      t << day + EncodeTime(h, m, 0, 0);
      return "('FDAX', " + std::to_string(tipo) + ", " + t.str() + ", " +
             std::to_string(price) + ", " + std::to_string(cum) + ")";
    };
    sql += std::string(d ? ", " : "") + row(2, 8, 0, 4100, 900) + ", " + row(2, 9, 0, 4200, 1000) + ", " +
           row(1, 9, 0, 4199, 0) + ", " + row(2, 9, 1, 4201, 1010) + ", " + row(2, 9, 2, 4198, 1030);
  }
  db->Execute(sql);
  frame->LoadHistory(frame->SelectedGraph().Symbol);
  // The load runs off the calling thread, so right after the call only the loading text shows.
  EXPECT_EQ(frame->StatusBar()->Text(1), TfraGBase::LoadingText);
  // DaysHigh stays negative until the load has stored its days; 2 is the index of the third day.
  ASSERT_TRUE(WaitFor([&] { return frame->DaysHigh >= 0; }));
  EXPECT_EQ(frame->DaysHigh, 2);
  EXPECT_EQ(frame->FirstDay, DayA);
  EXPECT_EQ(frame->LastDay, DayA + 2);
  EXPECT_EQ(frame->StatusBar()->Text(1), "");
  EXPECT_FALSE(frame->ImgShowPanel->isHidden());
  for (const TOverShootArray& day : frame->Engine()->OverShootDays) {
    EXPECT_EQ(day.Values, (std::vector<double>{0, 1, -2}));
    EXPECT_EQ(day.Volumes, (std::vector<double>{0, 10, 20}));
  }
  // -2 is -M, below 0.99 times it: counted nowhere.
  EXPECT_EQ(frame->TotNVW, 6);
  // Three days of the counted trades 0 and 1, with volumes 0 and 10: 6 trades and 30 volume.
  EXPECT_EQ(frame->TotVW, 30);
  EXPECT_EQ(Title(), "Istogramma Overshooting dal 02/03/26 al 04/03/26");
  // The end of the load neither subscribes nor reports the end.
  EXPECT_FALSE(frame->LoadEnded());
  // Even an explicit subscription leaves nothing live for this chart.
  frame->SubscribeRealtime();
  EXPECT_TRUE(frame->LiveSubscription().Empty());

  frame->cmdExtraLog->click();
  // The name carries the test clock's date and time, 9 March 2026 10:00:00.000.
  const auto file = std::filesystem::path(DownloadDir) / "FDAX20260309_100000000 IstOverShootingExtraInfo.txt";
  ASSERT_TRUE(std::filesystem::exists(file));
  // Each line is the time, price, cumulative volume, value and the day's first price 4200, for the
  // last day alone.
  EXPECT_EQ(ReadFile(file),
            " 09:00:00   4200   1000   0   4200\r\n"
            " 09:01:00   4201   1010   1   4200\r\n"
            " 09:02:00   4198   1030   -2   4200\r\n");
}

// A range without trades (the chooser's default today..today before the first trade)
// draws nothing; the status bar says why instead of staying silent.
TEST_F(OvershootChartTest, ARangeWithoutTradesSaysSoOnTheStatusBar) {
  QV_SKIP_WITHOUT_TEST_DB();
  db = std::make_unique<qvtest::TestDatabase>();
  qvtest::OpenStore(*db);
  // A trade outside the range and a quote inside it: neither is a trade of the range.
  db->Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, " +
              std::to_string(DayA - 3 + 0.4) + ", 4100, 10), ('FDAX', 1, " + std::to_string(DayA + 0.4) + ", 4100, 0)");
  frame->LoadHistory(frame->SelectedGraph().Symbol);
  // Waits only until the loading text is replaced, since this load ends without any day.
  ASSERT_TRUE(WaitFor([&] { return frame->StatusBar()->Text(1) != TfraGBase::LoadingText; }));
  EXPECT_EQ(frame->StatusBar()->Text(1), "Nessun trade dal 02/03/2026 al 04/03/2026: scegliere altre date con \"Nuovo Grafico\"");
  // Minus one means no day was loaded, so the show-panel image stays hidden and no bar is drawn.
  EXPECT_EQ(frame->DaysHigh, -1);
  EXPECT_TRUE(frame->ImgShowPanel->isHidden());
  EXPECT_EQ(frame->SerieVW->dataCount(), 0);
}

}  // namespace
}  // namespace qv
