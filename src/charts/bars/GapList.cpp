/*
 * Builds the gap list's lines from the calculation and, when a shell is given, shows them in its
 * list as "Lista Gaps".
 */
#include "GapList.h"

#include "FrameShell.h"
#include "FrameToolTexts.h"

namespace qv {

void ShowGapList(IFrameShell* Shell, const TCalcClass& Calc, bool PlainBars, const std::string& PriceFormat) {
  const auto lines = GapListLines(Calc, PlainBars, PriceFormat);
  if (Shell) Shell->ShowList(lines, "Lista Gaps", 400);
}

}  // namespace qv
