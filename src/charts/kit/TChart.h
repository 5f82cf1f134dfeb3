#pragma once
// The chart widget of every frame: a QCustomPlot with the frame's list of tools and the
// switch that keeps it from painting while its series fill.
//
// QCustomPlot paints only when told to (replot); "automatic repaint off" means the frame
// fills its series and calls nothing, and Repaint() paints once at the end. Frames count
// or watch their repaints through QCustomPlot's afterReplot signal.

#include <qcustomplot.h>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

class TChartTool;

// A kit plottable that can empty its data (the built-in ones are known to ClearSeries).
class TKitPlottable {
 public:
  virtual ~TKitPlottable() = default;
  virtual void ClearData() = 0;
  // The colour scheme's mapping of every colour the plottable draws with.
  virtual void MapColors(const std::function<QColor(const QColor&)>&) {}
  // The series colour where the plottable draws in a colour of its own rather than its
  // pen's (the chart editor shows and sets it); none: the pen's colour.
  virtual std::optional<QColor> OwnColour() const { return std::nullopt; }
  virtual void SetOwnColour(const QColor&) {}
  // False where the plottable draws its lines one pixel wide whatever its pen says.
  virtual bool FollowsPenWidth() const { return true; }
  // True while colours of its own per point hide the series colour.
  virtual bool PointColoursWin() const { return false; }
};

class TChart : public QCustomPlot {
  Q_OBJECT

 public:
  // Name of the buffered layer the tools draw on, above the plottables.
  static constexpr const char* ToolLayer = "tools";

  explicit TChart(QWidget* parent = nullptr);
  ~TChart() override;

  // Tools by index: the base frame adds its five first (cursor, user lines, two range
  // markers, annotation), a frame appends its own after them. The chart owns them.
  int AddTool(TChartTool* tool);
  TChartTool* Tool(int index) const;
  int ToolCount() const { return static_cast<int>(tools_.size()); }
  // Deletes the tools from index `from` on (a frame's own lines after its fixed tools).
  void RemoveToolsFrom(int from);
  // Deletes the tool at index; the later tools move down one place.
  void RemoveTool(int index);
  template <class T>
  T* ToolAs(int index) const {
    return dynamic_cast<T*>(Tool(index));
  }

  // The window's pop-up menu, where the chart has one, opens by itself or stays closed
  // (the right button then belongs to a tool).
  bool HasPopupMenu() const {
    return contextMenuPolicy() == Qt::CustomContextMenu || contextMenuPolicy() == Qt::PreventContextMenu;
  }
  bool AutoPopup() const { return contextMenuPolicy() == Qt::CustomContextMenu; }
  void SetAutoPopup(bool on) {
    if (HasPopupMenu()) setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::PreventContextMenu);
  }

  // While off, whoever fills the series paints nothing; Repaint switches it on and
  // replots once.
  bool AutoRepaint() const { return autoRepaint_; }
  void SetAutoRepaint(bool on) { autoRepaint_ = on; }
  void Repaint();
  // Repaints only the tools' layer (cursor moves): no full replot, no afterReplot.
  void RepaintTools();

  // Empties the data of every plottable.
  void ClearSeries();

  // The title above the plot, created on first use (right-aligned, bold, aqua).
  QCPTextElement* Title();
  bool HasTitle() const { return title_ != nullptr; }
  // The title's lines keep clear of the first pixels of its row (pictures laid over the
  // chart's top left): its font gets smaller until the widest line fits beside them.
  void SetTitleLeftInset(int pixels);
  // Where the title's text was painted last, in the chart's pixels (empty before).
  QRect TitleTextRect() const;

  // The brush the chart's background is filled with (QCustomPlot only sets it).
  QBrush BackgroundBrush() const { return mBackgroundBrush; }

  // The name a pane goes by where the user picks one (the chart editor's axes); a pane
  // without one is named after its first series.
  static void NamePane(QCPAxisRect* Pane, const QString& Name) { Pane->setProperty("PaneName", Name); }
  QString PaneName(const QCPAxisRect* Pane);

  // The visible count the chart window hands over (the chart's Tag in the frames).
  int Tag = 0;

 protected:
  // A layout that squeezes the chart to nothing (a pane about to be hidden) paints
  // nothing: there is no picture of no pixels.
  void resizeEvent(QResizeEvent* event) override;
  // A press (or double click) on a picture or panel laid over the chart that it let pass
  // is not the chart's: its release goes back to that widget, so a line tool that took
  // the press would draw on with no button held.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // QCustomPlot sets the axes' ticks up before the panes take their new sizes: after a size
  // change the labels would stand as far apart as the old sizes allowed (run together in a
  // narrower pane) until the next repaint. The layout runs once more with the new sizes.
  void updateLayout() override;

 private:
  std::vector<QRect> laidPanes_;  // the panes' rectangles the ticks were last set up for
  std::vector<TChartTool*> tools_;
  QCPTextElement* title_ = nullptr;
  int titleInset_ = 0;
  bool autoRepaint_ = true;
};

}  // namespace qv
