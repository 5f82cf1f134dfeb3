#pragma once
// The tick line chart: every trade of one instrument is one point of the engine and one
// x position of the chart. Price with its average and bands, acceleration, book
// pressure, running BPV, 10-second and 30-minute volume sums, trade volumes, two
// volume-at-price histograms beside the price and the real-time BVP lines.
//
// The series read the engine's point arrays in place (TArrayLine); a draw only sets how
// many points each shows, the markers, the axes and the title. Indexes of series and
// tools are those the chart's other parts (mouse tools, peak monitor, slim chart) use.
//
// The frame owns its parts, each in its own file pair: the time histograms
// (TLineHistograms), the mouse tools and read-outs (TLineMouseTools), the icon strip
// (TLineIconStrip), the peak-monitor panel (TPeakMonitorPanel), the trades marks
// (TLineTradeMarks), the real-time BVP lines (TLineBvpRealtime) and the moving-average
// file (TLineMM30Export). Each is given what it
// acts on when it is made (its series, panes, tools, the parts it drives) and reads the
// rest of the frame through its public operations; a switch has one owner among them,
// which the icon strip's pictures show and the engine reads. The panes among them share
// one life cycle (ILinePane) that the frame's draws and its clear forward to.
// TfraGLineare.cpp holds the components, history and live trades, drawing and the export
// files.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ILineCommands.h"
#include "TChartTools.h"
#include "TTrendLineTool.h"
#include "LinePlots.h"
#include "TfraGBase.h"
#include "ILinePane.h"
#include "TLineBvpRealtime.h"
#include "TLineDebugLog.h"
#include "TLineHistograms.h"
#include "TLineIconStrip.h"
#include "TLineMM30Export.h"
#include "TLineMouseTools.h"
#include "TLineTradeMarks.h"
#include "TPeakMonitorPanel.h"

class QCPAbstractPlottable;
class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPItemText;
class QCPLayoutGrid;
class QMenu;
class QMouseEvent;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QTreeWidget;

namespace qv {

class TArrayLine;
class THorizontalBars;
class TLatestFileWriter;
class TLineViewExtremes;
class TUserLinesTool;
class THorizontalLineTool;
struct TArrIstOggiIeri;
struct TPeakReport;

// One series preset: whether 'Prezzo', 'TAB', 'Media Close' and the two bands are on;
// -1 leaves the series as it is. Codes not in the table return null.
struct TSeriesPreset {
  std::int32_t Code;
  int Price, Tab, Mean, Bands;
};
const TSeriesPreset* FindSeriesPreset(std::int32_t code);

class TfraGLineare : public TfraGBase, public ILineCommands {
  Q_OBJECT

 public:
  static constexpr int SeriesCount = TLineSeries::Count;
  static constexpr int VisibleDefault = 10000;  // the chart's Tag as the frame is built

