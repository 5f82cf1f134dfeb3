// What a chart window shows right after its commands, without a resize or another
// repaint: the bar chart's candles after the wheel over it, and a line chart restored
// with its day histograms on, its window's buttons and its frame in one state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QSpinBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cstdint>
#include <functional>
#include <iostream>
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

// Where the style places a part of the scroll bar as it stands now.
QRect ScrollBarPart(const QScrollBar& bar, QStyle::SubControl part) {
  QStyleOptionSlider o;
  o.initFrom(&bar);
  o.orientation = bar.orientation();
  o.minimum = bar.minimum();
  o.maximum = bar.maximum();
  o.sliderPosition = bar.sliderPosition();
  o.sliderValue = bar.value();
  o.pageStep = bar.pageStep();
  o.singleStep = bar.singleStep();
  o.upsideDown = bar.invertedAppearance();
  return bar.style()->subControlRect(QStyle::CC_ScrollBar, &o, part, &bar);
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
    const QRect thumb = ScrollBarPart(*bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = ScrollBarPart(*bar, QStyle::SC_ScrollBarGroove);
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

// The scroll bar's handle as the style paints it: its rectangle and the groove's.
struct TScrollHandle {
  QRect handle, groove;
};
TScrollHandle HandleOf(const QScrollBar& bar) {
  return {ScrollBarPart(bar, QStyle::SC_ScrollBarSlider), ScrollBarPart(bar, QStyle::SC_ScrollBarGroove)};
}

// The handle spans the bars the chart shows out of all of them, as the style computes it and
// as the bar is painted: its ends where the window's first and last bars stand in the groove.
void ExpectHandleShowsTheView(QScrollBar& bar, TfraGHLOC& f) {
  const int bars = f.Engine()->BarCount;
  ASSERT_GT(bars, 0);
  const QCPRange view = f.BarAxis()->range();  // the bars lower + 1 .. upper - 1
  const auto [handle, groove] = HandleOf(bar);
  const double pixelsPerBar = static_cast<double>(groove.width()) / bars;
  const double left = groove.left() + (view.lower + 1) * pixelsPerBar, right = groove.left() + view.upper * pixelsPerBar;
  ASSERT_GE(right - left, bar.style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, &bar) + 2)
      << "a handle at the style's shortest length says nothing of the window";
  EXPECT_NEAR(handle.left(), left, 2) << "the handle starts where the window starts";
  EXPECT_NEAR(handle.right() + 1, right, 2) << "the handle ends where the window ends";
  // Painted so, as the window holds it (a paint of its own would show the handle where it
  // is, not where the bar left it): the handle's colour along it, the groove's beside it.
  const QPoint at = bar.mapTo(bar.window(), QPoint(0, 0));
  const QImage painted =
      bar.screen()->grabWindow(bar.window()->winId(), at.x(), at.y(), bar.width(), bar.height()).toImage();
  ASSERT_EQ(painted.size(), bar.size());
  const int y = groove.center().y();
  const QRgb colour = painted.pixel(handle.center().x(), y);
  EXPECT_EQ(painted.pixel(handle.left() + 3, y), colour);
  EXPECT_EQ(painted.pixel(handle.right() - 3, y), colour);
  if (handle.left() - 4 > groove.left()) {
    EXPECT_NE(painted.pixel(handle.left() - 4, y), colour);
  }
  if (handle.right() + 4 < groove.right()) {
    EXPECT_NE(painted.pixel(handle.right() + 4, y), colour);
  }
}

// What a trader does with the bar chart's count and scroll bar, each by the mouse or the keys.
void TypeCount(TfrmContainer& w, int count) {
  w.EdtTicksLinear->selectAll();
  QTest::keyClicks(w.EdtTicksLinear, QString::number(count));
  QTest::keyClick(w.EdtTicksLinear, Qt::Key_Return);
  qvtest::Pump(std::chrono::milliseconds(30));
}
void ClickArrow(QScrollBar& bar, bool back, int clicks) {
  const QPoint at = ScrollBarPart(bar, back ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine).center();
  for (int k = 0; k < clicks; ++k) QTest::mouseClick(&bar, Qt::LeftButton, {}, at);
  qvtest::Pump(std::chrono::milliseconds(30));
}
void DragHandle(QScrollBar& bar, int toX) {
  const QPoint from = HandleOf(bar).handle.center();
  QTest::mousePress(&bar, Qt::LeftButton, {}, from);
  QTest::mouseMove(&bar, QPoint((from.x() + toX) / 2, from.y()));
  QTest::mouseMove(&bar, QPoint(toX, from.y()));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(toX, from.y()));
  qvtest::Pump(std::chrono::milliseconds(30));
}

