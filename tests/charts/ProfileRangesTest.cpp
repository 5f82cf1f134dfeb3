// The chosen-range profile chart on the offscreen platform against the real MariaDB:
// the ranges of its panel, the questions of "Avvia", one reader per range, the kept and
// handed-over ranges.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>

#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "ChartFrameKit.h"
#include "TestFrameContext.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TColumnLayout.h"
#include "TFrameStatusBar.h"
#include "TProfileBars.h"
#include "TfraGIst5_Irregular.h"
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

using qvtest::WaitFor;

// Stored days of March 2026: the 2nd to the 6th and the 9th and 10th. Day d has the
// levels 100, 100.5, 101 with volumes 10 d, 30 d, 20 d.
const int StoredDays[] = {2, 3, 4, 5, 6, 9, 10};
// Level i stands at price 100 + 0.5 i and holds LevelShape[i] * 10 * d on day d, so day 4 stores
// 40, 120 and 80 on its three levels.
const double LevelShape[] = {1, 3, 2};

// A date serial at the start of day d; the handed-over ranges below add fractions of a day to it,
// as 18.0 / 24 for 18:00.
DateTime March(int d) { return EncodeDate(2026, 3, d); }
QDate QMarch(int d) { return QDate(2026, 3, d); }

// One row of the panel: from 0 switches the row's CustCheck off and leaves its pickers' dates as
// they were, so to is then ignored; last sets the row's checkLast.
struct TRange {
  int from = 0, to = 0;  // days of March; 0: the range is off
  bool last = false;
};

class ProfileRangesTest : public ::testing::Test {
 protected:
  // Every test starts from a single FDAX instrument, no active source and a clock fixed on 20
  // March at 10:00, past every stored day, which Open uses as the request's end.
  void SetUp() override {
    qvtest::GuiApp();
    clock.now = EncodeDateTime(2026, 3, 20, 10, 0, 0, 0);
    InstallEngineServices({&clock, nullptr, nullptr, nullptr});
    ClearSymbolMaster();
    SymbolMaster.push_back(qvtest::Instrument("FDAX"));
    ActiveSource = TActiveSource::None;
    ResetRTItems();
  }
  void TearDown() override {
    // The frame is destroyed before the store it read from is closed.
    frame.reset();
    qvtest::CloseStore();
    InstallEngineServices({});
  }

  // Opens a fresh test database as the store and fills ISTO in one statement with three rows for
  // each stored day, 21 rows in all, their OP and CL columns at zero.
  void Database() {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    std::string sql = "INSERT INTO ISTO (CodIB, Prezzo, Data, Volume, OP1, OP2, CL1, CL2) VALUES ";
    bool first = true;
    for (int d : StoredDays)
      for (int i = 0; i < 3; ++i) {
        // Only the first row goes without a leading comma; the volume is cast to a whole number,
        // so day 3's middle level stores 3 * 10 * 3 = 90.
        sql += std::string(first ? "" : ", ") + "('FDAX', " + std::to_string(100 + i * 0.5) + ", " +
               std::to_string(March(d)) + ", " + std::to_string(static_cast<long>(LevelShape[i] * 10 * d)) +
               ", 0, 0, 0, 0)";
        first = false;
      }
    db->Execute(sql);
  }

