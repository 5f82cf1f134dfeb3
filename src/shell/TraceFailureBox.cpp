#include "TraceFailureBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <string>

#include "DialogPlacement.h"
#include "ProgramTitle.h"
#include "util/Trace.h"

namespace qv {

namespace {

QPointer<QMessageBox> gBox;  // GUI thread only

// What failed and what it means, with the system's words for why.
QString FailureText(const QString& error) {
  return "Il file di traccia non può essere scritto:\n" + error +
         "\n\nIl programma continua, ma le righe di traccia (errori e avvisi che servono a capire un "
         "problema) vanno perse finché la causa resta: controllare lo spazio su disco e i permessi del "
         "file e della sua cartella.";
}

// A burst of failures (a full disk) updates the one box instead of piling up boxes.
void ShowFailure(const QString& error) {
  if (gBox) {
    gBox->setText(FailureText(error));
    return;
  }
  // A note of the main window, over it and over the program's stay-on-top windows: made
  // without an owner it opened under a maximised main window.
  QWidget* main = DialogMainWindow();
  auto* box = new QMessageBox(QMessageBox::Critical, ProgramQuestionTitle(), FailureText(error), QMessageBox::Ok, main);
  box->setObjectName("TraceFailureBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAttribute(Qt::WA_QuitOnClose, false);
  ShowOverOwnWindows(*box);
  gBox = box;
}

}  // namespace

void InstallTraceFailureBox() {
  SetTraceFailureHandler([](const std::string& error) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const QString text = QString::fromStdString(error);
    QMetaObject::invokeMethod(app, [text] { ShowFailure(text); }, Qt::QueuedConnection);
  });
}

void RemoveTraceFailureBox() {
  SetTraceFailureHandler(nullptr);
  delete gBox.data();
}

}  // namespace qv
