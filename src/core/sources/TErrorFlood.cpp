/*
 * windows_ holds one open window per code, others_ one shared window for codes beyond the cap, and
 * logged_ the times of the lines let through. Admit decides each message, and TakeEnded turns the
 * windows that are over into summaries and closes them.
 */
#include "sources/TErrorFlood.h"

#include <algorithm>

namespace qv {

std::vector<TErrorFlood::Summary> TErrorFlood::TakeEnded(Clock::time_point now, bool flushAll) {
  std::vector<const OpenWindow*> ended;
  auto over = [&](const OpenWindow& w) { return flushAll || now - w.Start >= Window; };
  for (const auto& [code, w] : windows_)
    if (over(w) && w.Repeats.Count > 0) ended.push_back(&w);
  if (others_.Repeats.Count > 0 && over(others_)) ended.push_back(&others_);
  std::sort(ended.begin(), ended.end(), [](const OpenWindow* a, const OpenWindow* b) {
    if (a->Start != b->Start) return a->Start < b->Start;
    // With equal starts, code windows come before the others' window, and code windows are in code
    // order.
    return a->Repeats.OtherCodes == b->Repeats.OtherCodes ? a->Repeats.Code < b->Repeats.Code : b->Repeats.OtherCodes;
  });
  std::vector<Summary> out;
  out.reserve(ended.size());
  for (const OpenWindow* w : ended) out.push_back(w->Repeats);
  // Windows without repeats are erased too. Until then, a new message of their code is only
  // counted, which is why TakeEnded must come first.
  std::erase_if(windows_, [&](const auto& kv) { return over(kv.second); });
  if (over(others_)) others_.Repeats.Count = 0;
  return out;
}

void TErrorFlood::Count(OpenWindow& w, const std::string& message, Clock::time_point now) {
  if (w.Repeats.Count == 0 && w.Repeats.OtherCodes) w.Start = now;  // the others' window opens
  ++w.Repeats.Count;
  w.Repeats.LastMessage = message;
}

bool TErrorFlood::Admit(int code, const std::string& message, Clock::time_point now) {
  if (auto it = windows_.find(code); it != windows_.end()) {
    Count(it->second, message, now);
    return false;
  }
  while (!logged_.empty() && now - logged_.front() >= Window) logged_.pop_front();
  // Example: with 20 lines let through within the last second, a 21st new code is counted into
  // others_ and not logged.
  if (logged_.size() >= MaxCodesPerSecond) {
    Count(others_, message, now);
    return false;
  }
  logged_.push_back(now);
  windows_.emplace(code, OpenWindow{now, Summary{code, false, 0, {}}});
  return true;
}

}  // namespace qv