  // A frame loaded with the kept ranges of info (none by default).
  void Open(const TInfoForm& info = {}, const TVisibleRange* handed = nullptr) {
    // The request spans 1 March to the fixed clock, so every stored day lies inside it; info
    // carries the kept ranges the frame starts from.
    frame.reset(CreateFrame<TfraGIst5_Irregular>(nullptr, IST_5IRREGULAR, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = IST_5IRREGULAR;
    request.Symbol = SymbolMaster[0];
    request.DateFrom = March(1);
    request.DateTo = clock.now;
    request.Info = info;
    frame->SetSelectedGraph(request);
    frame->Engine()->SetSymbolParameters(request.Symbol);
    frame->SetDecimals(1);
    frame->resize(1000, 500);
    frame->show();
    frame->ApplyViewSettings();
    // The handed range is set before LoadHistory, so the load starts with it already in the panel.
    if (handed) frame->SetVisibleRange(*handed);
    frame->LoadHistory(request.Symbol);
  }

  // Waits until the run has no range left or status panel 1 begins with "Errore"; an error ends
  // the wait early but still returns false, as does a WaitFor that gives up.
  bool RunEnded() {
    return WaitFor([&] {
      return frame->RangeIndex == TfraGIst5_Irregular::NoRangeLeft || frame->StatusBar()->Text(1).rfind("Errore", 0) == 0;
    }) && frame->RangeIndex == TfraGIst5_Irregular::NoRangeLeft;
  }

  // Always sets all five rows: rows beyond the vector are switched off with an empty TRange, so a
  // shorter list clears the ranges of the previous call.
  void SetRanges(const std::vector<TRange>& ranges) {
    for (int i = 0; i < 5; ++i) {
      const TRange r = i < static_cast<int>(ranges.size()) ? ranges[static_cast<std::size_t>(i)] : TRange{};
      const auto k = static_cast<std::size_t>(i);
      frame->CustCheck[k]->setChecked(r.from != 0);
      frame->checkLast[k]->setChecked(r.last);
      if (r.from == 0) continue;
      frame->DtFrom[k]->setDate(QMarch(r.from));
      frame->DtTo[k]->setDate(QMarch(r.to));
    }
  }

  // A column's title is the label of its key axis.
  std::string Title(int c) const { return frame->Axes[static_cast<std::size_t>(c)].Key->label().toStdString(); }

  // Column c shows the sum of the stored days of March in [from, to].
  void ExpectColumn(int c, int from, int to) {
    SCOPED_TRACE("column " + std::to_string(c));
    int weight = 0;
    for (int d : StoredDays)
      if (d >= from && d <= to) weight += d;
    const TProfileBars* bars = frame->Columns[static_cast<std::size_t>(c)].Series;
    ASSERT_EQ(bars->LevelCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(bars->Price(i), 100 + i * 0.5);
      EXPECT_DOUBLE_EQ(bars->Volume(i), LevelShape[i] * 10 * weight);
    }
  }
  // An empty column is checked three ways: the engine's slot, the painted bars and the "-----"
  // title.
  void ExpectEmptyColumn(int c) {
    SCOPED_TRACE("column " + std::to_string(c));
    EXPECT_TRUE(frame->Engine()->Isto5[static_cast<std::size_t>(c)].Empty);
    EXPECT_EQ(frame->Columns[static_cast<std::size_t>(c)].Series->LevelCount(), 0);
    EXPECT_EQ(Title(c), "-----");
  }

  qvtest::TTestClock clock;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::unique_ptr<TfraGIst5_Irregular> frame;
};

// Without kept ranges nothing is read: every picker shows 10 March, the latest stored day, and the
// from pickers stay disabled.
TEST_F(ProfileRangesTest, NoKeptRangesEndAtOnceWithFiveEmptyColumnsAndTheLatestDateEverywhere) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(RunEnded());
  EXPECT_TRUE(frame->LoadEnded());
  EXPECT_EQ(frame->LatestIstoDate, March(10));
  for (int c = 0; c < 5; ++c) ExpectEmptyColumn(c);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(frame->DtFrom[static_cast<std::size_t>(i)]->date(), QMarch(10));
    EXPECT_EQ(frame->DtTo[static_cast<std::size_t>(i)]->date(), QMarch(10));
    EXPECT_FALSE(frame->DtFrom[static_cast<std::size_t>(i)]->isEnabled());
  }
  // The end of a run takes no live trades.
  EXPECT_TRUE(frame->LiveSubscription().Empty());
  // TmrReqToIB is found by its object name; an idle timer shows no request is pending.
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "TmrReqToIB")->isActive());
}

