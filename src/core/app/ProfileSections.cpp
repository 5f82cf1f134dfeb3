#include "app/ProfileSections.h"

#include <mutex>
#include <stdexcept>
#include <vector>

#include "app/Globals.h"
#include "util/Ini.h"
#include "util/Trace.h"

namespace qv {

bool CopySectionToProfile(const std::string& file, const std::string& section, const std::string& newName) {
  std::lock_guard lock(IniFilesMutex());
  std::vector<std::string> lines;
  try {
    IniFile source;
    source.LoadExisting(file);
    lines = source.SectionValues(section);
  } catch (const std::exception&) {
    WriteTrace("Errore lettura sectionValues file INI: " + file);
    return false;
  }
  try {
    IniFile profiles;
    profiles.LoadExisting(CliProfilesIni);
    profiles.Set("Profiles", newName, "");
    bool ok = true;
    for (const auto& line : lines) {
      const size_t eq = line.find('=');
      const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
      try {
        profiles.Set(newName, key, eq == std::string::npos ? std::string() : line.substr(eq + 1));
      } catch (const std::invalid_argument&) {
        WriteTrace("Errore scrittura file INI: " + CliProfilesIni + " [" + newName + "] " + key);
        ok = false;
      }
    }
    profiles.Set(newName, "Nome", newName);
    if (!profiles.Save(CliProfilesIni)) throw std::runtime_error("scrittura fallita");
    return ok;
  } catch (const std::exception&) {
    WriteTrace("Errore scrittura file INI: " + CliProfilesIni + " [" + newName + "]");
    return false;
  }
}

}  // namespace qv
