#pragma once
// Profiles made from a section of an INI file.

#include <optional>
#include <string>

namespace qv {

// Copies the keys of section in file, values whole, into a new section newName of the
// profiles file (CliProfilesIni), lists newName under [Profiles] and sets its Nome.
// False (traced) when a file cannot be read or written or a key cannot be set; then the
// profiles file is left as it was.
bool CopySectionToProfile(const std::string& file, const std::string& section, const std::string& newName);

// The profiles file as it is now (nullopt: there is none), and putting it back so, for a
// copy whose profile could not be completed. The text throws when the file is there but
// cannot be read whole; the putting back is false when it fails.
std::optional<std::string> ProfilesFileText();
bool PutBackProfilesFile(const std::optional<std::string>& text);

}  // namespace qv
