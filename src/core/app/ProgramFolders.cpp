#include "app/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <filesystem>

#include "app/Globals.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

std::vector<std::string> ProgramFolders() {
  std::vector<std::string> folders;
  for (const std::string* dir : {&ProfilesDir, &DownloadDir, &UploadDir, &TmpSavedFilesDir, &FTPDir, &KeysDir,
                                 &ImportKeysDir, &TraceDir, &ImgDefDir, &HelpDir, &ServerLogsDir, &LanguageDir}) {
    if (!dir->empty()) folders.push_back(*dir);
  }
  return folders;
}

namespace {

// Qt places an entry in a trash of the freedesktop kind: the one of its volume, else the
// user's below the data folder. Qt 6.4 puts the entry below the working folder when it
// cannot make the user's trash, so that trash is made first; where it cannot be made
// there is no trash.
bool MoveToTrash(const std::string& path) {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty() || !QDir().mkpath(data + "/Trash/files") || !QDir().mkpath(data + "/Trash/info")) return false;
  QString where;
  if (!QFile::moveToTrash(QString::fromStdString(path), &where)) return false;
  if (QDir::isRelativePath(where)) WriteTrace("DeleteFolder: " + path + " spostata in " + where.toStdString());
  return true;
}

}  // namespace

bool DeleteFolder(const std::string& path) {
  bool allowed = false;
  if (!path.empty() && !AppPath.empty()) {
    for (const auto& folder : ProgramFolders()) {
      if (IsStrictlyBelow(path, folder)) {
        allowed = true;
        break;
      }
    }
  }
  std::error_code ec;
  if (!allowed) {
    WriteTrace("DeleteFolder: percorso fuori dalle cartelle del programma: " + path);
  } else if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
    WriteTrace("DeleteFolder: non è una cartella: " + path);
  } else if (MoveToTrash(path)) {
    return true;  // in the desktop's trash the user can still take it back
  } else {
    WriteTrace("DeleteFolder: nessun cestino per " + path + ", la cartella viene eliminata");
    std::filesystem::remove_all(path, ec);
    if (!ec) return true;
    WriteTrace("DeleteFolder: " + path + " : " + ec.message());
  }
  ShowStatusMessage(0, "Errore eliminazione directory: " + path);
  return false;
}

}  // namespace qv
