#pragma once
// Where the market-data database is and how to log in. Read from section [MySQLCnn] of
// "QVSettings/dbxconnections.ini"; the password is never traced or shown.

#include <string>

namespace qv {
class IniFile;
}

namespace qv::db {

struct ConnectionSettings {
  std::string host;
  unsigned port = 3306;
  std::string database;
  std::string user;
  std::string password;
  std::string socket;  // optional Unix socket; used instead of host and port when set
};

inline constexpr const char* ConnectionSection = "MySQLCnn";

// Keys HostName, Port, Database, User_Name, Password and optional Socket of the section.
// Missing keys leave the defaults; a Port that is not a number keeps 3306.
ConnectionSettings ReadConnectionSettings(const IniFile& ini, const std::string& section = ConnectionSection);
// "user@host:port/database" for traces: never the password.
std::string DescribeConnection(const ConnectionSettings& s);

}  // namespace qv::db
