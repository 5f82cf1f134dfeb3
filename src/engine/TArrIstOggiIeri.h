#pragma once
// One volume-at-price profile of one period: a level per distinct traded price with its
// volume, the point of control, the 70 % value area, the totals and the open and close
// prices of the symbol's two sessions.

#include <cstdint>
#include <vector>

#include "IntakeBounds.h"
#include "MarketRecords.h"
#include "TFlessoPoints.h"

namespace qv {

struct TArrIstOggiIeri {
  std::vector<double> Prezzi;    // price of each level; ascending once sorted
  std::vector<double> Volumi;    // volume at each level, parallel to Prezzi
  std::vector<double> Spezzata;  // polyline of Volumi, made only by the peaks/valleys test
  TFlessoPoints Flessi;
  double LastCumVolume = 0;  // source's cumulative day volume at the last trade taken
  bool CumVolumeKnown = false;  // LastCumVolume came from a trade (stored rows carry none)
  double High = 0;
  double Low = 0;
  double MaxVolume = 0;
  double MinVolume = 0;  // kept only by the line chart's histograms
  double LastPrice = 0;
  double OpenPrice = 0;
  double LastVolume = 0;  // volume now at the level of the last row or trade
  bool Empty = true;
  DateTime Data = 0;
  double TotVolume = 0;
  double ValueAreaTarget = 0;
  std::int32_t POCIndex = 0;
  std::int32_t VALowIndex = 0;
  std::int32_t VAHighIndex = 0;
  double VolBelowPOC = 0;
  double VolAbovePOC = 0;
  double VolBelowLast = 0;
  double OP1 = 0, OP2 = 0, CL1 = 0, CL2 = 0;  // session prices; 0 = not captured yet

  std::int32_t LevelCount() const { return static_cast<std::int32_t>(Prezzi.size()); }

  // Every field zero, no level, Empty.
  void Clear();

  // Index of the first level (from 0) holding price p, or -1.
  std::int32_t FindLevel(double p) const;
  // The same for levels sorted by ascending price, by binary search: the levels that hold
  // p lie together within max(|p| x 1e-12, 1e-12) of it.
  std::int32_t FindLevelSorted(double p) const;
  // The same level as FindLevelSorted, looked for first at hint and its two neighbours
  // (a trade usually lands on or next to the level of the one before).
  std::int32_t FindLevelSortedNear(double p, std::int32_t hint) const;

  // One trade of volume v at price p: High, Low and LastPrice follow p; the volume goes
  // to the level of p, or to a new level appended at the end (unsorted until SortLevels).
  // Returns true when a level was appended.
  bool AddTrade(double p, double v);

  // Exchange sort by ascending price, volumes alongside. It is not stable: levels of equal
  // price can change their order, and results (first match, ties) depend on that.
  void SortLevels();

 private:
  bool InsertLastLevel();

 public:

  // Point of control, totals, target and the volumes below and above the point of
  // control. Needs at least one level.
  void CalcStatistics();
  // Volume of the levels from the first up to the first priced at or above lastPrice.
  void CalcVolBelowLast(double lastPrice);
  // The 70 % value area, grown by two levels per side per step from the point of control.
  void CalcValueArea();
};

}  // namespace qv
