#pragma once
// The five-day profile chart: the volume profiles of the last five trading days side by
// side, the newest growing with every live trade when the range ends today.

#include "TfraGIstBase.h"

class QCPCurve;
class QCPItemText;

namespace qv {

class TfraGIst5 : public TfraGIstBase {
  Q_OBJECT

 public:
  explicit TfraGIst5(QWidget* owner, GStyle style, const TFrameContext& context);

  // ---- diagnostics: the smoothed profiles, their turning points and the level report ----
  static constexpr int MaxSmoothingPasses = 50;
  QPushButton* Button1 = nullptr;     // "@"
  QSpinBox* UpDown1 = nullptr;        // smoothing passes, 1 .. 50
  QLineEdit* edtLoop = nullptr;       // its read-only text
  QPushButton* btnswitch = nullptr;   // ">>", the series-visibility state in its Tag
  std::vector<QCPCurve*> Spezzata;    // "Spezzata1G".. white line of each smoothed profile
  std::vector<QCPGraph*> ResSup;      // "ResSup1G".. the strongest turning points
  std::vector<std::vector<QCPItemText*>> ResSupLabels;

  void Button1Click() override;
  void btnswitchClick() override;
  void MarketNavigator() override;
  void LoadHistory(const TRecSymbol& Symbol) override;
  // The report's lines (empty when every period is empty) and the time of its newest period.
  std::vector<std::string> LevelReport(DateTime& newest) const;
  // The dump file of column p's period: header and the turning-point lines, CR LF.
  static std::string DumpText(const TArrIstOggiIeri& slot, const std::string& priceFormat);

 protected:
  // The two-day chart: the same frame with two columns.
  TfraGIst5(QWidget* owner, GStyle style, const TFrameContext& context,
            int columns, std::vector<TColumnSpan> spans, std::vector<int> percent);

  void AddStoredRow(const TBlockRT& row) override;
  void AddTickRow(const TBlockRT& row) override;
  void AddLiveTrade(const TBlockRT& row) override;
  bool SamePeriod(DateTime slotDate, DateTime time) const override;

  void ClearDiagnostics();

 private:
  void CreateDiagnostics();
};

}  // namespace qv
