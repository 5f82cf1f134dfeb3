#include "TfrmLogs.h"

#include <QTextEdit>
#include <QVBoxLayout>

namespace qv {

TfrmLogs* frmLogs = nullptr;

TfrmLogs::TfrmLogs(QWidget* parent) : QWidget(parent, Qt::Window), richEdit_(new QTextEdit(this)) {
  setObjectName("frmLogs");
  setWindowTitle("Logs");
  // Closing the log window hides it; only the main window ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  richEdit_->setObjectName("RichEdit1");
  richEdit_->setReadOnly(true);
  // White and lime lines need a dark background.
  QPalette pal = richEdit_->palette();
  pal.setColor(QPalette::Base, Qt::black);
  pal.setColor(QPalette::Text, Qt::lightGray);
  richEdit_->setPalette(pal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(richEdit_);
  resize(700, 400);
}

}  // namespace qv