  explicit TfraGLineare(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGLineare() override;

  // ================= components and parts =================
  const TLineSeries& Plots() const { return plots_; }
  const TLinePanes& Panes() const { return panes_; }
  const TLineTools& Tools() const { return tools_; }
  TLineHistograms& Histograms() { return *histograms_; }
  TLineMouseTools& MouseTools() { return *mouse_; }
  TLineIconStrip& Icons() { return *icons_; }
  TPeakMonitorPanel& PeakMonitor() { return *peaks_; }
  TLineTradeMarks& Trades() { return *trades_; }
  TLineBvpRealtime& BvpRealtime() { return *bvp_; }
  TLineMM30Export& MM30Export() { return *mm30_; }
  // The instrument's code of the last load (the trades file's and the alert's).
  const std::string& SymbolCode() const { return symbolCode_; }
  void SetSymbolCode(const std::string& Code) { symbolCode_ = Code; }
  // The 30-minute sum file a repaint rewrites (empty: none).
  const std::string& Acc30File() const { return acc30FileName_; }
  void SetAcc30File(const std::string& Path) { acc30FileName_ = Path; }
  // 'Somma30Minuti' and its marker shown or hidden; the 30-minute file follows them.
  void SetSomma30(bool On);
  // The debug log of live trades; null on a chart without one.
  QPlainTextEdit* DebugLog() const;
  // Differences of the slim chart.
  bool LineHistograms() const { return histograms_->Enabled(); }
  // Index of series 'Volumes' (the slim chart swaps it with 'ShortTrades').
  int VolumesIndex() const { return volumesIndex_; }

  // ================= history and live =================
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SubscribeRealtime() override;
  void SendData(const TBlockRT& row) override;
  void SendDataBatch(std::span<const TBlockRT> rows) override;
  void SendDataDone() override;
  void SendDataError(const std::string& text) override;
  void DispatchData(TBlockRT& rec) override;
  void DispatchBidAsk(TBlockBA rec) override;
  void DispatchOfflineData(TBlockRT rec) override;
  void btnSendClick();
  // A file of the download folder; empty when the name would leave it.
  std::string DownloadFilePath(const std::string& name) const;

  // ================= drawing =================
  void DisegnaGraficoDaStorico();
  void DisegnaGraficoRealtime();
  void AutoscaleVisible();
  void SetTimeLabels();
  // The three lines of the title for the newest point.
  virtual std::string TitleText(const char* routine);
  void Rescale() override;
  void RedrawTrendLines() override;
  void ShowHistToday() override;
  void ShowHistTwoDays() override;
  void DrawTimeHistograms() override;
  void PrepareTimeHistograms() override;
  void SetSameHistAxis(bool Checked) override;
  void ClearChart() override;
  // The time labels the bottom axis shows (after a live trade: at the next repaint), by
  // point index.
  std::vector<std::pair<int, std::string>> TimeLabels() const;
  // Builds what a live trade left for the repaint: time labels, title, histograms.
  void PrepareRepaint();
  // The extremes of the visible window kept between draws; a full draw starts them again.
  TLineViewExtremes& ViewExtremes();
  // Points the price series holds (the "series count" of the chart).
  int DrawnCount() const;
  std::int32_t LastPointIndex() override { return DrawnCount() - 1; }

  // ================= display options =================
  void InitTools() override;
  void SetSeriesPreset(std::int32_t Code) override;
  // The last series preset, kept with the window's settings.
  std::int32_t BollState() const { return bollState_; }
  void ToggleBVP() override;
  void ToggleAcc10() override;
  void ApplyViewSettings() override;
  void SaveSettings() override;
  virtual void ImgVolumeClick();
  void ApplyStoredOptions();
  void EdtTicksLinearChange();
  void st3000Click();
  void edtDynamicOSKeyDown(int Key);
  virtual void LayoutPanes();
  // Series i shown (TeeChart's Active).
  bool SeriesActive(int i) const;
  void SetSeriesActive(int i, bool on);

  // ================= mouse tools (TLineMouseTools) =================
  void StartHistRange() override;
  void StartHistFromPoint() override;
  void StartAccRange() override;
  void StartRegressionTool() override;
  void StartPercentTool() override;
  void AutoPercentTool() override;
  void NewTrendLine(QObject* Sender) override;
  void TrendLineCommand(std::int32_t Tag) override;

  // ================= alerts, debug log, exports =================
  void Debug1Click();
  void BlockTradeAlert();
  void AddDebugLine(const TBlockRT& Block);
  void WriteAcc30File();

 protected:
  // The pieces both line charts' titles share.
  std::string PressBookText(std::size_t k) const;
  std::string TitleVolumeText(std::size_t k) const;
  std::string TitlePeaksText() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void StopTimers() override;
  // The slim chart's differences: no histogram picks, peak lines in the trend colour,
  // 'Volumes' at index 20, no debug log, the last-price line of tool 16.
  void SetLineHistograms(bool On) { histograms_->SetEnabled(On); }
  void SetAccPeakLinesInTrendColour(bool On) { mouse_->SetAccPeakLinesInTrendColour(On); }
  void SwapVolumesAndShortTrades();
  void RemoveDebugLog();
  void SetSlimLastPriceTool(THorizontalLineTool* Tool) { tools_.ChartTool16 = Tool; }

 private:
  std::int32_t bollState_ = 9;  // the series preset
  void CreateTools();
  void ConnectIcons();
  void BindEngine();
  void SetLineCounts(int n);
  void UpdateVolumePane();
  void SetKeyRange(double lower, double upper);
  // The axes of AutoscaleVisible without its time labels, from the kept window extremes
  // (a live trade) or from a scan of the window.
  void ScaleVisibleAxes(bool Kept);
  std::vector<std::pair<int, std::string>> NewestTimeLabels() const;
  void PlaceMarkers(int first);
  void ShowTitle(const char* routine);
  void TakeLive(const TBlockRT& rec, bool offline);

  TLineSeries plots_;
  TLinePanes panes_;
  TLineTools tools_;
  std::unique_ptr<TLineIconStrip> icons_;
  std::unique_ptr<TLineHistograms> histograms_;
  std::unique_ptr<TLineMouseTools> mouse_;
  std::unique_ptr<TPeakMonitorPanel> peaks_;
  std::unique_ptr<TLineTradeMarks> trades_;
  std::unique_ptr<TLineBvpRealtime> bvp_;
  std::unique_ptr<TLineMM30Export> mm30_;
  // The panes among the parts, in the order their life-cycle calls run.
  std::vector<ILinePane*> lifeCycle_;

  std::unique_ptr<TLineDebugLog> debugLog_;  // none on the slim chart
  DateTime loadStart_ = 0;
  std::string symbolCode_;
  bool acc30Export_ = true;
  std::vector<std::string> acc30Lines_;
  std::string acc30FileName_;
  int volumesIndex_ = 21;

  std::vector<std::pair<int, std::string>> timeLabels_;
  std::unique_ptr<TLineViewExtremes> viewExtremes_;
  std::unique_ptr<TLatestFileWriter> acc30Writer_;
  bool volPaneIn_ = true;
  int drawn_ = 0;  // points the series show: in step with the engine after each draw
  bool acc30Pending_ = false;  // the newest point's line waits for the next repaint
  bool liveTextsDue_ = false;   // time labels and title wait for the next repaint
  bool axesDue_ = false;        // and the axes' scaling
};

}  // namespace qv
