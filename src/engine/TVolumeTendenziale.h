#pragma once
// Volume trend of one instrument: where today's volume stands against the same time of
// its trading day on past days, and the day volume it projects.

#include <cstdint>
#include <vector>

#include "IntakeBounds.h"
#include "MarketRecords.h"

namespace qv {

struct TVolumeTendenziale {
  Volume BarSize = 0;         // synoptic entries only
  std::int32_t BarCount = 0;  // synoptic entries only
  TRecSymbol Sessions;        // synoptic entries only: the instrument's session times
  std::vector<double> BarTimes;
  std::vector<double> DayVolumes;
  std::vector<std::int32_t> BarNumbers;
  std::vector<std::int32_t> DayEnds;
  double LiveCumVolume = 0;  // the source's, less the rises refused as beyond one trade
  DateTime LiveTime = 0;
  double LivePrice = 0;
  std::vector<double> VolAtTime;
  std::vector<double> DayTotals;
  std::vector<double> Ratios;
  std::vector<double> TrimmedRatios;
  double MeanRatio = 0;
  double RatioDev = 0;
  std::int32_t PointCount = 0;
  std::vector<double> PointTimes;
  std::vector<double> PointUp;
  std::vector<double> PointMiddle;
  std::vector<double> PointDown;
  std::vector<double> PointPrices;
  std::int32_t AboveCount = 0;
  double AboveVolume = 0;
  double AboveTotal = 0;
  std::int32_t BelowCount = 0;
  double BelowVolume = 0;
  double BelowTotal = 0;
  // BarTimes never go back in time within a day, so the bar in progress at a time of day
  // is found by a binary search; false once a bar came earlier than the one before it.
  bool BarTimesOrdered = true;
};

}  // namespace qv
