#pragma once
// The help window: the short help text of the help icon the user clicked; a double click
// opens the longer document named by the icon. Created once at start-up; closing hides it.

#include <QWidget>
#include <string>

class QPlainTextEdit;

namespace qv {

class TfrmHelp : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHelp(QWidget* parent = nullptr);

  // HelpDir + Id + ".txt" into the memo (empty when it cannot be read); remembers DocName.
  // The caller then shows the window.
  void ShowHelp(int Id, const std::string& DocName);
  // Opens the remembered document, when there is one.
  void memoHelpDblClick();

  QPlainTextEdit* memoHelp() const { return memoHelp_; }
  const std::string& DocName() const { return docName_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* memoHelp_;
  std::string docName_;
};

extern TfrmHelp* frmHelp;

}  // namespace qv
