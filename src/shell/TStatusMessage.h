#pragma once
// The status message of the main window's message panel: a coloured text that fades to
// the bar colour in StatusFadeSteps steps of 150 ms and is then cleared.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <string>

#include <QLabel>

namespace qv {

class TStatusMessage : public QObject {
  Q_OBJECT
 public:
  static constexpr int FadeIntervalMs = 150;

  explicit TStatusMessage(QLabel* panel, QObject* parent = nullptr);

  // Kinds 0 (red), 1 (yellow), 2 (lime) show text; any other kind only restarts the timer.
  void Show(int kind, const std::string& text);
  // One step of the fade (the timer's handler).
  void FadeStep();

  int Step() const { return step_; }
  std::uint32_t MessageColor() const { return messageColor_; }
  bool Fading() const { return timer_.isActive(); }
  QLabel* Panel() const { return panel_; }

 private:
  void Paint(std::uint32_t color);

  QPointer<QLabel> panel_;
  QTimer timer_;
  std::uint32_t messageColor_;
  int step_ = 0;
};

}  // namespace qv
