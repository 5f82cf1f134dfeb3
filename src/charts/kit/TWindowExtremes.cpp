/*
 * Keeps each window's two monotonic queues: Slide decides whether a move keeps them or starts
 * over, Query pushes the newly settled points through Push, and TWindowExtremesSet hands out one
 * window for each of up to twelve keys.
 */
#include "TWindowExtremes.h"

#include <stdexcept>

namespace qv {

void TWindowExtremes::Reset() {
  lows_.clear();
  highs_.clear();
  valid_ = false;
}

void TWindowExtremes::Slide(int from, int settledTo, int settled) {
  // Kept only when the new start lies inside the old window and every queued point is still
  // settled, e.g. from_ 10, end_ 50, then from 12, settled 60: the queues stay and lose indices
  // below 12.
  const bool keep = valid_ && from >= from_ && from < end_ && settled >= end_ && settledTo >= end_ - 1;
  if (!keep) {
    lows_.clear();
    highs_.clear();
    // Starting over at from makes Query read every settled point of the window again.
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

TWindowExtremes& TWindowExtremesSet::For(const void* key, int tag) {
  for (TSlot& s : slots_) {
    if (s.Key != key) continue;
    // The same key with a new tag keeps its slot but forgets its points.
    if (s.Tag != tag) {
      s.Tag = tag;
      s.Window.Reset();
    }
    return s.Window;
  }
  for (TSlot& s : slots_) {
    if (s.Key) continue;
    s.Key = key;
    s.Tag = tag;
    return s.Window;
  }
  // A thirteenth distinct key finds no free slot.
  throw std::logic_error("TWindowExtremesSet: too many windows");
}

void TWindowExtremesSet::Reset() {
  for (TSlot& s : slots_) s.Window.Reset();
}

std::int64_t TWindowExtremesSet::PointsRead() const {
  std::int64_t n = 0;
  for (const TSlot& s : slots_) n += s.Window.PointsRead();
  return n;
}

}  // namespace qv
