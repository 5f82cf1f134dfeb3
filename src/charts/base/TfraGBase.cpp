// Components, creation and the plain settings of the base chart frame.

#include "TfraGBase.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "FrameServices.h"
#include "FrameShell.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TCalcClass.h"
#include "TFrameStatusBar.h"
#include "TTrendLineTool.h"
#include "dispatch/SubscriptionsReset.h"
#include "store/TQVDatabase.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Small pictures of the frame's clickable images, drawn here (the program ships no
// image files for them).
enum class Glyph { Up, Down, Single, Channel, Horizontal, Eraser, Trend, Letter };

QPixmap DrawGlyph(QSize size, Glyph glyph, bool lit, const QString& letter = {}) {
  QPixmap pm(size);
  pm.fill(lit ? QColor(0xFF, 0xFF, 0x80) : QColor(0x30, 0x30, 0x30));
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(lit ? Qt::black : Qt::lightGray, 1));
  const int w = size.width(), h = size.height();
  switch (glyph) {
    case Glyph::Up:
      p.setBrush(Qt::lightGray);
      p.drawPolygon(QPolygon({QPoint(1, h - 3), QPoint(w - 2, h - 3), QPoint(w / 2, 2)}));
      break;
    case Glyph::Down:
      p.setBrush(Qt::lightGray);
      p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(w - 2, 3), QPoint(w / 2, h - 2)}));
      break;
    case Glyph::Single:
      p.drawLine(2, h - 3, w - 3, 2);
      break;
    case Glyph::Channel:
      p.drawLine(2, h - 6, w - 6, 2);
      p.drawLine(5, h - 2, w - 2, 5);
      break;
    case Glyph::Horizontal:
      p.drawLine(2, h / 2, w - 3, h / 2);
      break;
    case Glyph::Eraser:
      p.drawRect(3, 4, w - 7, h - 8);
      break;
    case Glyph::Trend:
      p.drawLine(2, h - 3, w / 2, 4);
      p.drawLine(w / 2, 4, w - 3, h / 2);
      break;
    case Glyph::Letter:
      p.setFont(QFont("Tahoma", 7, QFont::Bold));
      p.drawText(pm.rect(), Qt::AlignCenter, letter);
      break;
  }
  return pm;
}

QLabel* Image(QWidget* parent, const char* name, const QPixmap& pm, bool visible, int tag = 0) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(pm);
  l->setFixedSize(pm.size());
  l->setCursor(Qt::PointingHandCursor);
  l->setProperty("Tag", tag);
  l->setVisible(visible);
  return l;
}

// Keeps a widget at the bottom of the widget it stands on, left as far as left() says.
class TBottomKeeper : public QObject {
 public:
  TBottomKeeper(QWidget* w, std::function<int()> left) : QObject(w), w_(w), left_(std::move(left)) {
    w->parentWidget()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
      w_->move(left_(), w_->parentWidget()->height() - w_->height());
    return false;
  }

 private:
  QWidget* w_;
  std::function<int()> left_;
};

// Tick labels' widths and heights in their fonts, kept: a chart measures the same labels
// at replot after replot.
class TLabelSizes {
 public:
  int Width(const QFont& font, const QString& label) {
    TFont& f = Of(font);
    auto it = f.widths.constFind(label);
    if (it == f.widths.cend()) {
      if (f.widths.size() >= MaxLabels) f.widths.clear();
      it = f.widths.insert(label, f.metrics.horizontalAdvance(label));
    }
    return *it;
  }
  int Height(const QFont& font) { return Of(font).height; }

 private:
  static constexpr qsizetype MaxLabels = 512;
  struct TFont {
    QFont font;
    QFontMetrics metrics;
    int height;
    QHash<QString, int> widths;
  };
  TFont& Of(const QFont& font) {
    for (TFont& f : fonts_)
      if (f.font == font) return f;
    if (fonts_.size() >= 8) fonts_.clear();
    const QFontMetrics metrics(font);
    fonts_.push_back({font, metrics, metrics.height(), {}});
    return fonts_.back();
  }
  std::vector<TFont> fonts_;
};

