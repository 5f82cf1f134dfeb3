// The bar chart's own tool controls: the overlay colours' and flat-line images beside
// the shared colour images, the trade and event buttons, the reload images and the
// Heikin-Ashi switch.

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

// An image of the given name with a filled icon carrying the letter; the tag is passed through
// unchanged.
QLabel* ToolImage(QWidget* parent, const char* name, QColor fill, const char* letter, bool visible, int tag = 0) {
  return ChartImage(parent, name, ChartIcon(fill, letter), visible, {}, tag);
}

}  // namespace

void TfraGHLOC::CreateToolControls() {
  // The lock is placed after the tool pictures before this frame's own images are added to the
  // trend-line row.
  PlaceLockAfterToolPictures();
  // White is the colour of a new chart; the line tools' own images follow the colours.
  auto* row = static_cast<QHBoxLayout*>(pnlTrendLines->layout());
  ImgBiancoOFF->hide();
  ImgBiancoON->show();
  Image6 = ToolImage(pnlTrendLines, "Image6", QColor(0xC0, 0xC0, 0xC0), "-", true);
  ImgCancOrizz = ToolImage(pnlTrendLines, "ImgCancOrizz", QColor(0xC0, 0xC0, 0xC0), "=", true);
  row->addWidget(Image6);
  row->addWidget(ImgCancOrizz);
  pnlTrendLines->adjustSize();
  pnlTrendLines->move(2, 32);

  // Trades, events, reloads and the Heikin-Ashi switch along the chart's second row.
  int x = 60;
  // Images step 17 px along y = 16 from x = 60: LoadTrades at 60, ImgHist at 196, ImgYtd at 213.
  // Passing advance = false leaves the next image at the same x.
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
  // ImgYtd starts hidden and carries tag 6; both Heikin-Ashi images carry tag 29.
  ImgYtd = place(ToolImage(G, "ImgYtd", QColor(0xC0, 0xC0, 0xFF), "Y", false, 6));
  // HA_On does not advance, so it and HA_Off share x = 230; raising HA_Off puts it on top,
  // matching Heikin-Ashi off at start.
  HA_On = place(ToolImage(G, "HA_On", QColor(0x80, 0xFF, 0x80), "HA", true, 29), false);
  HA_Off = place(ToolImage(G, "HA_Off", QColor(0x60, 0x60, 0x60), "HA", true, 29));
  HA_Off->raise();
  KeepTitleBelowPictures();

  // Entry i of marks_ gets the i-th series: long trades, short trades, Eventi, Eventi2.
  for (std::size_t i = 0; i < marks_.size(); ++i)
    marks_[i].Series = std::array<QCPGraph*, 4>{LongTrades, ShortTrades, Eventi, Eventi2}[i];

  // Only input reaches the frame: the controls' other events also come while it is
  // being destroyed.
  auto* hook = new TEventHook(this, [this](QObject* w, QEvent* e) {
    // The hook consumes an event only when it is a press, release or key press and
    // ToolControlEvent returns true.
    const QEvent::Type t = e->type();
    return (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::KeyPress) &&
           ToolControlEvent(w, e);
  });
  for (QLabel* l : {Image6, ImgCancOrizz, LoadTrades, ImgRotateBuySell, LoadEventi, ImgRotateEventi,
                    ImgCancEventi, LoadEventi2, ImgRotateEventi2, ImgCancEventi2, ImgHist, ImgYtd, HA_On, HA_Off})
    l->installEventFilter(hook);
  edtDynamicOS->installEventFilter(hook);

}

bool TfraGHLOC::ToolControlEvent(QObject* Watched, QEvent* Event) {
  // The edit's key presses are handled but returns false, so the edit still receives the key.
  if (Watched == edtDynamicOS) {
    if (Event->type() == QEvent::KeyPress)
      guarded("TfraGHLOC.edtDynamicOSKeyDown", [&] { edtDynamicOSKeyDown(static_cast<QKeyEvent*>(Event)->key()); });
    return false;
  }
  const bool press = Event->type() == QEvent::MouseButtonPress;
  if (!press && Event->type() != QEvent::MouseButtonRelease) return false;
  const Qt::MouseButton button = static_cast<QMouseEvent*>(Event)->button();
  guarded("TfraGHLOC.ToolClick", [&] {
    if (press) {
      // The trend menu also opens over the overlay colours' image.
      if (Watched == Image6 && button == Qt::RightButton) PopTrends->popup(QCursor::pos());
      return;
    }
    if (button != Qt::LeftButton) return;
    if (Watched == ImgCancOrizz)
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
  // Every mouse press and release on the images counts as handled, so the labels never see them.
  return true;
}

}  // namespace qv
