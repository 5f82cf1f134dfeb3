#pragma once
// The daily spread chart: day by day, A op B of two instruments as candles spanning the
// spread's open and close, optionally C op D on a second scale and a benchmark line on a
// third; today's candle follows the live records of A and B. It finds its instruments
// among the comparison entries by code, so one without rows never takes another's place.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TfraGDailyComparison.h"

class QCPGraph;

namespace qv {

class TFileReadJobs;
struct TDayEventsRead;

class TArrayCandles;
class TDragMarksTool;

class TfraGDailySpread : public TfraGDailyComparison {
  Q_OBJECT

 public:
  static constexpr int SeriesCount = 28;
  static constexpr int BenchMarkIndex = 10, Mark01Index = 11, Mark02Index = 12, MarkBenchIndex = 21;
  static constexpr int EventiIndex = 22, Eventi2Index = 23, SpreadClose1Index = 26, SpreadClose2Index = 27;
  static constexpr const char* NoPairText =
      "Impossibile visualizzare il grafico con i titoli ed il lasso temporale selezionato.";
  static constexpr const char* LiveFailedText = "Aggiornamento da Realtime ... delle : ";

  explicit TfraGDailySpread(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGDailySpread() override;

  // ================= components =================
  std::array<TArrayCandles*, 10> Candles{};  // Series1..Series10
  QCPGraph* BenchMark;                       // Series11
  std::array<QCPGraph*, 10> Marks{};         // Series12..Series21
  QCPGraph* MarkBench;                       // Series22
  QCPGraph* Eventi;
  QCPGraph* Eventi2;
  TArrayCandles* Series23;
  TArrayCandles* Series24;
  QCPGraph* SpreadClose1;  // Series25
  QCPGraph* SpreadClose2;  // Series26
  QCPAxis* CustomAxis2;    // C op D, on the right
  QCPAxis* CustomAxis3;    // the marker points' horizontal axis
  QLabel* Image13;
  QLabel* ImgShowHideClose;
  QLabel* LoadEventi;
  QLabel* LoadEventi2;
  QLabel* ImgRotateEventi;
  QLabel* ImgRotateEventi2;
  // The texts of the marked series, by series index.
  std::array<TPointMarks, SeriesCount> SeriesMarks;
  // Tools 11 and 12: the drag-marks tools of 'Eventi' and 'Eventi2'.
  TDragMarksTool* ChartTool13;
  TDragMarksTool* ChartTool14;

  // ================= live candle =================
  TBlockRT LiveA;
  TBlockRT LiveB;
  TBlockRT LiveBenchmark;
  bool TodayCandleShown = false;

  // The spread candles of pair 1 and 2 (open, high, low, close by day slot).
  struct TSpreadCandles {
    std::vector<double> Open, High, Low, Close;
    void Clear();
    void Add(double open, double close);
    void Set(std::size_t i, double open, double close);
  };
  TSpreadCandles Pair1, Pair2;
  std::vector<QString> Labels;  // the day label of each slot

  // ================= operations =================
  void DispatchData(TBlockRT& Record) override;
  void DisegnaGraficoDaStorico();
  void SetViewWindow(std::int32_t LastIndex, bool Force) override;
  void Rescale() override;
  void UpdateTodayCandle(const TBlockRT& Record);
  // X op Y by DP_Operator; the drawing's version gives 0 for a division by 0.
  double ApplyOperator(double X, double Y, bool Drawing = true) const;
  std::string OperatorText() const;
  void ApplyViewSettings() override;
  void InitTools() override;
  void NewTrendLine(QObject* Sender) override;
  bool SeriesActive(int i) const;
  void SetSeriesActive(int i, bool On);
  QCPAbstractPlottable* Series(int i) const;
  std::string SeriesTitle(int i) const;

  // The entries the chart uses, found by code: A, B, C, D and the benchmark; -1 where
  // none. Pair 2 and the benchmark follow the entry-count rules of the chart.
  struct TRoles {
    int A = -1, B = -1, C = -1, D = -1, Bench = -1;
  };
  TRoles FindRoles() const;

  // Event marks, close lines, ranking and statistic table.
  void LoadEventiClick(QObject* Sender);
  // Off the GUI thread; the marks show when the read ends, then Then runs.
  void ReadEventiFile(int Layer, std::function<void()> Then = {});
  // A read of the event files is under way.
  bool ReadsBusy() const;
  void ImgRotateEventiClick(QObject* Sender);
  void Image12Click();
  void Image13Click();
  void ImgShowHideCloseClick();
  void ApplyShowLineSetting();

 protected:
  bool RecomputeStartAfterPick() const override { return true; }
  void ClearSeriesForLoad() override;
  void CompleteLoad() override;
  void AfterLoadStep() override { ApplyShowLineSetting(); }
  bool SavesPeriodTrendLines() const override { return true; }
  bool MovesNewLines() const override { return true; }
  int DataWindowLines() const override { return 0; }
  QCPAxis* ValueAxis() const override;
  void SetLegendMarks(bool On) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateSeries();
  void RelabelDays();
  // The benchmark's and the second pair's scales follow their series.
  void ShowScales();
  // One axis fitted to [lo, hi] with the frame's margin.
  void FitAxis(QCPAxis* Axis, double Lo, double Hi, bool Force);
  void ShowDayEvents(int Layer, const std::string& Name, const TDayEventsRead& Read);
  bool secondPair_ = false;
  TRoles roles_;
  TFileReadJobs* reads_ = nullptr;
};

}  // namespace qv
