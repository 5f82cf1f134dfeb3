#pragma once
// The ten-column profile charts: ten periods side by side in narrow bands. The ten-day
// chart is the model; the ten-week, ten-month and ten-hour charts are the same frame with
// their own period, engine routines, titles and candle set, and the ten-session chart is
// the ten-day frame filled from the analysis server's session file instead of the store.

#include <atomic>
#include <filesystem>

#include "TfraGIstBase.h"

class QPushButton;

namespace qv {

class TServerDownload;

class TfraGIst10 : public TfraGIstBase {
  Q_OBJECT

 public:
  explicit TfraGIst10(QWidget* owner, GStyle style, const TFrameContext& context);

  static constexpr int ReqToIBIntervalMs = 5000;
  static constexpr int ServerPeriodMs = 300000;
  static constexpr const char* ServerFolder = "ita/AccCum/barreA_lite/";
  static constexpr const char* ServerSuffix = "_isto.txt";
  static constexpr const char* LocalPrefix = "_Isto10";

  // ---- the ten-session server file ----
  QWidget* pnlRefresh = nullptr;
  QPushButton* BitBtn1 = nullptr;
  std::string ServerFileName;
  bool DownloadBusy() const;
  TServerDownload* Download() const { return download_; }
  void DownloadAndReadFromHTTP();
  void BitBtn1Click();
  // Reads the local copy whole, then fills the slots and draws; a copy that does not read
  // throws and leaves the slots and the drawing as they were.
  void ReadAndDrawFromFile();
  // The reader's verdict on a new copy of the session file (ServerFileVerdicts.h): its
  // last line whole, a data line, every line read up to the eleventh day a data line,
  // and its last two lines the stamp and the header, not data (else it was cut).
  static std::string SessionFileVerdict(const std::filesystem::path& Copy, const std::atomic<bool>& Cancelled);
  // "," or "." as decimal separator; empty is 0; anything else that is not a finite
  // number throws.
  static double ServerStrToFloat(const std::string& text);
  // The remote name of a symbol's session file: the product entry that is the code plus
  // two characters, else the code without its points; always a plain file name.
  static std::string SessionFileName(const std::vector<TNamedId>& products, const std::string& code,
                                     std::string& productCode);

  std::vector<QCPGraph*> PosSeries;  // week and month: "Pos1Giorno".., never shown

  const TArrIstOggiIeri& Slot(int c) const override;
  void GDblClick(QObject* Sender) override;
  void LoadHistory(const TRecSymbol& Symbol) override;
  void ApplyViewSettings() override;
  bool ServerMode() const;

 protected:
  // What a ten-column member draws besides its bars.
  struct TForm {
    bool OpenCloseMarks = true;  // "OPCL1_"/"OPCL2_" marks; else the hidden position marks
    bool SecondCandle = true;    // the "Rombo" candle set
    bool FillZeroClose = true;   // a session close of 0 shows the last price
    bool EditorOnDoubleClick = false;  // a double click opens the chart editor
  };
  TfraGIst10(QWidget* owner, GStyle style, const TFrameContext& context, const TForm& form);

  void ClearSlots() override;
  void CloseSlots() override;
  void AddStoredRow(const TBlockRT& row) override;
  void AddTickRow(const TBlockRT& row) override;
  void AddLiveTrade(const TBlockRT& row) override;
  bool SamePeriod(DateTime slotDate, DateTime time) const override;
  void DrawSessionMarks(int c, const TArrIstOggiIeri& slot) override;
  bool LabelsFillZeroClose() const override { return form_.FillZeroClose; }
  bool LabelsLeadingBlank() const override { return false; }
  // Candles of column c (both sets, or the member's own).
  virtual void DrawCandles(int c, const TArrIstOggiIeri& slot);
  void SetCandle(QCPFinancial* f, double key, double open, double high, double low, double close);
  // The candle controls move with the chart's own size (set after the frame's): the
  // refresh button follows them at every layout.
  void LayoutColumns() override;

 private:
  void CreateServerParts();
  // The refresh button at the bottom left, beside the candle controls.
  void PlaceRefresh();
  void ServerLoad();
  void EndOfServerRead();
  // The session file of the window's symbol, by the product list as it is now.
  void NameServerFile();

  TForm form_;
  TServerDownload* download_ = nullptr;
  bool copyDrawn_ = false;  // the local copy of ServerFileName was read and drawn
};

// One calendar week per column, titled with its Monday.
class TfraGIst10Week : public TfraGIst10 {
  Q_OBJECT

 public:
  explicit TfraGIst10Week(QWidget* owner, GStyle style, const TFrameContext& context);
  // The Monday of date's week; a Sunday gives the Monday after it. The time stays.
  static DateTime MondayOfWeek(DateTime date);

 protected:
  int HistoryDaysBack() const override { return 70; }
  void AddStoredRow(const TBlockRT& row) override;
  void AddTickRow(const TBlockRT& row) override;
  void AddLiveTrade(const TBlockRT& row) override;
  bool SamePeriod(DateTime slotDate, DateTime time) const override;
  std::string ColumnTitleOf(const TArrIstOggiIeri& slot) const override;
};

// One calendar month per column, titled "mm-yy".
class TfraGIst10Months : public TfraGIst10 {
  Q_OBJECT

 public:
  explicit TfraGIst10Months(QWidget* owner, GStyle style, const TFrameContext& context);

 protected:
  int HistoryDaysBack() const override { return 310; }
  void AddStoredRow(const TBlockRT& row) override;
  void AddTickRow(const TBlockRT& row) override;
  void AddLiveTrade(const TBlockRT& row) override;
  bool SamePeriod(DateTime slotDate, DateTime time) const override;
  std::string ColumnTitleOf(const TArrIstOggiIeri& slot) const override;
};

// The last ten clock hours with trades, from the stored trades of today and the day
// before, then live; a new hour rolls the columns once all ten are in use.
class TfraGIst10Hours : public TfraGIst10 {
  Q_OBJECT

 public:
  explicit TfraGIst10Hours(QWidget* owner, GStyle style, const TFrameContext& context);

  void LoadHistory(const TRecSymbol& Symbol) override;
  void ApplyCandleMode() override;
  void btnCandleClick() override;

 protected:
  void AddStoredRow(const TBlockRT& row) override;
  void AddTickRow(const TBlockRT& row) override;
  void AddLiveTrade(const TBlockRT& row) override;
  bool SamePeriod(DateTime slotDate, DateTime time) const override;
  DateTime PeriodTime(DateTime time, std::int64_t) const override { return time; }
  std::string ColumnTitleOf(const TArrIstOggiIeri& slot) const override;
  bool NeedsReload(const TBlockRT&) const override { return false; }
  bool GoesLive() const override { return true; }
  void DrawCandles(int c, const TArrIstOggiIeri& slot) override;
};

}  // namespace qv
