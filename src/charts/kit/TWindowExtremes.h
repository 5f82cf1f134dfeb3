#pragma once
// The lowest low and highest high of a window of points that slides forward, kept as the
// window moves instead of rescanned: two monotonic queues over the points that no longer
// change (an engine's closed bars, its older points), each point entering and leaving
// once; the points that still change (the open bar) are read at every query. A window
// that moves back, shrinks at its end or finds fewer settled points than before (a new
// engine, a reload) is built again from its points.
//
// Callers must Reset() whenever settled points may have changed (a full draw).

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

namespace qv {

class TWindowExtremes {
 public:
  // Forgets every point: the next query reads its window again.
  void Reset();
  // Lowest low and highest high of the points from..to, where the points below `settled`
  // never change again; false when none of them counts. read(i, lo, hi) gives point i's
  // low and high (a plain line: its value twice), false for a null point.
  template <class Read>
  bool Query(int from, int to, int settled, Read&& read, double& lo, double& hi);
  // Points read by the queries so far (a window built again reads all of its own).
  std::int64_t PointsRead() const { return read_; }

 private:
  struct Entry {
    int Index;
    double Value;
  };
  // Keeps the queues when the window only slid forward over unchanged points; false
  // when the window starts again at `from`.
  void Slide(int from, int settledTo, int settled);
  void Push(int i, double lo, double hi);

  std::deque<Entry> lows_;   // rising values, the window's lowest in front
  std::deque<Entry> highs_;  // falling values, the window's highest in front
  int end_ = 0;              // the queues hold the settled points up to end_ - 1
  int from_ = 0;
  bool valid_ = false;
  std::int64_t read_ = 0;
};

// One kept window per thing scaled (a series, a band), found by its address; a window
// whose tag changes (a band that starts elsewhere) starts again.
class TWindowExtremesSet {
 public:
  TWindowExtremes& For(const void* key, int tag = 0);
  void Reset();
  std::int64_t PointsRead() const;

 private:
  struct TSlot {
    const void* Key = nullptr;
    int Tag = 0;
    TWindowExtremes Window;
  };
  std::array<TSlot, 12> slots_{};
};

template <class Read>
bool TWindowExtremes::Query(int from, int to, int settled, Read&& read, double& lo, double& hi) {
  from = std::max(from, 0);
  if (from > to) return false;
  const int settledTo = std::min(to, settled - 1);
  Slide(from, settledTo, settled);
  for (int i = end_; i <= settledTo; ++i) {
    double l = 0, h = 0;
    ++read_;
    if (read(i, l, h)) Push(i, l, h);
  }
  end_ = std::max(end_, settledTo + 1);
  bool found = !lows_.empty();
  if (found) {
    lo = lows_.front().Value;
    hi = highs_.front().Value;
  }
  // The points that may still change.
  for (int i = std::max(from, end_); i <= to; ++i) {
    double l = 0, h = 0;
    ++read_;
    if (!read(i, l, h)) continue;
    lo = found ? std::min(lo, l) : l;
    hi = found ? std::max(hi, h) : h;
    found = true;
  }
  return found;
}

}  // namespace qv
