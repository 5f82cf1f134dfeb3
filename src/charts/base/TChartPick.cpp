#include "TChartPick.h"

namespace qv {

TChartPick::TStep TChartPick::Take(TPickTool tool, std::int32_t index, std::int32_t last, double value) {
  TPair& p = pairs_[PairOf(tool)];
  if (p.Taken == 2 || index > last) return TStep::Refused;
  if (tool == TPickTool::Percent) {
    if (index < 0) return TStep::Refused;
    if (p.Taken == 0) {
      // The index is kept with a value of 0 too: the tool waits on, as for no pick.
      p.First = index;
      p.FirstValue = value;
      if (value == 0) return TStep::Refused;
      p.Taken = 1;
      return TStep::First;
    }
    p.Second = index;
    p.SecondValue = value;
    p.Taken = 2;
    return TStep::Second;
  }
  if (p.Taken == 0) {
    if (index <= 0) return TStep::Refused;
    p.First = index;
    p.Taken = 1;
    return TStep::First;
  }
  if (index <= p.First) return TStep::Refused;
  p.Second = index;
  p.Taken = 2;
  return TStep::Second;
}

}  // namespace qv
