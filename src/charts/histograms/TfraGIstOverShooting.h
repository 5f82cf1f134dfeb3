#pragma once
// The overshoot distribution chart: how far the stored trades of a date range ran from
// their moving average, in K classes around 0, by traded volume ("VW") and by number of
// trades ("Not VW") side by side. A settings panel chooses K and a detail range of days,
// reads out the cumulative shares under the mouse and writes two text files.

#include <filesystem>
#include <optional>
#include <string>

#include <QMessageBox>
#include <QPointer>
#include <vector>

#include "OvershootClasses.h"
#include "IProfileCommands.h"
#include "TColumnLayout.h"
#include "TfraGBase.h"

class QCPBars;
class QDateEdit;
class QGroupBox;
class QMouseEvent;

namespace qv {

class TCursorTool;

class TfraGIstOverShooting : public TfraGBase, public IProfileCommands {
  Q_OBJECT

 public:
  static constexpr int DefaultCompression = 500;
  static constexpr const char* RangeRefused = "Controllare il range di date inserito!";
  // A range without trades draws nothing: the status bar says so.
  static std::string NoTradesText(DateTime From, DateTime To);

  explicit TfraGIstOverShooting(QWidget* owner, GStyle style, const TFrameContext& context);

  // ---- state ----
  bool DetailMode = false;
  TArrToGraph ClassArrays;
  int Compression = DefaultCompression;
  int DaysHigh = -1;
  DateTime FirstDay = 0, LastDay = 0;
  DateTime DetailFrom = 0, DetailTo = 0;
  double TotVW = 0, TotNVW = 0;
  // The label of each class's bars, FormatFloat("0.##") of its bound.
  std::vector<std::string> ClassLabels;

  // ---- components ----
  std::vector<TColumnAxes> Axes;  // 0: "VW", 1: "Not VW"
  QCPBars* SerieVW = nullptr;
  QCPBars* SerieNVW = nullptr;
  TCursorTool* ChartTool6 = nullptr;  // tool 5, on "Not VW"
  QLabel* ImgShowPanel = nullptr;
  QPushButton* cmdExtraLog = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* Image8 = nullptr;
  QWidget* pnlSettings = nullptr;
  QLineEdit* edtCompressione = nullptr;
  QSpinBox* UpDown1 = nullptr;
  QDateEdit* DtFrom = nullptr;
  QDateEdit* DTTo = nullptr;
  QPushButton* cmdApplica = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdExport = nullptr;
  QGroupBox* GExtraInfo = nullptr;
  QLineEdit *edTPPerc = nullptr, *edPosPerc = nullptr, *EdPTicks = nullptr;
  QLineEdit *edTNPerc = nullptr, *edNegPerc = nullptr, *EdNTicks = nullptr;
  QLineEdit *EdTVW = nullptr, *EdTNVW = nullptr;
  QLineEdit* edtValue = nullptr;

  // The refusal of the last "OK" while it is open (tests answer it).
  QMessageBox* OpenMessage() const;

  // ---- operations ----
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SendData(const TBlockRT& row) override;
  void SendDataDone() override;
  void SendDataError(const std::string& text) override;
  void DispatchData(TBlockRT&) override {}
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
  // The distribution does not change with live trades: never subscribed, cannot fail.
  void SubscribeRealtime() override {}
  void ApplyViewSettings() override;
  void ToggleSettingsPanel() override;
  void Rescale() override;
  // The chart never sets a clicked price: no level line to add or delete.
  void HorizontalLineCommand(std::int32_t) override {}
  // One distribution on its own axes, no ranges to keep.
  void FitVolumeAxis() override {}
  void SaveRanges(TInfoForm&) override {}
  bool SharedAxes() const override { return false; }
  void SetSharedAxes(bool) override {}

  void UpdateOvershootDays();
  void DrawOvershootDistribution();
  void cmdApplicaClick(QObject* Sender);
  void ShowExtraInfo(double v);
  void cmdExportClick();
  void cmdExtraLogClick();
  void GMouseDown(QMouseEvent* e);
  void GMouseMove(QMouseEvent* e);
  void GMouseUp(QMouseEvent* e);

  // The two files' names and lines (CR LF); no name without a loaded day.
  std::optional<std::filesystem::path> ExportFile() const;
  std::string ExportText() const;
  std::filesystem::path ExtraLogFile() const;
  std::string ExtraLogText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateSeries();
  void CreateSettingsPanel();
  void PlaceCursors(const QPointF& pos, bool activate);
  bool volumeAxesAutomatic_ = false;
  QPointer<QMessageBox> message_;
};

}  // namespace qv
