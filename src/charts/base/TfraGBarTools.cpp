// The shared chart tools' controls, view window and set-up, the shared user lines, then the
// mouse: cursors and read-outs, the data window, the two-click study tools, the click-made
// level lines, the automatic percentages and the Market Navigator report.

#include "TfraGBarTools.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "ChartNumbers.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "FrameShell.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TNumberTicker.h"
#include "TTrendColourIcons.h"
#include "TTrendLineTool.h"
#include "TViewScrollBar.h"
#include "TextCat.h"
#include "app/Globals.h"
#include "engineio/TEngineFileExport.h"
#include "util/DateTimeSerial.h"
#include "util/Reports.h"
#include "util/SafeNames.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Reads the label's "Tag" property as an int; a label without that property yields 0, as
// QVariant::toInt gives for an invalid variant.
int Tag(const QObject* o) { return o->property("Tag").toInt(); }

}  // namespace

TfraGBarTools::TfraGBarTools(QWidget* owner, GStyle style, const TFrameContext& context)
    : TfraGBase(owner, style, context) {}

TfraGBarTools::~TfraGBarTools() = default;

// ---- tools and controls ----

void TfraGBarTools::CreateCursorAndColourTools() {
  // The cursor is vertical-only, so it works as a second vertical line beside ChartTool1, and both
  // follow the mouse in GMouseMove.
  ChartTool7 = new TCursorTool(*G);
  ChartTool7->SetVerticalOnly(true);
  ChartTool8 = new TTrendLineTool(*G);
  ChartTool9 = new TTrendLineTool(*G);
  ChartTool10 = new TTrendLineTool(*G);
  ChartTool11 = new TTrendLineTool(*G);
  ChartTool8->SetPenColor(BgrColour(TrendWhite));
  ChartTool9->SetPenColor(BgrColour(TrendYellow));
  ChartTool10->SetPenColor(BgrColour(0xFFFF00));  // aqua
  ChartTool11->SetPenColor(BgrColour(0x00C080FF));
  // The order of AddTool sets the list indexes: the cursor comes first, then the four colour
  // tools, whose indexes must be the 7..10 that DrawingTool maps to them.
  for (TChartTool* t : std::initializer_list<TChartTool*>{ChartTool7, ChartTool8, ChartTool9, ChartTool10, ChartTool11})
    G->AddTool(t);
  // The cursor stays off until a right or middle press in GMouseDown turns it on.
  ChartTool7->SetActive(false);
}

void TfraGBarTools::CreateColourTools() {
  // Tool 5 and tools 11..17 have no work on these charts; they keep the list's indexes.
  auto* unusedLine = new TColorLineTool(*G);
  G->AddTool(unusedLine);
  unusedLine->SetActive(false);
  CreateCursorAndColourTools();
  // Adds five blank tools at indexes 11..15. The loop variable only counts, and the annotation and
  // the last colour line then come at 16 and 17.
  for (int i = 11; i <= 15; ++i) {
    auto* unused = new TChartTool(*G);
    G->AddTool(unused);
    unused->SetActive(false);
  }
  auto* annotation = new TAnnotationTool(*G);
  G->AddTool(annotation);
  annotation->SetActive(false);
  auto* last = new TColorLineTool(*G);
  G->AddTool(last);
  last->SetActive(false);
}