// "Barre A": after a new count typed in, arrow clicks and drags, the scroll bar's handle
// says which bars the chart shows: its length the count, its ends the window's.
TEST_F(ChartWindowRedrawTest, TheScrollBarHandleShowsTheBarChartsWindowAfterEveryCountArrowAndDrag) {
  const auto [w, f] = OpenBars([](int i) { return 100.0 + i % 7; });
  ASSERT_NE(f, nullptr);
  f->DisegnaGraficoDaStorico();
  qvtest::Pump(std::chrono::milliseconds(30));
  QScrollBar& bar = *f->ScrollBar();
  const int bars = f->Engine()->BarCount;
  {
    SCOPED_TRACE("opened");
    ExpectHandleShowsTheView(bar, *f);
  }
  {
    SCOPED_TRACE("100 typed");
    TypeCount(*w, 100);
    ASSERT_EQ(f->VisibleCount(), 100);
    EXPECT_EQ(f->BarAxis()->range().upper, bars);
    ExpectHandleShowsTheView(bar, *f);
  }
  {
    SCOPED_TRACE("20 clicks back");
    ClickArrow(bar, true, 20);
    EXPECT_EQ(f->BarAxis()->range().upper, bars - 20);
    EXPECT_EQ(bar.value(), bars - 20);
    ExpectHandleShowsTheView(bar, *f);
  }
  {
    SCOPED_TRACE("dragged to the middle");
    const auto [handle, groove] = HandleOf(bar);
    DragHandle(bar, groove.center().x());
    EXPECT_LT(bar.value(), bars - 20);
    EXPECT_EQ(f->BarAxis()->range().upper, bar.value());
    ExpectHandleShowsTheView(bar, *f);
  }

  // Any sequence of counts, clicks and drags keeps the handle on the window.
  const std::uint64_t start = 0x5eed0000u + static_cast<std::uint64_t>(::testing::UnitTest::GetInstance()->random_seed());
  std::uint64_t seed = start;
  auto next = [&seed](int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
  };
  SCOPED_TRACE("seed " + std::to_string(start));
  std::cout << "scroll bar sequence seed " << start << "\n";
  for (int step = 0; step < 40; ++step) {
    std::string what;
    switch (next(4)) {
      case 0: {
        const int count = 40 + next(bars + 100);  // some past all bars
        what = "count " + std::to_string(count);
        TypeCount(*w, count);
        EXPECT_EQ(f->VisibleCount(), count);
        EXPECT_EQ(f->BarAxis()->range().upper, bars) << "a new count shows the newest bars";
        break;
      }
      case 1:
      case 2: {
        const bool back = next(2) == 0;
        const int clicks = 1 + next(30);
        what = std::to_string(clicks) + (back ? " clicks back" : " clicks on");
        ClickArrow(bar, back, clicks);
        break;
      }
      default: {
        const QRect groove = HandleOf(bar).groove;
        const int x = groove.left() + next(groove.width());
        what = "drag to " + std::to_string(x);
        DragHandle(bar, x);
        break;
      }
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    EXPECT_EQ(f->BarAxis()->range().upper, bars <= f->VisibleCount() ? bars : bar.value());
    ExpectHandleShowsTheView(bar, *f);
    if (::testing::Test::HasFailure()) break;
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
    f->Histograms().PickFromPoint(e.PointCount - 10);
    auto total = [&] {
      double v = 0;
      for (double x : e.IstoFromPoint().Volumi) v += x;
      return v;
    };
    ASSERT_FALSE(e.IstoFromPoint().Empty);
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
