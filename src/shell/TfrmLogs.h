#pragma once
// The log window: time-stamped coloured lines of the feed adapters, the store and the
// main window. Created once at start-up; closing it hides it.

#include <QWidget>

class QTextEdit;

namespace qv {

class TfrmLogs : public QWidget {
  Q_OBJECT
 public:
  // The log keeps the newest lines only: a long session or a flood of messages must not
  // grow it, and the window with it, without end. Past MaxLines the oldest lines go, in
  // one edit, down to MaxLines - TrimLines (one relayout for many lines).
  static constexpr int MaxLines = 5000;
  static constexpr int TrimLines = 500;

  explicit TfrmLogs(QWidget* parent = nullptr);
  QTextEdit* RichEdit() const { return richEdit_; }

 private:
  void TrimOldestLines();

  QTextEdit* richEdit_;
  bool trimPosted_ = false;
};

extern TfrmLogs* frmLogs;

}  // namespace qv