void TfraGBarTools::CreateBarToolControls() {
  // The scroll bar under the chart.
  SBG = new TViewScrollBar(Qt::Horizontal, G->parentWidget());
  SBG->setObjectName("SBG");
  SBG->setFixedHeight(14);
  if (auto* l = qobject_cast<QVBoxLayout*>(G->parentWidget()->layout())) l->insertWidget(l->indexOf(G) + 1, SBG);
  connect(SBG, &QScrollBar::valueChanged, this, [this] { guarded("TfraGBarTools.SBGChange", [&] { SBGChange(); }); });
  connect(SBG, &QAbstractSlider::actionTriggered, SBG, &TViewScrollBar::Release);
  // A user's action comes just before its value change: that change repaints the chart.
  connect(SBG, &QAbstractSlider::actionTriggered, this, [this] { userScroll_ = true; });
  // A replot releases what HoldScrollBarRepaint held, and so does a user action on the bar
  // (above). A held change therefore lasts until the chart's next repaint at most.
  connect(G, &QCustomPlot::beforeReplot, SBG, &TViewScrollBar::Release);

  // Each lock and level-click pair shares one position. ImgUnlockClick and ImgAccOFFClick show one
  // picture of a pair and hide the other.
  ImgUnlock = ChartImage(G, "ImgUnlock", ChartIcon(QColor(0x80, 0xFF, 0x80), "U"), true, {2, 0});
  ImgLock = ChartImage(G, "ImgLock", ChartIcon(QColor(0xFF, 0x80, 0x80), "L"), false, {2, 0});
  int x = 20;
  // Lays the count texts out from left to right. Each label is placed at x, and x then moves past
  // its width plus 3 pixels. Its Tag is the count that st250Click passes on.
  auto text = [&](const char* name, const char* caption, int tag) {
    auto* l = new QLabel(caption, G);
    l->setObjectName(name);
    l->setProperty("Tag", tag);
    l->setStyleSheet("QLabel { color: black; background: #C0C0C0; font: 7pt 'Tahoma'; }");
    l->setCursor(Qt::PointingHandCursor);
    l->adjustSize();
    l->move(x, 0);
    x += l->width() + 3;
    return l;
  };
  st250 = text("st250", "250", 250);
  st2500 = text("st2500", "800", 800);
  StaticText1 = text("StaticText1", "60", 60);
  StaticText2 = text("StaticText2", "120", 120);
  // The level-click pictures follow at the x the four count texts have reached.
  ImgAccOFF = ChartImage(G, "ImgAccOFF", ChartIcon(QColor(0x60, 0x60, 0x60), "B"), true, {x, 0});
  ImgAccON = ChartImage(G, "ImgAccON", ChartIcon(QColor(0xFF, 0xFF, 0x80), "B"), false, {x, 0});

  // The colour images, each OFF image with its ON image at its place.
  const QColor dim(0x50, 0x50, 0x50);
  // The third field of each entry is the tag that OnPress passes to ImgViolaONMouseDown. Through
  // DrawingTool, 1 is tool 1 (ChartTool2), and 8, 9 and 10 are ChartTool9, ChartTool10 and
  // ChartTool11. The list order white, yellow, the third colour, violet matches the 0..3 table of
  // ImgTrendColorsClick.
  trendColours_ = std::make_unique<TTrendColourIcons>(
      G,
      std::vector<TTrendColourIcons::TColour>{{"ImgBianco", Qt::white, 1},
                                              {"ImgGiallo", Qt::yellow, 8},
                                              {"ImgOrange", QColor(0x00, 0xBF, 0xBF), 9},
                                              {"ImgViola", QColor(0xFF, 0x00, 0xFF), 10}},
      [dim](const QColor& colour, bool on) {
        if (on) return ChartIcon(colour, "");
        // Off: dim, framed in its colour.
        QPixmap pm = ChartIcon(dim, "");
        QPainter p(&pm);
        p.setPen(QPen(colour, 2));
        p.drawRect(QRectF(pm.rect()).adjusted(1, 1, -1, -1));
        return pm;
      },
      1);
  QWidget* colours = trendColours_->Panel();
  colours->adjustSize();
  colours->move(2, 16);
  // Delete Last and Delete All act on the tool whose index levelToolIndex_ holds, which the last
  // press on a colour picture chose.
  PopTrends = new QMenu(this);
  PopTrends->setObjectName("PopTrends");
  DeleteLast1 = PopTrends->addAction("Delete Last");
  DeleteLast1->setObjectName("DeleteLast1");
  DeleteAll1 = PopTrends->addAction("Delete All");
  DeleteAll1->setObjectName("DeleteAll1");
  connect(DeleteLast1, &QAction::triggered, this,
          [this] { guarded("TfraGBarTools.DeleteLast1Click", [&] { DeleteLast1Click(); }); });
  connect(DeleteAll1, &QAction::triggered, this,
          [this] { guarded("TfraGBarTools.DeleteAll1Click", [&] { DeleteAll1Click(); }); });
  trendColours_->SetMenu(PopTrends);
  trendColours_->OnChoose([this](int Colour) { ImgTrendColorsClick(Colour); });
  trendColours_->OnPress([this](int Tag) { ImgViolaONMouseDown(Tag); });

  // New lines are drawn on tool 1 and moved to their colour's tool (NewTrendLine): the
  // colour tools only select, once their colour is chosen.
  for (TTrendLineTool* t : {ChartTool8, ChartTool9, ChartTool10, ChartTool11}) {
    t->SetMouseDraw(false);
    t->SetMouseSelect(false);
    // Selections on the colour tools only matter in eraser mode, where OnLocalSelectTrendLines
    // deletes the selected line.
    connect(t, &TTrendLineTool::LineSelected, this,
            [this, t] { guarded("TfraGBarTools.OnLocalSelectTrendLines", [&] { OnLocalSelectTrendLines(t); }); });
  }

  // Only input reaches the frame: the controls' other events also come while it is
  // being destroyed.
  auto* hook = new TEventHook(this, [this](QObject* w, QEvent* e) {
    const QEvent::Type t = e->type();
    // Presses and releases on these labels go no further, because BarToolEvent always answers
    // true. Every other event reaches the label as usual.
    return (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) && BarToolEvent(w, e);
  });
  for (QLabel* l : {ImgUnlock, ImgLock, st250, st2500, StaticText1, StaticText2, ImgAccOFF, ImgAccON})
    l->installEventFilter(hook);

  connect(G, &QCustomPlot::mousePress, this,
          [this](QMouseEvent* e) { guarded("TfraGBarTools.GMouseDown", [&] { GMouseDown(e); }); });
  connect(G, &QCustomPlot::mouseMove, this,
          [this](QMouseEvent* e) { guarded("TfraGBarTools.GMouseMove", [&] { GMouseMove(e); }); });
  connect(G, &QCustomPlot::mouseRelease, this,
          [this](QMouseEvent* e) { guarded("TfraGBarTools.GMouseUp", [&] { GMouseUp(e); }); });
}

// The press is swallowed and does nothing, and only the release acts. A watched label that is
// neither an accumulation picture nor a lock picture is one of the four count texts.
bool TfraGBarTools::BarToolEvent(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::MouseButtonRelease) return true;
  guarded("TfraGBarTools.ToolClick", [&] {
    // A click on the OFF picture turns level clicks on, and a click on the ON picture turns them
    // off.
    if (Watched == ImgAccOFF || Watched == ImgAccON)
      ImgAccOFFClick(Watched == ImgAccOFF);
    else if (Watched == ImgUnlock || Watched == ImgLock)
      ImgUnlockClick();
    else
      st250Click(Watched);
  });
  return true;
}

// ---- view window ----

