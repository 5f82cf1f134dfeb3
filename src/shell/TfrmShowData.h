#pragma once
// The data window: names on the left, values on the right, one line per item. The
// caller creates it (the bar charts keep one in frmShowData), fills it and shows it;
// closing hides it.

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
  // The left memo's new width, refused (the old one) under MinFieldsWidth.
  int Splitter1CanResize(int NewSize, int OldSize) const;

  QPlainTextEdit* memFields;
  QPlainTextEdit* memValues;
  QSplitter* Splitter1;
};

// The bar charts' data window, created on first use.
extern TfrmShowData* frmShowData;

}  // namespace qv
