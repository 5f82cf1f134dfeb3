#pragma once
// The line chart's peak monitor over the engine's points: the excursions of the
// acceleration (kind 120) and of the 10-second volume (kind 10) above their thresholds.
// Plain code on the engine's PeakMonitorState and the thresholds of the monitor's
// settings (Acc120, Acc10, Secondi120, Secondi10); the frame draws and lists the reports.

#include <string>
#include <vector>

#include "ChartRecords.h"
#include "MarketRecords.h"

namespace qv {

class TCalcClass;

// One line and list entry to draw: a new one, or one that replaces the kind's last.
struct TPeakReport {
  int Kind = 120;       // 120 or 10
  bool Replace = false;
  // The price line from (Index, Price) to (LineEnd, Price).
  std::int32_t Index = 0;
  double Price = 0;
  double LineEnd = 0;
  // The list entry.
  Volume TotVolume = 0;
  double EntryPrice = 0;
  DateTime EntryTime = 0;
  double Acc = 0;
  bool Draw = true;  // false: the live step moved the peak without a line or entry
};

// The scan from PMScanStart to the newest point, a peak still running at the end closed.
std::vector<TPeakReport> PeakMonitorScan(TCalcClass& c, const TPeakMonitorSettings& limits,
                                         const std::string& priceFormat);
// The step of the newest point.
std::vector<TPeakReport> PeakMonitorLive(TCalcClass& c, const TPeakMonitorSettings& limits,
                                         const std::string& priceFormat);
// The status text "PMText10 | PMText120".
std::string PeakMonitorStatus(const TCalcClass& c);

}  // namespace qv
