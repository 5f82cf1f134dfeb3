#pragma once
// The program stops and starts again, as the trade step sees it: what it holds for a slot
// goes to its file, the memory of it is gone (a new process), and the instrument's next slot
// (a fresh record, as a new subscription leaves it) takes it back from the file. The
// program's folder is a temporary one where the test has none.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>

#include "MarketRecords.h"
#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TradeStepMemory.h"

namespace qvtest {

inline void RestartTheProgram(qv::TSubscribeItems& set, std::int32_t slot) {
  if (qv::AppPath.empty()) qv::AppPath = ::testing::TempDir() + "qv_restart_" + std::to_string(::getpid()) + "/";
  qv::TBlockRT& rt = set.BlockRT[static_cast<std::size_t>(slot)];
  qv::TradeStepChanged(true);  // the file written now, as the step writes it at a change
  qv::ResetTradeStepMemory();
  qv::TBlockRT fresh;
  fresh.CodDB = rt.CodDB;
  fresh.LinkIB = rt.LinkIB;
  for (int s = 0; s < 3; ++s) fresh.Bars[s].BarSize = rt.Bars[s].BarSize;
  qv::RestoreTradeStep(fresh);
  rt = std::move(fresh);
}

}  // namespace qvtest