void TfraGBarTools::InitSBG() {
  // The menu's tool goes back to tool 1. The range and value are reset with signals blocked, so
  // SBGChange does not move the view while the bar is empty.
  levelToolIndex_ = 1;
  const QSignalBlocker quiet(SBG);
  SBG->setRange(0, 0);
  SBG->setValue(0);
  SBG->setPageStep(5);
  SBG->setSingleStep(1);
}

bool TfraGBarTools::Locked() const { return locked_; }

// While locked, new points neither change the range nor move the view. Example with a visible
// count of 250 and N of 1000: the range becomes 250..1000. If the value is not yet 1000, setValue
// emits valueChanged, and SBGChange moves the window to 1000.
void TfraGBarTools::UpdateScrollBar(std::int32_t N) {
  if (Locked()) return;
  SetScrollRange(N);
  // With N at or below the visible count, or the value already at N, no change signal comes, so
  // the window is moved here directly.
  if (N > visibleCount_ && SBG->value() != N)
    SBG->setValue(N);  // its change moves the window
  else
    SetViewWindow(N, false);
}

void TfraGBarTools::ScrollBarAtEnd(std::int32_t N) {
  SetScrollRange(N);
  const QSignalBlocker quiet(SBG);
  SBG->setValue(N);
}

// Example: a visible count of 250 and N of 1000 give page 250 and range 250..1000, so a value V
// shows bars V-250..V. With N of 100 the range collapses to 250..250. Blocking signals keeps a
// value clamped by setRange from moving the view.
void TfraGBarTools::SetScrollRange(std::int32_t N) {
  // The value is the window's right end: with a page of the visible count the handle spans
  // the bars the window shows, out of all of them.
  const QSignalBlocker quiet(SBG);
  // A visible count of 0 would give a zero page step; the floor of 1 keeps the step at least one.
  SBG->setPageStep(std::max(visibleCount_, 1));
  SBG->setRange(visibleCount_, std::max(visibleCount_, N));
}

void TfraGBarTools::HoldScrollBarRepaint() { SBG->Hold(); }

void TfraGBarTools::SBGChange() {
  SetViewWindow(SBG->value(), false);
  // A live bar close moves the bar too and repaints with its throttled replot; a user's
  // move shows at once.
  if (std::exchange(userScroll_, false)) G->Repaint();
}

void TfraGBarTools::PlaceLockAfterToolPictures() {
  // Both lock pictures take the same spot, 4 pixels right of Panel14 and level with its top.
  for (QLabel* l : {ImgUnlock, ImgLock}) l->move(Panel14->geometry().right() + 4, Panel14->y());
}

void TfraGBarTools::KeepTitleBelowPictures() {
  constexpr int PictureRowsBand = 64;  // the four rows of pictures at the chart's top
  // Only shown children whose top lies within the 64-pixel band count. For example, a picture at y
  // 16 with height 16 has geometry bottom 31, which gives a top margin of 33. With no such child
  // the margin becomes 0.
  int bottom = 0;
  for (QObject* o : G->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && w->y() < PictureRowsBand)
      bottom = std::max(bottom, w->geometry().bottom() + 2);
  QMargins m = G->plotLayout()->margins();
  m.setTop(bottom);
  G->plotLayout()->setMargins(m);
}

// While locked, UpdateScrollBar ignores new points. ScrollBarAtEnd still moves the thumb.
void TfraGBarTools::ImgUnlockClick() {
  locked_ = !locked_;
  ImgLock->setVisible(locked_);
  ImgUnlock->setVisible(!locked_);
}

void TfraGBarTools::st250Click(QObject* Sender) {
  // The chart window hands the count to all its frames.
  if (QSpinBox* edit = chartWindow_ ? chartWindow_->VisibleCountControl() : nullptr) edit->setValue(Tag(Sender));
}

// ---- set-up ----

void TfraGBarTools::InitTools() {
  // The base sets the tools up first, and these values then override its colours and styles.
  // ChartTool7 is null until CreateCursorAndColourTools runs, hence the check.
  TfraGBase::InitTools();
  ChartTool1->SetVerticalOnly(false);
  ChartTool1->SetDotted(true);
  ChartTool1->SetPenColor(Qt::white);
  // With cursorOff_ false, CursorReadout gives a price and GMouseUp leaves the cursors shown.
  cursorOff_ = false;
  ChartTool2->SetPenColor(Qt::white);
  ChartTool2->SetActive(true);
  if (ChartTool7) {
    ChartTool7->SetDotted(true);
    ChartTool7->SetPenColor(Qt::white);
  }
}

// Mode 5 hides the second cursor and draws it solid. Every other mode keeps it dotted and leaves
// its active state as it was.
void TfraGBarTools::SetCursorMode(std::int32_t Mode) {
  TfraGBase::SetCursorMode(Mode);
  if (!ChartTool7) return;
  if (Mode == 5) {
    ChartTool7->SetActive(false);
    ChartTool7->SetDotted(false);
  } else {
    ChartTool7->SetDotted(true);
  }
}

void TfraGBarTools::ApplyViewSettings() {
  TfraGBase::ApplyViewSettings();
  // The price axis gets a ticker at the symbol's tick only when the chart has a series with a
  // value axis and the tick is not 0.
  const QCPAbstractPlottable* s = G->plottableCount() > 0 ? G->plottable(0) : nullptr;
  if (s && s->valueAxis() && GraphRec.Symbol.Tick != 0)
    s->valueAxis()->setTicker(QSharedPointer<TTickSizeTicker>::create(GraphRec.Symbol.Tick));
}

void TfraGBarTools::SaveSettings() {
  // The three study states are copied into info_ before the base's SaveSettings runs.
  info_.VSIState = vsiState_;
  info_.BollState = bollState_;
  info_.ResSupState = resSupState_;
  TfraGBase::SaveSettings();
}

