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
      std::count_if(list_.begin(), list_.end(), [](const Entry& e) { return e.Subscriber != nullptr; }));
}

void TDispatchData::Forget(std::size_t i) {
  if (walking_ > 0) {
    list_[i].Subscriber = nullptr;
    list_[i].Token.clear();
    holes_ = true;
  } else {
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TDispatchData::Compact() {
  std::erase_if(list_, [](const Entry& e) { return e.Subscriber == nullptr; });
  holes_ = false;
}

bool AddSubscriber(TDispatchData* list, IDispatcher* subscriber, std::string& token) {
  if (!list || !subscriber) return false;
  AssertGuiThread();
  try {
    const std::int64_t n = nextToken.fetch_add(1);
    std::string t = "tok_" + std::to_string(n);
    list->list_.push_back({t, subscriber});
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
  auto& l = list->list_;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].Subscriber && l[i].Token == token) {
      list->Forget(i);
      return;
    }
  }
}

void DropAllSubscribers(TDispatchData& list) {
  if (list.walking_ > 0) {
    for (auto& e : list.list_) {
      e.Subscriber = nullptr;
      e.Token.clear();
    }
    list.holes_ = true;
  } else {
    list.list_.clear();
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
  const std::size_t n = list->list_.size();
  ++list->walking_;
  ++activeWalks;
  for (std::size_t i = 0; i < n; ++i) {
    IDispatcher* s = list->list_[i].Subscriber;
    if (!s) continue;
    try {
      call(*s);
    } catch (const std::exception& e) {
      if (list->list_[i].Subscriber == s) list->Forget(i);
      TraceDropped(where, e.what());
    } catch (...) {
      if (list->list_[i].Subscriber == s) list->Forget(i);
      TraceDropped(where, "unknown error");
    }
  }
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
