/*
 * Finds the excursions of the acceleration series (kind 120) and the 10-second volume series (kind
 * 10) above their thresholds and turns each peak into a report to draw and list. Kind binds a
 * code, its value array and limits, and references into the engine's PeakMonitorState, so every
 * helper writes the shared state directly. PeakMonitorScan walks the points from PMScanStart,
 * keeping a running maximum per kind and closing it when the value falls below the threshold.
 * PeakMonitorLive looks only at the newest point and reports each new high at once. Both keep each
 * kind's status text, last reported value and last reported time, which the next peak is compared
 * against.
 */
#include "PeakMonitor.h"

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineFormat.h"
#include "TCalcClass.h"
#include "util/DateTimeSerial.h"

namespace qv {

namespace {

// The fields of one kind in the engine's state, with its thresholds.
struct Kind {
  int code;
  // A Kind holds references, so it must not outlive the engine and settings it was built from.
  const std::vector<double>& values;
  double threshold;
  std::int32_t seconds;
  // The reference fields below write straight into PeakMonitorState.
  std::int32_t& index;
  double& value;
  DateTime& time;
  bool& pending;
  std::string& text;
  DateTime& lastTime;
  double& lastValue;
};

Kind Kind120(TCalcClass& c, const TPeakMonitorSettings& limits) {
  TPeakMonitorState& s = c.PeakMonitorState;
  return {120, c.PointAccelerazione, limits.Acc120, limits.Secondi120, s.Peak120Index, s.Peak120Value,
          s.Peak120Time, s.Peak120Pending, s.PMText120, s.Last120Time, s.Last120Value};
}

Kind Kind10(TCalcClass& c, const TPeakMonitorSettings& limits) {
  TPeakMonitorState& s = c.PeakMonitorState;
  return {10, c.PointSommaVol10, limits.Acc10, limits.Secondi10, s.Peak10Index, s.Peak10Value, s.Peak10Time,
          s.Peak10Pending, s.PMText10, s.Last10Time, s.Last10Value};
}

// A negative index turns into a huge unsigned one, so the callers' .at() throws std::out_of_range
// instead of reading outside the array.
std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

std::string KindText(const TCalcClass& c, const Kind& k, const std::string& fmt) {
  return (k.code == 120 ? "120S: " : "10S: ") + calcfmt::FormatFloat(fmt, c.PointPrice.at(At(k.index))) + " " +
         std::to_string(static_cast<long long>(std::trunc(k.value))) + " " +
         FormatDateTime("hh:nn:ss", c.PointTime.at(At(k.index))) + " " + std::to_string(k.seconds);
}

void Report(TCalcClass& c, Kind& k, bool replace, const std::string& fmt, std::vector<TPeakReport>& out) {
  TPeakReport r;
  r.Kind = k.code;
  r.Replace = replace;
  r.Index = k.index;
  r.Price = c.PointPrice.at(At(k.index));
  // The price line runs 50 points past the newest point, not past the peak's own point.
  r.LineEnd = c.PointCount - 1 + 50;
  r.TotVolume = c.ArTotVolume.at(At(k.index));
  r.EntryPrice = r.Price;
  r.EntryTime = c.PointTime.at(At(k.index));
  r.Acc = k.value;
  k.text = KindText(c, k, fmt);
  // The report becomes the kind's last one, and the running peak is cleared so the next excursion
  // starts again from zero.
  k.lastValue = k.value;
  k.lastTime = r.EntryTime;
  k.value = 0;
  k.pending = false;
  out.push_back(r);
}

void ClosePeak(TCalcClass& c, Kind& k, const std::string& fmt, std::vector<TPeakReport>& out) {
  // Nothing to close when no peak is running or the running one was already reported.
  if (k.value == 0 || !k.pending) return;
  // A last time of 0 means no report since the scan's reset, so the peak is reported as a new one.
  if (k.lastTime == 0) {
    Report(c, k, false, fmt, out);
    return;
  }
  // Example with a 120-second window: last report at 10:00:00 with value 50 and a peak at 10:01:30
  // with value 60. That is 90 s, which is not more than 120, and 60 > 50, so the peak replaces the
  // last report. At 10:02:30 (150 s) it would be a new report.
  if (calcdate::SecondsBetween(k.lastTime, k.time) > k.seconds)
    Report(c, k, false, fmt, out);
  else if (k.value > k.lastValue)
    Report(c, k, true, fmt, out);
  // else: not higher within the window, it stays pending
}

void LiveKind(TCalcClass& c, Kind& k, const std::string& fmt, std::vector<TPeakReport>& out) {
  const std::int32_t i = c.PointCount - 1;
  const double v = k.values.at(At(i));
  // Dropping below the threshold clears the running value, so the next crossing counts as a new
  // peak.
  if (v < k.threshold) {
    k.value = 0;
    return;
  }
  // Only a new high of the running excursion produces a report.
  if (v <= k.value) return;
  k.index = i;
  k.time = c.PointTime.at(At(i));
  TPeakReport r;
  r.Kind = k.code;
  // A peak already running is being raised, so its report replaces the previous one.
  if (k.value != 0)
    r.Replace = true;
  else if (k.lastTime != 0 && calcdate::SecondsBetween(k.lastTime, k.time) <= k.seconds)
    // The running value (0 here) against the last report: only a negative one replaces.
    r.Draw = r.Replace = k.value > k.lastValue;
  r.Index = i;
  r.Price = c.PointPrice.at(At(i));
  r.LineEnd = i + 50;
  r.TotVolume = c.ArTotVolume.at(At(i));
  r.EntryPrice = r.Price;
  r.EntryTime = k.time;
  r.Acc = v;
  k.value = v;
  k.text = KindText(c, k, fmt);
  // Each live high becomes the last report at once, so the next excursion is compared against it.
  k.lastValue = k.value;
  k.lastTime = k.time;
  out.push_back(r);
}

}  // namespace

std::vector<TPeakReport> PeakMonitorScan(TCalcClass& c, const TPeakMonitorSettings& limits, const std::string& fmt) {
  std::vector<TPeakReport> out;
  Kind kinds[] = {Kind120(c, limits), Kind10(c, limits)};
  for (Kind& k : kinds) {
    // The running state and the last report time are cleared, so a scan does not depend on earlier
    // live steps; the index and last value are left as they were.
    k.value = 0;
    k.time = 0;
    k.pending = false;
    k.lastTime = 0;
  }
  const std::int32_t n = c.PointCount;
  // A negative PMScanStart is read as 0. At each point kind 120 is handled before kind 10, so the
  // reports come out in point order.
  for (std::int32_t i = std::max(c.PeakMonitorState.PMScanStart, 0); i < n; ++i)
    for (Kind& k : kinds) {
      const double v = k.values.at(At(i));
      if (v < k.threshold) {
        ClosePeak(c, k, fmt, out);
      } else if (v > k.value) {
        k.index = i;
        k.value = v;
        k.pending = true;
        k.time = c.PointTime.at(At(i));
      }
    }
  // A peak still running after the newest point goes through the same window rules as the others.
  for (Kind& k : kinds) ClosePeak(c, k, fmt, out);
  return out;
}

std::vector<TPeakReport> PeakMonitorLive(TCalcClass& c, const TPeakMonitorSettings& limits, const std::string& fmt) {
  std::vector<TPeakReport> out;
  // With no points there is no newest point to read.
  if (c.PointCount == 0) return out;
  Kind kinds[] = {Kind120(c, limits), Kind10(c, limits)};
  for (Kind& k : kinds) LiveKind(c, k, fmt, out);
  return out;
}

std::string PeakMonitorStatus(const TCalcClass& c) {
  return c.PeakMonitorState.PMText10 + " | " + c.PeakMonitorState.PMText120;
}

}  // namespace qv
