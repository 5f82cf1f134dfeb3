#pragma once
// The lists of the analysis server read at start-up that the charts use. They exist empty
// from the start and are filled once the profile is chosen. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "MarketRecords.h"

namespace qv {

// One cumulative-acceleration profile configuration; its index is a chart window's
// AccCumulatID.
struct TAccumulateDynamic {
  std::string FileStem;
  std::string Title;  // the name the chooser and the window caption show
};

// A name with the number the server gives it (a product id, a tab number).
struct TNamedId {
  std::string Name;
  std::int32_t Id = 0;
};

// The time windows in which a 30-minute acceleration report refreshes.
struct TAcc30Interval {
  DateTime StartTime = 0;  // time of day only
  DateTime EndTime = 0;
};

struct TAcc30UpdateInfo {
  std::vector<TAcc30Interval> Intervals;
  std::int32_t Period = 0;  // seconds between refreshes
  std::int32_t NextInterval = 0;
};

// The folder URL of the server pictures (heat maps, tick-by-tick pictures).
extern std::string AccImagesUrl;
extern std::vector<TAccumulateDynamic> AccumulateList;
// The kinds of the one-product acceleration profile, in file order.
extern std::vector<std::string> AccKindList;
// Product names with their server ids.
extern std::vector<TNamedId> AccProductList;
// Futures of the tick-by-tick pictures with their tab numbers.
extern std::vector<TNamedId> TbTFutureList;
extern TAcc30UpdateInfo Acc30Info;   // "ACC 30 TENDENZIALE"
extern TAcc30UpdateInfo Acc30Info2;  // "ACC 30 CONFRONTO STORICO"

// The index of a product in AccProductList by name (letter case ignored); -1 when absent.
int FindAccProduct(const std::string& name);

}  // namespace qv
