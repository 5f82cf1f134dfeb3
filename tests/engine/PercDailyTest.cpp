// The daily comparison alignment as one table of cases.

#include <gtest/gtest.h>

#include <cmath>

#include "DailyFixture.h"
#include "EngineTestKit.h"
#include "TCalcClass.h"
#include "TickFixture.h"

namespace qv::test {
namespace {

class PercDailyTest : public ::testing::TestWithParam<PercCase> {};

TEST_P(PercDailyTest, AlignsTheCommonDays) {
  const PercCase& c = GetParam();
  // With a fixed clock, any time the engine reads is the same on every run.
  FixedClock clock(46410.5);
  TraceRecorder traces;
  TCalcClass e(DAILY_PERCSINOTTICO, EngineServices{&clock, &traces, nullptr});
  // Whatever a previous load left goes with the clear.
  e.AddPercDailyRow(Trade(46000, 1, 1), 0);
  e.ClearPercDaily();
  // After the clear, no entry is current and there is nothing to align, so AlignPercDaily returns
  // false.
  EXPECT_EQ(e.PercDailyCurrent, -1);
  EXPECT_FALSE(e.AlignPercDaily());

  // Each case row becomes a trade: Code goes to CodDB, Date to Time, Open to Open and Close to
  // Last. The benchmark flag is passed alongside.
  for (const PercRow& r : c.Rows) {
    TBlockRT row;
    row.CodDB = r.Code;
    row.Time = r.Date;
    row.Open = r.Open;
    row.Last = r.Close;
    e.AddPercDailyRow(row, r.IsBenchmark);
  }
  // Aligning again must give the same result each time, with no state building up between runs.
  for (int run = 0; run < c.Runs; ++run) EXPECT_EQ(e.AlignPercDaily(), c.Result);

  ASSERT_EQ(e.PercDaily.size(), c.Entries.size());
  EXPECT_EQ(e.PercDailyCurrent, static_cast<std::int32_t>(c.Entries.size()) - 1);
  bool zeroBase = false;
  for (std::size_t k = 0; k < c.Entries.size(); ++k) {
    const TPercDailySin& s = e.PercDaily[k];
    const PercEntry& x = c.Entries[k];
    SCOPED_TRACE(::testing::Message() << "entry " << k);
    EXPECT_EQ(s.Code, x.Code);
    EXPECT_EQ(s.IsBenchmark, x.IsBenchmark);
    // LastRow is the index of the last aligned row, so it is -1 when nothing aligned.
    EXPECT_EQ(s.LastRow, static_cast<std::int32_t>(x.Aligned.size()) - 1);
    EXPECT_EQ(s.Aligned, x.Aligned);
    EXPECT_EQ(s.AlignedDates, x.Dates);
    EXPECT_EQ(s.AlignedCloses, x.Closes);
    EXPECT_EQ(s.AlignedOpens, x.Opens);
    ASSERT_EQ(s.PercChange.size(), x.PercChange.size());
    for (std::size_t i = 0; i < x.PercChange.size(); ++i) EXPECT_DOUBLE_EQ(s.PercChange[i], x.PercChange[i]);
    // The first common day is the base of the changes, so its change is exactly 0.
    if (!s.PercChange.empty()) {
      EXPECT_EQ(s.PercChange[0], 0.0);
    }
    // Such an entry counts as having a zero base only when its first close is 0 and at least one
    // more day follows it.
    zeroBase = zeroBase || (!x.Closes.empty() && x.Closes[0] == 0 && x.Closes.size() > 1);
  }
  // A first common close of 0 is traced once, however many days follow it.
  EXPECT_EQ(traces.Lines.size(), zeroBase ? 1u : 0u);
}

TEST(PercDailyEdgeTest, RowsWithoutMarketPricesAreSkipped) {
  TraceRecorder traces;
  TCalcClass e(DAILY_PERCSINOTTICO, EngineServices{nullptr, &traces, nullptr});
  auto row = [](const char* code, double day, double open, double close) {
    TBlockRT r;
    r.CodDB = code;
    r.Time = day;
    r.Open = open;
    r.Last = close;
    return r;
  };
  // Each of these three rows carries a price the engine refuses, so none of them is stored.
  // Together they leave a single trace.
  e.AddPercDailyRow(row("A", 46000, 1e308, 10), 0);
  e.AddPercDailyRow(row("A", 46000, 10, 1e-310), 0);
  e.AddPercDailyRow(row("A", 46000, 1e-300, 1e-300), 0);
  EXPECT_TRUE(e.PercDaily.empty());
  ASSERT_EQ(traces.Lines.size(), 1u);
  // The largest change two market prices can give is finite.
  e.AddPercDailyRow(row("A", 46000, MinMarketPrice, MinMarketPrice), 0);
  // The change from MinMarketPrice to MaxMarketPrice is the largest one A can show.
  e.AddPercDailyRow(row("A", 46001, 5, MaxMarketPrice), 0);
  // B goes from 10 to 11, a change of 10 percent, which is checked below.
  e.AddPercDailyRow(row("B", 46000, 10, 10), 1);
  e.AddPercDailyRow(row("B", 46001, 11, 11), 1);
  ASSERT_TRUE(e.AlignPercDaily());
  EXPECT_TRUE(std::isfinite(e.PercDaily[0].PercChange[1]));
  EXPECT_DOUBLE_EQ(e.PercDaily[1].PercChange[1], 10);
  // Valid rows add no trace, so the count stays at the single one left by the refused rows.
  EXPECT_EQ(traces.Lines.size(), 1u);
}

// Each instance is named after its case's Name field.
INSTANTIATE_TEST_SUITE_P(Cases, PercDailyTest, ::testing::ValuesIn(kPercCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qv::test
