#pragma once
// The program's application object: an exception that escapes an event handler goes to
// the application-wide handler instead of ending the program.

#include <QApplication>
#include <QTranslator>
#include <exception>

namespace qv {

// Red status message and trace line "Global Handler -- Sender Class Name : " + the
// sender's class + " - Errore : " + the message. No dialog.
void ApplicationException(const QObject* sender, const std::exception& e);

// Runs f and hands an exception it throws to ApplicationException: for handlers whose
// failures belong to the application-wide handler (also where no TApplication runs).
template <class F>
void GlobalGuard(const QObject* sender, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    ApplicationException(sender, e);
  } catch (...) {
    ApplicationException(sender, std::runtime_error("unknown error"));
  }
}

// Qt's own texts (the colour and file dialogs, standard buttons) in Italian, as the rest
// of the program: Qt's "qtbase_it" catalogue loaded into Translator and installed. False
// (and a trace line) when the catalogue is not there; Qt's texts then stay English.
bool InstallQtItalian(QTranslator& Translator);

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator qtItalian_;
};

}  // namespace qv
