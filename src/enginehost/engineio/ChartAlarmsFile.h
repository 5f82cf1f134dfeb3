#pragma once
// The alarms of a chart window, kept in the window's section of the profile's
// WindowsInfo.txt (keys AlarmsCount, AlarmSerie<i>, AlarmType<i>, AlarmValue<i>,
// AlarmSound<i>, AlarmReloadSound<i>, AlarmEnable<i>).

#include <string>
#include <vector>

#include "TAlarmSetting.h"
#include "app/WindowsInfo.h"

namespace qv {

class TCalcClass;

// The most alarms a window keeps: a larger count read is damage, taken as this.
inline constexpr long long MaxChartAlarms = 1000;

// The alarm rows of one window section; a missing section gives none. Values that are no
// number take the key's default.
std::vector<TAlarmSetting> ReadChartAlarms(const IniFile& ini, const std::string& key);
// The same from a file; a missing file, or one LoadWindowsInfo refuses, gives none.
std::vector<TAlarmSetting> ReadChartAlarms(const std::string& file, const std::string& key);

// Writes the rows into the window's section in one save, numbered by their position:
// AlarmsCount, then each row's series and type, and its other keys only when the row is
// a real alarm (series not 4, type not 3). Every other key of the section stays, also
// those of a longer list written before (never read again). Thresholds use ".".
void WriteChartAlarms(IniFile& ini, const std::string& key, const std::vector<TAlarmSetting>& rows);
// The same into a file: read whole, changed, saved once. Throws when the file exists and
// cannot be read (or is refused for its bounds), or the result would be refused or cannot
// be written: the file is rewritten whole, so a part of it is never written in its place.
void WriteChartAlarms(const std::string& file, const std::string& key, const std::vector<TAlarmSetting>& rows);

// Refills the engine's alarm list from the window's section of the current profile's
// WindowsInfo.txt; an empty key only clears it.
void LoadChartAlarms(TCalcClass& engine, const std::string& key);

}  // namespace qv