void TfraGBarTools::SubscribeRealtime() { AddSubscription(*this); }

// This frame never reports a visible range.
void TfraGBarTools::GetVisibleRange(TVisibleRange& R) { R.Valid = false; }

// ================ user lines ================
// The shared user lines: the colour tools and their images, the commands on them, their
// extension to the newest point, and the click-made level lines.

TTrendLineTool* TfraGBarTools::DrawingTool(int Index) const {
  // Index 1 is the base's drawing tool ChartTool2, and 7..10 are the four colour tools. Indexes
  // from 15 up to the tool count are cast to trend-line tools. Every other index, including 2..6
  // and 11..14, gives null.
  switch (Index) {
    case 1: return ChartTool2;
    case 7: return ChartTool8;
    case 8: return ChartTool9;
    case 9: return ChartTool10;
    case 10: return ChartTool11;
    default: return Index >= 15 && Index < G->ToolCount() ? G->ToolAs<TTrendLineTool>(Index) : nullptr;
  }
}

// ---- colours ----

void TfraGBarTools::ImgTrendColorsClick(int Colour) {
  // Example: Colour 1 sets the next colour to yellow, shows the yellow picture on, and lets
  // ChartTool9 select.
  const std::pair<TColor, TTrendLineTool*> colours[] = {
      {TrendWhite, ChartTool8}, {TrendYellow, ChartTool9}, {TrendThird, ChartTool10}, {TrendViolet, ChartTool11}};
  // Drawing stays on tool 1 (NewTrendLine moves the line): the chosen tool only selects,
  // so that a line is never drawn twice.
  for (const auto& c : colours) c.second->SetMouseSelect(false);
  // A negative or too large Colour leaves no tool selecting, and the next colour and the pictures
  // stay as they were.
  if (Colour < 0 || Colour >= static_cast<int>(std::size(colours))) return;
  const auto& [colour, tool] = colours[Colour];
  nextTrendColor_ = colour;
  trendColours_->Show(Colour);
  tool->SetMouseSelect(true);
}

// The tags in use (1, 8, 9, 10) fit in a byte. DrawingTool turns this index into the tool that the
// menu commands act on.
void TfraGBarTools::ImgViolaONMouseDown(int Tag) { levelToolIndex_ = static_cast<std::uint8_t>(Tag); }

void TfraGBarTools::ShowTrendColour(int Colour) { trendColours_->Show(Colour); }

QLabel* TfraGBarTools::VisibleCountText(int Index) const {
  QLabel* const texts[] = {st250, st2500, StaticText1, StaticText2};
  return Index >= 0 && Index < 4 ? texts[Index] : nullptr;
}

QWidget* TfraGBarTools::TrendColourPanel() const { return trendColours_ ? trendColours_->Panel() : nullptr; }

// Tool 1 and the colour tools go through the same path. The tool layer is repainted even when
// nothing was removed.
void TfraGBarTools::DeleteLast1Click() {
  TTrendLineTool* t = DrawingTool(levelToolIndex_);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  G->RepaintTools();
}

void TfraGBarTools::DeleteAll1Click() {
  if (TTrendLineTool* t = DrawingTool(levelToolIndex_)) t->Clear();
  G->RepaintTools();
}

void TfraGBarTools::ImgAccOFFClick(bool On) {
  // In level-click mode, GMouseUp turns a right release into a horizontal line at series 0's
  // value.
  levelClickMode_ = On;
  ImgAccON->setVisible(levelClickMode_);
  ImgAccOFF->setVisible(!levelClickMode_);
  // A right button that draws a level line opens no menu.
  G->SetAutoPopup(!levelClickMode_);
  popupWanted_ = G->AutoPopup();
}

// ---- new and selected lines ----

void TfraGBarTools::NewTrendLine(QObject* Sender) {
  // The base draws the new line on tool 1 (ChartTool2). In channel or speed-lines mode the line
  // stays there, and so does a white line (target 1).
  TfraGBase::NewTrendLine(Sender);
  if (channelMode_ || speedLinesMode_) return;
  int target = 1;
  if (segmentMode_)
    target = 7;
  else if (nextTrendColor_ == TrendYellow)
    target = 8;
  else if (nextTrendColor_ == TrendThird)
    target = 9;
  else if (nextTrendColor_ == TrendViolet)
    target = 10;
  // Example with yellow chosen: the last line of tool 1 moves to ChartTool9 and gets a yellow pen.
  // A segment goes to ChartTool8 in the current colour. With no line on tool 1, nothing moves.
  const int last = ChartTool2->Count() - 1;
  if (target == 1 || last < 0) return;
  ChartTool2->MoveLine(last, *DrawingTool(target))->setPen(QPen(BgrColour(nextTrendColor_)));
  G->RepaintTools();
}

// The volume is the bar span times BarSize. The difference is always end price minus start price.
std::string TfraGBarTools::TrendLineReadout(int Index) const {
  const QPointF a = ChartTool2->Start(Index), b = ChartTool2->End(Index);
  const std::int32_t last = Calc->BarCount - 1;
  const Volume barSize = Calc->BarSize;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  const std::string diff = " Differenza Y Trend: " + calcfmt::FormatFloat("0.#######", b.y() - a.y());
  // A vertical line has no value at the last bar: it reads as one that ends on a bar.
  if (Trunc(b.x()) <= last || a.x() == b.x())
    return " Prezzo finale: " + F(b.y()) + " Volumi scambiati: " +
           std::to_string(static_cast<Volume>(Trunc(b.x()) - Trunc(a.x())) * barSize) + diff;
  // This is the case of a line whose end lies past the last bar; it is read at the last bar.
  // Example: start (100, 10), end (200, 12), last bar 149. The slope is 0.02, the end price 10 +
  // 0.02 × 49 = 10.98, and the volume (149 - 100) × BarSize.
  const double m = (a.y() - b.y()) / (a.x() - b.x());
  return "Prezzo finale: " + F(a.y() + m * (last - a.x())) + " Prezzo iniziale: " + F(a.y()) +
         " Volumi scambiati: " + std::to_string(static_cast<Volume>(last - Trunc(a.x())) * barSize) + diff;
}

