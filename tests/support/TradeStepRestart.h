#pragma once
// The program stops and starts again, as the trade step sees it: what it knows of a slot
// goes to its file (a kill leaves the file as the memory's writer last wrote it: the level
// the step moved to since its last flush is lost), the memory of it is gone (a new
// process), and the instrument's next slot (a fresh record, as a new subscription leaves
// it) takes it back from the file. The program's folder is a temporary one where the test
// has none.

#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "MarketRecords.h"
#include "core/TempAppPath.h"
#include "tradestep/TradeStep.h"
#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "tradestep/TradeStepMemory.h"
#include "sources/TradeIntake.h"

namespace qvtest {

inline void EnsureProgramFolder() {
  if (!qv::AppPath.empty()) return;
  qv::AppPath = OwnFolder();
}

// The step's file and memory gone, as on a machine the program never ran on.
inline void ForgetTheTradeStep() {
  EnsureProgramFolder();
  qv::ResetTradeStepMemory();
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(qv::AppPath) / "QVSettings" / "QVTradeStep.ini", ec);
}

// The slot's records and step as a new process finds them: nothing but what the memory kept.
inline void FreshSlot(qv::TSubscribeItems& set, std::int32_t slot) {
  const auto i = static_cast<std::size_t>(slot);
  qv::TBlockRT& rt = set.BlockRT[i];
  qv::TBlockRT fresh;
  fresh.CodDB = rt.CodDB;
  fresh.LinkIB = rt.LinkIB;
  for (int s = 0; s < 3; ++s) fresh.Bars[s].BarSize = rt.Bars[s].BarSize;
  qv::TTradeStep step;
  if (qv::RestoreTradeStep(set.Symbols[i], step)) fresh.CumVolume = step.DayVolume;
  rt = std::move(fresh);
  set.Steps[i] = std::move(step);
}

// killed: the program ends without handing its steps' last moves to the memory.
inline void RestartTheProgram(qv::TSubscribeItems& set, std::int32_t slot, bool killed = false) {
  EnsureProgramFolder();
  if (!killed) qv::FlushTradeSteps(set);
  qv::ResetTradeStepMemory();
  FreshSlot(set, slot);
}

}  // namespace qvtest
