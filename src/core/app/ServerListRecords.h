#pragma once
// The entries of the analysis server's lists: what the program keeps of them and what a
// chart frame is given of them.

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

// The index of a product in a product list by name (letter case ignored); -1 when absent.
int FindAccProduct(const std::vector<TNamedId>& products, const std::string& name);

}  // namespace qv
