#pragma once
// One symbol's subscriber list and the fan-out of live, quote and replayed records.
//
// GUI thread only: the sources post their parsed events to the GUI thread, which alone
// changes the shared records and the lists. A subscriber may add or remove subscribers
// (itself included) and even reset the subscription sets during its own callback: the
// walk in progress skips what was removed, never calls anybody twice, and delivers
// nothing to subscribers added after it started. A dispatch allocates nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dispatchers.h"
#include "MarketRecords.h"

namespace qv {

class TDispatchData {
 public:
  TDispatchData() = default;
  TDispatchData(const TDispatchData&) = delete;
  TDispatchData& operator=(const TDispatchData&) = delete;

  // Entries in subscription order. While a walk runs, removed entries stay in place
  // without subscriber and token until the walk ends.
  std::size_t Size() const { return subs_.size(); }
  IDispatcher* SubscriberAt(std::size_t i) const { return subs_[i]; }  // not owned
  const std::string& TokenAt(std::size_t i) const { return tokens_[i]; }
  // Subscribers that would receive the next record.
  std::size_t SubscriberCount() const;
  // Number of the last token handed out to this list, -1 before the first.
  std::int64_t LastToken = -1;

 private:
  friend bool AddSubscriber(TDispatchData*, IDispatcher*, std::string&);
  friend void RemoveSubscriber(TDispatchData*, const std::string&);
  friend void DropAllSubscribers(TDispatchData&);
  template <class Call>
  friend void WalkSubscribers(TDispatchData*, const char*, Call&&);

  void Forget(std::size_t i);
  void Compact();

  // Parallel arrays: the walk reads only the subscriber pointers.
  std::vector<IDispatcher*> subs_;
  std::vector<std::string> tokens_;
  int walking_ = 0;
  bool holes_ = false;
};

// Appends the subscriber with a new token "tok_N"; N is unique for the whole run of the
// program, so a token kept across a reset can never remove somebody else. False (and
// nothing added) for a missing list or subscriber.
bool AddSubscriber(TDispatchData* list, IDispatcher* subscriber, std::string& token);
// Removes the subscriber with that token; an empty or unknown token does nothing.
void RemoveSubscriber(TDispatchData* list, const std::string& token);

// Fan-out in subscription order. A subscriber that throws is removed and the walk goes
// on with the next one. A missing list (slot not active) delivers nothing.
void DispatchBlockRT(TDispatchData* list, TBlockRT& record);
void DispatchBlockBA(TDispatchData* list, const TBlockBA& record);
void DispatchBlockOffline(TDispatchData* list, const TBlockRT& record);

// Drops every subscription of the list (the sets' resets).
void DropAllSubscribers(TDispatchData& list);
// True while any fan-out is running.
bool DispatchInProgress();
// Keeps what a reset during a fan-out replaced (old lists and shared records that the walk
// and the source that started it still point to) until the next reset outside any
// fan-out; outside a fan-out it drops `old` at once.
void RetireAfterDispatch(std::shared_ptr<void> old);

}  // namespace qv
