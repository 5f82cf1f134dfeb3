/*
 * Clamps the requested span to the series' own array and hands it to the window set kept for that
 * series, whose reader gives each point's value.
 */
#include "LineViewExtremes.h"

#include <algorithm>

#include "TArrayLine.h"

namespace qv {

void TLineViewExtremes::Reset() { windows_.Reset(); }

bool TLineViewExtremes::Range(const TArrayLine& S, int From, int To, int Settled, double& Lo, double& Hi) {
  // The array's own size bounds the points, as TArrayLine::MinMax does.
  const int to = std::min(To, S.ArraySize() - 1);
  return windows_.For(&S).Query(From, to, Settled,
                                [&S](int i, double& l, double& h) {
                                  // Each point contributes its single value as both its low and
                                  // its high.
                                  l = h = S.Value(i);
                                  return true;
                                },
                                Lo, Hi);
}

}  // namespace qv