// The axis rects in layout, as QCustomPlot::axisRects() finds them in these charts (a
// rect's insets hold its legend, never a rect), without a walk through the legends' items
// at every replot.
void CollectAxisRects(QCPLayout* layout, std::vector<QCPAxisRect*>& out) {
  for (int i = 0; i < layout->elementCount(); ++i) {
    QCPLayoutElement* e = layout->elementAt(i);
    if (auto* rect = qobject_cast<QCPAxisRect*>(e)) {
      out.push_back(rect);
    } else if (auto* inner = qobject_cast<QCPLayout*>(e); inner && !qobject_cast<QCPLegend*>(inner)) {
      CollectAxisRects(inner, out);
    }
  }
}

// A bottom axis whose labels' row passes by the picture in the chart's bottom left corner
// starts its rect far enough right that its first label shows whole beside the picture
// (a label centred on the rect's left edge spills half its width to the left).
// True when a rect's margin changed: the chart is laid out once more.
bool KeepBottomLabelsOff(QCustomPlot& chart, const QWidget* picture, TLabelSizes& sizes) {
  if (!picture || !picture->isVisibleTo(&chart)) return false;
  const QRect at = picture->geometry();
  if (at.isEmpty()) return false;
  bool changed = false;
  std::vector<QCPAxisRect*> rects;
  CollectAxisRects(chart.plotLayout(), rects);
  for (QCPAxisRect* rect : rects) {
    QCPAxis* axis = rect->axis(QCPAxis::atBottom);
    int left = 0;
    if (axis && rect->visible() && axis->visible() && axis->tickLabels()) {
      const QFont font = axis->tickLabelFont();
      const int top = rect->bottom() + axis->offset() + std::max(0, axis->tickLengthOut()) + axis->tickLabelPadding();
      if (top + sizes.Height(font) > at.top() && top < at.bottom() + 1) {
        int widest = 0;
        for (const QString& l : axis->tickVectorLabels()) widest = std::max(widest, sizes.Width(font, l));
        if (widest > 0) left = at.right() + 3 + (widest + 1) / 2;
      }
    }
    // Only ever wider: labels that change with the rect's width would swing it otherwise.
    QMargins m = rect->minimumMargins();
    if (left <= m.left()) continue;
    m.setLeft(left);
    rect->setMinimumMargins(m);
    changed = true;
  }
  return changed;
}

QTimer* Timer(QObject* parent, const char* name, int ms) {
  auto* t = new QTimer(parent);
  t->setObjectName(name);
  t->setInterval(ms);
  return t;
}

QWidget* Panel(QWidget* parent, const char* name, bool visible) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  w->setVisible(visible);
  return w;
}

}  // namespace

TfraGBase::TfraGBase(QWidget* owner, GStyle style, const TFrameContext& context)
    : QWidget(owner), context_(context) {
  if (!context_.Profile) throw std::invalid_argument("TfraGBase.Create : contesto senza profilo");
  CreateComponents();
  NewEngine(style);
  ResetVisibleCount();
  cursorOff_ = true;
  if (Context().BrandHidden()) {
    SB->SetText(0, "");
    SB->Panel(0)->setPalette(SB->Panel(1)->palette());
  }
  fullHistory_ = false;
  // A reset of the live set, by whichever source, needs a new subscription.
  connect(&SubscriptionsReset(), &TSubscriptionsReset::Reset, this, [this] { RenewSubscription(); });
}

void TfraGBase::FinishCreate() {
  InitTools();
  ClearChart();
}

TfraGBase::~TfraGBase() {
  // Nothing may reach the frame once it is gone: the readers stop delivering, the
  // subscriptions leave the dispatcher; then the engine goes with the members.
  CancelReaders();
  RemoveSubscriptions();
}

