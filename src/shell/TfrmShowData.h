#pragma once
// The data window: names on the left, values on the right, one line per item, a name
// beside its value. The charts share one (DataWindow, created on first use); the daily
// comparison's sorted lists make their own. Closing hides it.

#include <QPointer>
#include <QWidget>

#include <string>

class QPlainTextEdit;
class QSplitter;

namespace qv {

class TfrmShowData : public QWidget {
  Q_OBJECT

 public:
  static constexpr int MinFieldsWidth = 15;

  explicit TfrmShowData(QWidget* owner = nullptr);

  void ShowValues(const std::string& Caption, const std::string& Fields, const std::string& Values);
  void FitToLines(int Lines, bool SetWidth);
  void FitColumns();
  // The left memo's new width, refused (the old one) under MinFieldsWidth.
  int Splitter1CanResize(int NewSize, int OldSize) const;

  QPlainTextEdit* memFields;
  QPlainTextEdit* memValues;
  QSplitter* Splitter1;
};

// The program's one data window while it exists.
extern QPointer<TfrmShowData> frmShowData;
// The one data window, created on first use (owned by the main window).
TfrmShowData* DataWindow();
// Hides the data window when there is one.
void CloseDataWindow();

}  // namespace qv
