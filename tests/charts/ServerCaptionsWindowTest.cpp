// The radar's and the percentile chart's captions in their chart windows inside the main
// window, as painted on the screens a trader has (1280x800 and 1600x1000), at the opening
// size, maximised and narrowed to 420 pixels: every dimension name of the radar whole
// inside the chart, every value panel of the percentile chart whole on its strip, none
// under the study boxes.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ChartStyles.h"
#include "ServerWindowTestKit.h"
#include "TAppServices.h"
#include "TChart.h"
#include "TRadarPlot.h"
#include "TfraGPercentili.h"
#include "TfraGRadar.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "dispatch/ChartDefaults.h"
#include "support/PaintedPixels.h"

namespace {

using namespace qv;

// Five readings of the five dimensions.
constexpr const char* RadarFile =
    "0|16:26|r|40|55|60|35|80\r\n1|16:27|r|45|50|62|38|85\r\n2|16:28|r|50|48|64|41|88\r\n"
    "3|16:29|r|55|52|66|44|90\r\n4|16:30|r|60|57|68|47|93\r\n15/12/2026 16:30\r\n";

// An hour of minutes, the last one with a percentile at 100.
std::string PercentFile() {
  std::string t;
  for (int m = 0; m < 60; ++m) {
    char line[96];
    std::snprintf(line, sizeof line, "15/12/2026|15:%02d|%d|%d|44|91|55|%d\r\n", m, 14700 + m, m == 59 ? 100 : 40 + m / 2,
                  20 + m % 7);
    t += line;
  }
  return t;
}

class ServerCaptionsWindow : public qvtest::ServerWindowTest {
 protected:
  void ServeFirst() override {
    http_.Serve("/Analisi1minuto/FDAX_radar.txt", {.body = RadarFile});
    http_.Serve("/Analisi1minuto/FDAX_acc30.txt", {.body = PercentFile()});
  }

  // The window of style for FDAX as the server chooser opens it, its file read.
  template <class T>
  T& Open(GStyle style) {
    TSelectedGraph r;
    r.Style = style;
    r.Confirmed = true;
    r.Symbol.CodDB = "FDAX";
    SetDefaultChartSettings(r);
    r.DateTo = Now();
    window_ = TfrmContainer::Open(r, main_.get());
    auto* f = dynamic_cast<T*>(window_->Frames.at(0));
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(qvtest::WaitFor([&] { return f->Download()->LastSuccess().has_value() && !f->Download()->Busy(); }));
    return *f;
  }
  // On each screen, the window at its style's opening size, maximised and 420 pixels wide;
  // check runs on each, its trace naming the place.
  void OnEverySize(GStyle style, const std::function<void()>& check) {
    for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
      SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
      main_->resize(screen);
      qvtest::Pump(std::chrono::milliseconds(20));
      const QSize room = Sub()->mdiArea()->viewport()->size();
      const QSize opening = room.boundedTo(QSize(FindChartStyle(style)->OpenWidth, FindChartStyle(style)->OpenHeight));
      const QSize sizes[] = {opening, room, QSize(420, opening.height())};
      for (std::size_t s = 0; s < std::size(sizes); ++s) {
        SCOPED_TRACE(s == 0 ? "opening size" : s == 1 ? "maximised" : "420 wide");
        if (s == 1) {
          Sub()->showMaximized();
        } else {
          Sub()->showNormal();
          Sub()->resize(sizes[s]);
        }
        qvtest::Pump(std::chrono::milliseconds(200));
        check();
      }
    }
  }
};

