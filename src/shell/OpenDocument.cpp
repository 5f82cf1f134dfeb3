/*
 * Turns a name or address into a URL and opens it, either with an opener function kept in a
 * function-local static or with QDesktopServices. DocumentUrl keeps strictly parsed http, https
 * and mailto addresses as they are and makes everything else a cleaned local file path.
 * SetDocumentOpener fills or empties the opener, which OpenDocument checks on every call.
 */
#include "OpenDocument.h"

#include <QDesktopServices>
#include <QDir>

#include "app/Globals.h"

namespace qv {

namespace {

std::function<bool(const QUrl&)>& Opener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

}  // namespace

QUrl DocumentUrl(const std::string& nameOrAddress) {
  const QString text = QString::fromStdString(nameOrAddress).trimmed();
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto")) return url;
  // A relative name is joined to AppPath; cleanPath then folds "." and ".." parts.
  const QString path = QDir::isAbsolutePath(text) ? text : QDir(QString::fromStdString(AppPath)).filePath(text);
  return QUrl::fromLocalFile(QDir::cleanPath(path));
}

bool OpenDocument(const std::string& nameOrAddress) {
  if (nameOrAddress.empty()) return false;
  const QUrl url = DocumentUrl(nameOrAddress);
  return Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
}

void SetDocumentOpener(std::function<bool(const QUrl&)> opener) { Opener() = std::move(opener); }

const std::function<bool(const QUrl&)>& InstalledDocumentOpener() { return Opener(); }

}  // namespace qv
