/*
 * Creates the shared reset notice lazily and emits its Reset signal.
 */
#include "dispatch/SubscriptionsReset.h"

namespace qv {

TSubscriptionsReset& SubscriptionsReset() {
  static TSubscriptionsReset notice;
  return notice;
}

void RaiseSubscriptionsReset() { emit SubscriptionsReset().Reset(); }

}  // namespace qv
