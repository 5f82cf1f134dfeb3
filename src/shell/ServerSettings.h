#pragma once
// The data-source settings of QVSvrSettings.ini that the main window reads at start-up,
// and the connection globals that the server settings and the profile set.

#include <cstdint>
#include <string>

namespace qv {

class IniFile;

// Besides IBLinkPath, IBUserName, IBPassword, IBHost and IBPort (sources/TwsStartUp.h).
extern std::string IBJavaPath;  // kept; nothing uses it
extern std::string VisualTraderHost;
extern std::int32_t VisualTraderPort;
extern std::string T3Host;
extern std::int32_t T3HttpPort;
extern std::int32_t T3TcpPort;
extern std::string T3WindowText;

// The [IB] and [VT] keys of the server settings into their globals; returns [APP] Lingua.
// An empty port reads as 0; a port that is no integer throws std::invalid_argument.
std::string ReadServerKeys(const IniFile& ini);

}  // namespace qv
