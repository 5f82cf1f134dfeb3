#pragma once
// Profiles made from a section of an INI file.

#include <string>

namespace qv {

// Copies the keys of section in file, values whole, into a new section newName of the
// profiles file (CliProfilesIni), lists newName under [Profiles] and sets its Nome.
// False (traced) when a file cannot be read or written or a key cannot be set.
bool CopySectionToProfile(const std::string& file, const std::string& section, const std::string& newName);

}  // namespace qv
