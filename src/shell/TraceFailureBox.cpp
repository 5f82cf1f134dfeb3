#include "TraceFailureBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <string>

#include "DialogPlacement.h"
#include "util/Trace.h"

namespace qv {

namespace {

QPointer<QMessageBox> gBox;  // GUI thread only

// A burst of failures (a full disk) updates the one box instead of piling up boxes.
void ShowFailure(const QString& error) {
  if (gBox) {
    gBox->setText(error);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Critical, "Qorv Client", error, QMessageBox::Ok);
  box->setObjectName("TraceFailureBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAttribute(Qt::WA_QuitOnClose, false);
  box->setModal(false);
  PlaceWhenShown(*box, DialogPlace::Desktop);
  box->show();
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
