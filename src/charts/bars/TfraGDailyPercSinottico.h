#pragma once
// The daily percentage synoptic: up to 20 instruments as lines of their close's change
// since the first day all of them share, an optional benchmark's close on its own axis,
// a marker on every line's last value, the sorted performance and the statistic table.
// It has no live update: it changes only when it loads again.

#include <array>
#include <string>
#include <vector>

#include "TfraGDailyComparison.h"

class QCPGraph;

namespace qv {

class TfraGDailyPercSinottico : public TfraGDailyComparison {
  Q_OBJECT

 public:
  static constexpr int ColourCount = 20;
  // Line colours of instruments 1 to 20 (0x00BBGGRR; 0xFF000011 the system's grey text).
  static constexpr std::array<TColor, ColourCount> DefaultColours = {
      0x000000FF, 0x0000FFFF, 0x0000FF80, 0x00FF8000, 0x00FF80FF, 0x00800080, 0x00808040,
      0x00FFFF80, 0x00FF00FF, 0x00008080, 0x00C25343, 0x000080FF, 0x00000080, 0x00FF0080,
      0x0043B67C, 0x0000FF00, 0x00FF0000, 0xFF000011, 0x00C0C0C0, 0x00800000};

  explicit TfraGDailyPercSinottico(QWidget* owner, GStyle style, const TFrameContext& context);
  ~TfraGDailyPercSinottico() override;

  QLabel* Image13;  // the eighth period button
  QLabel* Image14;  // the statistic table

  std::array<TColor, ColourCount> SeriesColours = DefaultColours;
  int BenchmarkSeries = 0;
  int TitleCount = 0;
  // The texts of the marker series, by series index.
  std::vector<TPointMarks> SeriesMarks;
  std::vector<QString> Labels;

  void DispatchData(TBlockRT&) override {}
  void SubscribeRealtime() override {}
  void ApplyViewSettings() override;
  // The base's step, then the chart editor.
  void GDblClick(QObject* Sender) override;
  void BuildSeries();
  void DisegnaGraficoDaStorico();
  // The colour of line i: colours repeat from the first past the twentieth.
  TColor LineColour(int i) const { return SeriesColours[static_cast<std::size_t>(i % ColourCount)]; }
  QCPGraph* Line(int i) const;
  void Image12Click();
  void Image14Click();
  void NewTrendLine(QObject*) override {}
  void SelectTrendLine(QObject*) override {}

 protected:
  bool RecomputeStartAfterPick() const override { return false; }
  void PrepareSeries() override { BuildSeries(); }
  void ClearSeriesForLoad() override;
  void CompleteLoad() override;
  bool SavesPeriodTrendLines() const override { return false; }
  bool MovesNewLines() const override { return false; }
  int DataWindowLines() const override { return 1; }
  QCPAxis* ValueAxis() const override;
  void SetLegendMarks(bool On) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qv
