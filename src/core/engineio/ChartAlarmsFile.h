#pragma once
// The alarms of a chart window, kept in the window's section of the profile's
// WindowsInfo.txt (keys AlarmsCount, AlarmSerie<i>, AlarmType<i>, AlarmValue<i>,
// AlarmSound<i>, AlarmReloadSound<i>, AlarmEnable<i>).

#include <string>
#include <vector>

#include "TAlarmSetting.h"

namespace qv {

class IniFile;
class TCalcClass;

// The current profile's WindowsInfo.txt.
std::string WindowsInfoFile();

// The alarm rows of one window section; a missing section gives none. Values that are no
// number take the key's default.
std::vector<TAlarmSetting> ReadChartAlarms(const IniFile& ini, const std::string& key);
// The same from a file; a missing or unreadable file gives none.
std::vector<TAlarmSetting> ReadChartAlarms(const std::string& file, const std::string& key);

// Refills the engine's alarm list from the window's section of the current profile's
// WindowsInfo.txt; an empty key only clears it.
void LoadChartAlarms(TCalcClass& engine, const std::string& key);

}  // namespace qv
