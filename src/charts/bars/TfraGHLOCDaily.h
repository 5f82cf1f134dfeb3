#pragma once
// The daily and weekly bar chart: one instrument's day (or week) bars with the bar
// chart's studies, plus a volume pane, the close and VWAP lines, three moving averages of
// the closes and the choice between a day's two bar sets ("T1", "T2").
//
// It is the bar chart's frame with its own series order (27 series; 0 to 16 are the bar
// chart's), its own history load (day bars, then today's trades) and the differences of
// its view window, panes and tools. Candles, bands, levels and Heikin-Ashi read the
// engine's arrays in place; the volumes, the close line, the VWAP line and the averages
// read arrays of the frame, because their points follow rules of their own.

#include <array>
#include <string>
#include <vector>

#include "TfraGHLOC.h"

class QCPGraph;

namespace qv {

struct TDayEventsRead;

class TfraGHLOCDaily : public TfraGHLOC {
  Q_OBJECT

 public:
  static constexpr int DailySeriesCount = 27;
  // Daily series indexes beyond the bar chart's first 17.
  enum : int {
    IdxVolumes = 17,
    IdxCloseSeries = 18,
    IdxVWap = 19,
    IdxMM1 = 20,
    IdxSpikePoints = 23,
    IdxEventi = 24,
    IdxEventi2 = 25,
    IdxHeikinAshi = 26
  };
  static constexpr const char* DailyDataWindowNames = "Time\r\nOP\r\nHI\r\nLO\r\nCL\r\n BVOL\r\nMM1\r\nMM2\r\nMM3";
  // The trading hours' last line: in which clock they are read.
  static constexpr const char* TradingHoursClockText = "(orari dell'orologio di questo computer)";
  // Trend-line colours of the colour images (0x00BBGGRR).
  static constexpr TColor TrendWhite = 0xFFFFFF, TrendRed = 0x0000FF, TrendAzure = 0xF0CAA6, TrendViolet = 0xFF00FF;

