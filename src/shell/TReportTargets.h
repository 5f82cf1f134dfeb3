#pragma once
// The widgets behind the report calls of core: the message panel with its fade, the
// connection panel and the log window's rich-text control. Lives on the GUI thread;
// registered as the report sink by the main window when it is first shown.

#include <QPointer>
#include <memory>

#include "TStatusMessage.h"
#include "util/Reports.h"

#include <QLabel>
#include <QTextEdit>

namespace qv {

class TReportTargets : public IReportSink {
 public:
  TReportTargets();
  ~TReportTargets() override;

  void SetMessagePanel(QLabel* panel);
  void SetConnectionPanel(QLabel* panel);
  void SetLogRichEdit(QTextEdit* control);
  // Makes this the sink of ShowStatusMessage, AddRich and SetConnectionState.
  void Register();

  TStatusMessage* StatusMessageFader() const { return status_.get(); }

  void StatusMessage(int kind, const std::string& text) override;
  void LogLine(int kind, const std::string& text, bool timestamp, bool scroll) override;
  void ConnectionState(std::uint32_t color, const std::string& text) override;

 private:
  std::unique_ptr<TStatusMessage> status_;
  QPointer<QLabel> connectionPanel_;
  QPointer<QTextEdit> log_;
  bool registered_ = false;
};

}  // namespace qv
