#pragma once
// The status bar at the bottom of every chart frame: panel 0 for the brand text,
// panel 1 for the load status and errors. A message too long for its panel goes on over
// more lines and the bar grows to show them; in a bar too narrow for both panels side by
// side (a side frame) the message takes a row of its own under panel 0.

#include <QWidget>
#include <array>
#include <string>

class QLabel;
class QPalette;

namespace qv {

// The system's colours with every role set on the widget itself: a widget inside the
// black chart frame that takes them inherits nothing of the frame's black (a palette
// taken as it is from the application sets no role, so the frame's would show through).
// Window is the button face, as the status panels and button panels are drawn.
QPalette SystemPalette();

class TFrameStatusBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int PanelCount = 2;
  // The message panel's least width beside panel 0.
  static constexpr int MinMessageWidth = 200;

  explicit TFrameStatusBar(QWidget* parent = nullptr);

  QLabel* Panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
  void SetText(int index, const std::string& text);
  std::string Text(int index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<QLabel*, PanelCount> panels_{};
};

}  // namespace qv
