// The day charts' event files read into bounded results (the daily bar chart and the
// daily spread chart show what this gives): placement by day, the first bad line ending
// the read, hostile times and lines, the limit on marks, one summary of the bad lines.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include "BarFiles.h"
#include "support/TimeBudget.h"
#include "util/BadLines.h"
#include "util/Text.h"
#include "support/TestFiles.h"
#include "support/TimeBudget.h"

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

// The demo's trade and event marks, as the demo analysis server writes them for the store's
// bars: every line of the three files lands on a bar, the trades at their bar's close.
TEST_F(BarFilesTest, TheDemoMarkFilesLandOnTheStoresBars) {
  // Bars every ten minutes from 09:00 to 17:20 on five days, two instruments.
  std::vector<double> times;
  std::string bars;
  for (int day = 46000; day < 46005; ++day)
    for (int k = 0; k < 50; ++k) {
      const double t = day + (9.0 + k / 6.0) / 24;
      times.push_back(t);
      bars += "FIB\t" + FloatToText(t) + "\t" + std::to_string(28000 + 5 * k) + "\n";
      bars += "FDAX\t" + FloatToText(t) + "\t" + std::to_string(15000 + k) + ".5\n";
    }
  std::ofstream(dir_ / "bars.txt", std::ios::binary) << bars;
  auto path = [&](const char* name) { return QString::fromStdString((dir_ / name).string()); };
  QProcess demo;
  demo.start("python3", {QString(QV_SOURCE_DIR) + "/scripts/demo-analysis.py", path("srv"), "0", "--download",
                         path("dl"), "--bars", path("bars.txt"), "--once"});
  ASSERT_TRUE(demo.waitForFinished(static_cast<int>(qvtest::BudgetSeconds(30) * 1000)));
  ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();

  const TBarTimes placed{times, 0};
  const std::atomic<bool> running{false};
  struct Case {
    const char* file;
    std::size_t marks;  // per instrument where the file names one
  } cases[] = {{"TRADES.txt", 4 * 5}, {"EVENTI.txt", 3 * 5}, {"EVENTI2.txt", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The served copy is the one the charts read.
    EXPECT_EQ(qvtest::ReadFile((dir_ / "srv" / "marks" / c.file).string()),
              qvtest::ReadFile((dir_ / "dl" / c.file).string()));
    TBadLines bad("T.Read", c.file);
    const TMarksRead read = std::string(c.file) == "TRADES.txt"
                                ? ReadTradeMarks(dir_ / "dl" / c.file, "FIB", placed, bad, running)
                                : ReadEventMarks(dir_ / "dl" / c.file, placed, bad, running);
    EXPECT_TRUE(read.Found);
    EXPECT_TRUE(bad.Empty()) << bad.Summary();
    EXPECT_TRUE(read.FirstBad.empty()) << read.FirstBad;
    ASSERT_EQ(read.Marks.size(), c.marks);
    int longs = 0;
    for (const TFileMark& m : read.Marks) {
      ASSERT_GE(m.Bar, 0);
      ASSERT_LT(m.Bar, static_cast<int>(times.size()));
      EXPECT_FALSE(m.Label.empty());
      if (std::string(c.file) == "TRADES.txt") {
        EXPECT_EQ(m.Price, 28000 + 5 * (m.Bar % 50));
        longs += m.Long;
      }
    }
    if (std::string(c.file) == "TRADES.txt") { EXPECT_EQ(longs, 2 * 5); }
  }
}

// A marks or levels file that is a FIFO or a link to /dev/zero is refused before any read:
// it neither holds a reader thread nor grows without end.
TEST_F(BarFilesTest, AFileThatIsNoRegularFileIsNotRead) {
  const auto fifo = dir_ / "fifo.txt", zero = dir_ / "zero.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const auto& p : {fifo, zero}) {
    SCOPED_TRACE(p.filename().string());
    bool cut = true;
    std::optional<std::string> text = std::string("x");
    std::thread reader([&] { text = ReadFileHead(p, 1 << 20, cut); });
    // A reader stuck on the FIFO is let go by its other end, so a failure ends.
    const auto until = std::chrono::steady_clock::now() + qvtest::Budget(std::chrono::milliseconds(500));
    while (text && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool refused = !text;
    if (!refused) {
      const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
    reader.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(cut);
  }
}

}  // namespace
}  // namespace qv
