// The texts of the profile charts: info labels, range statistics, titles, read-out.

#include <gtest/gtest.h>

#include "ProfileTexts.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

// Levels 4200.0 .. 4205.0 by 0.5 with volumes [1,1,2,4,8,40,8,4,2,1,1] x 100: the point
// of control at 4202.5, 7,200 in all, 1,600 below the point of control.
TArrIstOggiIeri Day() {
  // Volumes sum to 7,200, the first five levels to 1,600, and the largest level is 4202.5 with
  // 4,000; the fields set below must agree with this data for the texts to match.
  TArrIstOggiIeri s;
  const double v[] = {1, 1, 2, 4, 8, 40, 8, 4, 2, 1, 1};
  for (int i = 0; i < 11; ++i) {
    s.Prezzi.push_back(4200 + i * 0.5);
    s.Volumi.push_back(v[i] * 100);
  }
  s.Empty = false;
  s.Data = EncodeDateTime(2026, 3, 4, 0, 0, 0, 0);
  s.High = 4205;
  s.Low = 4200;
  s.MaxVolume = 4000;
  s.POCIndex = 5;
  s.TotVolume = 7200;
  s.VolBelowPOC = 1600;
  s.LastPrice = 4203;
  s.VolBelowLast = 1600 + 4000 + 800;  // levels below 4203
  return s;
}

const std::string Fmt = "0.#";

TEST(ProfileTexts, InfoLabelOfTheLastAndOfAnOlderColumn) {
  const TArrIstOggiIeri s = Day();
  // On the last column the third number is the clicked price, and the fourth line gives the share
  // below the last price: 6,400 / 7,200 is V89%, and (4203 − 4200) / (4205 − 4200) is P60%.
  TInfoLabelInput last{true, 4201.5, false};
  EXPECT_EQ(InfoLabelText(s, last, Fmt),
            "4205 4200\r\n4202.5 4203 4201.5\r\n72 16\r\nV89% P60%\r\nV22% P50%");
  TInfoLabelInput older{false, 4203, false};
  // An older column prints a rule in place of the last-price shares; the point-of-control line
  // stays: 1,600 / 7,200 is V22%, and 2.5 / 5 is P50%.
  EXPECT_EQ(InfoLabelText(s, older, Fmt), "4205 4200\r\n4202.5 4203\r\n72 16\r\n_______\r\nV22% P50%");
  TInfoLabelInput week{false, 0, true};
  EXPECT_EQ(InfoLabelText(s, week, Fmt), "4205 4200\r\n 4202.5 0\r\n72 16\r\n_______\r\nV22% P50%");
}

TEST(ProfileTexts, InfoLabelWithoutVolumeOrRangeShowsZeroShares) {
  TArrIstOggiIeri s;
  s.Empty = false;
  s.Prezzi = {10, 10};
  s.Volumi = {0, 0};
  s.LastPrice = 10;
  // With zero total volume and High equal to Low, every share reads 0%.
  const std::string t = InfoLabelText(s, {true, 10, false}, Fmt);
  EXPECT_EQ(t, "10 10\r\n10 10 10\r\n0 0\r\nV0% P0%\r\nV0% P0%");
  // One level, or none: no label.
  s.Prezzi = {10};
  s.Volumi = {5};
  // A single level, like no levels at all, yields an empty label.
  EXPECT_EQ(InfoLabelText(s, {true, 10, false}, Fmt), "");
  EXPECT_EQ(InfoLabelText(TArrIstOggiIeri{}, {false, 0, false}, Fmt), "");
}

TEST(ProfileTexts, RangeStatistics) {
  const TArrIstOggiIeri s = Day();
  struct Case {
    const char* name;
    double p1, p2;
    const char* text;
  };
  const Case cases[] = {
      // Clicks on level prices leave those levels out.
      {"on levels", 4203.5, 4201.5,
       "Max: 4203 | V: 800\r\nMin: 4202 | V: 800\r\nTVol: 5600 S: 78%\r\nHigh: 4205 -- Low: 4200"},
      {"order does not matter", 4201.5, 4203.5,
       "Max: 4203 | V: 800\r\nMin: 4202 | V: 800\r\nTVol: 5600 S: 78%\r\nHigh: 4205 -- Low: 4200"},
      {"between two adjacent levels", 4202.2, 4202.1,
       "Max: 4202 | V: 800\r\nMin: 4202.5 | V: 4000\r\nTVol: 0 S: 0%\r\nHigh: 4205 -- Low: 4200"},
      {"wholly above", 4300, 4250, "\r\nHigh: 4205 -- Low: 4200"},
      {"wholly below", 4100, 4150, "\r\nHigh: 4205 -- Low: 4200"},
      {"around every level", 4100, 4300,
       "Max: 4205 | V: 100\r\nMin: 4200 | V: 100\r\nTVol: 7200 S: 100%\r\nHigh: 4205 -- Low: 4200"},
      {"from below into the profile", 4100, 4200.7,
       "Max: 4200.5 | V: 100\r\nMin: 4200 | V: 100\r\nTVol: 200 S: 3%\r\nHigh: 4205 -- Low: 4200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RangeStatisticsText(s, c.p1, c.p2, Fmt), c.text);
  }
  TArrIstOggiIeri empty = Day();
  // TVol is still summed from the levels, but the share divides by TotVolume, so it reads 0%.
  empty.TotVolume = 0;
  EXPECT_EQ(RangeStatisticsText(empty, 4100, 4300, Fmt),
            "Max: 4205 | V: 100\r\nMin: 4200 | V: 100\r\nTVol: 7200 S: 0%\r\nHigh: 4205 -- Low: 4200");
}

TEST(ProfileTexts, TitlesAndReadOut) {
  EXPECT_EQ(ColumnTitle(Day()), "04-mar");
  EXPECT_EQ(ColumnTitle(TArrIstOggiIeri{}), "-----");
  // The price keeps the format's decimals, while the volume 1234.9 is cut to 1234.
  EXPECT_EQ(CursorReadOut(4202.25, 1234.9, "0.##"), "4202.25 | 1234");
  EXPECT_EQ(CursorReadOut(0.95, 10, "0.####"), "0.95 | 10");
  // A zero close falls back to the second argument.
  EXPECT_EQ(ShownClose(0, 4203), 4203);
  EXPECT_EQ(ShownClose(4201, 4203), 4201);
}

}  // namespace
}  // namespace qv
