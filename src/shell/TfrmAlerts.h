#pragma once
// The block-trade alert popup of the line charts: a small orange tool window that stays
// on top; every call makes a new one, hidden (not freed) when closed.

#include <QWidget>

#include <string>

class QLabel;

namespace qv {

class TfrmAlerts : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmAlerts(QWidget* owner = nullptr);

  // A new popup with the caption and text, shown without waiting.
  static TfrmAlerts* Execute(const std::string& Text, const std::string& Caption);

  QLabel* stScandenza;
};

}  // namespace qv
