#pragma once
// Documents and web addresses open with the desktop's program for them, never through a
// shell command.

#include <QUrl>
#include <functional>
#include <string>

namespace qv {

// A web address ("http://...", "https://...", "mailto:...") as it stands; anything else
// is a file path, relative paths taken from the program's folder.
QUrl DocumentUrl(const std::string& nameOrAddress);
// Opens it; false when nothing could open it (not reported to the user).
bool OpenDocument(const std::string& nameOrAddress);
// Tests put a recorder here; an empty function restores the desktop's opener.
void SetDocumentOpener(std::function<bool(const QUrl&)> opener);
const std::function<bool(const QUrl&)>& InstalledDocumentOpener();

}  // namespace qv