// "Avvia" with the panel's ranges: a message, a question, or a run.
TEST_F(ProfileRangesTest, AvviaRefusesReversedRangesAndAsksAboutSharedBoundaryDays) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(RunEnded());
  struct Case {
    const char* name;
    std::vector<TRange> ranges;
    const char* message;  // null: none
    bool asked;
  } cases[] = {
      {"range 2 reversed", {{2, 3}, {6, 4}}, "La data finale dell''istogramma 2 deve essere > della data iniziale",
       false},
      {"only the first reversed one", {{}, {}, {5, 3}, {9, 2}},
       "La data finale dell''istogramma 3 deve essere > della data iniziale", false},
      {"shared boundary day", {{1, 10}, {10, 20}}, nullptr, true},
      {"shared first day", {{1, 10}, {}, {1, 4}}, nullptr, true},
      {"overlap without a shared boundary", {{1, 10}, {5, 15}}, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRanges(c.ranges);
    frame->AvviaBtnClick();
    QMessageBox* box = frame->OpenMessage();
    // Whenever a box is expected, RangeIndex stays at NoRangeLeft before and after it closes: Ok
    // to a message and No to the question start nothing.
    if (c.message || c.asked) {
      ASSERT_NE(box, nullptr);
      if (c.message) { EXPECT_EQ(box->text().toStdString(), c.message); }
      if (c.asked) { EXPECT_EQ(box->text().toStdString(), TfraGIst5_Irregular::OverlapQuestion); }
      // Nothing started: the panel's last run stays finished.
      EXPECT_EQ(frame->RangeIndex, TfraGIst5_Irregular::NoRangeLeft);
      box->button(c.asked ? QMessageBox::No : QMessageBox::Ok)->click();
      EXPECT_EQ(frame->RangeIndex, TfraGIst5_Irregular::NoRangeLeft);
    } else {
      // With no box a run starts at once, and it is awaited before the next case so two runs never
      // overlap.
      EXPECT_EQ(box, nullptr);
      EXPECT_LT(frame->RangeIndex, TfraGIst5_Irregular::NoRangeLeft);
      ASSERT_TRUE(RunEnded());
    }
  }
  // Yes to the question runs the ranges.
  SetRanges({{2, 4}, {4, 6}});
  frame->AvviaBtnClick();
  ASSERT_NE(frame->OpenMessage(), nullptr);
  frame->OpenMessage()->button(QMessageBox::Yes)->click();
  ASSERT_TRUE(RunEnded());
  ExpectColumn(0, 2, 4);
  ExpectColumn(1, 4, 6);
}

TEST_F(ProfileRangesTest, EachEnabledRangeFillsItsOwnColumnWithItsTitle) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(RunEnded());
  // Only range 3.
  SetRanges({{}, {}, {3, 9}});
  frame->AvviaBtnClick();
  // The status text is checked right after AvviaBtnClick, before any row can arrive, so it is set
  // when the run starts.
  EXPECT_TRUE(frame->StatusBar()->Text(1).rfind("Lettura storico Istogramma nr\xc2\xb0 3 in corso...", 0) == 0)
      << frame->StatusBar()->Text(1);
  ASSERT_TRUE(RunEnded());
  ExpectColumn(2, 3, 9);
  EXPECT_EQ(Title(2), "03/03/26-09/03/26");
  for (int c : {0, 1, 3, 4}) ExpectEmptyColumn(c);
  EXPECT_TRUE(frame->pnlChangeDate->isHidden());
  // When QV_TEST_PICTURES names a directory, the frame as painted is saved there as ranges.png.
  if (const char* out = std::getenv("QV_TEST_PICTURES")) frame->grab().save(QString(out) + "/ranges.png");

  // A single day, a range without stored rows, a range reaching past the stored days.
  SetRanges({{5, 5}, {11, 13}, {9, 20}});
  frame->AvviaBtnClick();
  ASSERT_TRUE(RunEnded());
  ExpectColumn(0, 5, 5);
  EXPECT_EQ(Title(0), "05/03/26");
  ExpectEmptyColumn(1);
  ExpectColumn(2, 9, 20);
  EXPECT_EQ(Title(2), "09/03/26-20/03/26");
  // The older run's slots were emptied first.
  ExpectEmptyColumn(3);
}

