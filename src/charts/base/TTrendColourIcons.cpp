// A chart's row of trend-line colour pictures.

#include "TTrendColourIcons.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <string>

#include "TEventHook.h"
#include "util/Trace.h"

namespace qv {

// The filter consumes a press or release only when Event claims it, which keeps it from the label
// and its parents; all other events pass through. The lambda captures this, so the hook must not
// outlive the row.
TTrendColourIcons::TTrendColourIcons(QWidget* Parent, const std::vector<TColour>& Colours, const TPicture& Picture,
                                     int Spacing) {
  // Only the pictures' presses and releases reach the handlers; the hook goes with the row.
  hook_ = std::make_unique<TEventHook>(nullptr, [this](QObject* w, QEvent* e) {
    const QEvent::Type t = e->type();
    return (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) && Event(w, e);
  });
  panel_ = new QWidget(Parent);
  panel_->setObjectName("pnlTrendLines");
  auto* row = new QHBoxLayout(panel_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(Spacing);
  for (const TColour& c : Colours) {
    TPair p;
    p.Tag = c.Tag;
    // Each colour gets two labels at one place. The off one is visible and the on one hidden, so a
    // new row shows no colour chosen.
    for (const bool on : {false, true}) {
      const QPixmap picture = Picture(c.Colour, on);
      auto* l = new QLabel(panel_);
      l->setObjectName(QString(c.Name) + (on ? "ON" : "OFF"));
      l->setPixmap(picture);
      l->setFixedSize(picture.size());
      l->setCursor(Qt::PointingHandCursor);
      l->setProperty("Tag", c.Tag);
      // The row's own menu opens on a right press; the chart's does not.
      l->setContextMenuPolicy(Qt::PreventContextMenu);
      l->setVisible(!on);
      l->installEventFilter(hook_.get());
      row->addWidget(l);
      (on ? p.On : p.Off) = l;
    }
    pairs_.push_back(p);
  }
  row->addStretch(1);
  panel_->adjustSize();
}

TTrendColourIcons::~TTrendColourIcons() = default;

// An index out of range, -1 included, matches no pair, so every off picture shows.
void TTrendColourIcons::Show(int Colour) {
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    const bool chosen = static_cast<int>(i) == Colour;
    pairs_[i].On->setVisible(chosen);
    pairs_[i].Off->setVisible(!chosen);
  }
}

bool TTrendColourIcons::Event(QObject* Watched, QEvent* Event) {
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    const TPair& p = pairs_[i];
    if (Watched != p.Off && Watched != p.On) continue;
    // The cast holds because the hook hands Event only mouse presses and releases.
    const Qt::MouseButton button = static_cast<QMouseEvent*>(Event)->button();
    if (Event->type() == QEvent::MouseButtonPress) {
      guarded("TTrendColourIcons.ImgViolaONMouseDown", [&] {
        if (onPress_) onPress_(p.Tag);
        if (menu_ && button == Qt::RightButton) menu_->popup(QCursor::pos());
      });
    } else if (button == Qt::LeftButton) {
      guarded("TTrendColourIcons.ImgTrendColorsClick", [&] {
        if (onChoose_) onChoose_(Watched == p.Off ? static_cast<int>(i) : -1);
      });
    }
    // A press or release on a picture is consumed whatever its button, so a right or middle
    // release does nothing more.
    return true;
  }
  return false;
}

}  // namespace qv
