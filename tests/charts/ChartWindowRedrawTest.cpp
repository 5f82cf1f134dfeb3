// What a chart window shows right after its commands, without a resize or another
// repaint: the bar chart's candles after the wheel over it, and a line chart restored
// with its day histograms on, its window's buttons and its frame in one state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSpinBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <utility>

#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TAppServices.h"
#include "TArrayLine.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "THorizontalBars.h"
#include "TfraGHLOC.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/SymbolMaster.h"
#include "engine/TickFixture.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "MainWindowFixture.h"
#include "support/TestDatabase.h"

namespace qv {
namespace {

using qvtest::WaitFor;

class ChartWindowRedrawTest : public qvtest::MainWindowFixture {
 protected:
  void MakeMain() { MainWindowFixture::MakeMain(1200, 900); }

  // The tick fixture's rows in the test database, late in the fixture's day, and the main
  // window.
  void StoreTickDay() {
    clock_.now = test::kFixtureToday + 0.9;
    InstallEngineServices({&clock_, nullptr, nullptr, nullptr});
    qvtest::OnlyInstrument(test::TickFixtureSymbol());
    db_ = std::make_unique<qvtest::TestDatabase>();
    qvtest::StoreTickRows(*db_);
    qvtest::OpenStore(*db_);
    MakeMain();
  }
  std::unique_ptr<qvtest::TestDatabase> db_;

  void TearDown() override {
    MainWindowFixture::TearDown();  // the windows go before their store
    qvtest::CloseStore();
    db_.reset();
  }

