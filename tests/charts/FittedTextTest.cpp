// Texts over a chart show whole: a box that would cross its rectangle's edge goes to the
// other side of its point or is pushed inside, and the painted text lies in it.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "TChart.h"
#include "TFittedText.h"
#include "TWholeMarks.h"
#include "support/GuiApp.h"
#include "support/PaintedPixels.h"

namespace qv {
namespace {

TEST(FittedTextTest, PlaceInsideKeepsPreferredFlipsOrPushes) {
  const QRectF room(0, 0, 100, 50);
  struct Case {
    const char* name;
    QRectF preferred, other, want;
  } cases[] = {
      {"fits where it is", {10, 10, 30, 10}, {-20, 10, 30, 10}, {10, 10, 30, 10}},
      {"past the right edge: the other side", {90, 20, 30, 10}, {60, 20, 30, 10}, {60, 20, 30, 10}},
      {"neither side: pushed in", {90, 20, 30, 10}, {-5, 20, 30, 10}, {70, 20, 30, 10}},
      {"below the bottom: pushed up", {10, 45, 30, 10}, {10, 45, 30, 10}, {10, 40, 30, 10}},
      {"above the top: pushed down", {10, -4, 30, 10}, {10, -4, 30, 10}, {10, 0, 30, 10}},
      {"wider than the room: from its left edge", {50, 10, 150, 10}, {-100, 10, 150, 10}, {0, 10, 150, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceInside(c.preferred, c.other, room), c.want) << c.name;
}

// Pixels of a colour in a rectangle of the picture.
int Pixels(const QImage& image, const QRect& r, const QColor& c) {
  int n = 0;
  const QRect in = r & image.rect();
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) n += image.pixelColor(x, y) == c ? 1 : 0;
  return n;
}

TEST(FittedTextTest, TextsAtTheEdgesOfTwoColumnsArePaintedWholeInsideTheirColumn) {
  qvtest::GuiApp();
  TChart chart;
  chart.setBackground(Qt::white);
  QCPAxisRect* left = chart.axisRect();
  auto* right = new QCPAxisRect(&chart);
  chart.plotLayout()->addElement(0, 1, right);
  for (QCPAxisRect* r : {left, right}) {
    r->axis(QCPAxis::atBottom)->setRange(0, 100);
    r->axis(QCPAxis::atLeft)->setRange(0, 100);
  }
  struct Case {
    const char* name;
    double x, y;
    Qt::Alignment align;
    QString text;
  } cases[] = {
      {"at the column's right end", 100, 50, Qt::AlignLeft | Qt::AlignVCenter, "14823.75"},
      {"at the left end, aligned right", 0, 30, Qt::AlignRight | Qt::AlignVCenter, "Pivot"},
      {"at the top", 50, 100, Qt::AlignHCenter | Qt::AlignBottom, "5:05"},
      {"at the bottom right corner", 100, 0, Qt::AlignLeft | Qt::AlignTop, "V43% P50%"},
  };
  const QColor ink(200, 0, 0);
  for (const QSize size : {QSize(500, 300), QSize(340, 180)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()));
      chart.clearItems();
      auto* t = new TFittedText(&chart);
      t->setClipAxisRect(left);
      t->position->setAxes(left->axis(QCPAxis::atBottom), left->axis(QCPAxis::atLeft));
      t->position->setCoords(c.x, c.y);
      t->setPositionAlignment(c.align);
      t->setText(c.text);
      t->setColor(ink);
      t->setFont(QFont("DejaVu Sans", 11, QFont::Bold));
      t->setPadding(QMargins(3, 1, 3, 1));
      chart.resize(size);
      const QImage shown = chart.toPixmap(size.width(), size.height()).toImage();
      // The rectangle less the ticks that reach into it from the left and bottom axes with
      // the pixel each ends on, and less the bottom pixel row that the chart's clip leaves out.
      const QRectF room = QRectF(left->rect()).adjusted(left->axis(QCPAxis::atLeft)->tickLengthIn() + 1, 0, 0,
                                                         -left->axis(QCPAxis::atBottom)->tickLengthIn() - 2);
      EXPECT_EQ(t->PaintedRoom(), room);
      EXPECT_TRUE(room.contains(t->PaintedBox())) << "box " << t->PaintedBox().x() << "," << t->PaintedBox().width();
      EXPECT_GE(t->PaintedBox().width() + 0.5, QFontMetricsF(t->PaintedFont()).horizontalAdvance(c.text));
      EXPECT_EQ(t->PaintedFont().pixelSize(), QFontInfo(t->font()).pixelSize()) << "room enough at its own size";
      // The text's ink is in its box, none of it in the next column.
      EXPECT_GT(Pixels(shown, t->PaintedBox().toRect(), ink), 5);
      EXPECT_EQ(Pixels(shown, right->outerRect(), ink), 0);
      EXPECT_EQ(Pixels(shown, shown.rect(), ink), Pixels(shown, t->PaintedBox().toAlignedRect(), ink));
    }
  }
}

TEST(FittedTextTest, TextsOfAGroupAtNearbyLevelsStayOffEachOther) {
  qvtest::GuiApp();
  TChart chart;
  chart.resize(300, 240);
  QCPAxisRect* r = chart.axisRect();
  r->axis(QCPAxis::atBottom)->setRange(0, 100);
  r->axis(QCPAxis::atLeft)->setRange(0, 100);
  // Turning points a pixel or two apart, as a smoothed profile's peaks and valleys.
  const double levels[] = {50, 50.5, 51, 49.5, 98, 99.9};
  std::vector<TFittedText*> texts;
  TFittedText* previous = nullptr;
  for (const double y : levels) {
    auto* t = new TFittedText(&chart);
    t->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
    t->position->setCoords(95, y);
    t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setText(QString("18234.%1").arg(texts.size()));
    t->FollowAfter(previous);
    previous = t;
    texts.push_back(t);
  }
  chart.toPixmap(300, 240);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(texts[i]->PaintedRoom().contains(texts[i]->PaintedBox())) << i;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(texts[i]->PaintedBox().intersects(texts[j]->PaintedBox())) << i << " over " << j;
  }
}

