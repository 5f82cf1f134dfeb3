#pragma once
// The analysis server's list of one-minute volume-filter signals as coloured text. It is
// fetched as the window opens; then once a minute, at second 12, the frame asks whether
// the signal file changed (HEAD, Last-Modified) and fetches and shows it only then; the
// refresh button asks at once.
// Recent signals (the first 21 lines, at most 20 s old) of a product and type that a
// row of the profile's alert settings names sound that row's file, when the program's
// sounds and the alerts are on. A version of the file is taken as seen only once it was
// fetched, saved and shown; a version with a line that does not read is not shown (the
// list that was shown stays, and the status says since when it is old). The file is
// read off the GUI thread; the list shows its first MaxLines signals.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MarketRecords.h"

#include "TfraGServerFileFrame.h"

class QFont;
class QPushButton;
class QTextDocument;
class QTextEdit;
class QTimer;

namespace qv {

class TServerDownload;

class TfraGFiltri1Minuto : public TfraGServerFileFrame {
  Q_OBJECT

 public:
  static constexpr const char* FileName = "test_filtri_vol1minuto.txt";
  static constexpr const char* Folder = "Analisi1minuto/";
  static constexpr const char* CheckingText = "Checking for Server Updates...";
  static constexpr int CheckSecond = 12;
  static constexpr int TuningIntervalMs = 1000;
  static constexpr int AlertLines = 21;      // only the first lines are tested for alerts
  static constexpr int AlertMaxAgeSecs = 20;
  static constexpr int FirstSize = 500;
  static constexpr int TextPoints = 9;
  static constexpr int BoldPoints = 11;
  static constexpr std::size_t MaxLines = 1000;
  static constexpr std::size_t MaxLineChars = 4096;
  static constexpr std::size_t MaxFieldChars = 200;

  // The alert settings a reading tests the signals against, taken when it starts.
  struct TAlertSettings {
    bool On = false;
    DateTime Now = 0;  // the time of day the signals' ages are counted from
    std::array<std::string, 10> Symbols, Types;
  };
  struct TPart {
    std::string Text;
    std::uint32_t Colour = 0;
    bool Bold = false;
  };
  // A text document handed between threads goes with a deleteLater, on its own thread.
  struct TLaterDelete {
    void operator()(QTextDocument* d) const;
  };
  // The list as it is to be shown, and the alert matches of its signals.
  struct TReading {
    std::vector<std::vector<TPart>> Lines;
    bool AlertsTested = false;
    std::array<bool, 10> Match{};
    bool Any = false;
    // The coloured text, laid out off the GUI thread when the reading was.
    std::unique_ptr<QTextDocument, TLaterDelete> Document;
  };
  // The coloured text of the lines in a document of its own (no widget: any thread).
  static std::unique_ptr<QTextDocument, TLaterDelete> BuildDocument(const TReading& Reading, const QFont& Font);
  // The parts and colours of each line and the alert test; throws on a line that does
  // not read.
  static TReading ReadSignalLines(const std::vector<std::string>& Lines, const TAlertSettings& Alerts);
  // The first MaxLines lines of the file (past: how many more it has); throws on a line
  // longer than MaxLineChars.
  static std::vector<std::string> ReadSignalFile(const std::filesystem::path& File, const std::atomic<bool>& Cancelled,
                                                 std::size_t& Past);
  // The list reader's verdict on a new copy (ServerFileVerdicts.h): its last line whole,
  // at least one signal, and every signal shown reads.
  static std::string SignalListVerdict(const std::filesystem::path& Copy, const std::atomic<bool>& Cancelled);

  explicit TfraGFiltri1Minuto(QWidget* owner, GStyle style, const TFrameContext& context);

  // ================= components =================
  QTextEdit* RC;
  QWidget* pnlRefresh;
  QPushButton* btnRefresh;
  QTimer* TmrTuning;

  // ================= fields =================
  bool FirstLoad = false;
  bool AlertAny = false;
  std::array<bool, 10> AlertMatch{};  // slot j = 1 .. 10 at index j - 1

  void LoadHistory(const TRecSymbol& Symbol) override;
  void SaveSettings() override;

  void TmrTuningTimer();
  void btnRefreshClick();
  void DownloadAndReadFromHTTP();
  bool DownloadBusy() const;
  // Fills the text from the file's lines and works out the alert matches; throws on a
  // line that does not read, leaving the text as it was.
  void RenderSignalList(const std::vector<std::string>& Lines);
  // The alert settings of now.
  TAlertSettings AlertSettings() const;
  void AppendColoredText(const std::string& Text, std::uint32_t Colour, bool Bold);
  void ScrollToTop();
  TServerDownload* Download() const { return download_; }

  // The parts of text between single-character delimiters; empty parts count.
  static std::vector<std::string> SplitOnChar(char Delimiter, const std::string& Text);
  // Colours as the program stores them ($00BBGGRR).
  static std::uint32_t SignalTypeColor(long long type);
  static std::uint32_t ProductGroupColor(const std::string& product);
  static std::uint32_t TrendWordColor(const std::string& word);
  static QColor ToQColor(std::uint32_t colour);

 private:
  void ShowReading(TReading& Reading);
  void SoundAlerts();

  TServerDownload* download_;
};

}  // namespace qv
