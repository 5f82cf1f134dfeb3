#pragma once
// The status bar at the bottom of every chart frame: panel 0 for the brand text,
// panel 1 for the load status and errors.

#include <QWidget>
#include <array>
#include <string>

class QLabel;

namespace qv {

class TFrameStatusBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int PanelCount = 2;

  explicit TFrameStatusBar(QWidget* parent = nullptr);

  QLabel* Panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
  void SetText(int index, const std::string& text);
  std::string Text(int index) const;

 private:
  std::array<QLabel*, PanelCount> panels_{};
};

}  // namespace qv
