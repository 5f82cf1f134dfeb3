#pragma once
// The bar charts' list of open gaps, shown in the program's list window.

#include <string>

namespace qv {

class IFrameShell;
class TCalcClass;

// PlainBars: the intraday bar chart, else the daily chart's two-session mode.
void ShowGapList(IFrameShell* Shell, const TCalcClass& Calc, bool PlainBars, const std::string& PriceFormat);

}  // namespace qv
