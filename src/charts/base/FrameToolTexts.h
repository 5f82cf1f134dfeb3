#pragma once
// The texts of two chart tools, apart from the windows that show them: the percentage
// read-out between two prices and the list of the bar chart's gaps still open.

#include <string>
#include <vector>

namespace qv {

class TCalcClass;

// The read-out lines; prices in PriceFormat, percentages in "0.##". A percentage over a
// price of 0 reads "---".
std::vector<std::string> PercentToolLines(const std::string& HighText, const std::string& LowText, double High,
                                          double Low, double Last, const std::string& PriceFormat);

// One line per gap still open, in bar order, over the engine's bar arrays. PlainBars:
// the plain highs and lows only; otherwise the second session's values where they are
// not 0.
std::vector<std::string> GapListLines(const TCalcClass& Calc, bool PlainBars, const std::string& PriceFormat);

}  // namespace qv
