/*
 * Reads the FTP account from the server settings, giving a port outside 1..65535 the value 21. It
 * then adds any of the four keys that were absent, with their defaults. It saves only when the
 * existing file could be loaded.
 */
#include "FtpSettings.h"

#include <filesystem>

#include "app/Globals.h"
#include "util/Ini.h"
#include "util/Text.h"
#include "util/Trace.h"

namespace qv {

net::FtpAccount ReadFtpAccount() {
  IniFile ini;
  // An unreadable file is never replaced by one holding only these keys.
  const bool readable = guarded("ReadFtpAccount", [&] { ini.LoadExisting(SvrSettingsIni); });
  net::FtpAccount account;
  account.host = Trim(ini.Get(FtpSection, "Host", ""));
  account.user = ini.Get(FtpSection, "User", "");
  account.password = ini.Get(FtpSection, "Password", DefaultFtpPassword);
  const std::optional<long long> port = TextToInt(ini.Get(FtpSection, "Port", "21"));
  // "0", "70000" or "abc" all give 21, as does a missing key through its default "21".
  account.port = port && *port > 0 && *port <= 65535 ? static_cast<int>(*port) : 21;

  bool missing = false;
  for (const char* key : {"Host", "Port", "User", "Password"}) {
    if (ini.HasKey(FtpSection, key)) continue;
    missing = true;
    const std::string key_(key);
    // The same defaults the account was read with: "21" for Port, the default password for
    // Password, empty text for Host and User.
    ini.Set(FtpSection, key_, key_ == "Port" ? "21" : key_ == "Password" ? DefaultFtpPassword : "");
  }
  if (missing && readable) {
    std::error_code ec;
    // The folder is made first; a failure here is only seen as a failed Save, which is traced.
    std::filesystem::create_directories(std::filesystem::path(SvrSettingsIni).parent_path(), ec);
    if (!ini.Save(SvrSettingsIni, true)) WriteTrace("ReadFtpAccount : cannot write the FTP settings");
  }
  return account;
}

}  // namespace qv
