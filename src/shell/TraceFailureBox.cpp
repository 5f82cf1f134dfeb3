#include "TraceFailureBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <string>
#include <utility>

#include "NoticeList.h"
#include "tradestep/TradeStepMemory.h"
#include "util/Trace.h"

namespace qv {

namespace {

QPointer<QMessageBox> gTraceBox;   // GUI thread only
QPointer<QMessageBox> gMemoryBox;  // GUI thread only

// What failed and what it means, with the system's words for why. A burst of one failure
// (a full disk) is one line of the one box.
TNoticeLook TraceLook() {
  return {.Name = "TraceFailureBox",
          .Heading = "Il file di traccia non può essere scritto:\n",
          .Footer = "Il programma continua, ma le righe di traccia (errori e avvisi che servono a capire un "
                    "problema) vanno perse finché la causa resta: controllare lo spazio su disco e i permessi del "
                    "file e della sua cartella.",
          .Icon = QMessageBox::Critical};
}

// The memory says several things at a start (the last stop's write failed, the file cannot
// be read, nor written): each its own paragraph, all of them until read.
TNoticeLook MemoryLook() {
  return {.Name = "StepMemoryFailureBox",
          .Between = "\n\n",
          .Footer = "Cosa fare: controllare lo spazio su disco e i permessi del file e della sua cartella, e che al "
                    "posto del file non ci sia una cartella; se la usa un altro programma aperto da questa cartella, "
                    "chiuderlo, o aprire ciascun programma dalla propria cartella.",
          .Icon = QMessageBox::Critical};
}

// From any thread: the box is told on the GUI thread.
void OnGuiThread(std::function<void()> show) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(show), Qt::QueuedConnection);
}

}  // namespace

void InstallTraceFailureBox() {
  SetTraceFailureHandler([](const std::string& error) {
    const QString line = QString::fromStdString(error);
    OnGuiThread([line] { TellNotice(gTraceBox, TraceLook(), line); });
  });
  SetStepMemoryFailureHandler([](const std::string& said) {
    const QString text = QString::fromStdString(said);
    OnGuiThread([text] { TellNotice(gMemoryBox, MemoryLook(), text); });
  });
}

void RemoveTraceFailureBox() {
  SetTraceFailureHandler(nullptr);
  SetStepMemoryFailureHandler(nullptr);
  delete gTraceBox.data();
  delete gMemoryBox.data();
}

}  // namespace qv