// In eraser mode a selection is a deletion, so no read-out is shown.
void TfraGBarTools::SelectTrendLine(QObject* Sender) {
  TfraGBase::SelectTrendLine(Sender);
  if (eraserMode_) return;
  const int i = ChartTool2->Selected();
  if (i >= 0) SB->SetText(1, TrendLineReadout(i));
}

// Outside eraser mode a selection on a colour tool does nothing here.
void TfraGBarTools::OnLocalSelectTrendLines(QObject* Sender) {
  if (!eraserMode_) return;
  if (auto* tool = qobject_cast<TTrendLineTool*>(Sender); tool && tool->RemoveSelected()) G->RepaintTools();
}

// ---- commands ----

void TfraGBarTools::TrendLineCommand(std::int32_t Tag) {
  // The base applies the command to its own tools. The loop repeats it on the four colour tools: 0
  // turns them on, -1 off, 1 clears, 2 removes the selected line, and 3 copies it. Tag 1 is
  // followed by a full repaint, and any other tag repaints the tool layer only.
  TfraGBase::TrendLineCommand(Tag);
  quietly([&] {
    for (TTrendLineTool* t : {ChartTool8, ChartTool9, ChartTool10, ChartTool11}) {
      switch (Tag) {
        case 0:
        case -1:
          t->SetActive(Tag == 0);
          break;
        case 1:
          t->Clear();
          break;
        case 2:
          t->RemoveSelected();
          break;
        case 3:
          if (t->Selected() >= 0) {
            // The pen is read before copying and put on the copy. CopyLine gets the same (-3, 0)
            // for both ends.
            const QPen pen = t->Line(t->Selected())->pen();
            t->CopyLine(t->Selected(), {-3, 0}, {-3, 0})->setPen(pen);
          }
          break;
        case 4:
          return;  // the base ran RedrawTrendLines; a second run leaves the lines as they are
        default:
          return;
      }
    }
  });
  if (Tag == 1)
    G->Repaint();
  else
    G->RepaintTools();
}

std::int32_t TfraGBarTools::TrendEndIndex() { return LastPointIndex(); }

// A live bar close calls ExtendLinesToNewestBar directly and so skips this repaint.
void TfraGBarTools::RedrawTrendLines() {
  ExtendLinesToNewestBar();
  G->RepaintTools();
}

void TfraGBarTools::ExtendLinesToNewestBar() {
  // The tools extended are tool 1, ChartTool9, ChartTool10, ChartTool11 and the trend-line tools
  // from index 15 on.
  TfraGBase::RedrawTrendLines();
  const double last = TrendEndIndex();
  std::vector<TTrendLineTool*> tools = {ChartTool2, ChartTool9, ChartTool10, ChartTool11};
  for (int i = 15; i < G->ToolCount(); ++i)
    if (auto* t = G->ToolAs<TTrendLineTool>(i)) tools.push_back(t);
  // A vertical line has no slope to keep: it ends the pass, or is passed over.
  quietly([&] {
    for (TTrendLineTool* t : tools)
      for (int i = 0; i < t->Count(); ++i) {
        const QPointF a = t->Start(i), b = t->End(i);
        if (a.x() == b.x()) {
          // Leaving the lambda here also leaves the remaining lines of every later tool where they
          // were.
          if (verticalLineEndsRedraw_) return;
          continue;
        }
        // Each line keeps its start and slope, and its end moves to the newest point. Example:
        // (10, 100) to (20, 110) with the last point at 50 gives slope 1 and a new end of (50,
        // 140).
        const double m = (a.y() - b.y()) / (a.x() - b.x());
        t->SetEnds(i, a, {last, a.y() + m * (last - a.x())});
      }
  });
}

void TfraGBarTools::SaveTrendLines() {
  // Only tool 1's lines are saved. A vertical line has no slope and is left out.
  trendLines_.clear();
  const TCalcClass& c = *Calc;
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    const QPointF a = ChartTool2->Start(i), b = ChartTool2->End(i);
    if (a.x() == b.x()) continue;
    // A line that starts where the engine has no bar keeps date 0: nothing to date it by.
    const std::int32_t bar = Trunc(a.x());
    const DateTime date = bar >= 0 && bar < c.BarCount ? c.BarTime[static_cast<std::size_t>(bar)] : 0;
    // Each record is the start date, the start price and the slope in price per bar.
    trendLines_.push_back({date, a.y(), (a.y() - b.y()) / (a.x() - b.x())});
  }
}

// ---- level lines ----

void TfraGBarTools::AddLevelLine(std::int32_t I, double V) {
  // The line is flat at V and runs 600 points on from I. It is drawn on the tool the colour
  // pictures chose, in the next line colour. Without a tool or a level series, nothing is drawn.
  TTrendLineTool* tool = DrawingTool(levelToolIndex_);
  const QCPAbstractPlottable* s = LevelSeries();
  if (!tool || !s) return;
  QCPItemLine* l = tool->AddLine(s->keyAxis(), s->valueAxis(), {static_cast<double>(I), V}, {I + 600.0, V});
  l->setPen(QPen(BgrColour(nextTrendColor_)));
}