void TfraGBase::CreateComponents() {
  setObjectName("fraGBase");
  resize(781, 450);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);

  SB = new TFrameStatusBar(this);
  SB->SetText(0, BrandText);
  tmrFading = Timer(this, "tmrFading", FadingIntervalMs);

  // The chart stands in an area of its own: a family adds its panels and bars beside it.
  auto* chartArea = new QWidget(this);
  auto* chartLayout = new QVBoxLayout(chartArea);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  G = new TChart(chartArea);
  G->setObjectName("G");
  chartLayout->addWidget(G);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(chartArea, 1);
  layout->addWidget(SB);

  // The fixed tools, at their indexes.
  ChartTool1 = new TCursorTool(*G);
  ChartTool2 = new TTrendLineTool(*G);
  ChartTool3 = new TColorLineTool(*G);
  ChartTool4 = new TColorLineTool(*G);
  ChartTool5 = new TAnnotationTool(*G);
  for (TChartTool* t : std::initializer_list<TChartTool*>{ChartTool1, ChartTool2, ChartTool3, ChartTool4, ChartTool5})
    G->AddTool(t);
  ChartTool5->SetActive(false);

  // Images and panels over the chart.
  ImgHideToolB = Image(G, "ImgHideToolB", DrawGlyph({11, 12}, Glyph::Up, false), true);
  ImgShowToolB = Image(G, "ImgShowToolB", DrawGlyph({11, 12}, Glyph::Down, false), false);
  Panel14 = Panel(G, "Panel14", true);
  Panel14->setGeometry(14, 0, 56, 15);
  struct ModeImage {
    QLabel*& field;
    const char* name;
    Glyph glyph;
    bool lit;
    bool visible;
  };
  const ModeImage modes[] = {
      {ImgSingolaON, "ImgSingolaON", Glyph::Single, true, true},
      {ImgSingolaOFF, "ImgSingolaOFF", Glyph::Single, false, false},
      {ImgCanaleON, "ImgCanaleON", Glyph::Channel, true, false},
      {ImgCanaleOFF, "ImgCanaleOFF", Glyph::Channel, false, true},
      {ImgTrendOrizON, "ImgTrendOrizON", Glyph::Horizontal, true, false},
      {ImgTrendOrizOFF, "ImgTrendOrizOFF", Glyph::Horizontal, false, true},
      {ImgGommaON, "ImgGommaON", Glyph::Eraser, true, false},
      {ImgGommaOFF, "ImgGommaOFF", Glyph::Eraser, false, true},
  };
  for (std::size_t i = 0; i < std::size(modes); ++i) {
    modes[i].field = Image(Panel14, modes[i].name, DrawGlyph({14, 15}, modes[i].glyph, modes[i].lit), modes[i].visible);
    modes[i].field->move(static_cast<int>(i / 2) * 14, 0);  // ON and OFF share a place
  }
  ImgTrendNO = Image(G, "ImgTrendNO", DrawGlyph({14, 15}, Glyph::Trend, false), false);
  ImgTrendSI = Image(G, "ImgTrendSI", DrawGlyph({14, 15}, Glyph::Trend, true), false);
  ImgTrendNO->move(72, 0);
  ImgTrendSI->move(72, 0);

  pnlRecVisible = Panel(G, "pnlRecVisible", false);
  UpdTicks = new QSpinBox(pnlRecVisible);
  UpdTicks->setObjectName("UpdTicks");
  UpdTicks->setRange(250, 30250);
  UpdTicks->setSingleStep(250);
  UpdTicks->setValue(1000);
  UpdTicks->setGroupSeparatorShown(false);
  EdtTicksLinear = UpdTicks->findChild<QLineEdit*>();
  EdtTicksLinear->setObjectName("EdtTicksLinear");
  (new QHBoxLayout(pnlRecVisible))->addWidget(UpdTicks);

  // The chart editor's picture, in the chart's bottom left corner.
  pnlEditor = Panel(G, "pnlEditor", true);
  imgEditor = Image(pnlEditor, "imgEditor", DrawGlyph({14, 15}, Glyph::Letter, true, "E"), true, 15);
  imgEditor->setToolTip("Modifica grafico");
  pnlEditor->setFixedSize(imgEditor->size());
  // The labels are measured where this replot has just laid them out (before it, the rects
  // still stand where the paint before a resize put them); a rect that has to move is laid
  // out again before anything is drawn, so one paint shows it right.
  auto sizes = std::make_shared<TLabelSizes>();
  connect(G, &QCustomPlot::afterLayout, this, [this, sizes] {
    if (!KeepBottomLabelsOff(*G, pnlEditor, *sizes)) return;
    for (const auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
      G->plotLayout()->update(phase);
  });
  new TBottomKeeper(pnlEditor, [this] {
    const QWidget* after = EditorPictureAfter;
    return after && !after->isHidden() ? after->x() + after->width() + 3 : 0;
  });

  Panel13 = Panel(G, "Panel13", false);
  auto* testLayout = new QHBoxLayout(Panel13);
  lblPrezzoTest = new QLabel("Prezzo", Panel13);
  lblPrezzoTest->setObjectName("lblPrezzoTest");
  edtPrice = new QLineEdit(Panel13);
  edtPrice->setObjectName("edtPrice");
  lblVolumeTest = new QLabel("Volume", Panel13);
  lblVolumeTest->setObjectName("lblVolumeTest");
  edtVolume = new QLineEdit(Panel13);
  edtVolume->setObjectName("edtVolume");
  btnSend = new QPushButton("Invia", Panel13);
  btnSend->setObjectName("btnSend");
  for (QWidget* w : std::initializer_list<QWidget*>{lblPrezzoTest, edtPrice, lblVolumeTest, edtVolume, btnSend})
    testLayout->addWidget(w);

  TmrReqToIB = Timer(this, "TmrReqToIB", ReqToIBIntervalMs);
  tmrPopUp = Timer(this, "tmrPopUp", PopUpIntervalMs);
  TmrRepaint = Timer(this, "TmrRepaint", RepaintIntervalMs);
  TmrNotifyEnd = Timer(this, "TmrNotifyEnd", NotifyEndIntervalMs);
  auto onTimer = [this](QTimer* t, const char* handler, void (TfraGBase::*run)()) {
    connect(t, &QTimer::timeout, this, [this, handler, run] {
      guarded(std::string("Errore Timer: ") + handler, [&] { (this->*run)(); });
    });
  };
  onTimer(tmrFading, "tmrFadingTimer", &TfraGBase::tmrFadingTimer);
  onTimer(TmrReqToIB, "TmrReqToIBTimer", &TfraGBase::TmrReqToIBTimer);
  onTimer(tmrPopUp, "tmrPopUpTimer", &TfraGBase::tmrPopUpTimer);
  onTimer(TmrRepaint, "TmrRepaintTimer", &TfraGBase::TmrRepaintTimer);
  onTimer(TmrNotifyEnd, "TmrNotifyEndTimer", &TfraGBase::TmrNotifyEndTimer);

  connect(G, &QCustomPlot::mouseDoubleClick, this,
          [this] { guarded(ClassName() + ".GDblClick", [&] { GDblClick(G); }); });
  connect(ChartTool2, &TTrendLineTool::NewLine, this,
          [this] { guarded("TfraGBase.NewTrendLine", [&] { NewTrendLine(ChartTool2); }); });
  connect(ChartTool2, &TTrendLineTool::LineSelected, this,
          [this] { guarded("TfraGBase.SelectTrendLine", [&] { SelectTrendLine(ChartTool2); }); });
  for (QLabel* l : findChildren<QLabel*>())
    if (l->cursor().shape() == Qt::PointingHandCursor) l->installEventFilter(this);
}

