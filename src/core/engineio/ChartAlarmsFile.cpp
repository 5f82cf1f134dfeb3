/*
 * Reads the alarm rows of one chart window from an INI section and hands them to the engine. Each
 * row is read field by field, and a missing or non-numeric value takes that field's default, so a
 * damaged section still gives rows. The file overload loads the file and reads the section;
 * LoadChartAlarms picks the current profile's WindowsInfo.txt and passes the result to
 * ApplyChartAlarms.
 */
#include "engineio/ChartAlarmsFile.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "TAlarmClass.h"
#include "app/Globals.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// More rows than any window holds: a damaged count must not make the reader loop for long.
constexpr long long MaxAlarms = 1000;

// Text is trimmed before parsing, so " 12 " reads as 12; a missing key or text that is no integer
// gives def.
long long IntOf(const IniFile& ini, const std::string& section, const std::string& key, long long def) {
  const auto text = ini.Get(section, key);
  if (!text) return def;
  const auto v = TextToInt(Trim(*text));
  return v ? *v : def;
}

double FloatOf(const IniFile& ini, const std::string& section, const std::string& key, double def) {
  const auto text = ini.Get(section, key);
  if (!text) return def;
  const auto v = TextToFloat(Trim(*text));
  return v ? *v : def;
}

// Out-of-range values saturate instead of wrapping: 5000000000 becomes 2147483647.
std::int32_t ClampToInt(long long v) {
  return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::string WindowsInfoFile() { return (std::filesystem::path(CurProfile.ProfileDir) / "WindowsInfo.txt").string(); }

std::vector<TAlarmSetting> ReadChartAlarms(const IniFile& ini, const std::string& key) {
  std::vector<TAlarmSetting> rows;
  if (key.empty() || !ini.HasSection(key)) return rows;
  // A negative count makes the loop below run zero times, so it gives no rows.
  long long n = IntOf(ini, key, "AlarmsCount", 0);
  if (n > MaxAlarms) {
    WriteTrace("LoadChartAlarms : AlarmsCount " + std::to_string(n) + " in [" + key + "] taken as " +
               std::to_string(MaxAlarms));
    n = MaxAlarms;
  }
  for (long long i = 0; i < n; ++i) {
    const std::string s = std::to_string(i);
    TAlarmSetting a;
    // Defaults when a key is missing: Serie 4, AlarmType 3, ReloadPercent 10, Value 0, no sound,
    // disabled.
    a.Serie = ClampToInt(IntOf(ini, key, "AlarmSerie" + s, 4));
    a.AlarmType = ClampToInt(IntOf(ini, key, "AlarmType" + s, 3));
    a.Value = FloatOf(ini, key, "AlarmValue" + s, 0);
    a.Sound = ini.Get(key, "AlarmSound" + s, "");
    a.ReloadPercent = ClampToInt(IntOf(ini, key, "AlarmReloadSound" + s, 10));
    // Any nonzero integer enables the row; text that is no number disables it.
    a.Enabled = IntOf(ini, key, "AlarmEnable" + s, 0) != 0;
    rows.push_back(std::move(a));
  }
  return rows;
}

std::vector<TAlarmSetting> ReadChartAlarms(const std::string& file, const std::string& key) {
  if (key.empty()) return {};
  IniFile ini;
  std::vector<TAlarmSetting> rows;
  guarded("TAlarmClass.LoadChartAlarms", [&] {
    // The rows stay empty when LoadExisting returns false.
    if (ini.LoadExisting(file)) rows = ReadChartAlarms(ini, key);
  });
  return rows;
}

// TCalcClass.h is not included here: its tolerant comparisons share names with util/Text.h.
void LoadChartAlarms(TCalcClass& engine, const std::string& key) {
  // An empty key skips the file and applies an empty list, which clears the engine's alarms.
  ApplyChartAlarms(engine, key.empty() ? std::vector<TAlarmSetting>{} : ReadChartAlarms(WindowsInfoFile(), key));
}

}  // namespace qv
