// The shared chart tools' controls, view window and set-up, then the shared user lines.

#include "TfraGBarTools.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "ChartNumbers.h"
#include "ChartWindow.h"
#include "EngineFormat.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TNumberTicker.h"
#include "TTrendLineTool.h"
#include "util/Trace.h"

namespace qv {

namespace {

int Tag(const QObject* o) { return o->property("Tag").toInt(); }

}  // namespace

QPixmap ChartIcon(const QColor& Fill, const QString& Letter) {
  QPixmap pm(16, 15);
  pm.fill(Fill);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.setFont(QFont("Tahoma", 7, QFont::Bold));
  p.drawText(pm.rect(), Qt::AlignCenter, Letter);
  return pm;
}

QLabel* ChartImage(QWidget* Parent, const char* Name, const QPixmap& Picture, bool Visible, QPoint At, int Tag) {
  auto* l = new QLabel(Parent);
  l->setObjectName(Name);
  l->setPixmap(Picture);
  l->setFixedSize(Picture.size());
  l->setCursor(Qt::PointingHandCursor);
  l->setVisible(Visible);
  l->setProperty("Tag", Tag);
  l->move(At);
  return l;
}

TfraGBarTools::TfraGBarTools(QWidget* owner) : TfraGBase(owner) {}

TfraGBarTools::~TfraGBarTools() = default;

// ---- tools and controls ----

void TfraGBarTools::CreateCursorAndColourTools() {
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
  for (TChartTool* t : std::initializer_list<TChartTool*>{ChartTool7, ChartTool8, ChartTool9, ChartTool10, ChartTool11})
    G->AddTool(t);
  ChartTool7->SetActive(false);
}

void TfraGBarTools::CreateColourTools() {
  // Tool 5 and tools 11..17 have no work on these charts; they keep the list's indexes.
  auto* unusedLine = new TColorLineTool(*G);
  G->AddTool(unusedLine);
  unusedLine->SetActive(false);
  CreateCursorAndColourTools();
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
  SBG = new QScrollBar(Qt::Horizontal, G->parentWidget());
  SBG->setObjectName("SBG");
  SBG->setFixedHeight(14);
  if (auto* l = qobject_cast<QVBoxLayout*>(G->parentWidget()->layout())) l->insertWidget(l->indexOf(G) + 1, SBG);
  connect(SBG, &QScrollBar::valueChanged, this, [this] { guarded("TfraGBarTools.SBGChange", [&] { SBGChange(); }); });

  ImgUnlock = ChartImage(G, "ImgUnlock", ChartIcon(QColor(0x80, 0xFF, 0x80), "U"), true, {2, 0});
  ImgLock = ChartImage(G, "ImgLock", ChartIcon(QColor(0xFF, 0x80, 0x80), "L"), false, {2, 0});
  int x = 20;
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
  ImgAccOFF = ChartImage(G, "ImgAccOFF", ChartIcon(QColor(0x60, 0x60, 0x60), "B"), true, {x, 0});
  ImgAccON = ChartImage(G, "ImgAccON", ChartIcon(QColor(0xFF, 0xFF, 0x80), "B"), false, {x, 0});

  // The colour images, each OFF image with its ON image over it.
  pnlTrendLines = new QWidget(G);
  pnlTrendLines->setObjectName("pnlTrendLines");
  auto* row = new QHBoxLayout(pnlTrendLines);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  const QColor dim(0x50, 0x50, 0x50);
  auto pair = [&](QLabel*& off, QLabel*& on, const char* offName, const char* onName, QColor colour, int tag) {
    off = ChartImage(pnlTrendLines, offName, ChartIcon(dim, ""), true, {}, tag);
    on = ChartImage(pnlTrendLines, onName, ChartIcon(colour, ""), false, {}, tag);
    off->setStyleSheet(QString("border: 2px solid %1;").arg(colour.name()));
    row->addWidget(off);
    row->addWidget(on);
  };
  pair(ImgBiancoOFF, ImgBiancoON, "ImgBiancoOFF", "ImgBiancoON", Qt::white, 1);
  pair(ImgGialloOFF, ImgGialloON, "ImgGialloOFF", "ImgGialloON", Qt::yellow, 8);
  pair(ImgOrangeOFF, ImgOrangeON, "ImgOrangeOFF", "ImgOrangeON", QColor(0x00, 0xBF, 0xBF), 9);
  pair(ImgViolaOFF, ImgViolaON, "ImgViolaOFF", "ImgViolaON", QColor(0xFF, 0x00, 0xFF), 10);
  pnlTrendLines->adjustSize();
  pnlTrendLines->move(2, 16);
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

  // New lines are drawn on tool 1 and moved to their colour's tool (NewTrendLine): the
  // colour tools only select, once their colour is chosen.
  for (TTrendLineTool* t : {ChartTool8, ChartTool9, ChartTool10, ChartTool11}) {
    t->SetMouseDraw(false);
    t->SetMouseSelect(false);
    connect(t, &TTrendLineTool::LineSelected, this,
            [this, t] { guarded("TfraGBarTools.OnLocalSelectTrendLines", [&] { OnLocalSelectTrendLines(t); }); });
  }

  // Only input reaches the frame: the controls' other events also come while it is
  // being destroyed.
  auto* hook = new TEventHook(this, [this](QObject* w, QEvent* e) {
    const QEvent::Type t = e->type();
    return (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) && BarToolEvent(w, e);
  });
  for (QLabel* l : {ImgBiancoOFF, ImgBiancoON, ImgGialloOFF, ImgGialloON, ImgOrangeOFF, ImgOrangeON, ImgViolaOFF,
                    ImgViolaON, ImgUnlock, ImgLock, st250, st2500, StaticText1, StaticText2, ImgAccOFF, ImgAccON})
    l->installEventFilter(hook);

  connect(G, &QCustomPlot::mousePress, this,
          [this](QMouseEvent* e) { guarded("TfraGBarTools.GMouseDown", [&] { GMouseDown(e); }); });
  connect(G, &QCustomPlot::mouseMove, this,
          [this](QMouseEvent* e) { guarded("TfraGBarTools.GMouseMove", [&] { GMouseMove(e); }); });
  connect(G, &QCustomPlot::mouseRelease, this,
          [this](QMouseEvent* e) { guarded("TfraGBarTools.GMouseUp", [&] { GMouseUp(e); }); });
}

bool TfraGBarTools::BarToolEvent(QObject* Watched, QEvent* Event) {
  const bool press = Event->type() == QEvent::MouseButtonPress;
  const Qt::MouseButton button = static_cast<QMouseEvent*>(Event)->button();
  const bool colour = Watched->parent() == pnlTrendLines;
  guarded("TfraGBarTools.ToolClick", [&] {
    if (press) {
      if (colour) ImgViolaONMouseDown(Watched);
      if (colour && button == Qt::RightButton) PopTrends->popup(QCursor::pos());
      return;
    }
    if (colour) {
      if (button == Qt::LeftButton) ImgTrendColorsClick(Watched);
    } else if (Watched == ImgAccOFF || Watched == ImgAccON) {
      ImgAccOFFClick(Watched);
    } else if (Watched == ImgUnlock || Watched == ImgLock) {
      ImgUnlockClick();
    } else {
      st250Click(Watched);
    }
  });
  return true;
}

// ---- view window ----

void TfraGBarTools::InitSBG() {
  LevelToolIndex = 1;
  const QSignalBlocker quiet(SBG);
  SBG->setRange(0, 0);
  SBG->setValue(0);
  SBG->setPageStep(5);
  SBG->setSingleStep(1);
}

bool TfraGBarTools::Locked() const { return ImgLock && !ImgLock->isHidden(); }

void TfraGBarTools::UpdateScrollBar(std::int32_t N) {
  if (Locked()) return;
  if (N > VisibleCount) {
    {
      const QSignalBlocker quiet(SBG);
      SBG->setRange(VisibleCount, N);
    }
    if (SBG->value() == N)
      SetViewWindow(N, false);
    else
      SBG->setValue(N);  // its change moves the window
    return;
  }
  {
    const QSignalBlocker quiet(SBG);
    SBG->setRange(VisibleCount, VisibleCount);
  }
  SetViewWindow(N, false);
}

void TfraGBarTools::SBGChange() { SetViewWindow(SBG->value(), false); }

void TfraGBarTools::PlaceLockAfterToolPictures() {
  for (QLabel* l : {ImgUnlock, ImgLock}) l->move(Panel14->geometry().right() + 4, Panel14->y());
}

void TfraGBarTools::KeepTitleBelowPictures() {
  constexpr int PictureRowsBand = 64;  // the four rows of pictures at the chart's top
  int bottom = 0;
  for (QObject* o : G->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && w->y() < PictureRowsBand)
      bottom = std::max(bottom, w->geometry().bottom() + 2);
  QMargins m = G->plotLayout()->margins();
  m.setTop(bottom);
  G->plotLayout()->setMargins(m);
}

void TfraGBarTools::ImgUnlockClick() {
  const bool lock = !Locked();
  ImgLock->setVisible(lock);
  ImgUnlock->setVisible(!lock);
}

void TfraGBarTools::st250Click(QObject* Sender) {
  // The chart window hands the count to all its frames.
  if (QSpinBox* edit = ChartWindow ? ChartWindow->VisibleCountControl() : nullptr) edit->setValue(Tag(Sender));
}

// ---- set-up ----

void TfraGBarTools::InitTools() {
  TfraGBase::InitTools();
  ChartTool1->SetVerticalOnly(false);
  ChartTool1->SetDotted(true);
  ChartTool1->SetPenColor(Qt::white);
  CursorOff = false;
  ChartTool2->SetPenColor(Qt::white);
  ChartTool2->SetActive(true);
  if (ChartTool7) {
    ChartTool7->SetDotted(true);
    ChartTool7->SetPenColor(Qt::white);
  }
}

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
  const QCPAbstractPlottable* s = G->plottableCount() > 0 ? G->plottable(0) : nullptr;
  if (s && s->valueAxis() && GraphRec.Symbol.Tick != 0)
    s->valueAxis()->setTicker(QSharedPointer<TTickSizeTicker>::create(GraphRec.Symbol.Tick));
}

