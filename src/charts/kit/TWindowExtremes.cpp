#include "TWindowExtremes.h"

namespace qv {

void TWindowExtremes::Reset() {
  lows_.clear();
  highs_.clear();
  valid_ = false;
}

void TWindowExtremes::Slide(int from, int settledTo, int settled) {
  const bool keep = valid_ && from >= from_ && from < end_ && settled >= end_ && settledTo >= end_ - 1;
  if (!keep) {
    lows_.clear();
    highs_.clear();
    end_ = from;
  }
  while (!lows_.empty() && lows_.front().Index < from) lows_.pop_front();
  while (!highs_.empty() && highs_.front().Index < from) highs_.pop_front();
  from_ = from;
  valid_ = true;
}

void TWindowExtremes::Push(int i, double lo, double hi) {
  // A newer point at least as low (high) makes the older ones useless for every later
  // window: they leave before it does.
  while (!lows_.empty() && lows_.back().Value >= lo) lows_.pop_back();
  lows_.push_back({i, lo});
  while (!highs_.empty() && highs_.back().Value <= hi) highs_.pop_back();
  highs_.push_back({i, hi});
}

}  // namespace qv
