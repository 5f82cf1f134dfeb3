#pragma once
// One chart alarm: a watched engine value, its comparison and threshold, and the sound
// it plays.

#include <cstdint>
#include <string>

namespace qv {

enum TAlarmType : std::uint8_t { TaMinoreDi = 0, TaMaggiorDi = 1, TaFormula = 2, TaNone = 3 };

enum TSerieAlarm : std::uint8_t {
  TsAccelerazione = 0,
  TsPBA = 1,
  TsOverShooting = 2,
  TsAcc10 = 3,
  TsAltro = 4
};

struct TAlarmsRec {
  // The watched value of the engine: Value for the numeric series, Flag for TsOverShooting.
  const double* Value = nullptr;
  const bool* Flag = nullptr;
  // Set when Value may say nothing: it is watched only while *Known holds.
  const bool* Known = nullptr;
  TAlarmType AlarmType = TaMinoreDi;
  double Threshold = 0;
  TSerieAlarm Serie = TsAccelerazione;
  std::string SoundFile;
  std::int32_t ReloadPercent = 0;  // re-arm distance in percent of Threshold
  bool Enabled = false;
  bool Fired = false;
  double ReArmLevel = 0;
  std::int32_t FormulaCount = -1;  // checks while over-shooting; -1 = reset
};

}  // namespace qv
