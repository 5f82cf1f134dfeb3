/*
 * Add keeps the set and the slot only when AddSubscriber succeeds, so a failed Add returns an
 * empty value. The moves pass the set, slot and token over and leave the source empty. Remove,
 * which the move assignment calls first, always leaves the value empty, registered or not.
 */
#include "TLiveSubscription.h"

#include <utility>

#include "dispatch/TSubscribeItems.h"

namespace qv {

TLiveSubscription TLiveSubscription::Add(TSubscribeItems& set, std::int32_t index, IDispatcher& subscriber) {
  TLiveSubscription s;
  if (AddSubscriber(set.DispatcherAt(index), &subscriber, s.token_)) {
    s.set_ = &set;
    s.index_ = index;
  }
  return s;
}

TLiveSubscription::TLiveSubscription(TLiveSubscription&& other) noexcept
    : set_(std::exchange(other.set_, nullptr)),
      index_(std::exchange(other.index_, -1)),
      token_(std::move(other.token_)) {
  // A moved-from string is valid but unspecified; clearing it makes the source's Empty true, so
  // its destructor removes nothing.
  other.token_.clear();
}

TLiveSubscription& TLiveSubscription::operator=(TLiveSubscription&& other) noexcept {
  if (this != &other) {
    Remove();
    set_ = std::exchange(other.set_, nullptr);
    index_ = std::exchange(other.index_, -1);
    token_ = std::move(other.token_);
    other.token_.clear();
  }
  return *this;
}

void TLiveSubscription::Remove() {
  if (set_ && !token_.empty()) RemoveSubscriber(set_->DispatcherAt(index_), token_);
  set_ = nullptr;
  index_ = -1;
  token_.clear();
}

}  // namespace qv
