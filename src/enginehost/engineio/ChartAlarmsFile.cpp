/*
 * Reads and writes a chart window's alarm list as numbered keys in one section of the
 * window-layout ini, and refills an engine's alarm list from it. Reading takes AlarmsCount, capped
 * at MaxAlarms, then builds one row per index, with a default for each missing or unreadable key.
 * Writing sets the count and each row's keys by position and removes no other key. The file forms
 * load the whole ini, hand it to the IniFile forms and, when writing, save it back once.
 */
#include "engineio/ChartAlarmsFile.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "TAlarmClass.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

namespace {

// The keys of one alarm; the row's number follows the name.
constexpr const char* CountKey = "AlarmsCount";
constexpr const char* SerieKey = "AlarmSerie";
constexpr const char* TypeKey = "AlarmType";
constexpr const char* ValueKey = "AlarmValue";
constexpr const char* SoundKey = "AlarmSound";
constexpr const char* ReloadKey = "AlarmReloadSound";
constexpr const char* EnableKey = "AlarmEnable";

// More rows than any window holds: a damaged count must not make the reader loop for long.
constexpr long long MaxAlarms = MaxChartAlarms;
// A window's section holds that many alarms beside the hundred or so keys of its description.
static_assert(1 + 6 * MaxAlarms + 100 <= MaxLayoutSectionLines);

// A missing key gives def. Present text is trimmed first, and text TextToInt rejects also gives
// def: " 7 " reads as 7, "x" as def.
long long IntOf(const IniFile& ini, const std::string& section, const std::string& key, long long def) {
  const auto text = ini.Get(section, key);
  if (!text) return def;
  const auto v = TextToInt(Trim(*text));
  return v ? *v : def;
}

// Same rule as IntOf, for a floating-point value.
double FloatOf(const IniFile& ini, const std::string& section, const std::string& key, double def) {
  const auto text = ini.Get(section, key);
  if (!text) return def;
  const auto v = TextToFloat(Trim(*text));
  return v ? *v : def;
}

// Saturates rather than wraps: 5000000000 becomes 2147483647 and -5000000000 becomes -2147483648.
std::int32_t ClampToInt(long long v) {
  return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

std::vector<TAlarmSetting> ReadChartAlarms(const IniFile& ini, const std::string& key) {
  std::vector<TAlarmSetting> rows;
  // An empty key or an absent section gives an empty list without reading any count.
  if (key.empty() || !ini.HasSection(key)) return rows;
  // A missing or unreadable count reads as 0. A negative count also yields no rows, since the loop
  // below never runs.
  long long n = IntOf(ini, key, CountKey, 0);
  if (n > MaxAlarms) {
    WriteTrace("LoadChartAlarms : AlarmsCount " + std::to_string(n) + " in [" + key + "] taken as " +
               std::to_string(MaxAlarms));
    n = MaxAlarms;
  }
  for (long long i = 0; i < n; ++i) {
    const std::string s = std::to_string(i);
    TAlarmSetting a;
    // Series 4 and type 3 are the values WriteChartAlarms treats as a placeholder. A row without
    // its other keys therefore reads back with Value 0, no sound, reload 10 and disabled.
    a.Serie = ClampToInt(IntOf(ini, key, SerieKey + s, 4));
    a.AlarmType = ClampToInt(IntOf(ini, key, TypeKey + s, 3));
    a.Value = FloatOf(ini, key, ValueKey + s, 0);
    a.Sound = ini.Get(key, SoundKey + s, "");
    a.ReloadPercent = ClampToInt(IntOf(ini, key, ReloadKey + s, 10));
    // Any nonzero integer enables; missing or unreadable text gives disabled.
    a.Enabled = IntOf(ini, key, EnableKey + s, 0) != 0;
    rows.push_back(std::move(a));
  }
  return rows;
}

std::vector<TAlarmSetting> ReadChartAlarms(const std::string& file, const std::string& key) {
  // An empty key returns before the file is touched.
  if (key.empty()) return {};
  IniFile ini;
  std::vector<TAlarmSetting> rows;
  // A refused file is traced by its reader, once.
  quietly([&] {
    // rows stays empty when LoadWindowsInfo returns false.
    if (LoadWindowsInfo(ini, file)) rows = ReadChartAlarms(ini, key);
  });
  return rows;
}

void WriteChartAlarms(IniFile& ini, const std::string& key, const std::vector<TAlarmSetting>& rows) {
  // The count is the list's size, so rows are numbered 0 to size-1, and a reader stops there even
  // when higher-numbered keys remain.
  ini.Set(key, CountKey, std::to_string(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string s = std::to_string(i);
    const TAlarmSetting& a = rows[i];
    ini.Set(key, SerieKey + s, std::to_string(a.Serie));
    ini.Set(key, TypeKey + s, std::to_string(a.AlarmType));
    // A placeholder row (series 4 or type 3) writes only its series and type.
    if (a.Serie == 4 || a.AlarmType == 3) continue;
    ini.Set(key, ValueKey + s, FloatToText(a.Value));
    ini.Set(key, SoundKey + s, a.Sound);
    ini.Set(key, ReloadKey + s, std::to_string(a.ReloadPercent));
    ini.Set(key, EnableKey + s, a.Enabled ? "1" : "0");
  }
}

void WriteChartAlarms(const std::string& file, const std::string& key, const std::vector<TAlarmSetting>& rows) {
  if (key.empty()) return;
  IniFile ini;
  // The existing file is loaded first so that every other section survives the whole-file save.
  LoadWindowsInfo(ini, file);
  WriteChartAlarms(ini, key, rows);
  // Creates the profile folder before saving, for a file not yet on disk.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  SaveWindowsInfo(ini, file);
}

// TCalcClass.h is not included here: its tolerant comparisons share names with util/Text.h.
void LoadChartAlarms(TCalcClass& engine, const std::string& key) {
  // An empty key passes an empty list, so ApplyChartAlarms leaves the engine with no alarms and no
  // file is read.
  ApplyChartAlarms(engine, key.empty() ? std::vector<TAlarmSetting>{} : ReadChartAlarms(WindowsInfoFile(), key));
}

}  // namespace qv
