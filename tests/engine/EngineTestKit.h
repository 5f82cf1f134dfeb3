#pragma once
// Small builders shared by the engine tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EngineInterfaces.h"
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

}  // namespace qv::test
