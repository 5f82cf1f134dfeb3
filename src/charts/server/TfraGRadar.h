#pragma once
// The analysis server's five-dimension reading of one instrument: up to five polygons
// over five axes (true range, volume, direction, swing, multiplier) and a strip of value
// panels with the newest line of the reading. The file comes when the chart opens and
// then once a minute, one minute after the end of the previous run; the refresh button
// reads it at once. The shared chart tools work over it; it has no bars for the study
// tools to pick.

#include <array>
#include <string>

#include "TfraGBarTools.h"

class QLabel;
class QPushButton;
class QTimer;

namespace qv {

class TRadarPlot;
class TServerDownload;
struct TRadarReading;

class TfraGRadar : public TfraGBarTools {
  Q_OBJECT

 public:
  static constexpr int SeriesCount = 5;
  static constexpr int PanelCount = 6;
  static constexpr int PeriodMs = 60000;
  static constexpr const char* ServerLoadingText = "Loading data from Server...";
  static constexpr const char* DataOkText = "Server Data OK!";
  static constexpr const char* ReadErrorText = "Error found reading data from Server.. ";
  // The point labels, by the file's field number 3 .. 7.
  static constexpr std::array<const char*, SeriesCount> RadarDimensionNames = {
      "TrueRange bianca", "VOLUME azzurra", "DIREZ fucsia", "SWING gialla", "MULTIPLIER rossa"};
  static constexpr int FirstDimensionField = 3;

  explicit TfraGRadar(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGRadar() override;

  // ================= components =================
  QWidget* pnlAdditionalInformations;
  QWidget* pnlPercentili;  // the value panels
  QWidget* pnlbtnRefresh;
  QPushButton* BitBtn1;  // refresh
  QLabel* stStale;       // since when the data are old, after a run that brought nothing
  std::array<TRadarPlot*, SeriesCount> Series{};  // Series1 .. Series5
  std::array<QLabel*, PanelCount> ValuePanels{};  // pnl0 .. pnl5, once built
  QTimer* TmrReloadChart;

  void LoadHistory(const TRecSymbol& Symbol) override;
  void GDblClick(QObject*) override {}
  // No line series to fit: the view stays as it is.
  void SetViewWindow(std::int32_t, bool) override {}
  void Rescale() override {}
  // The radar's points: dimension I of series S.
  std::string PointLabel(std::int32_t I) const override;
  bool PointValue(int S, std::int32_t I, double& V) const override;
  std::int32_t LastPointIndex() override;

  void BuildValuePanels();
  // One download-and-draw run; a run under way is cancelled first.
  void LoadDataFromServer();
  void TmrReloadChartTimer();
  // Loads now; the reload timer keeps its countdown.
  void BitBtn1Click();

  TServerDownload* Download() const { return download_; }
  // "<server folder>/<code>_radar.txt" and the name of its local copy.
  std::string RadarUrl() const;
  std::string RadarLocalName() const;

 private:
  void BuildChart();
  // Swaps a finished reading in and draws it.
  void ShowReading(const TRadarReading& reading);

  TServerDownload* download_;
};

}  // namespace qv
