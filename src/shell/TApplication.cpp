/*
 * Installs Qt's Italian catalogue when the application object is built, and passes every event
 * delivery through GlobalGuard. An exception thrown by a receiver's handler therefore becomes a
 * status message and a trace line naming the receiver's class.
 */
#include "TApplication.h"

#include <QLibraryInfo>
#include <stdexcept>
#include <string>

#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Drops any namespace prefix, so "qv::TfrmMain" gives "TfrmMain"; a null sender gives "nil".
std::string ClassNameOf(const QObject* o) {
  if (!o) return "nil";
  std::string name = o->metaObject()->className();
  if (const auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
  return name;
}

}  // namespace

void ApplicationException(const QObject* sender, const std::exception& e) {
  const std::string text =
      "Global Handler -- Sender Class Name : " + ClassNameOf(sender) + " - Errore : " + e.what();
  ShowStatusMessage(0, text);
  WriteTrace(text);
}

bool InstallQtItalian(QTranslator& Translator) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!Translator.load("qtbase_it", folder)) {
    WriteTrace("Traduzioni di Qt non trovate: qtbase_it in " + folder.toStdString());
    return false;
  }
  return QCoreApplication::installTranslator(&Translator);
}

// The translator is a member, so it lives as long as the application that has it installed.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallQtItalian(qtItalian_); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  // When the handler throws, handled stays false and the event counts as not handled.
  GlobalGuard(receiver, [&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace qv
