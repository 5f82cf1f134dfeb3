// The bar chart's tool controls: the trend-colour images and their pop-up menu, the
// trade and event buttons, the reload images, the Heikin-Ashi switch, and the chart's
// mouse handlers.

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

#include "TChart.h"
#include "TTrendLineTool.h"
#include "TfraGHLOC.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Events of the tool controls go to one handler of the frame.
class TEventHook : public QObject {
 public:
  TEventHook(QObject* parent, std::function<bool(QObject*, QEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override { return fn_(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> fn_;
};

QLabel* ToolImage(QWidget* parent, const char* name, QColor fill, const char* letter, bool visible, int tag = 0) {
  QPixmap pm(16, 15);
  pm.fill(fill);
  QPainter(&pm).drawText(pm.rect(), Qt::AlignCenter, letter);
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(pm);
  l->setFixedSize(pm.size());
  l->setCursor(Qt::PointingHandCursor);
  l->setVisible(visible);
  l->setProperty("Tag", tag);
  return l;
}

}  // namespace

void TfraGHLOC::CreateToolControls() {
  // The colour images on the trend-line panel, each OFF image with its ON image.
  auto* row = new QHBoxLayout(pnlTrendLines);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  const QColor dim(0x50, 0x50, 0x50);
  auto pair = [&](QLabel*& off, QLabel*& on, const char* offName, const char* onName, QColor colour, int tag) {
    off = ToolImage(pnlTrendLines, offName, dim, "", true, tag);
    on = ToolImage(pnlTrendLines, onName, colour, "", false, tag);
    off->setStyleSheet(QString("border: 2px solid %1;").arg(colour.name()));
    row->addWidget(off);
    row->addWidget(on);
  };
  pair(ImgBiancoOFF, ImgBiancoON, "ImgBiancoOFF", "ImgBiancoON", Qt::white, 1);
  pair(ImgGialloOFF, ImgGialloON, "ImgGialloOFF", "ImgGialloON", Qt::yellow, 8);
  pair(ImgOrangeOFF, ImgOrangeON, "ImgOrangeOFF", "ImgOrangeON", QColor(0x00, 0xBF, 0xBF), 9);
  pair(ImgViolaOFF, ImgViolaON, "ImgViolaOFF", "ImgViolaON", QColor(0xFF, 0x00, 0xFF), 10);
  // White is the colour of a new chart.
  ImgBiancoOFF->hide();
  ImgBiancoON->show();
  Image6 = ToolImage(pnlTrendLines, "Image6", QColor(0xC0, 0xC0, 0xC0), "-", true);
  ImgCancOrizz = ToolImage(pnlTrendLines, "ImgCancOrizz", QColor(0xC0, 0xC0, 0xC0), "=", true);
  row->addWidget(Image6);
  row->addWidget(ImgCancOrizz);
  pnlTrendLines->adjustSize();
  pnlTrendLines->move(2, 32);
  PopTrends = new QMenu(this);
  PopTrends->setObjectName("PopTrends");
  DeleteLast1 = PopTrends->addAction("Delete Last");
  DeleteLast1->setObjectName("DeleteLast1");
  DeleteAll1 = PopTrends->addAction("Delete All");
  DeleteAll1->setObjectName("DeleteAll1");
  connect(DeleteLast1, &QAction::triggered, this, [this] { guarded("TfraGHLOC.DeleteLast1Click", [&] { DeleteLast1Click(); }); });
  connect(DeleteAll1, &QAction::triggered, this, [this] { guarded("TfraGHLOC.DeleteAll1Click", [&] { DeleteAll1Click(); }); });

  // Trades, events, reloads and the Heikin-Ashi switch along the chart's second row.
  int x = 60;
  auto place = [&](QLabel* l, bool advance = true) {
    l->move(x, 16);
    if (advance) x += 17;
    return l;
  };
  LoadTrades = place(ToolImage(G, "LoadTrades", QColor(0x80, 0xFF, 0xFF), "T", true));
  ImgRotateBuySell = place(ToolImage(G, "ImgRotateBuySell", QColor(0x80, 0xFF, 0xFF), "t", true));
  LoadEventi = place(ToolImage(G, "LoadEventi", QColor(0xFF, 0x80, 0xFF), "E", true));
  ImgRotateEventi = place(ToolImage(G, "ImgRotateEventi", QColor(0xFF, 0x80, 0xFF), "e", true));
  ImgCancEventi = place(ToolImage(G, "ImgCancEventi", QColor(0xFF, 0x80, 0xFF), "x", true));
  LoadEventi2 = place(ToolImage(G, "LoadEventi2", QColor(0xFF, 0xFF, 0x80), "E", true));
  ImgRotateEventi2 = place(ToolImage(G, "ImgRotateEventi2", QColor(0xFF, 0xFF, 0x80), "e", true));
  ImgCancEventi2 = place(ToolImage(G, "ImgCancEventi2", QColor(0xFF, 0xFF, 0x80), "x", true));
  ImgHist = place(ToolImage(G, "ImgHist", QColor(0xC0, 0xC0, 0xFF), "H", true));
  ImgYtd = place(ToolImage(G, "ImgYtd", QColor(0xC0, 0xC0, 0xFF), "Y", false, 6));
  HA_On = place(ToolImage(G, "HA_On", QColor(0x80, 0xFF, 0x80), "HA", true, 29), false);
  HA_Off = place(ToolImage(G, "HA_Off", QColor(0x60, 0x60, 0x60), "HA", true, 29));
  HA_Off->raise();

  for (std::size_t i = 0; i < marks_.size(); ++i)
    marks_[i].Series = std::array<QCPGraph*, 4>{LongTrades, ShortTrades, Eventi, Eventi2}[i];

  // The colour tools select their lines once their colour is chosen; lines are drawn on
  // tool 1 only.
  for (TTrendLineTool* t : {ChartTool8, ChartTool9, ChartTool10, ChartTool11}) {
    t->SetMouseDraw(false);
    t->SetMouseSelect(false);
    connect(t, &TTrendLineTool::LineSelected, this,
            [this, t] { guarded("TfraGHLOC.OnLocalSelectTrendLines", [&] { OnLocalSelectTrendLines(t); }); });
  }

  // Only input reaches the frame: the controls' other events also come while it is
  // being destroyed.
  auto* hook = new TEventHook(this, [this](QObject* w, QEvent* e) {
    const QEvent::Type t = e->type();
    return (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::KeyPress) &&
           ToolControlEvent(w, e);
  });
  for (QLabel* l : {ImgBiancoOFF, ImgBiancoON, ImgGialloOFF, ImgGialloON, ImgOrangeOFF, ImgOrangeON, ImgViolaOFF,
                    ImgViolaON, Image6, ImgCancOrizz, LoadTrades, ImgRotateBuySell, LoadEventi, ImgRotateEventi,
                    ImgCancEventi, LoadEventi2, ImgRotateEventi2, ImgCancEventi2, ImgHist, ImgYtd, HA_On, HA_Off})
    l->installEventFilter(hook);
  edtDynamicOS->installEventFilter(hook);

  connect(G, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { guarded("TfraGHLOC.GMouseDown", [&] { GMouseDown(e); }); });
  connect(G, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { guarded("TfraGHLOC.GMouseMove", [&] { GMouseMove(e); }); });
  connect(G, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) { guarded("TfraGHLOC.GMouseUp", [&] { GMouseUp(e); }); });
}

bool TfraGHLOC::ToolControlEvent(QObject* Watched, QEvent* Event) {
  if (Watched == edtDynamicOS) {
    if (Event->type() == QEvent::KeyPress)
      guarded("TfraGHLOC.edtDynamicOSKeyDown", [&] { edtDynamicOSKeyDown(static_cast<QKeyEvent*>(Event)->key()); });
    return false;
  }
  const bool press = Event->type() == QEvent::MouseButtonPress;
  if (!press && Event->type() != QEvent::MouseButtonRelease) return false;
  const Qt::MouseButton button = static_cast<QMouseEvent*>(Event)->button();
  const bool colour = Watched->parent() == pnlTrendLines && Watched != ImgCancOrizz;
  guarded("TfraGHLOC.ToolClick", [&] {
    if (press) {
      if (colour && Watched != Image6) ImgViolaONMouseDown(Watched);
      if (colour && button == Qt::RightButton) PopTrends->popup(QCursor::pos());
      return;
    }
    if (button != Qt::LeftButton) return;
    if (colour && Watched != Image6)
      ImgTrendColorsClick(Watched);
    else if (Watched == ImgCancOrizz)
      ImgCancOrizzClick();
    else if (Watched == LoadTrades)
      LoadTradesClick();
    else if (Watched == ImgRotateBuySell)
      ImgRotateBuySellClick();
    else if (Watched == LoadEventi)
      LoadEventiClick();
    else if (Watched == LoadEventi2)
      LoadEventi2Click();
    else if (Watched == ImgRotateEventi || Watched == ImgRotateEventi2)
      ImgRotateEventiClick(Watched);
    else if (Watched == ImgCancEventi || Watched == ImgCancEventi2)
      ImgCancEventiClick(Watched);
    else if (Watched == ImgHist)
      ImgHistClick();
    else if (Watched == ImgYtd)
      ImgYtdClick();
    else if (Watched == HA_On || Watched == HA_Off)
      HA_OffClick(Watched);
  });
  return true;
}

}  // namespace qv
