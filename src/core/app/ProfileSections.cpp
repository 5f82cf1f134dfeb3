/*
 * Copies an INI section into a new profile in the profiles file, and takes or puts back a whole
 * copy of that file. Each function holds IniFilesMutex for its full length, so other code that
 * locks the same mutex cannot interleave with it.
 */
#include "app/ProfileSections.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "app/Globals.h"
#include "util/CheckedFile.h"
#include "util/Ini.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

// The source is read in its own try, so a read failure returns before the profiles file is opened.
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
      // The split is at the first "=", so values holding "=" stay whole; a line with no "="
      // becomes a key with an empty value.
      const std::string key = eq == std::string::npos ? line : line.substr(0, eq);
      try {
        profiles.Set(newName, key, eq == std::string::npos ? std::string() : line.substr(eq + 1));
      } catch (const std::invalid_argument&) {
        WriteTrace("Errore scrittura file INI: " + CliProfilesIni + " [" + newName + "] " + key);
        ok = false;
      }
    }
    // A profile with keys missing is not written at all.
    if (!ok) return false;
    // Set after the copied keys, so it overrides any Nome the section brought.
    profiles.Set(newName, "Nome", newName);
    // A failed save is thrown to the catch below, which traces it and returns false.
    if (!profiles.Save(CliProfilesIni)) throw std::runtime_error("scrittura fallita");
    return true;
  } catch (const std::exception&) {
    WriteTrace("Errore scrittura file INI: " + CliProfilesIni + " [" + newName + "]");
    return false;
  }
}

std::optional<std::string> ProfilesFileText() {
  std::lock_guard lock(IniFilesMutex());
  const TCheckedText text = ReadCheckedFile(CliProfilesIni, TIniBounds{}.Bytes);
  // Only a missing file gives nullopt; any other read problem throws with its description.
  if (text.Check == TFileCheck::Missing) return std::nullopt;
  if (!text) throw std::runtime_error(CliProfilesIni + ": " + text.Problem);
  return text.Text;
}

bool PutBackProfilesFile(const std::optional<std::string>& text) {
  std::lock_guard lock(IniFilesMutex());
  std::error_code ec;
  // With no text, succeeds when the file was removed or is already absent.
  if (!text) return std::filesystem::remove(CliProfilesIni, ec) || !std::filesystem::exists(CliProfilesIni, ec);
  return WriteFileAtomic(CliProfilesIni, *text);
}

}  // namespace qv
