#pragma once
// One registration of a chart in a subscription set (RTItems or OfflineItems): the set,
// the symbol's slot and the dispatcher's token. Move-only; its end (Remove, a new value
// moved in, or the destructor) takes the registration out, so a frame can never leave a
// subscriber behind it in the dispatcher.
//
// The slot's list is looked up again on removal: a reset of the set replaces its lists,
// and a token from before the reset then removes nothing (tokens are unique for the run).

#include <cstdint>
#include <string>

namespace qv {

class IDispatcher;
struct TSubscribeItems;

class TLiveSubscription {
 public:
  TLiveSubscription() = default;
  // Adds subscriber to the set's active slot index; empty when the slot is not active.
  static TLiveSubscription Add(TSubscribeItems& set, std::int32_t index, IDispatcher& subscriber);
  ~TLiveSubscription() { Remove(); }
  TLiveSubscription(TLiveSubscription&& other) noexcept;
  TLiveSubscription& operator=(TLiveSubscription&& other) noexcept;
  TLiveSubscription(const TLiveSubscription&) = delete;
  TLiveSubscription& operator=(const TLiveSubscription&) = delete;

  void Remove();
  bool Empty() const { return token_.empty(); }
  const std::string& Token() const { return token_; }
  std::int32_t Index() const { return index_; }
  const TSubscribeItems* Set() const { return set_; }

 private:
  TSubscribeItems* set_ = nullptr;
  std::int32_t index_ = -1;
  std::string token_;
};

}  // namespace qv
