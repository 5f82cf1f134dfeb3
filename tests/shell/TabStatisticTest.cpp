// The statistic table: volatility cells against values worked out here independently,
// the columns and the file name of two instruments, the empty table and its file, the
// daily variant's second price set.

#include <gtest/gtest.h>

#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ShellTestKit.h"
#include "TfrmTabStatistic.h"
#include "core/TempAppPath.h"
#include "util/Text.h"

namespace fs = std::filesystem;

namespace {

using qv::TfrmTabStatistic;

// Annualised sample deviation of the returns r[from..to] (both inclusive), in percent.
double Expected(const std::vector<double>& prices, std::size_t from, std::size_t to) {
  std::vector<double> r;
  for (std::size_t k = from + 1; k <= to + 1; ++k) r.push_back(prices[k - 1] == 0 ? 0 : (prices[k] / prices[k - 1] - 1) * 100);
  double mean = 0;
  for (double v : r) mean += v / r.size();
  double ss = 0;
  for (double v : r) ss += (v - mean) * (v - mean);
  return std::sqrt(ss / (r.size() - 1)) * std::sqrt(260.0);
}

double Number(const std::string& text) { return qv::TextToFloat(text).value_or(-1); }

// A price walk with some variety, deterministic.
std::vector<double> Walk(std::size_t n, double start = 100) {
  std::vector<double> p{start};
  for (std::size_t i = 1; i < n; ++i) p.push_back(p.back() * (1 + 0.01 * std::sin(i * 1.7) + 0.004 * ((i * 7) % 5)));
  return p;
}

class TabStatistic : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::OffscreenApp();
    dir_.SetDefaults();
  }
  void TearDown() override {
    delete qv::frmTabStatistic;
    qv::frmTabStatistic = nullptr;
  }
  qvtest::TempAppPath dir_;
};

