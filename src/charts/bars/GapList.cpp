#include "GapList.h"

#include "FrameShell.h"
#include "FrameToolTexts.h"

namespace qv {

void ShowGapList(const TCalcClass& Calc, bool PlainBars, const std::string& PriceFormat) {
  const auto lines = GapListLines(Calc, PlainBars, PriceFormat);
  if (IFrameShell* shell = InstalledFrameShell()) shell->ShowList(lines, "Lista Gaps", 400);
}

}  // namespace qv
