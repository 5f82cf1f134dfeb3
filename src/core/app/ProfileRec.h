#pragma once
// The current profile's settings (read from the profiles file by the shell).

#include <array>
#include <cstdint>
#include <string>

#include "Colors.h"
#include "MarketRecords.h"

namespace qv {

inline constexpr int FilterAlarmCount = 10;

struct TProfileRec {
  std::string Nome;
  std::uint8_t Lingua = 0;          // 0 ITA, 1 ENG, 2 FRA, 3 DEU
  std::uint8_t SingleDocument = 0;  // 1 = single-document layout
  std::string ProfileDir;           // ProfilesDir + Nome, no trailing separator
  std::string IB_Ip;
  std::int32_t IB_Port = 0;
  std::string VT_Ip;
  std::string T3_Ip;
  std::int32_t T3_HTTPPort = 0;
  std::int32_t T3_TCPPort = 0;
  std::string T3_OpenText;
  std::string PathImg;
  std::uint8_t AutoConnect = 0;  // 0 none, 1 workstation, 2 Visual Trader
  std::string GLineareIstDivision;
  std::int32_t GMaxLinearData = 0;
  std::int32_t GSwapLinearData = 0;
  TColor GColSfondoLin = 0;
  bool GEnableLinearBlockTrade = false;
  std::string PathDBMySQL;
  std::string BaseHttp;
  std::string BaseUrl;  // "http:/" + BaseHttp
  // The server folder below BaseUrl + "ita/" of the historical percentile picture.
  std::string Acc30PercentiliFolder = "tuvpabrim&";
  std::int32_t DelayDB = 0;
  bool LogoutEnable = false;
  DateTime LogoutTime = 0;  // only the time of day counts
  std::int32_t MainLeft = 0;
  std::int32_t MainTop = 0;
  std::int32_t MainHeight = 0;
  std::int32_t MainWidth = 0;
  std::uint8_t MainWindowState = 0;  // 0 normal, 1 minimised, 2 maximised
  bool AL_FiltriVolumi1MinutoEnable = false;
  // Elements 1..10 of the filter alarm keys at indexes 0..9.
  std::array<std::string, FilterAlarmCount> AL_FiltriVol1MinSymbols;
  std::array<std::string, FilterAlarmCount> AL_FiltriVol1MinAlarms;
  std::array<std::string, FilterAlarmCount> AL_FiltriVol1MinTypes;
  std::string FormStyle;  // the FormStyle key as read: "MDI" or not
};

}  // namespace qv