// Each dimension's name whole inside the chart, painted there in its white.
TEST_F(ServerCaptionsWindow, TheRadarsDimensionNamesReadWholeAtEverySize) {
  TfraGRadar& f = Open<TfraGRadar>(CINQUE_DIM_RADAR);
  ASSERT_EQ(f.Series[0]->Points().size(), 5u);
  OnEverySize(CINQUE_DIM_RADAR, [&] {
    TChart& chart = *f.Chart();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage painted = qvtest::Grabbed(chart);
    for (int d = 0; d < TfraGRadar::SeriesCount; ++d) {
      SCOPED_TRACE(TfraGRadar::RadarDimensionNames[static_cast<std::size_t>(d)]);
      const QRectF box = f.Series[0]->LabelBox(d);
      ASSERT_FALSE(box.isEmpty());
      EXPECT_TRUE(QRectF(chart.rect()).contains(box))
          << "cut at the chart's edge: " << box.x() << ".." << box.right() << " of 0.." << chart.width();
      EXPECT_GE(qvtest::PixelsNear(painted, box.toAlignedRect(), Qt::white, 200), qvtest::kTextPixels)
          << "not painted in its place";
      // Outside the circle, off its rings.
      const QPointF c = f.Series[0]->Centre();
      const QPointF nearest(std::clamp(c.x(), box.left(), box.right()), std::clamp(c.y(), box.top(), box.bottom()));
      EXPECT_GE(std::hypot(nearest.x() - c.x(), nearest.y() - c.y()), f.Series[0]->Radius() - 1) << "over the rings";
    }
    // The ring values whole, none over another text: the outer ones at least.
    ASSERT_TRUE(f.Series[0]->CircleLabels());
    const std::vector<TRadarPlot::TRingLabel> rings = f.Series[0]->RingLabels();
    EXPECT_GE(rings.size(), 3u);
    for (std::size_t i = 0; i < rings.size(); ++i) {
      SCOPED_TRACE("ring " + rings[i].Text.toStdString());
      EXPECT_TRUE(QRectF(chart.rect()).contains(rings[i].Box));
      for (std::size_t j = i + 1; j < rings.size(); ++j)
        EXPECT_FALSE(rings[i].Box.intersects(rings[j].Box)) << "over ring " << rings[j].Text.toStdString();
      for (int d = 0; d < TfraGRadar::SeriesCount; ++d)
        EXPECT_FALSE(rings[i].Box.intersects(f.Series[0]->LabelBox(d))) << "over a dimension's name";
      EXPECT_GE(qvtest::PixelsNear(painted, rings[i].Box.toAlignedRect(), Qt::white, 200), qvtest::kTextPixels / 2)
          << "not painted in its place";
    }
    // The circle still reads: a fifth of the chart at least.
    EXPECT_GE(f.Series[0]->Radius() * 5, std::min(chart.width(), chart.height()) / 2.0);
  });
}

// Each value panel whole on the strip: inside the panels' row as the strip shows it, off the
// study boxes and the refresh button, its value painted.
TEST_F(ServerCaptionsWindow, ThePercentileValuesReadWholeAtEverySize) {
  TfraGPercentili& f = Open<TfraGPercentili>(PERCENTILI);
  ASSERT_EQ(f.ValuePanels[1]->text(), "100");
  ASSERT_EQ(f.ValuePanels[2]->text(), "44");
  OnEverySize(PERCENTILI, [&] {
    const QImage painted = qvtest::Grabbed(f);
    auto placed = [&](const QWidget* w) { return QRect(w->mapTo(&f, QPoint(0, 0)), w->size()); };
    const QRect shown = placed(f.pnlPercentili);
    for (int n = 0; n < TfraGPercentili::PanelCount; ++n) {
      QLabel* panel = f.ValuePanels[static_cast<std::size_t>(n)];
      SCOPED_TRACE("panel " + std::to_string(n) + " \"" + panel->text().toStdString() + "\"");
      const QRect at = placed(panel);
      EXPECT_TRUE(shown.contains(at)) << "cut: " << at.x() << ".." << at.right() << " of the row's " << shown.x()
                                      << ".." << shown.right();
      for (const QWidget* other : {static_cast<QWidget*>(f.pnlStudies), f.pnlbtnRefresh})
        if (other->isVisibleTo(&f)) {
          EXPECT_FALSE(at.intersects(placed(other))) << other->objectName().toStdString();
        }
      EXPECT_GE(qvtest::PixelsUnlike(painted, at.adjusted(2, 2, -2, -2), Qt::black, qvtest::kReadableDistance),
                qvtest::kTextPixels)
          << "no value painted";
    }
    // The study boxes stay in view, whole.
    EXPECT_TRUE(f.pnlStudies->isVisibleTo(&f));
    EXPECT_TRUE(f.rect().contains(placed(f.pnlStudies)));
    EXPECT_TRUE(placed(f.pnlStudies->parentWidget()).contains(placed(f.pnlStudies)));
  });
}

}  // namespace
