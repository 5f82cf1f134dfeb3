#pragma once
// The line chart's debug log of live trades: a hidden panel on the frame, newest line
// first, switched from the status bar's menu ("Debug").

#include <string>

class QMenu;
class QPlainTextEdit;
class QWidget;

namespace qv {

class TFrameStatusBar;
struct TBlockRT;

class TLineDebugLog {
 public:
  static constexpr int MaxLines = 10000;

  // The panel on Frame, its menu on the frame's status bar; PriceFormat formats the lines.
  TLineDebugLog(QWidget& Frame, TFrameStatusBar& StatusBar, const std::string& PriceFormat);
  ~TLineDebugLog();
  TLineDebugLog(const TLineDebugLog&) = delete;
  TLineDebugLog& operator=(const TLineDebugLog&) = delete;

  void Toggle();
  // A live trade's line while the panel shows; past MaxLines the log starts again.
  void Add(const TBlockRT& Block);
  QPlainTextEdit* Text() const { return text_; }

 private:
  const std::string& priceFormat_;
  QWidget* panel_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace qv