  explicit TfraGHLOCDaily(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGHLOCDaily() override;

  // ================= components =================
  TArrayCandles* Volumes = nullptr;  // 17 'Volumes': columns from 0, coloured by the day's candle
  TBarLine* CloseSeries;             // 18
  TBarLine* VWapSeries;              // 19
  std::array<TBarLine*, 3> MM{};     // 20..22 'MM1'..'MM3'
  QCPGraph* SpikePoints;             // 23
  std::array<QCPAbstractPlottable*, DailySeriesCount> DailySeries{};
  static const char* DailySeriesTitle(int index);

  QLabel* ImgT1;
  QLabel* ImgT1Yellow;
  QLabel* ImgT2;
  QLabel* ImgT2Yellow;
  QLabel* VWapShow;
  QLabel* VWapHide;
  QLabel* CloseShow;
  QLabel* CloseHide;
  QLabel* ImgMedie;
  QLabel* ImgTabStats;
  QLabel* Image6;
  QLabel* HA_On;
  QLabel* HA_Off;
  QLabel* LoadEventi;
  QLabel* LoadEventi2;
  QLabel* ImgCancEventi;
  QLabel* ImgCancEventi2;
  QWidget* pnlInfo;
  QLabel* lblInfo;
  // The colour images of pnlTrendLines: OFF and ON for white, red, azure, violet.
  std::array<QLabel*, 4> ImgColourOFF{};
  std::array<QLabel*, 4> ImgColourON{};

  // ================= frame state =================
  bool ShowT1 = true;
  std::array<std::vector<double>, 3> MMValues;
  std::string LabelFormat = "dd/mm";
  bool Weekly = false;
  // The coloured trend-line tool (0..3 for tools 7..10) that draws now; -1: none.
  int ColourToolDrawing = 3;
  // The texts of the event marks of the two layers, point by point.
  std::array<std::vector<std::string>, 2> EventTexts;

  QCPAbstractPlottable* SeriesAt(int i) const override;
  std::string FormatBarTime(double Time) const override;

  // ================= history and live =================
  void LoadHistory(const TRecSymbol& Symbol) override;
  void SendData(const TBlockRT& Row) override;
  void SendDataDone() override;
  void DispatchData(TBlockRT& PBlockRT) override;
  void DispatchOfflineData(TBlockRT Row) override;
  void ClearChart() override;
  void ShowTradingHours(const TRecSymbol& Symbol);
  void Image6Click();

  // ================= drawing =================
  void DisegnaGraficoDaStorico();
  void RidisegnaGrafico();
  // The label format the full draw starts from: by the bar count and the style.
  std::string DrawLabelFormat(int Bars) const;
  // ... and the one of a visible count.
  std::string ViewLabelFormat() const;
  std::string TitleText(double Price, bool Live) const;
  // The values of the frame's own arrays that a series reads (tests compare them).
  const std::vector<double>& VolumeValues() const { return volume_; }
  const std::vector<double>& CloseValues() const { return close_; }
  const std::vector<double>& VWapValues() const { return vwap_; }

  // ================= moving averages and bar sets =================
  void CalcolaMedieMobili();
  void AggiornaMedieMobili(bool NewBar);
  void ImgMedieClick();
  // A confirmed dialog's record.
  void MedieMobiliChanged(const TMedieMobiliRec& Rec);
  void ImgT1Click(QObject* Sender);
  void VWapHideClick();
  void CloseHideClick();
  void HA_OffClick(QObject* Sender);
  void ImgTabStatsClick();
  const TMedieMobiliRec& MedieMobili() const { return GraphRec.Info.MedieMobili; }

  // ================= view window, panes and settings =================
  void SetViewWindow(std::int32_t LastIndex, bool Force) override;
  void GetVisibleRange(TVisibleRange& R) override;
  void InitTools() override;
  void SetOSMini(std::int32_t Tag) override;
  void SetBBMini(std::int32_t Mode) override;
  void SetVSIMini(std::int32_t Mode) override;
  void SetACCMini(std::int32_t Mode) override;
  void ShowVSISeries(bool Visible) override;
  void SetVSIState(std::int32_t State) override;
  void ApplyViewSettings() override;
  void SaveSettings() override;
  void ImgOrizViolaOffClick(QObject* Sender);
  void ImgGapClick();

  // ================= tools =================
  void ImgTrendColorsClick(QObject* Sender);
  void NewTrendLine(QObject* Sender) override;
  void SelectTrendLine(QObject* Sender) override;
  // The user and coloured trend lines end at the last bar, keeping their slopes; a
  // vertical line ends the pass.
  void ExtendTrendLines();
  void DataWindowAt(int Bar) override { ShowDataWindow(Bar); }
  // The click is taken on the volume pane.
  bool PeakLinesAt(QPointF Pixel) override;
  // The data window's values of a bar ("" beyond the last bar).
  std::string DataWindowText(int Bar) const;
  void ShowDataWindow(int Bar);
  // The peak lines of the volume pane from a right click at (X, Y) of the volume axis.
  void VolumePeakLines(double X, double Y);
  // Off the GUI thread; the marks show when the read ends, then Then runs.
  void ReadEventiFile(int Layer, int Again = 0, std::function<void()> Then = {});
  void ShowDayEvents(int Layer, const std::string& Name, const TDayEventsRead& Read);
  // Reads a layer's file, then shows its marks without texts (display state 1).
  void LoadEventiClick(int Layer);
  void ImgCancEventiClick(QObject* Sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateDailySeries();
  void CreateDailyControls();
  void BindDaily();
  // The series that read the engine and the frame's arrays show n bars.
  void ShowDailyBars(int n);
  // Volume column of bar i with the full draw's substitutes for a volume of 0.
  double DrawnVolume(int i, double Largest) const;
  void SetLineImages(QLabel* Show, QLabel* Hide, bool On);
  // Price axes to 70 % when one of the lower pane's series is shown, else to 100 %.
  void FitDailyPane();

  std::vector<double> volume_, volumeBase_, close_, vwap_;
  bool liveTitleDue_ = false;  // the live title waits for the next repaint
};

}  // namespace qv
