// The recorder across server restarts. Stops and starts the test server: registered to
// run alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestDatabase.h"
#include "RecorderTestKit.h"

namespace qv {
namespace {

using namespace rectest;

// 10,000 trades while the server is stopped and started twice: once between batches,
// once while a batch is being written. Every tick and every bar is stored exactly once.
TEST(Recorder, ServerRestartLosesAndDoublesNothing) {
  QV_REQUIRE_DB(db);
  const std::string ctl = qvtest::EnvOr("QV_TEST_DB_CTL");
  ASSERT_FALSE(ctl.empty()) << "QV_TEST_DB_CTL is needed to restart the server";
  auto server = [&](const char* what) { ASSERT_EQ(std::system((ctl + " " + what + " >/dev/null 2>&1").c_str()), 0); };
  constexpr int N = 10000;
  std::int64_t expectedBars = 0;
  {
    TRecorder rec(db->Settings(), FastRetry());
    TBlockRT b = Record("FIB", 25, 100);
    auto feed = [&](int from, int to) {
      for (int i = from; i <= to; ++i) Feed(rec, b, Volume(i) * 2, 100 + (i % 13), 46000 + i / 1000000.0);
    };
    feed(1, 3000);
    ASSERT_TRUE(rec.Queue().WaitIdle(60s));
    server("stop");  // between batches
    feed(3001, 6000);
    server("start");
    ASSERT_TRUE(rec.Queue().WaitIdle(120s));
    feed(6001, N);
    server("stop");  // the writer is inside a batch now
    server("start");
    ASSERT_TRUE(rec.Queue().WaitIdle(120s));
    expectedBars = (b.Bars[0].BarCount - 1) + (b.Bars[1].BarCount - 1);
  }
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM REALTIME"), N);
  EXPECT_EQ(db->Number("SELECT COUNT(DISTINCT Volume) FROM REALTIME"), N);
  EXPECT_EQ(db->Number("SELECT MIN(Volume) FROM REALTIME"), 2);
  EXPECT_EQ(db->Number("SELECT MAX(Volume) FROM REALTIME"), 2 * N);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM barrett") + db->Number("SELECT COUNT(*) FROM barreA"), expectedBars);
  EXPECT_EQ(db->Number("SELECT COUNT(*) FROM (SELECT Data FROM barrett GROUP BY Data, OP HAVING COUNT(*) > 1) d"), 0);
}

}  // namespace
}  // namespace qv
