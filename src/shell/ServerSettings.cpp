/*
 * Defines the data-source connection globals and loads the [IB] and [VT] ones from the server
 * settings file; the T3 globals are not read here.
 */
#include "ServerSettings.h"

#include "ProfileKeys.h"
#include "sources/TwsStartUp.h"
#include "util/Ini.h"

namespace qv {

std::string IBJavaPath;
std::string VisualTraderHost;
std::int32_t VisualTraderPort = 0;
std::string T3Host;
std::int32_t T3HttpPort = 0;
std::int32_t T3TcpPort = 0;
std::string T3WindowText;

namespace {

// An absent key reads as empty text and gives port 0; any other text goes through StrictInt.
std::int32_t Port(const std::string& text) { return text.empty() ? 0 : StrictInt(text); }

}  // namespace

std::string ReadServerKeys(const IniFile& ini) {
  auto key = [&](const char* section, const char* name) { return ini.Get(section, name, ""); };
  IBJavaPath = key("IB", "PathJava");
  IBLinkPath = key("IB", "LinkIB");
  IBUserName = key("IB", "UserNameIB");
  IBPassword = key("IB", "PasswordIB");
  IBHost = key("IB", "IP");
  IBPort = Port(key("IB", "PortaSocket"));
  VisualTraderHost = key("VT", "IP");
  VisualTraderPort = Port(key("VT", "PortaSocket"));
  return key("APP", "Lingua");
}

}  // namespace qv
