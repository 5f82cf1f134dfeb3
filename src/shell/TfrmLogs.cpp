#include "TfrmLogs.h"

#include <QMetaObject>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "DialogPlacement.h"

namespace qv {

TfrmLogs* frmLogs = nullptr;

TfrmLogs::TfrmLogs(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), richEdit_(new QTextEdit(this)) {
  setObjectName("frmLogs");
  PlaceWhenShown(*this, DialogPlace::Desktop);
  setWindowTitle("Logs");
  // Closing the log window hides it; only the main window ends the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  richEdit_->setObjectName("RichLogs");
  richEdit_->setReadOnly(true);
  // Trimmed after the edit that passed the bound, never inside it.
  connect(richEdit_->document(), &QTextDocument::blockCountChanged, this, [this](int count) {
    if (count <= MaxLines || trimPosted_) return;
    trimPosted_ = true;
    QMetaObject::invokeMethod(this, [this] { TrimOldestLines(); }, Qt::QueuedConnection);
  });
  // White and lime lines need a dark background.
  QPalette pal = richEdit_->palette();
  pal.setColor(QPalette::Base, Qt::black);
  pal.setColor(QPalette::Text, Qt::white);
  richEdit_->setPalette(pal);
  QFont font("Tahoma");
  font.setPointSize(8);
  richEdit_->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(richEdit_);
  resize(363, 354);
}

void TfrmLogs::TrimOldestLines() {
  trimPosted_ = false;
  QTextDocument* doc = richEdit_->document();
  const int excess = doc->blockCount() - (MaxLines - TrimLines);
  if (doc->blockCount() <= MaxLines || excess <= 0) return;
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
  cursor.removeSelectedText();
}

}  // namespace qv