  // A "Barre A" window of 600 one-minute bars from two days back, base(i) the body's low
  // of bar i (bodies half a point high, wicks a point beyond).
  std::pair<qv::TfrmContainer*, qv::TfraGHLOC*> OpenBars(const std::function<double(int)>& base) {
    clock_.now = test::kFixtureToday + 0.5;
    MakeMainFor("FIB", 1200, 900);
    qv::TfrmContainer* w = OpenUnloaded(CVBARS_A);
    auto* f = dynamic_cast<qv::TfraGHLOC*>(w->Frames.at(0));
    if (!f) return {w, nullptr};
    for (int i = 0; i < 600; ++i) {
      qv::TBlockRT r;
      r.CodDB = "FIB";
      r.Time = test::kFixtureToday - 2 + i / 1440.0;
      r.Open = base(i);
      r.Last = base(i) + 0.5;
      r.High = base(i) + 1;
      r.Low = base(i) - 1;
      f->Engine()->AddBarRow(r);
    }
    return {w, f};
  }
};

// The candles painted across the price pane: runs of the up colour along the row
// through the middle of their bodies.
int PaintedCandles(TfraGHLOC& f, double bodyMiddle) {
  const QImage img = f.Chart()->grab().toImage();
  const int y = static_cast<int>(f.PriceAxis()->coordToPixel(bodyMiddle));
  const QRect pane = f.PriceAxis()->axisRect()->rect();
  const QRgb up = BgrColour(TfraGHLOC::BarUpColour).rgb() & 0xFFFFFF;
  int runs = 0;
  bool in = false;
  for (int x = pane.left(); x <= pane.right(); ++x) {
    const bool candle = (img.pixel(x, y) & 0xFFFFFF) == up;
    if (candle && !in) ++runs;
    in = candle;
  }
  return runs;
}

// "Barre A": every step of the wheel over the chart shows the new number of bars at
// once, as the line chart does.
TEST_F(ChartWindowRedrawTest, TheWheelOverABarChartRedrawsItsWindowAtOnce) {
  // Flat up candles: 100 to 100.5, wicks 99 to 101.
  const auto [w, f] = OpenBars([](int) { return 100.0; });
  ASSERT_NE(f, nullptr);
  const int step = w->UpdTicks->singleStep();
  const int start = w->UpdTicks->minimum() + 3 * step;
  w->UpdTicks->setValue(start);
  f->DisegnaGraficoDaStorico();
  qvtest::Pump(std::chrono::milliseconds(30));
  const QSize size = f->Chart()->size();
  EXPECT_NEAR(PaintedCandles(*f, 100.25), start, 2);

  auto wheel = [&](int delta) {
    QCustomPlot* chart = f->Chart();
    const QPointF at(chart->width() / 2.0, chart->height() / 2.0);
    QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &e);
    qvtest::Pump(std::chrono::milliseconds(30));
  };
  for (int n = 1; n <= 3; ++n) {
    wheel(-120);
    const int visible = start - n * step;
    SCOPED_TRACE(visible);
    ASSERT_EQ(f->VisibleCount(), visible);
    EXPECT_EQ(f->BarAxis()->range().upper - f->BarAxis()->range().lower, visible + 1);
    EXPECT_NEAR(PaintedCandles(*f, 100.25), visible, 2);
  }
  wheel(120);
  EXPECT_NEAR(PaintedCandles(*f, 100.25), w->UpdTicks->minimum() + step, 2);
  EXPECT_EQ(f->Chart()->size(), size);  // no resize took part
}

// Moving the bar chart's scroll bar shows the bars it moved to at once.
TEST_F(ChartWindowRedrawTest, TheScrollBarOfABarChartRedrawsItsWindowAtOnce) {
  // The older half of the bars at 100, the newer half at 200.
  const auto [w, f] = OpenBars([](int i) { return i < 300 ? 100.0 : 200.0; });
  ASSERT_NE(f, nullptr);
  w->UpdTicks->setValue(w->UpdTicks->minimum() + 3 * w->UpdTicks->singleStep());
  f->DisegnaGraficoDaStorico();
  qvtest::Pump(std::chrono::milliseconds(30));
  ASSERT_EQ(PaintedCandles(*f, 100.25), 0);  // the newest bars show

  QScrollBar* bar = f->findChild<QScrollBar*>("SBG");
  ASSERT_NE(bar, nullptr);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  qvtest::Pump(std::chrono::milliseconds(30));
  EXPECT_NEAR(PaintedCandles(*f, 100.25), f->VisibleCount(), 2);
}

// A new bar count shows the newest bars, and the scroll bar says so: its thumb at its right
// end, not where a drag left it.
TEST_F(ChartWindowRedrawTest, AfterACountChangeTheScrollBarThumbFollowsTheNewestBars) {
  const auto [w, f] = OpenBars([](int i) { return i < 300 ? 100.0 : 200.0; });
  ASSERT_NE(f, nullptr);
  const int step = w->UpdTicks->singleStep();
  w->UpdTicks->setValue(w->UpdTicks->minimum() + 3 * step);
  f->DisegnaGraficoDaStorico();
  qvtest::Pump(std::chrono::milliseconds(30));
  auto* bar = f->findChild<QScrollBar*>("SBG");
  ASSERT_NE(bar, nullptr);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  qvtest::Pump(std::chrono::milliseconds(30));
  ASSERT_GT(PaintedCandles(*f, 100.25), 0) << "the drag shows the oldest bars";

  const int bars = f->Engine()->BarCount;
  for (const int count : {w->UpdTicks->minimum() + step, w->UpdTicks->minimum() + 2 * step}) {
    SCOPED_TRACE(count);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    qvtest::Pump(std::chrono::milliseconds(30));
    w->UpdTicks->setValue(count);
    qvtest::Pump(std::chrono::milliseconds(30));
    ASSERT_EQ(f->VisibleCount(), count);
    EXPECT_EQ(f->BarAxis()->range().upper, bars) << "the view shows the newest bars";
    EXPECT_EQ(PaintedCandles(*f, 100.25), 0);
    EXPECT_EQ(bar->minimum(), count);
    EXPECT_EQ(bar->maximum(), bars);
    EXPECT_EQ(bar->value(), bars);
    // The thumb as the style paints it ends where the groove ends.
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = bar->sliderPosition();
    o.sliderValue = bar->value();
    o.pageStep = bar->pageStep();
    o.singleStep = bar->singleStep();
    o.upsideDown = bar->invertedAppearance();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarGroove, bar);
    EXPECT_EQ(thumb.right(), groove.right());
    // And the painted bar: its thumb's colour at the groove's right end, the groove's at
    // its left.
    const QImage painted = bar->grab().toImage();
    const int y = groove.center().y();
    const QRgb handle = painted.pixel(thumb.center().x(), y);
    EXPECT_EQ(painted.pixel(groove.right() - 2, y), handle);
    EXPECT_NE(painted.pixel(groove.left() + 2, y), handle);
  }
}

