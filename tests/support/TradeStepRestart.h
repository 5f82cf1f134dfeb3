#pragma once
// The program stops and starts again, as the trade step sees it: what it holds for a slot
// goes to its file (a kill leaves the file as the step last wrote it), the memory of it is
// gone (a new process), and the instrument's next slot (a fresh record, as a new
// subscription leaves it) takes it back from the file. The program's folder is a temporary
// one where the test has none.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "MarketRecords.h"
#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TradeStepMemory.h"

namespace qvtest {

inline void EnsureProgramFolder() {
  if (qv::AppPath.empty()) qv::AppPath = ::testing::TempDir() + "qv_restart_" + std::to_string(::getpid()) + "/";
}

// The step's file and memory gone, as on a machine the program never ran on.
inline void ForgetTheTradeStep() {
  EnsureProgramFolder();
  qv::ResetTradeStepMemory();
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(qv::AppPath) / "QVSettings" / "QVTradeStep.ini", ec);
}

// killed: the program ends without writing what changed since the step last wrote.
inline void RestartTheProgram(qv::TSubscribeItems& set, std::int32_t slot, bool killed = false) {
  EnsureProgramFolder();
  qv::TBlockRT& rt = set.BlockRT[static_cast<std::size_t>(slot)];
  if (!killed) qv::FlushTradeStepMemory();
  qv::ResetTradeStepMemory();
  qv::TBlockRT fresh;
  fresh.CodDB = rt.CodDB;
  fresh.LinkIB = rt.LinkIB;
  for (int s = 0; s < 3; ++s) fresh.Bars[s].BarSize = rt.Bars[s].BarSize;
  qv::RestoreTradeStep(fresh);
  rt = std::move(fresh);
}

}  // namespace qvtest
