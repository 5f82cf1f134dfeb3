// The day charts' event files read into bounded results (the daily bar chart and the
// daily spread chart show what this gives): placement by day, the first bad line ending
// the read, hostile times and lines, the limit on marks, one summary of the bad lines.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "BarFiles.h"
#include "util/BadLines.h"
#include "util/Text.h"

namespace qv {
namespace {

class BarFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qv_barfiles_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path Write(const std::string& text) {
    const auto p = dir_ / "EVENTI.txt";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::filesystem::path dir_;
};

// Day bars of 46000, 46001, 46003 (a holiday at 46002), 46004.
const std::vector<double> Days{46000.0, 46001.0, 46003.0, 46004.0};

TEST_F(BarFilesTest, DayEventsTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<int, std::string>> events;
    bool error;  // the read stopped at a line
    bool empty;
  };
  const std::string big(1 << 20, '4');
  const Case cases[] = {
      {"placed by day, \"#\" a line break", "46000.5|a#b\r\n46002.5|holiday\r\n", {{0, "a\nb"}, {1, "holiday"}}, false,
       false},
      {"empty lines skipped", "\r\n46001.1|x\r\n\r\n", {{1, "x"}}, false, false},
      {"comma decimals", "46001,25|c\r\n", {{1, "c"}}, false, false},
      {"a bad time ends the read, the events before stay", "46000.5|a\r\nzz|b\r\n46003.5|c\r\n", {{0, "a"}}, true,
       false},
      {"a time no market has is bad", "46000.5|a\r\n1e308|b\r\n", {{0, "a"}}, true, false},
      {"a negative huge time is bad", "-1e308|b\r\n", {}, true, false},
      {"a 1 MB line is bad", big + "\r\n46000.5|a\r\n", {}, true, false},
      {"no line", "\r\n\r\n", {}, false, true},
  };
  const std::atomic<bool> running{false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBadLines bad("T.Read", "EVENTI.txt");
    const TDayEventsRead r = ReadDayEvents(Write(c.text), Days, bad, running);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Empty, c.empty);
    std::vector<std::pair<int, std::string>> got;
    for (const TDayEvent& e : r.Events) got.emplace_back(e.Slot, e.Text);
    EXPECT_EQ(got, c.events);
    EXPECT_EQ(!r.Error.empty(), c.error) << r.Error;
    EXPECT_LE(r.Error.size(), 300u) << "the message quotes a bounded piece of the line";
    EXPECT_EQ(bad.Count(), c.error ? 1u : 0u);
    EXPECT_LE(bad.Summary().size(), 1000u);
  }
  TBadLines bad("T.Read", "EVENTI.txt");
  EXPECT_FALSE(ReadDayEvents(dir_ / "none.txt", Days, bad, running).Found);
}

TEST_F(BarFilesTest, DayEventsKeepTheNewestTheChartShows) {
  std::string text;
  for (int k = 0; k < 40000; ++k) text += FloatToText(46000 + k * 0.0001) + "|e" + std::to_string(k) + "\r\n";
  TBadLines bad("T.Read", "EVENTI.txt");
  const std::atomic<bool> running{false};
  const TDayEventsRead r = ReadDayEvents(Write(text), Days, bad, running);
  ASSERT_EQ(r.Events.size(), MaxFileMarks);
  EXPECT_EQ(r.Events.back().Text, "e39999");
  EXPECT_NE(bad.Summary().find("39000 segni oltre il limite"), std::string::npos) << bad.Summary();
  // A read that is told to stop gives up at the next line.
  const std::atomic<bool> cancelled{true};
  TBadLines other("T.Read", "EVENTI.txt");
  EXPECT_TRUE(ReadDayEvents(Write(text), Days, other, cancelled).Events.empty());
}

}  // namespace
}  // namespace qv
