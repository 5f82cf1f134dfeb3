#pragma once
// The program's own folders and the one routine that deletes inside them.

#include <string>
#include <vector>

namespace qv {

// The folders built from AppPath that the program may delete inside (profiles, downloads, ...).
std::vector<std::string> ProgramFolders();
// Deletes a folder with its content. Refuses an empty path and any path that is not
// strictly below one of ProgramFolders(); a refusal or a failure shows the status
// message "Errore eliminazione directory: " + path and returns false.
bool DeleteFolder(const std::string& path);

}  // namespace qv
