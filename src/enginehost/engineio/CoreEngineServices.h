#pragma once
// The services of the engines that the engine host runs itself (the store's rebuilds and engine
// logs): the wall clock and the program's trace file; no sound, no export.

#include "EngineInterfaces.h"

namespace qv {

const EngineServices& CoreEngineServices();

}  // namespace qv
