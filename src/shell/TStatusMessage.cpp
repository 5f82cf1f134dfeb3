/*
 * Shows a coloured message on a label, then fades the label's background toward clBtnFace over
 * StatusFadeSteps timer ticks and clears the text. Each Show restarts the timer.
 */
#include "TStatusMessage.h"

#include <QLabel>

#include "ColorRef.h"
#include "app/Globals.h"
#include "util/Reports.h"

namespace qv {

TStatusMessage::TStatusMessage(QLabel* panel, QObject* parent)
    : QObject(parent), panel_(panel), messageColor_(clBtnFace) {
  timer_.setInterval(FadeIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &TStatusMessage::FadeStep);
  // Autofill lets Paint's Window colour fill the label's background.
  if (panel_) panel_->setAutoFillBackground(true);
}

void TStatusMessage::Show(int kind, const std::string& text) {
  timer_.stop();
  static const std::uint32_t colors[] = {clRed, clYellow, clLime};
  // Other kinds keep the old colour, step and text, so the restarted fade resumes from the current
  // step.
  if (kind >= 0 && kind <= 2) {
    messageColor_ = colors[kind];
    step_ = 0;
    Paint(messageColor_);
    if (panel_) panel_->setText(QString::fromStdString(text));
  }
  timer_.start();
}

void TStatusMessage::FadeStep() {
  ++step_;
  // Blends between the message colour and the bar colour by step_ out of StatusFadeSteps.
  Paint(BlendColors(messageColor_, clBtnFace, step_, 0, StatusFadeSteps));
  if (step_ >= StatusFadeSteps) {
    timer_.stop();
    if (panel_) panel_->clear();
    step_ = 0;
  }
}

void TStatusMessage::Paint(std::uint32_t color) {
  if (!panel_) return;
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, ColorFromRef(color));
  panel_->setPalette(pal);
}

}  // namespace qv
