#pragma once
// The server's text of 30-minute acceleration statistics for the window's symbol, shown
// unchanged in a read-only text view and fetched again every ten minutes. A run that
// brings nothing (no server, no file, a broken transfer, an empty file) leaves the text
// that was shown.

#include <string>

#include "TfraGServerFileFrame.h"

class QPlainTextEdit;

namespace qv {

class TServerDownload;

class TfraG30Statistiche : public TfraGServerFileFrame {
  Q_OBJECT

 public:
  static constexpr int PeriodMs = 600000;
  static constexpr const char* FileSuffix = "_acc30statistiche.txt";
  // The head of the text the view shows: a statistics text is a page or two.
  static constexpr std::size_t MaxLines = 5000;
  static constexpr std::size_t MaxLineChars = 1000;
  static constexpr std::size_t MaxBytes = 256 * 1024;

  explicit TfraG30Statistiche(QWidget* owner, GStyle style, const TFrameContext& context);

  QPlainTextEdit* memoStatistiche;

  void LoadHistory(const TRecSymbol& Symbol) override;
  void SaveSettings() override;

  void DownloadAndReadFromHTTP();
  // The statistics file of the frame's own symbol.
  std::string FileName() const;
  TServerDownload* Download() const { return download_; }

 private:

  TServerDownload* download_;
};

}  // namespace qv
