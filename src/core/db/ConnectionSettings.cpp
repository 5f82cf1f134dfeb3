/*
 * Turns one settings section into connection settings, keeping the struct defaults for missing
 * keys, and describes settings for traces without the password.
 */
#include "db/ConnectionSettings.h"

#include <charconv>

#include "util/Ini.h"

namespace qv::db {

ConnectionSettings ReadConnectionSettings(const IniFile& ini, const std::string& section) {
  ConnectionSettings s;
  s.host = ini.Get(section, "HostName", "");
  s.database = ini.Get(section, "Database", "");
  s.user = ini.Get(section, "User_Name", "");
  s.password = ini.Get(section, "Password", "");
  s.socket = ini.Get(section, "Socket", "");
  const std::string port = ini.Get(section, "Port", "");
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The port is taken only when the whole text is a number from 1 to 65535: "", "0", "3306x" or
  // "70000" all keep the default 3306.
  if (ec == std::errc() && end == port.data() + port.size() && value > 0 && value < 65536) s.port = value;
  return s;
}

std::string DescribeConnection(const ConnectionSettings& s) {
  // When a socket is set it stands in for host and port, as it does for the connection.
  std::string where = s.socket.empty() ? s.host + ":" + std::to_string(s.port) : s.socket;
  return s.user + "@" + where + "/" + s.database;
}

}  // namespace qv::db
