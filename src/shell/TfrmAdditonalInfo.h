#pragma once
// A small always-on-top text window (the percentage tools' read-out). The caller creates
// it, fills it with ShowInfo and shows it; closing frees it.

#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace qv {

class TfrmAdditonalInfo : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmAdditonalInfo(QWidget* owner = nullptr);

  void ShowInfo(const std::string& Caption, const std::string& Text);

  QPlainTextEdit* memInfo;
};

}  // namespace qv
