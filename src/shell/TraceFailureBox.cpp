#include "TraceFailureBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "DialogPlacement.h"
#include "ProgramTitle.h"
#include "tradestep/TradeStepMemory.h"
#include "util/Trace.h"

namespace qv {

namespace {

QPointer<QMessageBox> gTraceBox;   // GUI thread only
QPointer<QMessageBox> gMemoryBox;  // GUI thread only

// What failed and what it means, with the system's words for why.
QString TraceFailureText(const QString& error) {
  return "Il file di traccia non può essere scritto:\n" + error +
         "\n\nIl programma continua, ma le righe di traccia (errori e avvisi che servono a capire un "
         "problema) vanno perse finché la causa resta: controllare lo spazio su disco e i permessi del "
         "file e della sua cartella.";
}

// A burst of failures (a full disk) updates the one box instead of piling up boxes.
void ShowFailure(QPointer<QMessageBox>& slot, const char* name, const QString& text) {
  if (slot) {
    slot->setText(text);
    return;
  }
  // A note of the main window, over it and over the program's stay-on-top windows: made
  // without an owner it opened under a maximised main window.
  QWidget* main = DialogMainWindow();
  auto* box = new QMessageBox(QMessageBox::Critical, ProgramQuestionTitle(), text, QMessageBox::Ok, main);
  box->setObjectName(name);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAttribute(Qt::WA_QuitOnClose, false);
  ShowOverOwnWindows(*box);
  slot = box;
}

// From any thread: the box is shown on the GUI thread.
void OnGuiThread(std::function<void()> show) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(show), Qt::QueuedConnection);
}

}  // namespace

void InstallTraceFailureBox() {
  SetTraceFailureHandler([](const std::string& error) {
    const QString text = TraceFailureText(QString::fromStdString(error));
    OnGuiThread([text] { ShowFailure(gTraceBox, "TraceFailureBox", text); });
  });
  SetStepMemoryFailureHandler([](const std::string& said) {
    const QString text = QString::fromStdString(said);
    OnGuiThread([text] { ShowFailure(gMemoryBox, "StepMemoryFailureBox", text); });
  });
}

void RemoveTraceFailureBox() {
  SetTraceFailureHandler(nullptr);
  SetStepMemoryFailureHandler(nullptr);
  delete gTraceBox.data();
  delete gMemoryBox.data();
}

}  // namespace qv
