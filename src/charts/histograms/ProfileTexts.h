#pragma once
// The texts of the profile charts, from one period record: the column title, the info
// label, the range statistics and the cursor read-out. Plain functions of their inputs.

#include <string>

#include "TArrIstOggiIeri.h"

namespace qv {

// "dd-mmm" of the period's date, "-----" for an empty period.
std::string ColumnTitle(const TArrIstOggiIeri& slot);

struct TInfoLabelInput {
  bool LastColumn = false;  // the newest column also shows the last price
  // The close a chart shows: the session's close, or the last price while that is 0.
  double Close = 0;
  bool LeadingBlank = false;  // the five-week chart starts its second line with a blank
};

// Five lines joined with CR LF; empty for a period of fewer than two levels. A period
// without volume or without a price range shows 0 % where a share would be.
std::string InfoLabelText(const TArrIstOggiIeri& slot, const TInfoLabelInput& in, const std::string& priceFormat);

// The statistics of the levels strictly between the two prices (in any order).
std::string RangeStatisticsText(const TArrIstOggiIeri& slot, double price1, double price2,
                                const std::string& priceFormat);

// price + " | " + the volume cut to a whole number.
std::string CursorReadOut(double price, double volume, const std::string& priceFormat);

// The close a chart shows for a session close of 0.
inline double ShownClose(double close, double lastPrice) { return close != 0 ? close : lastPrice; }

}  // namespace qv
