#pragma once
// The about box: the product picture, the program's version and the maker's web page.

#include <QDialog>
#include <string>

class QLabel;

namespace qv {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  ~TfrmAbout() override;

  // "major.minor.release.build" of this build; empty when the build carries no version.
  static std::string FileVersion();

  void Label1Click();
  void cmdCloseClick();

  QLabel* lblVersione() const { return lblVersione_; }
  QLabel* Label1() const { return label1_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();

  QLabel* lblVersione_;
  QLabel* label1_;
};

// The about box shown last; cleared when it goes.
extern TfrmAbout* frmAbout;

}  // namespace qv
