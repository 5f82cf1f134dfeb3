#pragma once
#include "Dispatchers.h"

// The floor: the same virtual calls in a plain loop. Kept in its own file, where no
// subscriber class is visible, so that the compiler cannot turn the calls into inlined
// code for a guessed class.
void PlainLoop(qv::IDispatcher* const* targets, int n, qv::TBlockRT& rec);
