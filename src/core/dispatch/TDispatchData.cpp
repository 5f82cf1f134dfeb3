/*
 * Keeps each symbol's subscribers and tokens in two parallel vectors and fans records out to them.
 * During a walk, removals only blank an entry, leaving a hole so the walk's indices stay valid;
 * the outermost walk on a list compacts the holes away when it ends. A per-list counter (walking_)
 * and a global counter (activeWalks) record which walks are running. The global counter also
 * decides whether objects replaced by a reset are kept in retired or released.
 */
#include "dispatch/TDispatchData.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <exception>

#include <QCoreApplication>
#include <QThread>

#include "util/Trace.h"

namespace qv {

namespace {

// Shared by all lists, so no two lists ever hand out the same token number.
std::atomic<std::int64_t> nextToken{0};
int activeWalks = 0;
std::vector<std::shared_ptr<void>> retired;

void AssertGuiThread() {
#ifndef NDEBUG
  if (QCoreApplication* app = QCoreApplication::instance()) assert(QThread::currentThread() == app->thread());
#endif
}

void TraceDropped(const char* where, const char* what) {
  WriteTrace(std::string(where) + " : " + what);
}

}  // namespace

std::size_t TDispatchData::SubscriberCount() const {
  return static_cast<std::size_t>(
      std::count_if(subs_.begin(), subs_.end(), [](const IDispatcher* s) { return s != nullptr; }));
}

// Erasing during a walk would shift later entries under the walk's index; blanking the entry
// instead lets the walk skip it.
void TDispatchData::Forget(std::size_t i) {
  if (walking_ > 0) {
    subs_[i] = nullptr;
    tokens_[i].clear();
    holes_ = true;
  } else {
    subs_.erase(subs_.begin() + static_cast<std::ptrdiff_t>(i));
    tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Moves the surviving entries forward in order: [A, hole, B] becomes [A, B], with each token moved
// along with its subscriber.
void TDispatchData::Compact() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < subs_.size(); ++i) {
    if (!subs_[i]) continue;
    if (kept != i) {
      subs_[kept] = subs_[i];
      tokens_[kept] = std::move(tokens_[i]);
    }
    ++kept;
  }
  subs_.resize(kept);
  tokens_.resize(kept);
  holes_ = false;
}

bool AddSubscriber(TDispatchData* list, IDispatcher* subscriber, std::string& token) {
  if (!list || !subscriber) return false;
  AssertGuiThread();
  try {
    // The counter advances even if a push_back below fails, so a number is never reused.
    const std::int64_t n = nextToken.fetch_add(1);
    std::string t = "tok_" + std::to_string(n);
    list->tokens_.push_back(t);
    try {
      list->subs_.push_back(subscriber);
    } catch (...) {
      // Undoing the token push keeps both vectors the same length when the subscriber push fails.
      list->tokens_.pop_back();
      throw;
    }
    list->LastToken = n;
    token = std::move(t);
    return true;
  } catch (...) {
    return false;
  }
}

void RemoveSubscriber(TDispatchData* list, const std::string& token) {
  if (!list || token.empty()) return;
  AssertGuiThread();
  for (std::size_t i = 0; i < list->subs_.size(); ++i) {
    // Blanked entries are skipped because their tokens were cleared.
    if (list->subs_[i] && list->tokens_[i] == token) {
      list->Forget(i);
      return;
    }
  }
}

void DropAllSubscribers(TDispatchData& list) {
  // The same blanking as Forget, applied to every entry while a walk is running.
  if (list.walking_ > 0) {
    for (std::size_t i = 0; i < list.subs_.size(); ++i) {
      list.subs_[i] = nullptr;
      list.tokens_[i].clear();
    }
    list.holes_ = true;
  } else {
    list.subs_.clear();
    list.tokens_.clear();
  }
}

bool DispatchInProgress() { return activeWalks > 0; }

void RetireAfterDispatch(std::shared_ptr<void> old) {
  // Kept past the walk too: the source that started it may still write to its record
  // after the fan-out returns. Outside any walk nobody can point into older generations.
  if (activeWalks > 0)
    retired.push_back(std::move(old));
  else
    retired.clear();
}

// Entries appended during the walk are not reached (the count is taken at the start);
// entries removed during it have no subscriber any more and are skipped.
template <class Call>
void WalkSubscribers(TDispatchData* list, const char* where, Call&& call) {
  if (!list) return;
  AssertGuiThread();
  // Entries appended by callbacks lie beyond n; after a compaction they could only come from the
  // outermost walk ending, and that happens after this loop.
  const std::size_t n = list->subs_.size();
  ++list->walking_;
  ++activeWalks;
  for (std::size_t i = 0; i < n; ++i) {
    IDispatcher* s = list->subs_[i];
    if (!s) continue;
    try {
      call(*s);
    } catch (const std::exception& e) {
      // The callback may already have removed itself, which blanks its entry, so only an entry
      // still holding this subscriber is forgotten.
      if (list->subs_[i] == s) list->Forget(i);
      TraceDropped(where, e.what());
    } catch (...) {
      if (list->subs_[i] == s) list->Forget(i);
      TraceDropped(where, "unknown error");
    }
  }
  // Only the outermost walk on this list compacts it, since nested walks still index the list by
  // its old positions.
  if (--list->walking_ == 0 && list->holes_) list->Compact();
  --activeWalks;
}

void DispatchBlockRT(TDispatchData* list, TBlockRT& record) {
  WalkSubscribers(list, "DispatchBlockRT", [&record](IDispatcher& s) { s.DispatchData(record); });
}

void DispatchBlockBA(TDispatchData* list, const TBlockBA& record) {
  WalkSubscribers(list, "DispatchBlockBA", [&record](IDispatcher& s) { s.DispatchBidAsk(record); });
}

void DispatchBlockOffline(TDispatchData* list, const TBlockRT& record) {
  WalkSubscribers(list, "DispatchBlockOffline", [&record](IDispatcher& s) { s.DispatchOfflineData(record); });
}

}  // namespace qv
