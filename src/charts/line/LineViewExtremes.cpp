#include "LineViewExtremes.h"

#include <algorithm>
#include <stdexcept>

#include "TArrayLine.h"

namespace qv {

void TLineViewExtremes::Reset() {
  for (TSlot& s : slots_) s.Window.Reset();
}

bool TLineViewExtremes::Range(const TArrayLine& S, int From, int To, int Settled, double& Lo, double& Hi) {
  auto slot = std::find_if(slots_.begin(), slots_.end(), [&S](const TSlot& s) { return s.Key == &S; });
  if (slot == slots_.end()) slot = std::find_if(slots_.begin(), slots_.end(), [](const TSlot& s) { return !s.Key; });
  if (slot == slots_.end()) throw std::logic_error("TLineViewExtremes: too many series");
  slot->Key = &S;
  // The array's own size bounds the points, as TArrayLine::MinMax does.
  const int to = std::min(To, S.ArraySize() - 1);
  return slot->Window.Query(From, to, Settled,
                            [&S](int i, double& l, double& h) {
                              l = h = S.Value(i);
                              return true;
                            },
                            Lo, Hi);
}

std::int64_t TLineViewExtremes::PointsRead() const {
  std::int64_t n = 0;
  for (const TSlot& s : slots_) n += s.Window.PointsRead();
  return n;
}

}  // namespace qv
