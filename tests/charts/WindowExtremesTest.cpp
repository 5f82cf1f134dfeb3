// The kept extremes of a sliding window against a scan of the same window, over a long
// run of window moves of every kind: forward slides, jumps, moves back, a window end
// that comes back, points that still change and points that are null.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TWindowExtremes.h"

namespace qv {
namespace {

struct Rng {
  std::uint64_t s;
  int Next(int n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
  }
};

struct Case {
  const char* name;
  int window;       // points in the window
  int openPoints;   // points at the end that still change
  int nullEvery;    // every n-th point is null (0: none)
  int backEvery;    // every n-th step moves the window back (0: never)
  int jumpEvery;    // every n-th step jumps far ahead (0: never)
  bool shrinkEnd;   // the window's end sometimes comes back by a point
};

TEST(WindowExtremesTest, KeptExtremesEqualAScanOfTheWindow) {
  const Case cases[] = {
      {"a window sliding by one point", 50, 1, 0, 0, 0, false},
      {"a window wider than the points so far", 5000, 1, 0, 0, 0, false},
      {"null points", 40, 1, 3, 0, 0, false},
      {"every point null at times", 8, 1, 2, 0, 0, false},
      {"several points still changing", 30, 4, 0, 0, 0, false},
      {"scrolled back now and then", 60, 1, 7, 37, 0, false},
      {"jumps ahead", 25, 1, 0, 0, 29, false},
      {"the end coming back", 20, 2, 5, 0, 0, true},
      {"a window of one point", 1, 1, 0, 13, 17, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rng rng{static_cast<std::uint64_t>(c.window * 131 + c.openPoints)};
    std::vector<double> values;
    std::vector<bool> nulls;
    TWindowExtremes kept;
    int end = 0;  // points so far
    for (int step = 0; step < 3000; ++step) {
      // A new point now and then; the points that still change change.
      if (rng.Next(3) > 0 || values.empty()) {
        values.push_back(values.empty() ? 100 : values.back() + rng.Next(21) - 10);
        nulls.push_back(c.nullEvery > 0 && rng.Next(c.nullEvery) == 0);
        ++end;
      }
      const int settled = std::max(end - c.openPoints, 0);
      for (int i = settled; i < end; ++i) values[static_cast<std::size_t>(i)] += rng.Next(7) - 3;
      int to = end - 1;
      if (c.shrinkEnd && rng.Next(4) == 0) to = std::max(to - 1 - rng.Next(2), 0);
      int from = std::max(to - c.window + 1, 0);
      if (c.backEvery > 0 && step % c.backEvery == 0) from = std::max(from - rng.Next(c.window * 2 + 1), 0), to = from + c.window - 1;
      if (c.jumpEvery > 0 && step % c.jumpEvery == 0) {
        for (int k = 0; k < 200; ++k) {
          values.push_back(values.back() + rng.Next(5) - 2);
          nulls.push_back(false);
        }
        end += 200;
        continue;
      }
      to = std::min(to, end - 1);
      double lo = 0, hi = 0;
      const bool found = kept.Query(
          from, to, std::min(settled, end),
          [&](int i, double& l, double& h) {
            if (nulls[static_cast<std::size_t>(i)]) return false;
            l = h = values[static_cast<std::size_t>(i)];
            return true;
          },
          lo, hi);
      bool any = false;
      double mn = 0, mx = 0;
      for (int i = from; i <= to; ++i) {
        if (nulls[static_cast<std::size_t>(i)]) continue;
        const double v = values[static_cast<std::size_t>(i)];
        mn = any ? std::min(mn, v) : v;
        mx = any ? std::max(mx, v) : v;
        any = true;
      }
      ASSERT_EQ(found, any) << "step " << step << " window " << from << ".." << to;
      if (!any) continue;
      ASSERT_EQ(lo, mn) << "step " << step << " window " << from << ".." << to;
      ASSERT_EQ(hi, mx) << "step " << step << " window " << from << ".." << to;
    }
  }
}

// A window that slides by one point reads each point about once, not the whole window.
TEST(WindowExtremesTest, ASlidingWindowReadsEachPointOnce) {
  std::vector<double> values;
  TWindowExtremes kept;
  const int window = 10'000, steps = 20'000;
  for (int k = 0; k < window + steps; ++k) values.push_back((k * 7919) % 1000);
  auto read = [&](int i, double& l, double& h) {
    l = h = values[static_cast<std::size_t>(i)];
    return true;
  };
  double lo = 0, hi = 0;
  for (int k = 0; k < steps; ++k) ASSERT_TRUE(kept.Query(k, k + window - 1, k + window - 1, read, lo, hi));
  // Each point enters once, and the one open point is read at every query.
  EXPECT_LE(kept.PointsRead(), static_cast<std::int64_t>(window + steps) + 2 * steps);
}

}  // namespace
}  // namespace qv