// Three runs are started in turn; only the third's column 3 ends filled, so no row of the first
// two runs lands in any column.
TEST_F(ProfileRangesTest, AvviaDuringALoadDropsTheOlderRun) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  Open();
  ASSERT_TRUE(RunEnded());
  SetRanges({{2, 3}, {4, 5}, {6, 6}, {9, 9}, {10, 10}});
  frame->AvviaBtnClick();
  // With all five ranges enabled, RangeIndex is already 1 when AvviaBtnClick returns.
  ASSERT_EQ(frame->RangeIndex, 1);
  // Again before any row of the first run arrived, and again once some did.
  SetRanges({{}, {9, 10}});
  frame->AvviaBtnClick();
  // The wait's result is not checked: the third Avvia comes whether or not the second run has
  // moved past range 1.
  WaitFor([&] { return frame->RangeIndex >= 2; }, 2000);
  SetRanges({{}, {}, {}, {3, 4}});
  frame->AvviaBtnClick();
  ASSERT_TRUE(RunEnded());
  for (int c : {0, 1, 2, 4}) ExpectEmptyColumn(c);
  ExpectColumn(3, 3, 4);
}

// Range 2 is kept with its last box ticked, so its end moves from the kept 4 March to 10 March,
// the latest stored day.
TEST_F(ProfileRangesTest, KeptRangesComeBackAndALastRangeEndsOnTheLatestStoredDay) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  TInfoForm info;
  info.NIrregularDate = 5;
  info.IrregDateFrom = {March(2), March(3), 0, March(9), 0};
  info.IrregDateTo = {March(2), March(4), 0, March(9), 0};
  info.IrregDateEnable = {true, true, false, true, false};
  info.IrregDateLastDT = {false, true, false, false, false};
  Open(info);
  ASSERT_TRUE(RunEnded());
  EXPECT_EQ(frame->DtFrom[1]->date(), QMarch(3));
  EXPECT_EQ(frame->DtTo[1]->date(), QMarch(10));
  EXPECT_TRUE(frame->checkLast[1]->isChecked());
  // A disabled range shows the latest date.
  EXPECT_EQ(frame->DtFrom[2]->date(), QMarch(10));
  ExpectColumn(0, 2, 2);
  ExpectColumn(1, 3, 10);
  ExpectEmptyColumn(2);
  ExpectColumn(3, 9, 9);
  ExpectEmptyColumn(4);

  // Saved again: a range ending before its start is kept disabled.
  frame->DtFrom[3]->setDate(QMarch(12));
  TInfoForm saved;
  frame->SaveRanges(saved);
  EXPECT_EQ(saved.NIrregularDate, 5);
  EXPECT_EQ(saved.IrregDateEnable, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(saved.IrregDateLastDT, (std::vector<bool>{false, true, false, false, false}));
  // The saved end of range 2 is 10 March, the date the last box gave it, not the 4 March it was
  // loaded with.
  EXPECT_EQ(saved.IrregDateFrom[1], March(3));
  EXPECT_EQ(saved.IrregDateTo[1], March(10));
  EXPECT_EQ(saved.IrregDateFrom[3], 0);
}

// The handed range opens the panel on row 0 with its dates, and nothing is read during 200 ms
// until Avvia is clicked.
TEST_F(ProfileRangesTest, AHandedOverRangeWaitsForAvvia) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  const TVisibleRange range{March(3), March(5), true};
  Open({}, &range);
  EXPECT_FALSE(frame->pnlChangeDate->isHidden());
  EXPECT_TRUE(frame->CustCheck[0]->isChecked());
  EXPECT_TRUE(frame->DtFrom[0]->isEnabled());
  EXPECT_EQ(frame->DtFrom[0]->date(), QMarch(3));
  EXPECT_EQ(frame->DtTo[0]->date(), QMarch(5));
  qvtest::Pump(std::chrono::milliseconds(200));
  EXPECT_FALSE(frame->LoadEnded());
  EXPECT_FALSE(frame->HistReader().Active());
  frame->AvviaBtn->click();
  ASSERT_TRUE(RunEnded());
  ExpectColumn(0, 3, 5);
}

