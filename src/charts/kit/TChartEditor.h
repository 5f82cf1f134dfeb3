#pragma once
// A small editor of one chart, since QCustomPlot has none: each series shown or hidden,
// its colour, line width, point style and title; each visible axis automatic or of a
// fixed range, its labels and grid; the background and the legend. Every change shows
// on the chart at once; OK keeps the changes, Annulla (or closing the window) puts the
// chart back as it was when the editor opened. The frames draw their series, ranges
// and colours anew on their next full draw, which replaces what the editor changed.
//
// The editor holds the chart's plottables and axes weakly: one that goes while it is
// open is skipped.

#include <QDialog>
#include <QPointer>

#include <vector>

#include <qcustomplot.h>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace qv {

class TChart;

class TChartEditor : public QDialog {
  Q_OBJECT

 public:
  // The point styles offered, in list order; a series whose own style is none of them
  // keeps it under the last entry.
  static const std::vector<QCPScatterStyle::ScatterShape>& PointShapes();

  // Parented to owner (a frame), so that it goes with the frame.
  TChartEditor(TChart& chart, QWidget* owner);
  ~TChartEditor() override;

  // ================= components =================
  QTabWidget* Pages;
  // "Serie": the list (checked = shown) and the selected series' look.
  QListWidget* SeriesList;
  QLineEdit* edtTitle;
  QPushButton* btnColour;
  // Shown under the colour for a series whose points carry colours of their own.
  QLabel* lblColourNote;
  static constexpr const char* ColourNoteText =
      "Questa serie ha un colore per ogni punto: il colore scelto si vede solo quando il grafico la disegna "
      "in un colore unico.";
  QSpinBox* edtWidth;
  QComboBox* cmbPoints;
  // "Assi": the list of visible axes and the selected axis.
  QListWidget* AxisList;
  QCheckBox* chkAutomatic;
  QDoubleSpinBox* edtMinimum;
  QDoubleSpinBox* edtMaximum;
  QCheckBox* chkLabels;
  QCheckBox* chkGrid;
  // "Pannello": background and legend.
  QPushButton* btnBackground;
  QCheckBox* chkLegend;
  QDialogButtonBox* Buttons;

  // ================= what the controls do, public for the frames' tests =================
  // The plottable of list row i (null once it is gone).
  QCPAbstractPlottable* SeriesAt(int row) const;
  QCPAxis* AxisAt(int row) const;
  void SetSeriesColour(const QColor& c);
  void SetBackgroundColour(const QColor& c);
  // The chart as it was at the opening.
  void RestoreChart();

  // The colour of a series as the editor shows it.
  static QColor SeriesColour(const QCPAbstractPlottable& p);

 private:
  struct TSavedSeries;
  struct TSavedAxis;

  void CreateSeriesPage();
  void CreateAxesPage();
  void CreatePanelPage();
  void SaveChart();
  void ShowSeries(int row);
  void ShowAxis(int row);
  void ApplyRange();
  void Replot();
  QCPAbstractPlottable* Selected() const;
  QCPAxis* SelectedAxis() const;
  void ChooseColour(const QColor& initial, void (TChartEditor::*apply)(const QColor&));

  QPointer<TChart> chart_;
  std::vector<TSavedSeries> series_;
  std::vector<TSavedAxis> axes_;
  QBrush background_;
  std::vector<std::pair<QPointer<QCPAxisRect>, QBrush>> rectBackgrounds_;
  bool legendVisible_ = false;
  bool filling_ = false;  // the controls are being filled: their signals change nothing
};

}  // namespace qv
