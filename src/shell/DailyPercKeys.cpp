/*
 * Writes and reads a chart window's daily-comparison record as keys in one section of an IniFile.
 * The writer stores a title count, then a title and an analysis for each index, then the text
 * fields, both dates as dd/mm/yyyy, the DB_LastToday flag and the operator. The reader goes the
 * other way. When the count is not positive it returns the record as default-built. A date that is
 * missing or cannot be parsed becomes today, and DB_LastToday replaces the end date with today.
 * Both functions must use the same key names.
 */
#include "DailyPercKeys.h"

#include "ProfileKeys.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"

namespace qv {

namespace {

// Dates are stored as days only, in one fixed form whatever the locale.
constexpr const char* DateFormat = "dd/mm/yyyy";

// A parsed date is cut to its day with DateOf. Missing or unparsable text returns the caller's
// today, which the reader has already cut to its day.
DateTime ReadDate(const IniFile& ini, const std::string& section, const char* key, DateTime today) {
  const std::string text = ini.Get(section, key, "");
  if (text.empty()) return today;
  const auto d = ParseDateTime(text);
  return d ? DateOf(*d) : today;
}

}  // namespace

void WriteDailyPercKeys(IniFile& ini, const std::string& section, const TDailyPercInfo& info) {
  const std::size_t count = info.Titles ? info.Titles->size() : 0;
  ini.Set(section, "DP_NumTit", std::to_string(count));
  for (std::size_t i = 0; i < count; ++i) {
    ini.Set(section, "DP_Tit" + std::to_string(i), (*info.Titles)[i]);
    // Analyses may be null or shorter than Titles. With 3 titles and 1 analysis, DP_Ana1 and
    // DP_Ana2 are written empty, so the reader rebuilds two lists of the same length.
    const bool hasAnalysis = info.Analyses && i < info.Analyses->size();
    ini.Set(section, "DP_Ana" + std::to_string(i), hasAnalysis ? (*info.Analyses)[i] : std::string());
  }
  ini.Set(section, "DP_Ben", info.DP_Ben);
  ini.Set(section, "DP_BenA", info.DP_BenA);
  ini.Set(section, "DP_Caption", info.DP_Caption);
  ini.Set(section, "DP_DTFrom", FormatDateTime(DateFormat, info.DP_DTFrom));
  ini.Set(section, "DP_DateTo", FormatDateTime(DateFormat, info.DP_DateTo));
  ini.Set(section, "DB_LastToday", info.DB_LastToday ? "1" : "0");
  ini.Set(section, "DP_Operator", std::to_string(info.DP_Operator));
}

TDailyPercInfo ReadDailyPercKeys(const IniFile& ini, const std::string& section, DateTime today) {
  TDailyPercInfo info;
  const int count = StrictInt(ini.Get(section, "DP_NumTit", "0"));
  // Returns before the lists are created, so the record keeps its defaults.
  if (count <= 0) return info;
  // Cut once here, so both date fallbacks and the DB_LastToday override hold no time of day.
  today = DateOf(today);
  info.Titles = std::make_shared<std::vector<std::string>>();
  info.Analyses = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < count; ++i) {
    info.Titles->push_back(ini.Get(section, "DP_Tit" + std::to_string(i), ""));
    info.Analyses->push_back(ini.Get(section, "DP_Ana" + std::to_string(i), ""));
  }
  info.DP_Ben = ini.Get(section, "DP_Ben", "");
  info.DP_BenA = ini.Get(section, "DP_BenA", "");
  info.DP_Caption = ini.Get(section, "DP_Caption", "");
  info.DP_DTFrom = ReadDate(ini, section, "DP_DTFrom", today);
  info.DP_DateTo = ReadDate(ini, section, "DP_DateTo", today);
  // The default "1" means a section without this key takes today as its end date.
  info.DB_LastToday = ProfileBool(ini.Get(section, "DB_LastToday", "1"));
  // The cast to uint8 wraps any value outside 0..255.
  info.DP_Operator = static_cast<std::uint8_t>(StrictInt(ini.Get(section, "DP_Operator", "0")));
  // Runs after DP_DateTo was read, so it overrides the stored end date.
  if (info.DB_LastToday) info.DP_DateTo = today;
  return info;
}

}  // namespace qv