bool TfraGBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return QWidget::eventFilter(watched, event);
  // Only the base's own images: another control's click goes on to its own handlers.
  bool mine = true;
  guarded("TfraGBase.ImageClick", [&] {
    if (watched == ImgHideToolB || watched == ImgShowToolB)
      ImgHideToolBClick(watched);
    else if (watched == ImgTrendNO || watched == ImgTrendSI)
      ImgTrendSIClick(watched);
    else if (watched->parent() == Panel14)
      CustomImagesClick(watched);
    else if (watched == imgEditor)
      imgEditorClick(watched);
    else if (watched->property(HelpTopicProperty).isValid())
      HelpImageClick(watched);
    else
      mine = false;
  });
  return mine;
}

QLabel* TfraGBase::AddLetterImage(QWidget* Parent, const char* Name, const QString& Letter, int Tag) {
  QLabel* image = Image(Parent, Name, DrawGlyph({14, 15}, Glyph::Letter, true, Letter), true, Tag);
  image->installEventFilter(this);
  return image;
}

QWidget* TfraGBase::AddHelpPanel(QWidget* Parent, const char* PanelName, const char* ImageName, int Topic,
                                 QPoint At) {
  auto* panel = Panel(Parent, PanelName, false);
  panel->setProperty("Tag", HelpPanelTag);
  auto* image = new QLabel("?", panel);
  image->setObjectName(ImageName);
  image->setProperty("Tag", Topic);
  image->setProperty(HelpTopicProperty, Topic);
  image->setAlignment(Qt::AlignCenter);
  image->setStyleSheet("QLabel { color: black; background: yellow; font: bold 11px; }");
  image->setFixedSize(16, 16);
  image->setCursor(Qt::PointingHandCursor);
  image->installEventFilter(this);
  panel->setFixedSize(image->size());
  panel->move(At);
  return panel;
}

