#pragma once
// Small builders shared by the engine tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EngineInterfaces.h"
#include "EngineLimits.h"
#include "MarketRecords.h"

namespace qv::test {

// Serial time of day `day` at h:m:s.ms.
inline DateTime At(double day, int h, int m, int s = 0, int ms = 0) {
  return day + ((h * 3600.0 + m * 60.0 + s) * 1000.0 + ms) / 86400000.0;
}

inline TBlockRT Trade(DateTime time, double price, Volume cumVolume, std::uint8_t inBand = 0,
                      std::uint8_t tipo = 2) {
  TBlockRT r;
  r.CodDB = "FIB";
  r.Time = time;
  r.Last = price;
  r.High = price;
  r.Low = price;
  r.CumVolume = cumVolume;
  r.InBand = inBand;
  r.Tipo = tipo;
  return r;
}

// One stored bar row.
inline TBlockRT BarRow(DateTime t, double o, double h, double l, double c, double vsi = 0) {
  TBlockRT r;
  r.Time = t;
  r.Open = o;
  r.High = h;
  r.Low = l;
  r.Last = c;
  r.VSI = vsi;
  return r;
}

inline TBlockRT Quote(DateTime time, double price, bool ask) {
  TBlockRT r;
  r.CodDB = "FIB";
  r.Time = time;
  r.Last = price;
  r.Tipo = ask ? 1 : 0;
  return r;
}

// Values worked out by a fixture script agree with the engine's to 1e-9 relative.
inline void Near(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected))) << what;
}

inline void ExpectNearAll(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << what << " [" << i << "]");
    Near(actual[i], expected[i], what);
  }
}

// A clock that says what the test tells it.
class FixedClock : public IClock {
 public:
  explicit FixedClock(DateTime now = 0) : now_(now) {}
  DateTime Now() const override { return now_; }
  void Set(DateTime now) { now_ = now; }
  void AdvanceMs(double ms) { now_ += ms / 86400000.0; }

 private:
  DateTime now_;
};

// Collects trace lines.
class TraceRecorder : public ITraceSink {
 public:
  void WriteTrace(std::string_view text) override { Lines.emplace_back(text); }
  std::vector<std::string> Lines;
};

// Collects status messages as kind and text.
class StatusRecorder : public IStatusSink {
 public:
  void ShowStatusMessage(int kind, std::string_view text) override { Lines.emplace_back(kind, text); }
  std::vector<std::pair<int, std::string>> Lines;
};

// Trades every trade intake of the engine refuses as bad records, or takes: prices and
// cumulative volumes no market reports are refused like non-finite ones.
struct RecordCase {
  const char* Name;
  double Price;
  Volume CumVolume;
  bool Taken;
  double BadTime = 0;  // not 0: the record's time in place of the test's
};

inline void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.Name; }

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr Volume kVolMax = std::numeric_limits<Volume>::max();
inline constexpr Volume kVolMin = std::numeric_limits<Volume>::min();

// The tests feed a good trade at cumulative volume 500 first, then one of these.
inline constexpr RecordCase kRecordCases[] = {
    {"nan_price", kNaN, 1000, false},
    {"infinite_price", kInf, 1000, false},
    {"minus_infinite_price", -kInf, 1000, false},
    {"price_1e308", 1e308, 1000, false},
    {"price_minus_1e308", -1e308, 1000, false},
    {"subnormal_price", 1e-310, 1000, false},
    {"price_past_the_bound", MaxMarketPrice * 1.000001, 1000, false},
    {"nan_time", 100, 1000, false, kNaN},
    {"infinite_time", 100, 1000, false, kInf},
    {"negative_volume", 100, -1, false},
    {"lowest_volume", 100, kVolMin, false},
    {"highest_volume", 100, kVolMax, false},
    {"volume_past_the_bound", 100, MaxMarketVolume + 1, false},
    {"price_zero", 0, 1000, true},
    {"negative_price", -37.63, 1000, true},
    {"price_at_the_bound", MaxMarketPrice, 1000, true},
    {"price_minus_the_bound", -MaxMarketPrice, 1000, true},
    {"price_below_the_smallest", MinMarketPrice / 2, 1000, false},
    {"smallest_price", MinMarketPrice, 1000, true},
    {"volume_zero", 100, 0, true},
    {"volume_at_the_bound", 100, MaxMarketVolume, true},
    {"time_far_off", 100, 1000, false, 1e308},  // no date a market trades on
    {"time_past_the_bound", 100, 1000, false, MaxTimeSerial * 1.000001},
    {"time_at_the_bound", 100, 1000, true, MaxTimeSerial},
};

}  // namespace qv::test
