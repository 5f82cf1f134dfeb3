/*
 * Routes core's reports to widgets: status messages to the fading message panel, log lines to the
 * rich-text control, and connection state to the connection panel's colour and text. Each report
 * falls back to the trace when its widget is missing or gone.
 */
#include "TReportTargets.h"

#include <QLabel>
#include <QTextEdit>

#include "ColorRef.h"
#include "RichLog.h"
#include "util/Trace.h"

namespace qv {

TReportTargets::TReportTargets() = default;

TReportTargets::~TReportTargets() {
  // Clears the sink only if Register made this the sink.
  if (registered_) SetReportSink(nullptr);
}

void TReportTargets::SetMessagePanel(QLabel* panel) { status_ = std::make_unique<TStatusMessage>(panel); }

void TReportTargets::SetConnectionPanel(QLabel* panel) {
  connectionPanel_ = panel;
  // Without autofill, the Window colour that ConnectionState sets in the palette would not paint
  // the background.
  if (panel) panel->setAutoFillBackground(true);
}

void TReportTargets::SetLogRichEdit(QTextEdit* control) { log_ = control; }

void TReportTargets::Register() {
  SetReportSink(this);
  registered_ = true;
}

void TReportTargets::StatusMessage(int kind, const std::string& text) {
  if (status_ && status_->Panel()) {
    status_->Show(kind, text);
  } else {
    WriteTrace(text);
  }
}

void TReportTargets::LogLine(int kind, const std::string& text, bool timestamp, bool scroll) {
  // log_ is a QPointer, so it reads null once the control is deleted.
  if (!log_) {
    WriteTrace(text);
  } else if (timestamp) {
    AddRich(kind, log_.data(), text);
  } else {
    AddRichPlain(kind, log_.data(), text, scroll);
  }
}

void TReportTargets::ConnectionState(std::uint32_t color, const std::string& text) {
  if (!connectionPanel_) return;
  QPalette pal = connectionPanel_->palette();
  pal.setColor(QPalette::Window, ColorFromRef(color));
  connectionPanel_->setPalette(pal);
  connectionPanel_->setText(QString::fromStdString(text));
}

}  // namespace qv