void TfraGBase::HelpImageClick(QObject* Image) {
  if (IFrameShell* shell = Context().Shell())
    if (auto* w = qobject_cast<QWidget*>(Image))
      shell->ShowHelp(w->property(HelpTopicProperty).toInt(), w->toolTip().toStdString());
}

void TfraGBase::NewEngine(GStyle Style) {
  // Nothing of a load or a subscription made for the engine in place reaches the new one.
  CancelReaders();
  RemoveSubscriptions();
  pick_.CancelAll();  // the picks select points of the engine in place
  Calc = std::make_unique<TCalcClass>(Style, Context().Services());
  Calc->SetCapacity(Profile().GMaxLinearData, Profile().GSwapLinearData);
  std::string closeTime = Profile().GLineareIstDivision;
  for (char& c : closeTime)
    if (c == '.') c = ':';
  // A profile without a division time keeps the engine's own; a frame is built anyway.
  if (!closeTime.empty())
    guarded("TfraGBase.Create", [&] { Calc->SetCloseTime(closeTime); });
}

std::unique_ptr<TCalcClass> TfraGBase::ReplaceEngine(GStyle Style) {
  std::unique_ptr<TCalcClass> previous = std::move(Calc);
  NewEngine(Style);
  return previous;
}

DateTime TfraGBase::Now() const { return FrameNow(); }

std::filesystem::path TfraGBase::DownloadPath(std::string_view Name) const {
  return std::filesystem::path(context_.DownloadDir) / Name;
}

std::string TfraGBase::ClassName() const {
  const std::string name = metaObject()->className();
  const auto colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// ---- what the base does of the virtual operations ----

void TfraGBase::GDblClick(QObject*) {}
void TfraGBase::InitFrame() {}
void TfraGBase::SetViewWindow(std::int32_t, bool) {}
void TfraGBase::RedrawTrendLines() {}
void TfraGBase::Rescale() {}
void TfraGBase::StartRegressionTool() {}
void TfraGBase::StartPercentTool() {}
void TfraGBase::AutoPercentTool() {}
void TfraGBase::MarketNavigator() {}
void TfraGBase::StartForzaResSupTool() {}
void TfraGBase::SetOSMini(std::int32_t) {}
void TfraGBase::SetLegendMode(std::int32_t) {}
void TfraGBase::SaveTrendLines() {}
void TfraGBase::RestoreTrendLines() {}
void TfraGBase::GetVisibleRange(TVisibleRange&) {}
void TfraGBase::SetVisibleRange(const TVisibleRange&) {}
void TfraGBase::WindowActivated() {}

void TfraGBase::ClearChart() {
  G->ClearSeries();
  ChartTool2->Clear();
}

void TfraGBase::InitTools() {
  ChartTool3->SetActive(false);
  ChartTool4->SetActive(false);
}

void TfraGBase::SetAlarmSound(std::int32_t Tag) {
  AlarmSoundOn = Tag == 7;
  Calc->Alarms.SoundOn = AlarmSoundOn;
}

}  // namespace qv
