// The labels over a chart painted from their pictures: the same pixels as a label that
// paints itself, and a label whose text or picture changed shows the new one at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <functional>

#include "TChart.h"
#include "TLabelPaintCache.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"

namespace qv {
namespace {

QImage Picture(TChart& chart) { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(LabelPaintCacheTest, LabelsFromTheirPicturesLookAsPaintedAndFollowTheirText) {
  qvtest::GuiApp();
  auto icon = [](Qt::GlobalColor fill) {
    QPixmap pm(16, 15);
    pm.fill(fill);
    return pm;
  };
  struct Case {
    const char* name;
    std::function<void(QLabel&)> first, second;
  };
  const Case cases[] = {
      {"a text on a style sheet's background",
       [](QLabel& l) {
         l.setStyleSheet("QLabel { color: black; background: #C0C0C0; font: 7pt 'Tahoma'; }");
         l.setText("250");
       },
       [](QLabel& l) { l.setText("2500"); }},
      {"a picture", [&](QLabel& l) { l.setPixmap(icon(Qt::yellow)); }, [&](QLabel& l) { l.setPixmap(icon(Qt::cyan)); }},
      {"a text over the chart with its colour from a style sheet",
       [](QLabel& l) {
         l.setStyleSheet("color: white");
         l.setText("3000");
       },
       [](QLabel& l) { l.setText("300"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    chart.resize(200, 120);
    auto* label = new QLabel(&chart);
    c.first(*label);
    label->adjustSize();
    label->move(10, 10);
    chart.show();
    chart.replot();
    qvtest::Pump(std::chrono::milliseconds(60));
    auto* cache = chart.findChild<TLabelPaintCache*>();
    ASSERT_NE(cache, nullptr);

    Picture(chart);
    const QImage painted = Picture(chart);  // painted alike twice: its picture is taken after
    qvtest::Pump(std::chrono::milliseconds(60));
    const int before = cache->PicturePaints();
    const QImage fromPicture = Picture(chart);
    EXPECT_GT(cache->PicturePaints(), before);
    EXPECT_EQ(painted, fromPicture);

    c.second(*label);
    label->adjustSize();
    const QImage changed = Picture(chart);
    EXPECT_NE(changed, fromPicture);
    qvtest::Pump(std::chrono::milliseconds(60));
    EXPECT_EQ(Picture(chart), changed);
    qvtest::Pump(std::chrono::milliseconds(60));
    const int again = cache->PicturePaints();
    EXPECT_EQ(Picture(chart), changed);
    EXPECT_GT(cache->PicturePaints(), again);  // from its new picture
  }
}

}  // namespace
}  // namespace qv