// ---- the mouse: read-outs, the two-click study tools, the click-made lines ----

// ---- arming ----

void TfraGBarTools::ArmTool(const char* Prompt) { ArmPick(Prompt); }

void TfraGBarTools::StartRegressionTool() {
  ArmTool(RegressionPrompt);
  // Each start prompts, then restarts the pick state of its tool, so an earlier first pick is
  // dropped.
  Pick().Restart(TPickTool::Regression);
}

void TfraGBarTools::StartPercentTool() {
  ArmTool(PercentPrompt);
  Pick().Restart(TPickTool::Percent);
}

void TfraGBarTools::StartForzaResSupTool() {
  ArmTool(ForzaResSupPrompt);
  Pick().Restart(TPickTool::ForzaResSup);
}

// ---- points ----

QCPAbstractPlottable* TfraGBarTools::MouseSeries() const {
  return G->plottableCount() > 0 ? G->plottable(0) : nullptr;
}

std::string TfraGBarTools::PointLabel(std::int32_t) const { return {}; }

bool TfraGBarTools::PointValue(int S, std::int32_t I, double& V) const {
  if (S < 0 || S >= G->plottableCount()) return false;
  const auto* g = qobject_cast<const QCPGraph*>(G->plottable(S));
  if (!g) return false;
  const auto it = g->data()->findBegin(I, false);
  if (it == g->data()->constEnd() || it->key != I) return false;
  V = it->value;
  return true;
}

bool TfraGBarTools::MouseValues(const QPointF& Pos, QPointF& Values) const {
  const QCPAbstractPlottable* s = MouseSeries();
  // axisRectAt gives null outside every axis rectangle, so a position over the margins reads
  // nothing.
  if (!s || !G->axisRectAt(Pos)) return false;
  Values = {s->keyAxis()->pixelToCoord(Pos.x()), s->valueAxis()->pixelToCoord(Pos.y())};
  return true;
}

// ---- mouse ----

void TfraGBarTools::GMouseDown(QMouseEvent* Event) {
  // A left press only clears the clicked object; the drawing tools handle left drags. Right and
  // middle presses position the cursors and feed the armed two-click tool.
  const Qt::MouseButton button = Event->button();
  if (button == Qt::LeftButton) {
    clickedObject_ = nullptr;
    return;
  }
  if (button != Qt::RightButton && button != Qt::MiddleButton) return;
  clickedObject_ = G;
  const QPointF pos = Event->position();
  QPointF v;
  // Positions left of key 0 are ignored. Both cursor tools are used below without a null check, so
  // CreateCursorAndColourTools must have run.
  if (!MouseValues(pos, v) || v.x() < 0) return;
  for (TCursorTool* c : {ChartTool1, ChartTool7}) {
    c->SetActive(true);
    c->MoveTo(pos);
  }
  MousePressedAt(Trunc(v.x()));
  ToolClickAt(v.x(), v.y());
  G->RepaintTools();
}

void TfraGBarTools::ToolClickAt(double X, double Y) {
  TCalcClass& c = *Calc;
  TChartPick& pick = Pick();
  using enum TPickTool;
  // The pick is the bar under the click, truncated from the key.
  const std::int32_t bar = Trunc(X);
  const std::int32_t last = c.BarCount - 1;
  if (pick.Armed(Percent)) {
    // The window names both picks by their bars' times: on a chart with bars a pick past
    // the last one is ignored; a chart without bars takes both picks and ends the tool
    // without a window.
    const bool bars = c.BarCount > 0;
    // With bars, a pick past the last bar is refused. Without bars, the limit is the int maximum,
    // so the two picks complete and no window opens. Only the second accepted pick goes on from
    // here.
    if (pick.Take(Percent, bar, bars ? last : std::numeric_limits<std::int32_t>::max(), Y) != TChartPick::TStep::Second)
      return;
    pick.Cancel(Percent);
    HideAnnotation();
    auto timeOf = [&](std::int32_t i) { return FormatDateTime(FmtDateTimeStamp, c.BarTime.at(static_cast<std::size_t>(i))); };
    if (bars)
      ShowPercentTool(timeOf(pick.First(Percent)), timeOf(pick.Second(Percent)), pick.FirstValue(Percent),
                      pick.SecondValue(Percent), c.BarClose.at(static_cast<std::size_t>(last)));
    tmrPopUp->start();
    return;
  }
  const bool regression = pick.Armed(Regression), strength = pick.Armed(ForzaResSup);
  if (!regression && !strength) return;
  // Both tools wait on the same two picks.
  const TChartPick::TStep step = pick.Take(Regression, bar, last);
  if (step == TChartPick::TStep::Refused) return;
  // The first pick puts the ChartTool3 marker at its bar, and the second pick ChartTool4. The
  // markers are shown only while rangeMarkersOn_ is set.
  TColorLineTool* marker = step == TChartPick::TStep::First ? ChartTool3 : ChartTool4;
  marker->SetValue(bar);
  if (rangeMarkersOn_) marker->SetActive(true);
  if (step == TChartPick::TStep::First) return;
  // The strength tool reads its first bar from the regression pick. When both tools are armed, the
  // same two picks feed both.
  const std::int32_t first = pick.First(Regression);
  if (regression) {
    double slope = 0, intercept = 0, width = 0;
    if (c.CalcRegressionBars(first, bar, slope, intercept, width)) DrawRegressionChannel(first, bar, slope, intercept, width);
    pick.Cancel(Regression);
  }
  // The report lines are joined, each ending in CR LF, and written to the download folder. The
  // file name is made of the prefix, the symbol's safe name and a timestamp down to milliseconds.
  // An empty result writes nothing.
  if (strength) {
    std::vector<std::string> lines;
    c.CalcForzaResSup(first, bar, lines, priceFormat_);
    if (!lines.empty()) {
      std::string text;
      for (const std::string& l : lines) text += l + "\r\n";
      // Safe name, temporary name and rename: another program reads the folder.
      TEngineFileExport(Context().DownloadDir)
          .RewriteFile("ForzaResSup_" + SafeFileName(symbolCode_) + FormatDateTime("yyyymmdd_hhnnsszzz", Now()) + ".txt",
                       text);
      ShowStatusMessage(2, "Salvate informazioni forza Resistenze Supporti");
    }
    pick.Cancel(ForzaResSup);
  }
  HideAnnotation();
  tmrPopUp->start();
}