TEST_F(TabStatistic, VolatilityOfEachPeriod) {
  struct Case {
    const char* name;
    std::vector<double> prices;
    // per row: the inclusive range of returns used, or {-1, -1} for an empty cell
    std::vector<std::pair<int, int>> windows;
  };
  std::vector<double> zero = Walk(30);
  zero[10] = 0;
  const std::vector<Case> cases = {
      {"21 prices: P = n", Walk(21), {{0, 18}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
      {"22 prices", Walk(22), {{0, 19}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
      {"a zero price", zero, {{8, 27}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
      {"41 prices", Walk(41), {{19, 38}, {0, 38}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
      {"800 prices", Walk(800),
       {{778, 797}, {758, 797}, {738, 797}, {538, 797}, {278, 797}, {18, 797}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto texts = TfrmTabStatistic::VolatilityTexts(c.prices);
    ASSERT_EQ(texts.size(), 6u);
    for (int row = 0; row < 6; ++row) {
      SCOPED_TRACE(row);
      if (c.windows[row].first < 0) {
        EXPECT_EQ(texts[row], "");
        continue;
      }
      const double want = Expected(c.prices, c.windows[row].first, c.windows[row].second);
      EXPECT_NEAR(Number(texts[row]), want, 0.005 + 1e-9);
      EXPECT_EQ(texts[row].find('.'), texts[row].size() - 3);
    }
  }
}

TEST_F(TabStatistic, ZeroPriceGivesAZeroReturnAndFormatKeepsTwoDigits) {
  // Prices 0, 100, 100, ... : the return after the zero is 0, the others 0: deviation 0.
  std::vector<double> p(21, 100.0);
  p[0] = 0;
  EXPECT_EQ(TfrmTabStatistic::VolatilityTexts(p)[0], "00.00");
  // One return of +1% among zeros: a small deviation keeps its leading zero.
  std::vector<double> q(22, 100.0);
  for (std::size_t i = 5; i < q.size(); ++i) q[i] = 100.05;
  const std::string t = TfrmTabStatistic::VolatilityTexts(q)[0];
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0], '0');
  EXPECT_NEAR(Number(t), Expected(q, 0, 19), 0.005);
}

TEST_F(TabStatistic, TwoInstrumentsFileNameAndFields) {
  TfrmTabStatistic* w = qv::TabStatisticWindow();
  EXPECT_EQ(w, qv::TabStatisticWindow());  // one window
  w->ClearTable();
  w->AddVolatilityColumn("ES", Walk(45));
  w->AddVolatilityColumn("../NQ", Walk(25, 50));
  EXPECT_EQ(w->SG->columnCount(), 3);
  const fs::path file(w->TabStatFile());
  EXPECT_EQ(file.parent_path(), fs::path(qv::TmpSavedFilesDir).parent_path());
  const std::string name = file.filename().string();
  EXPECT_EQ(name.rfind("TabStat_", 0), 0u);
  EXPECT_NE(name.find("__ES__._NQ.txt"), std::string::npos) << name;  // names made safe
  ASSERT_TRUE(w->btnSaveClick());
  const std::string text = qvtest::TempAppPath::ReadFile(file);
  const std::vector<std::string> lines = qv::SplitString('\n', text);
  ASSERT_EQ(lines.size(), 8u);  // seven lines and the end
  EXPECT_EQ(lines[0], "Period|ES|../NQ\r");
  for (int i = 0; i < 7; ++i) EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '|'), 2) << i;
  EXPECT_EQ(lines[1].rfind("V20dd|", 0), 0u);
  EXPECT_EQ(lines[2], "V40dd|" + TfrmTabStatistic::VolatilityTexts(Walk(45))[1] + "|\r");
  EXPECT_EQ(lines[6], "V3yy||\r");
  EXPECT_EQ(lines[7], "");

  // Closing only hides the window.
  w->show();
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(qv::frmTabStatistic, w);
}

TEST_F(TabStatistic, EmptyTableSavesItsHeadersOnly) {
  TfrmTabStatistic* w = qv::TabStatisticWindow();
  w->ClearTable();
  ASSERT_TRUE(w->btnSaveClick());
  EXPECT_EQ(qvtest::TempAppPath::ReadFile(w->TabStatFile()),
            "Period|Symbol...\r\nV20dd|\r\nV40dd|\r\nV60dd|\r\nV1yy|\r\nV2yy|\r\nV3yy|\r\n");
  // A clear after columns: back to one empty data column.
  w->AddVolatilityColumn("ES", Walk(30));
  w->ClearTable();
  EXPECT_EQ(w->SG->columnCount(), 2);
  EXPECT_EQ(w->Lines()[0], "Period|Symbol...");
  EXPECT_EQ(w->Lines()[1], "V20dd|");
  EXPECT_EQ(w->ColumnCount, 0);
}

TEST_F(TabStatistic, DailyColumnUsesTheSecondPriceSetWhereItExists) {
  const std::vector<double> close = Walk(25);
  std::vector<double> open2(25, 0), high2(25, 0), close2(25, 0);
  std::vector<double> want = close;
  for (std::size_t i = 0; i < 25; i += 3) {
    open2[i] = 1;
    high2[i] = 1;
    close2[i] = close[i] * 1.02;
    want[i] = close2[i];
  }
  open2[4] = 1;  // open without high: not the second set
  close2[4] = 999;
  high2[5] = 1;  // high without open
  close2[5] = 999;
  TfrmTabStatistic* w = qv::TabStatisticWindow();
  w->ClearTable();
  w->AddDailyVolatilityColumn("FDAX", open2, high2, close2, close);
  EXPECT_EQ(w->SG->columnCount(), 2);  // the column ClearTable made
  EXPECT_EQ(w->Lines()[0], "Period|FDAX");
  EXPECT_EQ(w->Lines()[1], "V20dd|" + TfrmTabStatistic::VolatilityTexts(want)[0]);
  EXPECT_NE(w->TabStatFile().find("__FDAX.txt"), std::string::npos);
}

TEST_F(TabStatistic, FailedWriteIsReported) {
  TfrmTabStatistic* w = qv::TabStatisticWindow();
  w->ClearTable();
  w->FileName = (dir_.Root() / "missing" / "folder" / "TabStat_x").string();
  EXPECT_FALSE(w->btnSaveClick());
  EXPECT_FALSE(fs::exists(w->TabStatFile()));
}

}  // namespace