// Texts bound to their levels (KeepNear): each stays within half a level step of its own
// level, moving sideways off the earlier ones when its row is taken, or is left out; never
// does it slide to another level.
TEST(FittedTextTest, TextsBoundToTheirLevelsStayBesideThemOrAreLeftOut) {
  qvtest::GuiApp();
  struct Text {
    double x, level;
    bool first = false;  // PaintFirst: made last, painted first
  };
  struct Case {
    const char* name;
    int width;  // of the chart: a narrow one has no room beside a text
    double halfStep;
    std::vector<Text> texts;  // in the order made
    std::vector<bool> shown;
    std::vector<bool> beside;  // painted off its own place, sideways
  } cases[] = {
      {"levels far apart: each on its own row", 300, 15, {{10, 20}, {10, 50}, {10, 80}}, {true, true, true},
       {false, false, false}},
      {"the next level's row is taken: beside the earlier text", 300, 2, {{10, 50}, {10, 54}}, {true, true},
       {false, true}},
      {"no room beside either: left out", 130, 2, {{30, 50}, {30, 54}}, {true, false}, {false, false}},
      {"a row a little off its level is free", 300, 6, {{10, 50}, {10, 56}}, {true, true}, {false, false}},
      {"painted first: it keeps its place, the other gives way", 130, 2, {{30, 50}, {30, 54, true}},
       {false, true}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    chart.resize(c.width, 240);
    QCPAxisRect* r = chart.axisRect();
    r->axis(QCPAxis::atBottom)->setRange(0, 100);
    r->axis(QCPAxis::atLeft)->setRange(0, 100);
    std::vector<TFittedText*> texts;
    for (const Text& at : c.texts) {
      auto* t = new TFittedText(&chart);
      t->setClipAxisRect(r);
      t->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
      t->position->setCoords(at.x, at.level);
      t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      t->setText(QString("%1.25").arg(at.level));
      t->KeepNear(c.halfStep);
      if (at.first) t->PaintFirst();
      texts.push_back(t);
    }
    // The group in paint order, as a frame chains it.
    TFittedText* earlier = nullptr;
    for (QCPLayerable* l : chart.layer("main")->children())
      if (auto* t = qobject_cast<TFittedText*>(l)) {
        t->FollowAfter(earlier);
        earlier = t;
      }
    chart.toPixmap(c.width, 240);
    const QCPAxis* y = r->axis(QCPAxis::atLeft);
    const double halfPixels = std::abs(y->coordToPixel(c.halfStep) - y->coordToPixel(0));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(i);
      const QRectF box = texts[i]->PaintedBox();
      EXPECT_EQ(!box.isEmpty(), c.shown[i]);
      if (box.isEmpty()) continue;
      const QPointF at = texts[i]->position->pixelPosition();
      EXPECT_LE(std::abs(box.center().y() - at.y()), halfPixels + 0.5) << "beside its own level";
      EXPECT_EQ(std::abs(box.left() - at.x()) > 0.5, c.beside[i]);
      EXPECT_TRUE(texts[i]->PaintedRoom().contains(box));
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(box.intersects(texts[j]->PaintedBox())) << "over " << j;
    }
  }
}