std::string TfraGBarTools::CursorReadout(double, double Y) const {
  // X is not used: the read-out is the price at the mouse only.
  if (cursorOff_) return {};
  return calcfmt::FormatFloat(priceFormat_, Y);
}

std::string TfraGBarTools::DataWindowText(std::int32_t I) const {
  double v = 0;
  // With no point of series 0 at I, the data window gets empty text.
  if (!PointValue(0, I, v)) return {};
  try {
    std::string text = Cat(":", PointLabel(I), "\r\n");
    for (int s = 0; s < std::min(6, G->plottableCount()); ++s)
      if (PointValue(s, I, v)) text += Cat(":", calcfmt::FormatFloat(priceFormat_, v), "\r\n");
    return text;
  } catch (const std::exception&) {
    // An exception thrown while the text is built gives this error text in place of the data.
    return "Errore lettura dato";
  }
}

void TfraGBarTools::DataWindowAt(std::int32_t I) {
  // Without a shell nothing is shown.
  if (IFrameShell* shell = Context().Shell()) shell->ShowData(symbolCode_, PercHeader, DataWindowText(I));
}

void TfraGBarTools::GMouseMove(QMouseEvent* Event) {
  try {
    const QPointF pos = Event->position();
    QPointF v;
    // Positions outside the plot, or left of key 0, leave the cursors and read-outs where they
    // were.
    if (!MouseValues(pos, v) || v.x() < 0) return;
    const std::int32_t i = Trunc(v.x());
    // With cursorOff_ set, the read-out is empty and the panel is cleared.
    if (cursorPosPanel_) cursorPosPanel_->setText(QString::fromStdString(CursorReadout(v.x(), v.y())));
    ChartTool1->MoveTo(pos);
    ChartTool7->MoveTo(pos);
    if (showInfo_) DataWindowAt(i);
    MouseMovedAt(i);
    G->RepaintTools();
  } catch (...) {  // a read-out never interrupts the mouse
  }
}

bool TfraGBarTools::LevelClickValue(std::int32_t I, double& V) const { return PointValue(0, I, V); }

void TfraGBarTools::GMouseUp(QMouseEvent* Event) {
  try {
    const QPointF pos = Event->position();
    const bool right = Event->button() == Qt::RightButton;
    if (right && levelClickMode_) {
      const QCPAbstractPlottable* s = MouseSeries();
      // The key is read from the mouse series' key axis without the plot-rectangle check of
      // MouseValues. A key below 0, or no series, ends the handler with no repaint. Example: key
      // 42.7 reads series 0 at 42 and draws from 42 to 642.
      const double x = s ? s->keyAxis()->pixelToCoord(pos.x()) : -1;
      if (x < 0) return;
      double v = 0;
      if (LevelClickValue(Trunc(x), v)) AddLevelLine(Trunc(x), v);
    }
    // The frame's hook can end a right release here, after any level line but before the cursors
    // are hidden.
    if (right && MouseReleasedAt(pos)) return;
    // With the cursor hidden, the release also hides both cursor lines that the press turned on.
    if (cursorOff_) {
      ChartTool1->SetActive(false);
      ChartTool7->SetActive(false);
      clickedObject_ = nullptr;
    }
    MouseReleased();
    G->RepaintTools();
  } catch (...) {  // a click-made line never interrupts the mouse
  }
}

// ---- percentages over the visible bars ----

std::vector<std::string> TfraGBarTools::AutoPercentLines(std::int32_t From, std::int32_t To) const {
  const TCalcClass& c = *Calc;
  // Comparisons use <= and >=, so on ties the later bar wins. The loop runs only over bars inside
  // both From..To and 0..BarCount-1.
  double low = 1.7e308, high = DBL_MIN;
  DateTime lowTime = 0, highTime = 0;
  bool any = false;
  for (std::int32_t i = std::max(From, 0); i <= std::min(To, c.BarCount - 1); ++i) {
    const auto k = static_cast<std::size_t>(i);
    any = true;
    // Ties: the later bar wins.
    if (c.BarLow[k] <= low) {
      low = c.BarLow[k];
      lowTime = c.BarTime[k];
    }
    if (c.BarHigh[k] >= high) {
      high = c.BarHigh[k];
      highTime = c.BarTime[k];
    }
  }
  if (!any) return {};
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  // Example: high 110 and low 100 give a difference of 10, which is 9.09% of the high and 10% of
  // the low. The targets are 120 (2) and 116.18 (1.618) up, 106.18, 105 and 103.82 in between, and
  // 93.82 (1.618) and 90 (-2) down.
  const double d = high - low, ad = std::fabs(d);
  return {FormatDateTime(FmtDateTimeStamp, highTime) + " : " + F(high),
          FormatDateTime(FmtDateTimeStamp, lowTime) + " : " + F(low),
          "Diff : " + F(d),
          F(ad) + " / " + F(high) + " = " + calcfmt::FormatFloat("0.##", ad / high * 100) + "%",
          F(ad) + " / " + F(low) + " = " + calcfmt::FormatFloat("0.##", ad / low * 100) + "%",
          F(low + 2 * d) + "(2) - " + F(low + 1.618 * d) + "(1.618)",
          F(low + 0.618 * d) + "(.618) - " + F(low + d / 2) + "(.5) - " + F(low + 0.382 * d) + "(.382)",
          F(high - 1.618 * d) + "(1.618) - " + F(high - 2 * d) + "(-2)"};
}

