// Mutable state of each kind a source can hold (see StatePlants.h); compiled alone, as a
// Release build compiles (optimised, a section per symbol), and read by the kept-state list
// from its object file.

#include "support/StatePlants.h"

#include <QGlobalStatic>

#include <string>

namespace qv {

// A global defined in a source.
std::string PlantGlobal = "planted";

// A static member.
struct TPlant {
  static int Count;
};
int TPlant::Count = 0;

// A thread's own.
thread_local int PlantPerThread = 0;

namespace {
// What the setter sets.
int plantLimit = 10;
}  // namespace

void SetPlantLimit(int lines) { plantLimit = lines; }

// A Q_GLOBAL_STATIC: its handle is gone once optimised; Qt's holder keeps the storage.
struct TPlantRegistry {
  std::string names;
};
Q_GLOBAL_STATIC(TPlantRegistry, PlantRegistry)

int PlantCounter() {
  // A function's own, made at its first call.
  static std::string calls;
  calls += '.';
  ++TPlant::Count;
  ++PlantPerThread;
  PlantRegistry()->names += 'x';
  return static_cast<int>(calls.size()) + plantLimit + static_cast<int>(PlantGlobal.size()) + PlantInline +
         PlantSeen(2);
}

}  // namespace qv
