/*
 * Calls DispatchData on each of the n targets in order.
 */
#include "PlainLoop.h"

void PlainLoop(qv::IDispatcher* const* targets, int n, qv::TBlockRT& rec) {
  for (int i = 0; i < n; ++i) targets[i]->DispatchData(rec);
}
