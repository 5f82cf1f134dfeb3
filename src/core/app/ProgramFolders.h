#pragma once
// The program's own folders and the one routine that deletes inside them.

#include <string>
#include <vector>

namespace qv {

// The folders built from AppPath that the program may delete inside (profiles, downloads, ...).
std::vector<std::string> ProgramFolders();
// Deletes a folder with its content: it goes to the desktop's trash (the freedesktop
// trash of the user or of its volume), and is removed outright, with a trace line, only
// where no trash can take it. Refuses an empty path and any path that is not strictly
// below one of ProgramFolders(); a refusal or a failure shows the status message
// "Errore eliminazione directory: " + path and returns false.
bool DeleteFolder(const std::string& path);

}  // namespace qv
