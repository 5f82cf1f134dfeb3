#pragma once
// The current profile's settings (read from the profiles file by the shell).

#include <cstdint>
#include <string>

namespace qv {

struct TProfileRec {
  std::string Nome;
  std::uint8_t SingleDocument = 0;  // 1 = single-document layout
  std::string ProfileDir;
  std::string IB_Ip;
  std::int32_t IB_Port = 0;
  std::string VT_Ip;
  std::string T3_Ip;
  std::int32_t T3_HTTPPort = 0;
  std::int32_t T3_TCPPort = 0;
  std::string T3_OpenText;
  std::string PathImg;
  std::string GLineareIstDivision;
  std::int32_t GMaxLinearData = 0;
  std::int32_t GSwapLinearData = 0;
  bool GEnableLinearBlockTrade = false;
  std::string BaseHttp;
  std::string Lingua;
  std::string FormStyle;  // "MDI" or not
};

}  // namespace qv