void TfraGBarTools::AutoPercentTool() {
  const QCPAbstractPlottable* s = MouseSeries();
  if (!s) return;
  const QCPRange r = s->keyAxis()->range();
  // The visible key range, truncated to bars, sets the bars the percentages cover.
  const std::vector<std::string> lines = AutoPercentLines(Trunc(r.lower), Trunc(r.upper));
  if (lines.empty()) return;  // no bar in view
  if (IFrameShell* shell = Context().Shell()) shell->ShowAdditionalInfo(symbolCode_ + " :Tool Percentuale", lines);
}

// ---- Market Navigator: from the last price back over the bars, every third-level
// resistance above all listed before it and every support below them ----

bool TfraGBarTools::MarketNavigatorReport(TMarketNavigatorReport& Report) const {
  const TCalcClass& c = *Calc;
  WriteTrace("MarketNavigator: Start CalcMarketNavigator");
  // With no bars there is no report. The .at reads below throw std::out_of_range on a short array,
  // and MarketNavigator shows that as a calculation error.
  if (c.BarCount <= 0) return false;
  const auto last = static_cast<std::size_t>(c.BarCount - 1);
  // A zero last price falls back to the close and time of the last bar. If that is also zero,
  // there is no report.
  double ref = c.LastPrice;
  DateTime refTime = c.LastTime;
  if (ref == 0) {
    ref = c.BarClose.at(last);
    refTime = c.BarTime.at(last);
  }
  if (ref == 0) return false;
  auto F = [&](double v) { return calcfmt::FormatFloat(priceFormat_, v); };
  const std::string timeText = FormatDateTime(FmtDayTime, refTime);
  const std::string caption = chartWindow_ ? chartWindow_->Window()->windowTitle().toStdString() : std::string();
  Report = {};
  Report.Header = "MN: " + caption + ":" + timeText;
  Report.Lines = {"Title: " + symbolCode_, "Time: " + timeText, "Last: " + F(ref)};
  RecValues& rows = Report.Values;
  auto addRow = [&](double v, std::int32_t kind, DateTime t) {
    rows.Values.push_back(v);
    rows.Kinds.push_back(kind);
    rows.Times.push_back(t);
    rows.Count = static_cast<std::int32_t>(rows.Values.size());
  };
  // The first row is the reference price with kind 2. Resistances follow with kind 0 and supports
  // with kind 1.
  addRow(ref, 2, refTime);
  WriteTrace("MarketNavigator: Lette prime info per labels");

  // Both bounds start at the reference, so a resistance must lie above it and a support below it.
  double maxRes = ref, minSup = ref, previous = 0;
  Report.Lines.insert(Report.Lines.end(), {"", ""});
  WriteTrace("MarketNavigator: Inizio Loop Calcoli");
  // Walks from the last bar down to bar 0. The unsigned counter stops after index 0.
  for (std::size_t p = last + 1; p-- > 0;) {
    const double res = c.ResLev3.at(p), sup = c.SupLev3.at(p);
    double level = 0;
    std::int32_t kind = 0;
    // A bar with both levels is looked at for its resistance only.
    if (res != 0) {
      // Example with reference 100: bar 9 has resistance 105, which is listed and raises the
      // bound. Bar 8 has support 95, which is listed with ">> 10", that is 105 - 95. Bar 7 has
      // resistance 103, which is skipped because it is not above 105.
      if (res > maxRes) level = maxRes = res;
    } else if (sup != 0 && sup < minSup) {
      level = minSup = sup;
      kind = 1;
    }
    if (level == 0) continue;
    const DateTime t = c.BarTime.at(p);
    std::string line = FormatDateTime(FmtDayTime, t) + " " + F(level);
    // The difference is to the previous listed level of either kind. The first listed level has
    // none.
    if (previous != 0) line += " >> " + F(previous - level);
    previous = level;
    addRow(level, kind, t);
    Report.Lines.push_back(line);
  }
  WriteTrace("MarketNavigator: Finito Loop calcoli");
  return true;
}

void TfraGBarTools::MarketNavigator() {
  TfraGBase::MarketNavigator();
  TMarketNavigatorReport report;
  try {
    // The base runs first. A false result, or a missing shell, shows nothing.
    if (!MarketNavigatorReport(report)) return;
  } catch (const std::exception& e) {
    // Only std::exception is caught here: its text goes to the status bar and the trace, and no
    // report is shown.
    ShowStatusMessage(0, std::string("Errore calcolo Market Navigator:") + e.what());
    WriteTrace(std::string("MarketNavigator: Errore Calcolo Market Navigator") + e.what());
    return;
  }
  if (IFrameShell* shell = Context().Shell())
    shell->ShowMarketNavigatorRows(report.Header, report.Lines, priceFormat_, report.Values);
}

}  // namespace qv
