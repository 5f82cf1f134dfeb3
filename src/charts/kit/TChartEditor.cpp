/*
 * Edits a TChart live and puts it back on cancel. The constructor first takes a snapshot of the
 * chart: each plottable's visibility, name, pen, brush, point style and own colour; each visible
 * axis's range, ticks, labels, grid and automatic setting; and the backgrounds and legend. It then
 * builds three pages whose widgets write straight into the chart and ask for a queued replot.
 * Rejecting the dialog runs RestoreChart from that snapshot, and accepting keeps the edits. List
 * rows index the snapshots, so SeriesAt and AxisAt map a row to its object through a QPointer, and
 * filling_ keeps the handlers quiet while ShowSeries or ShowAxis loads the widgets.
 */
#include "TChartEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ChartAxisOptions.h"
#include "PaneStyle.h"
#include "TChart.h"

namespace qv {

namespace {

constexpr int MaxWidth = 10;
constexpr double MaxAxisValue = 1e15;

// Graphs and curves hand out their point style by value, so the copy lands in buffer and the
// returned pointer points there. Edits to it reach the plottable only through SetScatter. A null
// result means the plottable has no point style.
QCPScatterStyle* ScatterOf(QCPAbstractPlottable& p, QCPScatterStyle& buffer) {
  if (auto* g = qobject_cast<QCPGraph*>(&p)) {
    buffer = g->scatterStyle();
    return &buffer;
  }
  if (auto* c = qobject_cast<QCPCurve*>(&p)) {
    buffer = c->scatterStyle();
    return &buffer;
  }
  return nullptr;
}

// Plottables other than graphs and curves are left as they are.
void SetScatter(QCPAbstractPlottable& p, const QCPScatterStyle& s) {
  if (auto* g = qobject_cast<QCPGraph*>(&p))
    g->setScatterStyle(s);
  else if (auto* c = qobject_cast<QCPCurve*>(&p))
    c->setScatterStyle(s);
}

// Null for built-in plottables. The const_cast lets const callers query and set a kit plottable's
// colour.
TKitPlottable* Kit(const QCPAbstractPlottable& p) {
  return dynamic_cast<TKitPlottable*>(const_cast<QCPAbstractPlottable*>(&p));
}

// A kit plottable with a colour of its own takes only that colour. Other plottables change their
// pen, and change their brush only where they have one, so an unfilled series stays unfilled. The
// point pen changes only where it is defined and the point brush only where it is set, and the
// result is written back.
void ApplyColour(QCPAbstractPlottable& p, const QColor& c) {
  if (TKitPlottable* k = Kit(p); k && k->OwnColour()) {
    k->SetOwnColour(c);
    return;
  }
  QPen pen = p.pen();
  pen.setColor(c);
  p.setPen(pen);
  if (p.brush().style() != Qt::NoBrush) {
    QBrush b = p.brush();
    b.setColor(c);
    p.setBrush(b);
  }
  QCPScatterStyle buffer;
  if (QCPScatterStyle* s = ScatterOf(p, buffer)) {
    if (s->isPenDefined()) {
      QPen sp = s->pen();
      sp.setColor(c);
      s->setPen(sp);
    }
    if (s->brush().style() != Qt::NoBrush) {
      QBrush sb = s->brush();
      sb.setColor(c);
      s->setBrush(sb);
    }
    SetScatter(p, *s);
  }
}

// "Altro" covers any shape not in PointShapes; the series combo uses the same word for its entry
// that keeps the saved style.
QString ShapeName(QCPScatterStyle::ScatterShape s) {
  switch (s) {
    case QCPScatterStyle::ssNone: return "Nessuno";
    case QCPScatterStyle::ssDot: return "Punto";
    case QCPScatterStyle::ssCross: return "Croce";
    case QCPScatterStyle::ssPlus: return "Più";
    case QCPScatterStyle::ssCircle: return "Cerchio";
    case QCPScatterStyle::ssDisc: return "Disco";
    case QCPScatterStyle::ssSquare: return "Quadrato";
    case QCPScatterStyle::ssDiamond: return "Rombo";
    case QCPScatterStyle::ssStar: return "Stella";
    case QCPScatterStyle::ssTriangle: return "Triangolo";
    case QCPScatterStyle::ssTriangleInverted: return "Triangolo rovesciato";
    default: return "Altro";
  }
}

// sameSide numbers the second and later axes on one side, and the pane goes in brackets only when
// there is more than one pane. Example: for the axis at index 1 on the left of pane index 1 of 2,
// with no pane name and the label "Prezzo", the result is "Sinistro 2 (riquadro 2) - Prezzo".
QString AxisName(const QCPAxis& a, const QString& pane, int rectIndex, int rectCount, int sameSide) {
  QString name;
  switch (a.axisType()) {
    case QCPAxis::atLeft: name = "Sinistro"; break;
    case QCPAxis::atRight: name = "Destro"; break;
    case QCPAxis::atTop: name = "Superiore"; break;
    case QCPAxis::atBottom: name = "Inferiore"; break;
  }
  if (sameSide > 0) name += " " + QString::number(sameSide + 1);
  if (rectCount > 1) name += " (" + (pane.isEmpty() ? "riquadro " + QString::number(rectIndex + 1) : pane) + ")";
  if (!a.label().trimmed().isEmpty()) name += " - " + a.label().trimmed();
  return name;
}

// The button text is black on colours with lightness above 128 and white otherwise, so it stays
// readable.
void ShowColour(QPushButton& b, const QColor& c) {
  b.setStyleSheet(QString("QPushButton { background: %1; color: %2; }")
                      .arg(c.name(), c.lightness() > 128 ? "black" : "white"));
}

}  // namespace

// The QPointer turns null if the plottable is deleted while the dialog is open, and restore and
// lookup then skip it. Scatter is set only for graphs and curves, and Own only where a kit
// plottable has its own colour.
struct TChartEditor::TSavedSeries {
  QPointer<QCPAbstractPlottable> P;
  bool Visible = true;
  QString Name;
  QPen Pen;
  QBrush Brush;
  std::optional<QCPScatterStyle> Scatter;
  std::optional<QColor> Own;
};

// One entry per visible axis, in the AxisList's row order.
struct TChartEditor::TSavedAxis {
  QPointer<QCPAxis> A;
  QString Name;
  QCPRange Range;
  bool Labels = true;
  bool Grid = true;
  TAxisAutomatic Automatic;
  // The tick marks as they were: switching the labels on switches them on too.
  bool Ticks = true;
  int TickIn = 0, TickOut = 0, SubTickIn = 0, SubTickOut = 0;
};

// The combo lists the shapes in this order, and ShowSeries finds a series' shape here by item
// data.
const std::vector<QCPScatterStyle::ScatterShape>& TChartEditor::PointShapes() {
  static const std::vector<QCPScatterStyle::ScatterShape> shapes = {
      QCPScatterStyle::ssNone,    QCPScatterStyle::ssDot,    QCPScatterStyle::ssCross,
      QCPScatterStyle::ssPlus,    QCPScatterStyle::ssCircle, QCPScatterStyle::ssDisc,
      QCPScatterStyle::ssSquare,  QCPScatterStyle::ssDiamond, QCPScatterStyle::ssStar,
      QCPScatterStyle::ssTriangle, QCPScatterStyle::ssTriangleInverted};
  return shapes;
}

QColor TChartEditor::SeriesColour(const QCPAbstractPlottable& p) {
  if (TKitPlottable* k = Kit(p))
    if (const std::optional<QColor> own = k->OwnColour()) return *own;
  return p.pen().color();
}

// SaveChart must run before the pages are created, because they fill their lists and widgets from
// the snapshot. Selecting row 0 at the end fires currentRowChanged, which loads the first series
// and the first axis.
TChartEditor::TChartEditor(TChart& chart, QWidget* owner) : QDialog(owner), chart_(&chart) {
  setObjectName("ChartEditor");
  setWindowTitle("Modifica grafico");
  setAttribute(Qt::WA_DeleteOnClose);
  SaveChart();
  auto* layout = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  Pages->setObjectName("Pages");
  layout->addWidget(Pages);
  CreateSeriesPage();
  CreateAxesPage();
  CreatePanelPage();
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->button(QDialogButtonBox::Ok)->setText("OK");
  Buttons->button(QDialogButtonBox::Cancel)->setText("Annulla");
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(this, &QDialog::rejected, this, &TChartEditor::RestoreChart);
  if (SeriesList->count() > 0) SeriesList->setCurrentRow(0);
  if (AxisList->count() > 0) AxisList->setCurrentRow(0);
}

TChartEditor::~TChartEditor() = default;

// Axes are walked pane by pane and side by side. Hidden axes are skipped, and k numbers the axes
// within one side for AxisName.
void TChartEditor::SaveChart() {
  TChart& g = *chart_;
  for (int i = 0; i < g.plottableCount(); ++i) {
    QCPAbstractPlottable* p = g.plottable(i);
    TSavedSeries s{p, p->visible(), p->name(), p->pen(), p->brush(), std::nullopt, std::nullopt};
    QCPScatterStyle buffer;
    if (const QCPScatterStyle* sc = ScatterOf(*p, buffer)) s.Scatter = *sc;
    if (TKitPlottable* k = Kit(*p)) s.Own = k->OwnColour();
    series_.push_back(std::move(s));
  }
  const QList<QCPAxisRect*> rects = g.axisRects();
  for (int r = 0; r < rects.size(); ++r) {
    rectBackgrounds_.emplace_back(rects[r], rects[r]->backgroundBrush());
    for (QCPAxis::AxisType side : {QCPAxis::atLeft, QCPAxis::atRight, QCPAxis::atBottom, QCPAxis::atTop}) {
      const QList<QCPAxis*> axes = rects[r]->axes(side);
      for (int k = 0; k < axes.size(); ++k) {
        QCPAxis* a = axes[k];
        if (!a->visible()) continue;
        axes_.push_back({a, AxisName(*a, g.PaneName(rects[r]), r, static_cast<int>(rects.size()), k), a->range(),
                         a->tickLabels(), a->grid()->visible(), AxisAutomatic(a), a->ticks(), a->tickLengthIn(),
                         a->tickLengthOut(), a->subTickLengthIn(), a->subTickLengthOut()});
      }
    }
  }
  background_ = g.BackgroundBrush();
  legendVisible_ = g.legend && g.legend->visible();
}

// Nothing is restored once chart_ is null. Ticks are set back before labels and tick lengths, and
// an own colour is restored only where one was saved. A single replot follows all the changes.
void TChartEditor::RestoreChart() {
  if (!chart_) return;
  for (const TSavedSeries& s : series_) {
    if (!s.P) continue;
    s.P->setVisible(s.Visible);
    s.P->setName(s.Name);
    s.P->setPen(s.Pen);
    s.P->setBrush(s.Brush);
    if (s.Scatter) SetScatter(*s.P, *s.Scatter);
    if (TKitPlottable* k = Kit(*s.P); k && s.Own) k->SetOwnColour(*s.Own);
  }
  for (const TSavedAxis& a : axes_) {
    if (!a.A) continue;
    a.A->setRange(a.Range);
    a.A->setTicks(a.Ticks);
    a.A->setTickLabels(a.Labels);
    a.A->setTickLength(a.TickIn, a.TickOut);
    a.A->setSubTickLength(a.SubTickIn, a.SubTickOut);
    a.A->grid()->setVisible(a.Grid);
    SetAxisAutomatic(a.A, a.Automatic);
  }
  chart_->setBackground(background_);
  for (const auto& [rect, brush] : rectBackgrounds_)
    if (rect) rect->setBackground(brush);
  if (chart_->legend) chart_->legend->setVisible(legendVisible_);
  Replot();
}

// ---- series ----

void TChartEditor::CreateSeriesPage() {
  auto* page = new QWidget(Pages);
  auto* row = new QHBoxLayout(page);
  SeriesList = new QListWidget(page);
  SeriesList->setObjectName("SeriesList");
  // Row i is series_[i]; a series without a name is listed as "Serie i+1".
  for (std::size_t i = 0; i < series_.size(); ++i) {
    const TSavedSeries& s = series_[i];
    auto* item = new QListWidgetItem(s.Name.isEmpty() ? "Serie " + QString::number(i + 1) : s.Name, SeriesList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(s.Visible ? Qt::Checked : Qt::Unchecked);
  }
  row->addWidget(SeriesList, 1);
  auto* form = new QFormLayout;
  edtTitle = new QLineEdit(page);
  edtTitle->setObjectName("edtTitle");
  btnColour = new QPushButton("Colore...", page);
  btnColour->setObjectName("btnColour");
  edtWidth = new QSpinBox(page);
  edtWidth->setObjectName("edtWidth");
  edtWidth->setRange(1, MaxWidth);
  cmbPoints = new QComboBox(page);
  cmbPoints->setObjectName("cmbPoints");
  for (QCPScatterStyle::ScatterShape s : PointShapes()) cmbPoints->addItem(ShapeName(s), static_cast<int>(s));
  // Item data -1 marks the entry that goes back to the series' saved point style, custom path
  // included.
  cmbPoints->addItem("Altro", -1);  // the series' own style
  form->addRow("Titolo", edtTitle);
  form->addRow("Colore", btnColour);
  lblColourNote = new QLabel(ColourNoteText, page);
  lblColourNote->setObjectName("lblColourNote");
  lblColourNote->setWordWrap(true);
  lblColourNote->setVisible(false);
  form->addRow(lblColourNote);
  form->addRow("Spessore linea", edtWidth);
  form->addRow("Punti", cmbPoints);
  row->addLayout(form, 1);
  Pages->addTab(page, "Serie");

  connect(SeriesList, &QListWidget::currentRowChanged, this, &TChartEditor::ShowSeries);
  // Checkbox toggles drive visibility. The filling_ check lets list items be filled without
  // touching the chart.
  connect(SeriesList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (filling_) return;
    if (QCPAbstractPlottable* p = SeriesAt(SeriesList->row(item))) {
      p->setVisible(item->checkState() == Qt::Checked);
      Replot();
    }
  });
  // textEdited fires only for user typing, not for setText in ShowSeries. The blocker keeps the
  // renamed item from reaching the itemChanged handler.
  connect(edtTitle, &QLineEdit::textEdited, this, [this](const QString& text) {
    QCPAbstractPlottable* p = Selected();
    if (!p) return;
    p->setName(text);
    const QSignalBlocker quiet(SeriesList);
    SeriesList->currentItem()->setText(text);
    Replot();
  });
  connect(btnColour, &QPushButton::clicked, this, [this] {
    if (QCPAbstractPlottable* p = Selected()) ChooseColour(SeriesColour(*p), &TChartEditor::SetSeriesColour);
  });
  // The spin box is disabled for plottables that ignore their pen width, so this handler runs only
  // for ones that follow it.
  connect(edtWidth, &QSpinBox::valueChanged, this, [this](int w) {
    QCPAbstractPlottable* p = Selected();
    if (filling_ || !p) return;
    QPen pen = p->pen();
    pen.setWidthF(w);
    p->setPen(pen);
    Replot();
  });
  // Nothing changes unless the plottable has a point style and one was saved.
  connect(cmbPoints, &QComboBox::currentIndexChanged, this, [this](int index) {
    QCPAbstractPlottable* p = Selected();
    if (filling_ || !p || index < 0) return;
    const int row = SeriesList->currentRow();
    // The row is valid here, because Selected() returned a plottable for it.
    const std::optional<QCPScatterStyle>& saved = series_[static_cast<std::size_t>(row)].Scatter;
    QCPScatterStyle buffer;
    QCPScatterStyle* now = ScatterOf(*p, buffer);
    if (!now || !saved) return;
    const int shape = cmbPoints->itemData(index).toInt();
    if (shape < 0) {
      now->setShape(saved->shape());
      if (saved->shape() == QCPScatterStyle::ssCustom) now->setCustomPath(saved->customPath());
    } else {
      now->setShape(static_cast<QCPScatterStyle::ScatterShape>(shape));
    }
    SetScatter(*p, *now);
    Replot();
  });
}

// Null for rows out of range, including -1 when nothing is selected, and for plottables deleted
// since the snapshot.
QCPAbstractPlottable* TChartEditor::SeriesAt(int row) const {
  if (row < 0 || row >= static_cast<int>(series_.size())) return nullptr;
  return series_[static_cast<std::size_t>(row)].P;
}

QCPAbstractPlottable* TChartEditor::Selected() const { return SeriesAt(SeriesList->currentRow()); }

// With no series, every editor widget is disabled. filling_ stops the value setters below from
// writing back into the chart.
void TChartEditor::ShowSeries(int row) {
  QCPAbstractPlottable* p = SeriesAt(row);
  filling_ = true;
  for (QWidget* w : std::initializer_list<QWidget*>{edtTitle, btnColour, edtWidth, cmbPoints}) w->setEnabled(p);
  lblColourNote->setVisible(false);
  if (p) {
    edtTitle->setText(p->name());
    ShowColour(*btnColour, SeriesColour(*p));
    const TKitPlottable* k = Kit(*p);
    lblColourNote->setVisible(k && k->PointColoursWin());
    edtWidth->setEnabled(!k || k->FollowsPenWidth());
    edtWidth->setValue(std::clamp(static_cast<int>(std::lround(p->pen().widthF())), 1, MaxWidth));
    QCPScatterStyle buffer;
    const QCPScatterStyle* s = ScatterOf(*p, buffer);
    cmbPoints->setEnabled(s != nullptr);
    const int index = s ? cmbPoints->findData(static_cast<int>(s->shape())) : -1;
    // Shapes missing from the list, such as ssCustom, and series without point styles fall to the
    // last entry, "Altro".
    cmbPoints->setCurrentIndex(index >= 0 ? index : cmbPoints->count() - 1);
  }
  filling_ = false;
}

// An invalid colour is ignored.
void TChartEditor::SetSeriesColour(const QColor& c) {
  QCPAbstractPlottable* p = Selected();
  if (!p || !c.isValid()) return;
  ApplyColour(*p, c);
  ShowColour(*btnColour, c);
  Replot();
}

// ---- axes ----

void TChartEditor::CreateAxesPage() {
  // Rows here follow axes_ order, as AxisAt relies on.
  auto* page = new QWidget(Pages);
  auto* row = new QHBoxLayout(page);
  AxisList = new QListWidget(page);
  AxisList->setObjectName("AxisList");
  for (const TSavedAxis& a : axes_) AxisList->addItem(a.Name);
  row->addWidget(AxisList, 1);
  auto* form = new QFormLayout;
  chkAutomatic = new QCheckBox("Automatico", page);
  chkAutomatic->setObjectName("chkAutomatic");
  auto spin = [page](const char* name) {
    auto* s = new QDoubleSpinBox(page);
    s->setObjectName(name);
    s->setDecimals(6);
    s->setRange(-MaxAxisValue, MaxAxisValue);
    s->setKeyboardTracking(false);  // the range changes when the entry ends, not per key
    return s;
  };
  edtMinimum = spin("edtMinimum");
  edtMaximum = spin("edtMaximum");
  chkLabels = new QCheckBox("Etichette visibili", page);
  chkLabels->setObjectName("chkLabels");
  chkGrid = new QCheckBox("Griglia visibile", page);
  chkGrid->setObjectName("chkGrid");
  form->addRow(chkAutomatic);
  form->addRow("Minimo", edtMinimum);
  form->addRow("Massimo", edtMaximum);
  form->addRow(chkLabels);
  form->addRow(chkGrid);
  row->addLayout(form, 1);
  Pages->addTab(page, "Assi");

  connect(AxisList, &QListWidget::currentRowChanged, this, &TChartEditor::ShowAxis);
  // Automatic switches on all three flags together and, when on, rescales to the visible series
  // only. ShowAxis then reloads the bounds and their enabled state, with filling_ keeping
  // ApplyRange out.
  connect(chkAutomatic, &QCheckBox::toggled, this, [this](bool on) {
    QCPAxis* a = SelectedAxis();
    if (filling_ || !a) return;
    SetAxisAutomatic(a, TAxisAutomatic{on, on, on});
    if (on) a->rescale(true);  // the visible series' extent
    ShowAxis(AxisList->currentRow());
    Replot();
  });
  for (QDoubleSpinBox* s : {edtMinimum, edtMaximum})
    connect(s, &QDoubleSpinBox::valueChanged, this, [this] { ApplyRange(); });
  connect(chkLabels, &QCheckBox::toggled, this, [this](bool on) {
    if (QCPAxis* a = SelectedAxis(); a && !filling_) {
      ShowScale(a, on);
      Replot();
    }
  });
  connect(chkGrid, &QCheckBox::toggled, this, [this](bool on) {
    if (QCPAxis* a = SelectedAxis(); a && !filling_) {
      a->grid()->setVisible(on);
      Replot();
    }
  });
}

QCPAxis* TChartEditor::AxisAt(int row) const {
  if (row < 0 || row >= static_cast<int>(axes_.size())) return nullptr;
  return axes_[static_cast<std::size_t>(row)].A;
}

QCPAxis* TChartEditor::SelectedAxis() const { return AxisAt(AxisList->currentRow()); }

// Min and max are disabled while the axis is automatic, because its range then follows the data.
void TChartEditor::ShowAxis(int row) {
  QCPAxis* a = AxisAt(row);
  filling_ = true;
  for (QWidget* w : std::initializer_list<QWidget*>{chkAutomatic, edtMinimum, edtMaximum, chkLabels, chkGrid})
    w->setEnabled(a);
  if (a) {
    const bool automatic = AxisAutomatic(a).Automatic;
    chkAutomatic->setChecked(automatic);
    edtMinimum->setValue(a->range().lower);
    edtMaximum->setValue(a->range().upper);
    edtMinimum->setEnabled(!automatic);
    edtMaximum->setEnabled(!automatic);
    // Labels count as shown only when ticks are on as well, since QCustomPlot draws no label
    // without a tick.
    chkLabels->setChecked(a->tickLabels() && a->ticks());  // what is painted
    chkGrid->setChecked(a->grid()->visible());
  }
  filling_ = false;
}

// Nothing happens while an automatic axis is selected. For example, a minimum of 5 with a maximum
// of 5 is refused, and the axis keeps its last valid range.
void TChartEditor::ApplyRange() {
  QCPAxis* a = SelectedAxis();
  if (filling_ || !a || chkAutomatic->isChecked()) return;
  const double lo = edtMinimum->value(), hi = edtMaximum->value();
  // An empty or reversed range is not taken; the entries keep what the user typed.
  if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi)) return;
  a->setRange(lo, hi);
  Replot();
}