// Restored with today's or the two days' histograms on, the line chart's window shows the
// matching button on, the other off, and the tool state is the day histograms'.
TEST_F(ChartWindowRedrawTest, ALineChartRestoredWithItsDayHistogramsShowsTheirButtonOn) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreTickDay();
  struct Case {
    std::int32_t state;
    int oggi, twoDays;  // the buttons' images: on 21 / 24, off 20 / 23
  } cases[] = {{1, 21, 23}, {2, 20, 24}, {-1, 20, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TSelectedGraph r = qvtest::ChartRequest(LINEARE);
    r.Info.IstState = c.state;
    TfrmContainer* w = TfrmContainer::Open(r, main_.get());
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
    ASSERT_NE(f, nullptr);
    w->tmrStartThreadTimer();  // the load starts now, its rows come from the event loop
    // Left by a tool that pauses the day buttons.
    f->Histograms().SetKind(2);
    ASSERT_TRUE(WaitFor([&] { return f->LoadEnded(); }, 10000));
    ASSERT_GE(f->Engine()->TodayFirstPoint, 0);
    qvtest::Pump(std::chrono::milliseconds(20));
    EXPECT_EQ(TfrmContainer::ImageOf(w->ToolBOggi), c.oggi);
    EXPECT_EQ(TfrmContainer::ImageOf(w->ToolB2GG), c.twoDays);
    if (c.state == 1 || c.state == 2) {
      EXPECT_EQ(f->Histograms().Days(), c.state);
      EXPECT_EQ(f->Histograms().Kind(), 0);
      EXPECT_GT(f->Plots().TodayBars->LevelCount(), 0);
    }
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  qvtest::CloseStore();
}

// The window's histogram buttons ask each line frame for a mode: the frame's histograms
// hold it, the engine follows the from-point histogram only in its mode, and the day
// count goes to the window's settings and comes back with them.
TEST_F(ChartWindowRedrawTest, TheHistogramButtonsSetTheLineFramesModeThatTheEngineAndTheSettingsFollow) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreTickDay();
  const std::string division = CurProfile.GLineareIstDivision;
  CurProfile.GLineareIstDivision = "17.30";
  TSelectedGraph r = qvtest::ChartRequest(LINEARE);
  r.Info.IstState = -1;
  TfrmContainer* w = TfrmContainer::Open(r, main_.get());
  auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(WaitFor([&] { return f->LoadEnded(); }, 10000));
  ASSERT_GE(f->Engine()->TodayFirstPoint, 0);
  TCalcClass& e = *f->Engine();
  // A live trade a second after the newest point.
  auto trade = [&] {
    TBlockRT b;
    b.CodDB = SymbolMaster[0].CodDB;
    b.Time = e.LastTime + 1.0 / 86400;
    b.Last = e.LastPrice;
    b.CumVolume = e.ArTotVolume.back() + 1;
    b.Tipo = 1;
    f->DispatchData(b);
  };
  struct Case {
    QToolButton* button;
    int kind, days;
  } cases[] = {{w->ToolBOggi, 0, 1}, {w->ToolBIstON, 2, 1}, {w->ToolB2GG, 0, 2},
               {w->ToolBIstOff, 1, 2}, {w->ToolBTimeIst, 3, 2}, {w->ToolBOggi, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    w->ToolBDown->click();
    c.button->click();
    EXPECT_EQ(f->Histograms().Kind(), c.kind);
    EXPECT_EQ(f->Histograms().Days(), c.days);
    // A from-point histogram grows with the live trades only in its mode.
    e.IstoFromPoint.Active = true;
    e.CalcIstoFromPoint(e.PointCount - 10);
    auto total = [&] {
      double v = 0;
      for (double x : e.IstoFromPoint.Volumi) v += x;
      return v;
    };
    ASSERT_FALSE(e.IstoFromPoint.Empty);
    const double before = total();
    trade();
    EXPECT_EQ(total() > before, c.kind == 2);
    f->SaveSettings();
    EXPECT_EQ(f->Info().IstState, c.days);
  }
  CurProfile.GLineareIstDivision = division;
  delete w;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qvtest::CloseStore();
}

}  // namespace
}  // namespace qv