// A mark (a level's note) is never left out where a price would be, and never leaves its
// level's row: beside what stands there, at a smaller size when its own leaves no room,
// else over it on its own ground, where it covers the least of it.
TEST(FittedTextTest, AMarkWithoutRoomBesideItsLevelIsNeverLeftOut) {
  qvtest::GuiApp();
  struct Case {
    const char* name;
    int width, height;
    double x;                     // where the earlier texts and the mark stand on the value axis
    QString price;                // the earlier texts (a last price)
    std::vector<double> earlier;  // their levels, painted before the mark
    bool smaller;                 // at a smaller size than its own
    bool over;                    // no room beside at any size: over the earlier text
  } cases[] = {
      {"room on the left of the price: beside it", 400, 240, 60, "18234.25", {50}, false, false},
      {"no room at its own size: smaller, beside the price", 137, 240, 40, "18234.25", {50}, true, false},
      {"a column two rows high: smaller, beside the price", 137, 70, 40, "18234.25", {50}, true, false},
      {"the next level's row is free: it stays on its own", 137, 240, 40, "18234.25", {50, 47.5}, true, false},
      {"no room at a size that reads: over the price, not smaller", 130, 240, 30, "18234.25", {50}, true, true},
      {"no room at any size: over the price, as little as it can", 90, 240, 5, "18234.2500", {50}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    chart.resize(c.width, c.height);
    QCPAxisRect* r = chart.axisRect();
    r->axis(QCPAxis::atBottom)->setRange(0, 100);
    r->axis(QCPAxis::atLeft)->setRange(0, 100);
    auto text = [&](double level, const QString& s) {
      auto* t = new TFittedText(&chart);
      t->setClipAxisRect(r);
      t->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
      t->position->setCoords(c.x, level);
      t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      t->setText(s);
      t->KeepNear(1);
      return t;
    };
    std::vector<TFittedText*> earlier;
    for (const double level : c.earlier) earlier.push_back(text(level, c.price));
    TFittedText* mark = text(50, "Pivot");
    mark->NeverLeftOut();
    TFittedText* previous = nullptr;
    for (TFittedText* t : earlier) {
      t->FollowAfter(previous);
      previous = t;
    }
    mark->FollowAfter(previous);
    const QImage shown = chart.toPixmap(c.width, c.height).toImage();
    const QRectF box = mark->PaintedBox();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(mark->PaintedRoom().contains(box));
    EXPECT_EQ(mark->PaintedOver(), c.over);
    EXPECT_EQ(mark->PaintedFont().pixelSize() < QFontInfo(mark->font()).pixelSize(), c.smaller);
    EXPECT_GE(mark->PaintedFont().pixelSize(), TFittedText::ReadablePixels) << "readable";
    EXPECT_GE(box.width() + 0.5, QFontMetricsF(mark->PaintedFont()).horizontalAdvance("Pivot")) << "whole";
    // Its level's row is a step high (half a step each side): a taller text stands in its middle.
    const QCPAxis* y = r->axis(QCPAxis::atLeft);
    const double level = y->coordToPixel(50), half = std::abs(y->coordToPixel(51) - level);
    EXPECT_LE(std::abs(box.center().y() - level), std::max(0.0, half - box.height() / 2) + 0.5) << "on its own row";
    double covered = 0;
    for (TFittedText* t : earlier) {
      const QRectF both = t->PaintedBox().intersected(box);
      covered += both.width() * both.height();
    }
    EXPECT_EQ(covered > 0, c.over);
    if (c.over) {
      // As little as the room leaves: no place at either end of its row covers less, and
      // some of the price stays in view.
      const QRectF room = mark->PaintedRoom();
      auto coverAt = [&](double left) {
        const QRectF both = earlier[0]->PaintedBox().intersected(QRectF(QPointF(left, box.top()), box.size()));
        return both.width() * both.height();
      };
      EXPECT_LE(covered, coverAt(room.left()) + 0.5);
      EXPECT_LE(covered, coverAt(room.right() - box.width()) + 0.5);
      EXPECT_LT(covered, 0.9 * earlier[0]->PaintedBox().width() * earlier[0]->PaintedBox().height());
      // Readable over the last price: its own ground under its text.
      EXPECT_EQ(shown.pixelColor(box.toRect().topLeft() + QPoint(1, 1)), QColor(Qt::white));
    }
  }
}

// A framed text pushed to its column's right or bottom edge keeps every line of its frame:
// the lines are painted on the pixels past its box, which must still be the column's.
TEST(FittedTextTest, AFramedTextAtTheColumnsEdgeKeepsItsFrame) {
  qvtest::GuiApp();
  TChart chart;
  chart.setBackground(Qt::white);
  chart.resize(300, 200);
  QCPAxisRect* r = chart.axisRect();
  for (QCPAxis* a : r->axes()) a->setVisible(false);  // no ticks: the box may reach the edge
  r->axis(QCPAxis::atBottom)->setRange(0, 100);
  r->axis(QCPAxis::atLeft)->setRange(0, 100);
  for (const QPointF at : {QPointF(100, 50), QPointF(50, 0)}) {
    SCOPED_TRACE(at.x());
    chart.clearItems();
    auto* t = new TFittedText(&chart);
    t->setClipAxisRect(r);
    t->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
    t->position->setCoords(at);
    t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->setText("5001.25");
    t->setColor(Qt::red);
    t->setPen(QPen(Qt::red));
    t->setBrush(Qt::white);
    t->setPadding(QMargins(3, 1, 3, 1));
    const QImage shown = chart.toPixmap(300, 200).toImage();
    const QRectF box = t->PaintedBox();
    ASSERT_FALSE(box.isEmpty());
    const qvtest::TFrameLines lines = qvtest::FrameLinesPainted(shown, box, qvtest::Reddish);
    EXPECT_TRUE(lines.left);
    EXPECT_TRUE(lines.top);
    EXPECT_TRUE(lines.right) << "at " << box.right() << " of " << r->rect().right();
    EXPECT_TRUE(lines.bottom) << "at " << box.bottom() << " of " << r->rect().bottom();
  }
}

// A last price's box that shares its ground with the mark of its level: the mark stands
// beside the box where it has room at a size that reads; else on the box's own ground, the
// box widened for it, neither text covered; only a column too narrow for both at that size
// leaves the mark over the box.
TEST(FittedTextTest, AMarkWithoutRoomBesideItsLastPriceStandsOnTheBoxsGround) {
  qvtest::GuiApp();
  enum class Where { Beside, OnTheGround, Over };
  const struct {
    const char* name;
    int width;
    Where where;
  } cases[] = {
      {"room beside the box", 400, Where::Beside},
      {"no room beside, room for both", 130, Where::OnTheGround},
      {"too narrow for both", 105, Where::Over},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    chart.setBackground(Qt::white);
    chart.resize(c.width, 240);
    QCPAxisRect* r = chart.axisRect();
    r->axis(QCPAxis::atBottom)->setRange(0, 100);
    r->axis(QCPAxis::atLeft)->setRange(0, 100);
    auto text = [&](double x, const QString& s) {
      auto* t = new TFittedText(&chart);
      t->setClipAxisRect(r);
      t->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
      t->position->setCoords(x, 50);
      t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      t->setText(s);
      t->KeepNear(1);
      return t;
    };
    TFittedText* price = text(90, "14826.75");
    price->setColor(Qt::red);
    price->setPen(QPen(Qt::red));
    price->setBrush(Qt::white);
    price->setPadding(QMargins(3, 1, 3, 1));
    TFittedText* mark = text(60, "Pivot");
    mark->NeverLeftOut();
    mark->setBrush(Qt::white);
    mark->FollowAfter(price);
    price->ShareGround(mark);
    const QImage shown = chart.toPixmap(c.width, 240).toImage();
    const QRectF box = price->PaintedBox(), at = mark->PaintedBox();
    ASSERT_FALSE(box.isEmpty());
    ASSERT_FALSE(at.isEmpty());
    EXPECT_GE(mark->PaintedFont().pixelSize(), TFittedText::ReadablePixels);
    EXPECT_GE(price->PaintedFont().pixelSize(), TFittedText::ReadablePixels);
    EXPECT_TRUE(price->PaintedRoom().contains(box));
    EXPECT_EQ(mark->PaintedOver(), c.where == Where::Over);
    EXPECT_EQ(mark->PaintedText(), "Pivot") << "whole, wherever it stands";
    if (c.where == Where::Over) continue;
    EXPECT_EQ(box.contains(at), c.where == Where::OnTheGround);
    EXPECT_EQ(box.intersects(at), c.where == Where::OnTheGround);
    // The frame whole around both, and both texts whole in it, side by side.
    const qvtest::TFrameLines lines = qvtest::FrameLinesPainted(shown, box, qvtest::Reddish);
    EXPECT_TRUE(lines.left && lines.top && lines.right && lines.bottom);
    const double both = QFontMetricsF(mark->PaintedFont()).horizontalAdvance("Pivot") +
                        QFontMetricsF(price->PaintedFont()).horizontalAdvance("14826.75");
    if (c.where == Where::OnTheGround) {
      EXPECT_GE(box.width(), both + 6);
    }
    // The mark's black text on white, in its place.
    EXPECT_GE(qvtest::PixelsNear(shown, at.toAlignedRect(), Qt::black, 250), qvtest::kTextPixels);
  }
}

// A box kept whole (a last price) is never covered by a mark of its group, over any pixel of
// it or its frame, and the mark is never left out: a mark whose row crosses it stands
// beside it where the room holds it, else shows the beginning of its text (three characters
// at least) where that fits, else stands just off the box, above it (its level is above the
// box's). Columns from wide to narrow, marks of three lengths; a box not kept whole is still
// stood over.
TEST(FittedTextTest, AMarkNeverCoversABoxKeptWhole) {
  qvtest::GuiApp();
  enum Outcome { Whole, Shortened, Moved, LeftOut, Over };
  for (const bool kept : {true, false}) {
    std::set<Outcome> seen;
    for (const QString& mark : {QString("POC"), QString("Pivot"), QString("ChiusuraSettimana")}) {
      for (int width = 60; width <= 400; width += 10) {
        SCOPED_TRACE((kept ? "kept whole, " : "not kept, ") + mark.toStdString() + " in " + std::to_string(width));
        TChart chart;
        chart.setBackground(Qt::white);
        chart.resize(width, 240);
        QCPAxisRect* r = chart.axisRect();
        r->axis(QCPAxis::atBottom)->setRange(0, 100);
        r->axis(QCPAxis::atLeft)->setRange(0, 100);
        auto text = [&](double x, double level, const QString& s) {
          auto* t = new TFittedText(&chart);
          t->setClipAxisRect(r);
          t->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
          t->position->setCoords(x, level);
          t->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
          t->setText(s);
          t->KeepNear(1);
          return t;
        };
        TFittedText* price = text(90, 50, "14826.75");
        price->setColor(Qt::red);
        price->setPen(QPen(Qt::red));
        price->setBrush(Qt::white);
        price->setPadding(QMargins(3, 1, 3, 1));
        if (kept) price->NeverCovered();
        // A level above the price's: its row crosses the box.
        TFittedText* m = text(60, 52, mark);
        m->NeverLeftOut();
        m->FollowAfter(price);
        const QImage shown = chart.toPixmap(width, 240).toImage();
        const QRectF box = price->PaintedBox(), at = m->PaintedBox();
        ASSERT_FALSE(box.isEmpty());
        // Off its level's row: its middle further from its level than half its height.
        const double level = r->axis(QCPAxis::atLeft)->coordToPixel(52);
        const Outcome outcome = at.isEmpty()                                      ? LeftOut
                                : m->PaintedOver()                                ? Over
                                : std::abs(at.center().y() - level) > at.height() / 2 ? Moved
                                : m->PaintedText() != mark                        ? Shortened
                                                                                  : Whole;
        seen.insert(outcome);
        // Whole or its first letters, with "…" where there is room for it.
        QString letters = m->PaintedText();
        if (letters != mark) {
          if (letters.endsWith(QChar(0x2026))) letters.chop(1);
          EXPECT_GE(letters.size(), TFittedText::ShortestPart) << m->PaintedText().toStdString();
          EXPECT_TRUE(mark.startsWith(letters)) << m->PaintedText().toStdString();
        }
        if (!kept) continue;
        EXPECT_NE(outcome, LeftOut);
        EXPECT_NE(outcome, Over);
        if (outcome == LeftOut) continue;
        // Inside its column; one wider than the column even so stands from its left edge.
        const QRectF room = m->PaintedRoom();
        EXPECT_TRUE(room.contains(at) || (at.width() > room.width() && at.left() == room.left()))
            << at.left() << ".." << at.right() << " in " << room.left() << ".." << room.right();
        EXPECT_GE(m->PaintedFont().pixelSize(), TFittedText::ReadablePixels);
        if (outcome == Moved) {
          EXPECT_LE(at.bottom(), box.top()) << "above the box, on its level's side";
        }
        // The box as it paints alone: the same pixels, its frame's lines included.
        m->setVisible(false);
        const QImage alone = chart.toPixmap(width, 240).toImage();
        const QRect region = box.toAlignedRect().adjusted(-1, -1, 2, 2) & shown.rect();
        int differ = 0;
        for (int y = region.top(); y <= region.bottom(); ++y)
          for (int x = region.left(); x <= region.right(); ++x) differ += shown.pixel(x, y) != alone.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0) << "the mark painted over the box";
      }
    }
    if (kept) {
      EXPECT_EQ(seen, (std::set<Outcome>{Whole, Shortened, Moved})) << "each way a mark gives way is shown";
    } else {
      EXPECT_TRUE(seen.count(Over)) << "a box not kept whole is stood over where nothing else is left";
    }
  }
}

TEST(FittedTextTest, MarksOnTheColumnsEdgeArePaintedWhole) {
  qvtest::GuiApp();
  TChart chart;
  chart.setBackground(Qt::white);
  chart.resize(300, 200);
  QCPAxisRect* r = chart.axisRect();
  r->axis(QCPAxis::atBottom)->setRange(0, 10);
  r->axis(QCPAxis::atLeft)->setRange(0, 10);
  const QColor orange(255, 128, 0);
  auto* marks = new TWholeMarks(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
  marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, orange, orange, 10));
  marks->addData(10, 5);  // on the right edge, as the longest level's close
  const QImage shown = chart.toPixmap(300, 200).toImage();
  const QRect rect = r->rect();
  const int y = r->axis(QCPAxis::atLeft)->coordToPixel(5);
  // Whole just inside the edge: nothing of it past the edge, over the neighbour's scale.
  const int inside = Pixels(shown, QRect(rect.right() - 12, y - 6, 13, 13), orange);
  const int outside = Pixels(shown, QRect(rect.right() + 1, y - 6, 7, 13), orange);
  EXPECT_GE(inside, 60);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace qv
