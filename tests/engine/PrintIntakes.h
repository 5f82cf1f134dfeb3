/*
 * Runs every engine intake routine under a display name and the chart style it is paired with, so
 * a test can push the same records through each one in turn. EngineIntakes builds the table once,
 * on first use, and wraps each TCalcClass member routine into one callable shape that takes an
 * engine and one record. EngineIntakeNamed finds an entry by its exact name.
 */
#pragma once
// The engine's intakes of trades as the charts feed them: the chart style of each and the
// routine its records go through. The tests of prints the feed corrects run every one.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "GStyle.h"
#include "MarketRecords.h"
#include "TCalcClass.h"

namespace qv::test {

// One table row. Name is the only key EngineIntakeNamed matches on. Style is the chart style
// paired with the routine. Feed hands one record to an engine.
struct EngineIntake {
  const char* Name;
  std::uint8_t Style;
  std::function<void(TCalcClass&, const TBlockRT&)> Feed;
};

inline const std::vector<EngineIntake>& EngineIntakes() {
  using E = TCalcClass;
  // The immediately called lambda runs once, on the first call, even if first calls race. The
  // returned reference stays valid for the rest of the program.
  static const std::vector<EngineIntake> intakes = [] {
    // Adapts a one-argument member routine into a callable that invokes it on the given engine.
    // The swings row needs two extra false flags, so it is written as its own lambda.
    const auto call = [](void (E::*m)(const TBlockRT&)) { return [m](E& e, const TBlockRT& r) { (e.*m)(r); }; };
    // Neither Style nor Feed identifies a row alone. The three bar styles share AddBarTick, and
    // several styles have a stored and a live routine.
    return std::vector<EngineIntake>{
        {"line, stored", LINEARE, call(&E::AddLineHistRow)},
        {"line, live", LINEARE, call(&E::AddLineLiveTick)},
        {"bars A", CVBARS_A, call(&E::AddBarTick)},
        {"bars B", CVBARS_B, call(&E::AddBarTick)},
        {"bars TT", CVBARS_TT, call(&E::AddBarTick)},
        {"daily bars", CVBARS_DAILY, call(&E::AddDailyLiveTick)},
        {"weekly bars", CVBARS_WEEKLY, call(&E::AddWeeklyLiveTick)},
        {"overshoot", IST_OVERSHOOTING, call(&E::AddOverShootTick)},
        {"five days, stored", IST_5, call(&E::AddTickRowG5)},
        {"five days, live", IST_5, call(&E::AddLiveTickG5)},
        {"five weeks, stored", IST_5WEEKLY, call(&E::AddTickRowW5)},
        {"five weeks, live", IST_5WEEKLY, call(&E::AddLiveTickW5)},
        {"ten days, stored", IST_10, call(&E::AddTickRowG10)},
        {"ten days, live", IST_10, call(&E::AddLiveTickG10)},
        {"ten weeks, live", IST_10WEEKS, call(&E::AddLiveTickW10)},
        {"ten months, stored", IST_10MONTHS, call(&E::AddTickRowM10)},
        {"ten months, live", IST_10MONTHS, call(&E::AddLiveTickM10)},
        {"ten hours", IST_10HOURS, call(&E::AddTickH10)},
        {"swings", IST_10SWING, [](E& e, const TBlockRT& r) { e.AddSwingLevel(r, false, false); }},
        {"bid/ask, stored", BIDASK_H, call(&E::AddBidAskHistRow)},
        {"trend, live", VOL_TEND, call(&E::AddTendenzialeLiveTick)},
    };
  }();
  return intakes;
}

inline const EngineIntake& EngineIntakeNamed(std::string_view name) {
  // Linear scan over whole names. If two names were equal, the first would win.
  for (const EngineIntake& in : EngineIntakes())
    if (name == in.Name) return in;
  // An unknown name throws and carries the name, rather than falling back to some entry.
  throw std::invalid_argument("no engine intake named " + std::string(name));
}

}  // namespace qv::test