// A range handed over from a bar chart runs from its first bar's trading day to its last
// bar's: where a session crosses midnight, the evening before or the morning after is the
// trading day's.
TEST_F(ProfileRangesTest, AHandedOverRangeIsOfTradingDays) {
  QV_SKIP_WITHOUT_TEST_DB();
  Database();
  struct Case {
    const char* name;
    double open1, close1, open2, close2;
    TVisibleRange range;
    int from, to;
  };
  // A session opening at 18:00 puts 2 March 18:00 on trading day 3 and 5 March 19:00 on day 6; a
  // session closing at 01:00 puts 6 March 00:30 on day 5.
  const Case cases[] = {
      {"opening the evening before", 18, 17, 18, 17, {March(2) + 18.0 / 24, March(5) + 19.0 / 24, true}, 3, 6},
      {"closing after midnight", 8, 17, 18, 1, {March(3) + 1.0 / 24, March(6) + 0.5 / 24, true}, 3, 5},
      {"within the calendar day", 9, 17.5, 9, 17.5, {March(3), March(5) + 19.0 / 24, true}, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Session hours are stored as fractions of a day and are changed before Open, so each case's
    // frame is built with them.
    TRecSymbol& s = SymbolMaster[0];
    s.OraOpen1 = c.open1 / 24;
    s.OraClose1 = c.close1 / 24;
    s.OraOpen2 = c.open2 / 24;
    s.OraClose2 = c.close2 / 24;
    Open({}, &c.range);
    EXPECT_EQ(frame->DtFrom[0]->date(), QMarch(c.from));
    EXPECT_EQ(frame->DtTo[0]->date(), QMarch(c.to));
    frame->AvviaBtn->click();
    ASSERT_TRUE(RunEnded());
    ExpectColumn(0, c.from, c.to);
    // Each case's frame is destroyed before the next case changes the session hours.
    frame.reset();
  }
}

// Uses no database: only the panel and its pickers are checked, with no history loaded.
TEST_F(ProfileRangesTest, ADoubleClickOnTheStatusBarOpensAndClosesThePanel) {
  frame.reset(CreateFrame<TfraGIst5_Irregular>(nullptr, IST_5IRREGULAR, qvtest::TestContext()));
  frame->resize(800, 400);
  frame->show();
  frame->ApplyViewSettings();
  EXPECT_EQ(frame->StatusBar()->Text(0), TfraGIst5_Irregular::PanelHint);
  ASSERT_TRUE(frame->pnlChangeDate->isHidden());
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  // The double-click goes straight to status panel 1, which opens the panel; the same event on
  // panel 0 closes it.
  QCoreApplication::sendEvent(frame->StatusBar()->Panel(1), &dbl);
  EXPECT_FALSE(frame->pnlChangeDate->isHidden());
  QCoreApplication::sendEvent(frame->StatusBar()->Panel(0), &dbl);
  EXPECT_TRUE(frame->pnlChangeDate->isHidden());
  // A range's two boxes switch its pickers by their own state.
  frame->CustCheck[2]->setChecked(true);
  EXPECT_TRUE(frame->DtFrom[2]->isEnabled());
  EXPECT_TRUE(frame->DtTo[2]->isEnabled());
  EXPECT_FALSE(frame->DtFrom[1]->isEnabled());
  // After last is ticked and cleared again, DtTo of row 2 ends disabled though its CustCheck stays
  // checked.
  frame->checkLast[2]->setChecked(true);
  frame->checkLast[2]->setChecked(false);
  EXPECT_FALSE(frame->DtTo[2]->isEnabled());
}

}  // namespace
}  // namespace qv
