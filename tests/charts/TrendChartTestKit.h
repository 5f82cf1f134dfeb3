#pragma once
// What the trend-volume chart tests share: the engine tests' twelve days of bars (bar size
// 100) with their expected trend points, written into barreA of the test database, and
// the chart window the frames sit in (TTestChartWindow).

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineFormat.h"
#include "MarketRecords.h"
#include "TTestChartWindow.h"
#include "support/TestDatabase.h"

namespace qvtest {

struct TrendCase {
  const char* Name;
  double LiveTime, LiveVolume, LivePrice;
  std::vector<double> VolAtTime, DayTotals, Ratios, TrimmedRatios;
  double MeanRatio, RatioDev;
  bool Point;
  double Up, Middle, Down;
  std::int32_t AboveCount;
  double AboveVolume, AboveTotal;
  std::int32_t BelowCount;
  double BelowVolume, BelowTotal;
};

#include "engine/TrendFixtureData.inc"

// The day of every live case (2 Dec 2026), late enough for every stored bar.
inline constexpr double TrendToday = 46358;

inline const TrendCase& TrendCaseNamed(const std::string& name) {
  for (const TrendCase& c : kTrendCases)
    if (name == c.Name) return c;
  return kTrendCases[0];
}

// Every bar of the fixture as a barreA row of code.
inline void StoreTrendBars(TestDatabase& db, const std::string& code) {
  for (const auto& day : kTrendBarTimes) {
    std::string sql = "INSERT INTO barreA (CodIB, OP, HI, LO, CL, Data) VALUES ";
    for (std::size_t i = 0; i < day.size(); ++i) {
      char value[48];
      std::snprintf(value, sizeof value, "%.17g", day[i]);
      sql += (i ? ", ('" : "('") + code + "', 4400, 4401, 4399, 4400, " + value + ")";
    }
    db.Execute(sql);
  }
}

// The countdown timer's steps until the frame's next computation has run.
template <class Frame>
void RunCountdown(Frame& f) {
  const int steps = f.Countdown;
  for (int i = 0; i < steps; ++i) f.TmrNextDataTimer();
}


inline qv::TBlockRT TrendTrade(const std::string& code, double time, double cumVolume, double price) {
  qv::TBlockRT r;
  r.CodDB = code;
  r.Tipo = 2;
  r.Time = time;
  r.Last = price;
  r.CumVolume = static_cast<qv::Volume>(cumVolume);
  r.TradeSize = 1;
  return r;
}

// A grid cell's whole number, as the grid writes it.
inline std::string Whole(double v) { return qv::calcfmt::FormatFloat("0", std::trunc(v)); }

}  // namespace qvtest
