// Repeated workstation errors: a line per code and second, then the count of its repeats.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/TErrorFlood.h"

namespace qv {
namespace {

using Clock = TErrorFlood::Clock;
using std::chrono::milliseconds;

std::string Text(const std::vector<TErrorFlood::Summary>& s) {
  std::string out;
  for (const auto& r : s)
    out += (r.OtherCodes ? std::string("others") : std::to_string(r.Code)) + "x" + std::to_string(r.Count) + ":" +
           r.LastMessage + " ";
  return out;
}

TEST(ErrorFlood, ALinePerCodeAndSecondThenItsRepeats) {
  TErrorFlood f;
  const Clock::time_point t0{};
  auto at = [&](int ms) { return t0 + milliseconds(ms); };
  EXPECT_TRUE(f.Admit(2104, "a", at(0)));
  EXPECT_FALSE(f.Admit(2104, "b", at(10)));
  EXPECT_TRUE(f.Admit(200, "c", at(20)));  // another code has its own line
  EXPECT_FALSE(f.Admit(2104, "d", at(999)));
  EXPECT_EQ(Text(f.TakeEnded(at(999))), "");
  EXPECT_TRUE(f.Open());
  // 2104's second is over: its two repeats, the last text; 200 had none and ends silently.
  EXPECT_EQ(Text(f.TakeEnded(at(1000))), "2104x2:d ");
  EXPECT_TRUE(f.Admit(2104, "e", at(1000)));  // a new second, a new line
  EXPECT_EQ(Text(f.TakeEnded(at(1020))), "");
  EXPECT_FALSE(f.Admit(2104, "f", at(1500)));
  EXPECT_EQ(Text(f.TakeEnded(at(1600), true)), "2104x1:f ");
  EXPECT_FALSE(f.Open());
}

TEST(ErrorFlood, EverNewCodesAreCappedAndCountedTogether) {
  TErrorFlood f;
  const Clock::time_point t0{};
  int logged = 0;
  for (int k = 0; k < 100; ++k) logged += f.Admit(k, "m" + std::to_string(k), t0 + milliseconds(k)) ? 1 : 0;
  EXPECT_EQ(logged, static_cast<int>(TErrorFlood::MaxCodesPerSecond));
  EXPECT_EQ(Text(f.TakeEnded(t0 + milliseconds(1100))), "othersx80:m99 ");
  EXPECT_TRUE(f.Admit(500, "n", t0 + milliseconds(1100)));  // the cap is per second
}

}  // namespace
}  // namespace qv