void TfraGBarTools::SaveSettings() {
  Info.VSIState = VSIState;
  Info.BollState = BollState;
  Info.ResSupState = ResSupState;
  TfraGBase::SaveSettings();
}

void TfraGBarTools::SubscribeRealtime() { AddSubscription(*this); }

void TfraGBarTools::GetVisibleRange(TVisibleRange& R) { R.Valid = false; }

// ================ user lines ================
// The shared user lines: the colour tools and their images, the commands on them, their
// extension to the newest point, and the click-made level lines.

TTrendLineTool* TfraGBarTools::DrawingTool(int Index) const {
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

void TfraGBarTools::ImgTrendColorsClick(QObject* Sender) {
  struct Colour {
    QLabel* off;
    QLabel* on;
    TColor colour;
    TTrendLineTool* tool;
  };
  const Colour colours[] = {{ImgBiancoOFF, ImgBiancoON, TrendWhite, ChartTool8},
                            {ImgGialloOFF, ImgGialloON, TrendYellow, ChartTool9},
                            {ImgOrangeOFF, ImgOrangeON, TrendThird, ChartTool10},
                            {ImgViolaOFF, ImgViolaON, TrendViolet, ChartTool11}};
  // Drawing stays on tool 1 (NewTrendLine moves the line): the chosen tool only selects,
  // so that a line is never drawn twice.
  for (const Colour& c : colours) c.tool->SetMouseSelect(false);
  for (const Colour& c : colours) {
    if (Sender != c.off) continue;
    NextTrendColor = c.colour;
    for (const Colour& other : colours) {
      other.on->setVisible(&other == &c);
      other.off->setVisible(&other != &c);
    }
    c.tool->SetMouseSelect(true);
  }
}

void TfraGBarTools::ImgViolaONMouseDown(QObject* Sender) {
  LevelToolIndex = static_cast<std::uint8_t>(Sender->property("Tag").toInt());
}

void TfraGBarTools::DeleteLast1Click() {
  TTrendLineTool* t = DrawingTool(LevelToolIndex);
  if (t && t->Count() > 0) t->RemoveLine(t->Count() - 1);
  G->RepaintTools();
}

void TfraGBarTools::DeleteAll1Click() {
  if (TTrendLineTool* t = DrawingTool(LevelToolIndex)) t->Clear();
  G->RepaintTools();
}

void TfraGBarTools::ImgAccOFFClick(QObject* Sender) {
  LevelClickMode = Sender == ImgAccOFF;
  ImgAccON->setVisible(LevelClickMode);
  ImgAccOFF->setVisible(!LevelClickMode);
  // A right button that draws a level line opens no menu.
  G->SetAutoPopup(!LevelClickMode);
  PopupWanted = G->AutoPopup();
}

// ---- new and selected lines ----

void TfraGBarTools::NewTrendLine(QObject* Sender) {
  TfraGBase::NewTrendLine(Sender);
  if (ChannelMode || SpeedLinesMode) return;
  int target = 1;
  if (SegmentMode)
    target = 7;
  else if (NextTrendColor == TrendYellow)
    target = 8;
  else if (NextTrendColor == TrendThird)
    target = 9;
  else if (NextTrendColor == TrendViolet)
    target = 10;
  const int last = ChartTool2->Count() - 1;
  if (target == 1 || last < 0) return;
  ChartTool2->MoveLine(last, *DrawingTool(target))->setPen(QPen(BgrColour(NextTrendColor)));
  G->RepaintTools();
}

std::string TfraGBarTools::TrendLineReadout(int Index) const {
  const QPointF a = ChartTool2->Start(Index), b = ChartTool2->End(Index);
  const std::int32_t last = Calc->BarCount - 1;
  const Volume barSize = Calc->BarSize;
  auto F = [&](double v) { return calcfmt::FormatFloat(PriceFormat, v); };
  const std::string diff = " Differenza Y Trend: " + calcfmt::FormatFloat("0.#######", b.y() - a.y());
  // A vertical line has no value at the last bar: it reads as one that ends on a bar.
  if (Trunc(b.x()) <= last || a.x() == b.x())
    return " Prezzo finale: " + F(b.y()) + " Volumi scambiati: " +
           std::to_string(static_cast<Volume>(Trunc(b.x()) - Trunc(a.x())) * barSize) + diff;
  const double m = (a.y() - b.y()) / (a.x() - b.x());
  return "Prezzo finale: " + F(a.y() + m * (last - a.x())) + " Prezzo iniziale: " + F(a.y()) +
         " Volumi scambiati: " + std::to_string(static_cast<Volume>(last - Trunc(a.x())) * barSize) + diff;
}

void TfraGBarTools::SelectTrendLine(QObject* Sender) {
  TfraGBase::SelectTrendLine(Sender);
  if (EraserMode) return;
  const int i = ChartTool2->Selected();
  if (i >= 0) SB->SetText(1, TrendLineReadout(i));
}

void TfraGBarTools::OnLocalSelectTrendLines(QObject* Sender) {
  if (!EraserMode) return;
  if (auto* tool = qobject_cast<TTrendLineTool*>(Sender); tool && tool->RemoveSelected()) G->RepaintTools();
}

// ---- commands ----

void TfraGBarTools::TrendLineCommand(std::int32_t Tag) {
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

void TfraGBarTools::RedrawTrendLines() {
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
          if (VerticalLineEndsRedraw) return;
          continue;
        }
        const double m = (a.y() - b.y()) / (a.x() - b.x());
        t->SetEnds(i, a, {last, a.y() + m * (last - a.x())});
      }
  });
  G->RepaintTools();
}

void TfraGBarTools::SaveTrendLines() {
  TrendLines.clear();
  const TCalcClass& c = *Calc;
  for (int i = 0; i < ChartTool2->Count(); ++i) {
    const QPointF a = ChartTool2->Start(i), b = ChartTool2->End(i);
    if (a.x() == b.x()) continue;
    // A line that starts where the engine has no bar keeps date 0: nothing to date it by.
    const std::int32_t bar = Trunc(a.x());
    const DateTime date = bar >= 0 && bar < c.BarCount ? c.BarTime[static_cast<std::size_t>(bar)] : 0;
    TrendLines.push_back({date, a.y(), (a.y() - b.y()) / (a.x() - b.x())});
  }
}

// ---- level lines ----

void TfraGBarTools::AddLevelLine(std::int32_t I, double V) {
  TTrendLineTool* tool = DrawingTool(LevelToolIndex);
  const QCPAbstractPlottable* s = LevelSeries();
  if (!tool || !s) return;
  QCPItemLine* l = tool->AddLine(s->keyAxis(), s->valueAxis(), {static_cast<double>(I), V}, {I + 600.0, V});
  l->setPen(QPen(BgrColour(NextTrendColor)));
}

}  // namespace qv
