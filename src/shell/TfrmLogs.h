#pragma once
// The log window: time-stamped coloured lines of the feed adapters, the store and the
// main window.

#include <QWidget>

class QTextEdit;

namespace qv {

class TfrmLogs : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmLogs(QWidget* parent = nullptr);
  QTextEdit* RichEdit() const { return richEdit_; }

 private:
  QTextEdit* richEdit_;
};

extern TfrmLogs* frmLogs;

}  // namespace qv