// ---- panel ----

void TChartEditor::CreatePanelPage() {
  // The legend box starts from the saved visibility and is disabled on a chart without a legend.
  auto* page = new QWidget(Pages);
  auto* form = new QFormLayout(page);
  btnBackground = new QPushButton("Colore...", page);
  btnBackground->setObjectName("btnBackground");
  ShowColour(*btnBackground, background_.color());
  chkLegend = new QCheckBox("Legenda visibile", page);
  chkLegend->setObjectName("chkLegend");
  chkLegend->setChecked(legendVisible_);
  chkLegend->setEnabled(chart_->legend != nullptr);
  form->addRow("Sfondo", btnBackground);
  form->addRow(chkLegend);
  Pages->addTab(page, "Pannello");
  connect(btnBackground, &QPushButton::clicked, this,
          [this] { ChooseColour(chart_->BackgroundBrush().color(), &TChartEditor::SetBackgroundColour); });
  connect(chkLegend, &QCheckBox::toggled, this, [this](bool on) {
    if (!chart_ || !chart_->legend) return;
    chart_->legend->setVisible(on);
    Replot();
  });
}

// The colour fills the chart and every pane, so the panes match the widget behind them.
void TChartEditor::SetBackgroundColour(const QColor& c) {
  if (!chart_ || !c.isValid()) return;
  chart_->setBackground(c);
  for (QCPAxisRect* r : chart_->axisRects()) r->setBackground(c);
  ShowColour(*btnBackground, c);
  Replot();
}

// ---- shared ----

void TChartEditor::ChooseColour(const QColor& initial, void (TChartEditor::*apply)(const QColor&)) {
  // open(), not exec(): no event loop of its own inside this handler.
  auto* dialog = new QColorDialog(initial, this);
  // The colour dialog deletes itself when it closes. colorSelected fires only when a colour is
  // accepted, so cancelling leaves the chart as it is.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // apply is a member pointer, either SetSeriesColour or SetBackgroundColour, called on this
  // editor with the chosen colour.
  connect(dialog, &QColorDialog::colorSelected, this, [this, apply](const QColor& c) { (this->*apply)(c); });
  dialog->open();
}

// A queued replot merges the edits of one event-loop turn into a single repaint.
void TChartEditor::Replot() {
  if (chart_) chart_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace qv
