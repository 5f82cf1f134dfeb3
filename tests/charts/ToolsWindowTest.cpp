// The tools of a chart window whose chart takes no trades (an offline window, a closed
// market, the demo): each command, as a trader gives it with the window's buttons, menus,
// the chart's pictures and the mouse, shows its result in the chart painted right after
// it, with no trade, timer or wheel step to repaint it. And a click on one of the line
// chart's pictures never draws on the chart.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ChartFrameKit.h"
#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "MainWindowFixture.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "THorizontalBars.h"
#include "TTrendLineTool.h"
#include "TfraGHLOC.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "app/Globals.h"
#include "engine/TickFixture.h"
#include "support/EventLoop.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using TWindow = std::pair<TfrmContainer*, TfraGBase*>;

// What a command must show, where, and what the chart's series and tools hold after it.
struct TCommandCase {
  const char* name;
  std::function<void(TfrmContainer&, TfraGBase&)> before;  // what the trader did earlier (painted)
  std::function<void(TfrmContainer&, TfraGBase&)> command;
  std::function<QRect(TfraGBase&)> where;  // where the chart shows the result (chart pixels)
  std::function<bool(TfraGBase&)> holds;
};

class ToolsWindowTest : public qvtest::MainWindowFixture {
 protected:
  // A line chart window whose load ended with the tick fixture's day and a half; nothing
  // comes after it.
  TWindow OpenLine() {
    clock_.now = test::kFixtureToday + 0.9;
    UseTestClock();
    qvtest::OnlyInstrument(test::TickFixtureSymbol());
    if (!main_) MakeMain(1200, 900);
    TfrmContainer* w = OpenUnloaded(LINEARE);
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames.at(0));
    if (!f) return {w, nullptr};
    const std::vector<TBlockRT> rows = test::TickFixtureRows();
    f->SendDataBatch(rows);
    f->SendDataDone();
    return {w, f};
  }
  // A "Barre A" window of 300 one-minute bars rising by a point each.
  TWindow OpenBars() {
    clock_.now = test::kFixtureToday + 0.5;
    UseTestClock();
    qvtest::OnlyInstrument(qvtest::SessionInstrument("FIB"));
    if (!main_) MakeMain(1200, 900);
    TfrmContainer* w = OpenUnloaded(CVBARS_A);
    auto* f = dynamic_cast<TfraGHLOC*>(w->Frames.at(0));
    if (!f) return {w, nullptr};
    for (int i = 0; i < 300; ++i) f->Engine()->AddBarRow(qvtest::RisingBar("FIB", i, test::kFixtureToday - 1 + i / 1440.0));
    f->DisegnaGraficoDaStorico();
    return {w, f};
  }

  // Runs each case in a window of its own: the earlier steps, a full paint (as a wheel
  // step gives), the command; the chart grabbed right after it shows the result where
  // the case says, and a full paint then shows nothing more.
  void ExpectEachShownAtOnce(const std::function<TWindow()>& open, const std::vector<TCommandCase>& cases) {
    for (const TCommandCase& c : cases) {
      SCOPED_TRACE(c.name);
      const auto [w, f] = open();
      ASSERT_NE(f, nullptr);
      qvtest::Pump(std::chrono::milliseconds(20));  // laid out and shown
      if (c.before) c.before(*w, *f);
      TChart& chart = *f->Chart();
      chart.replot();
      const QImage earlier = chart.grab().toImage();
      c.command(*w, *f);
      const QImage painted = chart.grab().toImage();  // no event loop in between
      EXPECT_TRUE(c.holds(*f));
      const QRect at = c.where(*f) & chart.rect();
      ASSERT_FALSE(at.isEmpty());
      EXPECT_TRUE(earlier.copy(at) != painted.copy(at)) << "the chart shows the command's result at once";
      chart.replot();
      EXPECT_TRUE(chart.grab().toImage() == painted) << "a later repaint shows what the command left unpainted";
      delete w;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
};

TfraGLineare& Line(TfraGBase& f) { return dynamic_cast<TfraGLineare&>(f); }

// A press and release of the button on the price pane at point index i, as the mouse
// gives them.
void PickAt(TfraGBase& f, double i, Qt::MouseButton button = Qt::RightButton) {
  TfraGLineare& l = Line(f);
  const QPoint p(static_cast<int>(l.Panes().AxBottom->coordToPixel(i + 0.5)), l.Panes().PriceRect->rect().center().y());
  QTest::mousePress(f.Chart(), button, {}, p);
  QTest::mouseRelease(f.Chart(), button, {}, p);
}

// Two points well inside the loaded ones.
int PointA(TfraGBase& f) { return f.Engine()->PointCount / 3; }
int PointB(TfraGBase& f) { return 2 * f.Engine()->PointCount / 3; }

void ClickPicture(TfraGBase& f, const char* name) {
  QLabel* p = qvtest::Child<QLabel>(&f, name);
  QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
}

void Trigger(TfrmContainer& w, const char* item) {
  QAction* a = qvtest::Child<QAction>(w.PopCharts, item);
  ASSERT_TRUE(a->isEnabled());
  a->trigger();
}

QRect Prompt(TfraGBase& f) { return f.AnnotationTool()->BoxRect(); }
QRect Histograms(TfraGBase& f) { return Line(f).Panes().Hist1Rect->outerRect() | Line(f).Panes().Hist2Rect->outerRect(); }
QRect RightHistogram(TfraGBase& f) { return Line(f).Panes().Hist2Rect->outerRect(); }
QRect PricePane(TfraGBase& f) { return Line(f).Panes().PriceRect->outerRect(); }
bool Prompting(TfraGBase& f, const std::string& text) {
  return f.AnnotationTool()->Active() && f.AnnotationTool()->Text().toStdString() == text;
}
// The area the prompt took before the command, kept by the case.
std::function<QRect(TfraGBase&)> Kept(const std::shared_ptr<QRect>& r) {
  return [r](TfraGBase&) { return *r; };
}

constexpr const char* RangePrompt = "Selezionare i due punti del range";
constexpr const char* FromPointPrompt = "Selezionare il punto di partenza";
constexpr const char* BvpPrompt =
    "Selezionare il punto di partenza per il calcolo del BVP Realtime, cliccando con il tasto DESTRO del mouse.";
constexpr const char* RegressionPrompt =
    "Selezionare i due punti della retta di regressione, cliccando con il tasto DESTRO del mouse.";
constexpr const char* PercentPrompt =
    "Selezionare i due punti su cui calcolare le percentuali, cliccando con il tasto DESTRO del mouse.";

TEST_F(ToolsWindowTest, EachLineChartToolShowsItsResultAtOnceWithoutTrades) {
  auto prompt = std::make_shared<QRect>();
  auto keepPrompt = [prompt](TfraGBase& f) { *prompt = Prompt(f); };
  const std::vector<TCommandCase> cases = {
      {"1G: today's histograms", nullptr, [](TfrmContainer& w, TfraGBase&) { w.ToolBOggi->click(); }, Histograms,
       [](TfraGBase& f) {
         return Line(f).Histograms().Days() == 1 &&
                Line(f).Plots().TodayBars->LevelCount() == static_cast<int>(f.Engine()->IstoOggi.Prezzi.size());
       }},
      {"2G: the two days' histograms", [](TfrmContainer& w, TfraGBase&) { w.ToolBOggi->click(); },
       [](TfrmContainer& w, TfraGBase&) { w.ToolB2GG->click(); }, Histograms,
       [](TfraGBase& f) {
         return Line(f).Histograms().Days() == 2 &&
                Line(f).Plots().TodayBars->LevelCount() == static_cast<int>(f.Engine()->IstoIeri.Prezzi.size());
       }},
      {"Rg: its prompt", nullptr, [](TfrmContainer& w, TfraGBase&) { w.ToolBIstOff->click(); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, RangePrompt); }},
      {"Rg: the range histogram after the two picks", [](TfrmContainer& w, TfraGBase&) { w.ToolBIstOff->click(); },
       [](TfrmContainer&, TfraGBase& f) {
         PickAt(f, PointA(f));
         PickAt(f, PointB(f));
       },
       RightHistogram,
       [](TfraGBase& f) {
         return !f.Engine()->IstoRange.Empty &&
                Line(f).Plots().YesterdayBars->LevelCount() == static_cast<int>(f.Engine()->IstoRange.Prezzi.size());
       }},
      {"Pt: its prompt", nullptr, [](TfrmContainer& w, TfraGBase&) { w.ToolBIstON->click(); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, FromPointPrompt); }},
      {"Pt: the histogram from the pick", [](TfrmContainer& w, TfraGBase&) { w.ToolBIstON->click(); },
       [](TfrmContainer&, TfraGBase& f) { PickAt(f, PointA(f)); }, RightHistogram,
       [](TfraGBase& f) {
         return f.Engine()->IstoFromPoint.Active &&
                Line(f).Plots().YesterdayBars->LevelCount() == static_cast<int>(f.Engine()->IstoFromPoint.Prezzi.size());
       }},
      {"R1: its prompt", nullptr, [](TfrmContainer&, TfraGBase& f) { ClickPicture(f, "BvpRTOff"); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, BvpPrompt); }},
      {"R1: the red BVP line from the pick", [](TfrmContainer&, TfraGBase& f) { ClickPicture(f, "BvpRTOff"); },
       [](TfrmContainer&, TfraGBase& f) { PickAt(f, PointA(f)); }, PricePane,
       [](TfraGBase& f) {
         return Line(f).Plots().BvpRTLine->visible() && Line(f).Plots().BvpRTLine->Count() > 0 &&
                !f.AnnotationTool()->Active();
       }},
      {"R1 off: the line goes",
       [](TfrmContainer&, TfraGBase& f) {
         ClickPicture(f, "BvpRTOff");
         PickAt(f, PointA(f));
       },
       [](TfrmContainer&, TfraGBase& f) { ClickPicture(f, "BvpRTOn"); }, PricePane,
       [](TfraGBase& f) { return !Line(f).Plots().BvpRTLine->visible(); }},
      {"acceleration range: its prompt", nullptr, [](TfrmContainer& w, TfraGBase&) { w.ToolBOffAcc->click(); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, RangePrompt); }},
      {"acceleration range: the read-out after the picks", [](TfrmContainer& w, TfraGBase&) { w.ToolBOffAcc->click(); },
       [](TfrmContainer&, TfraGBase& f) {
         PickAt(f, PointA(f));
         PickAt(f, PointB(f));
       },
       Prompt,
       [](TfraGBase& f) {
         return f.AnnotationTool()->Active() && f.AnnotationTool()->Text().contains(" BvpOff: ");
       }},
      {"acceleration range off: the prompt goes",
       [=](TfrmContainer& w, TfraGBase& f) {
         w.ToolBOffAcc->click();
         keepPrompt(f);
       },
       [](TfrmContainer& w, TfraGBase&) { w.ToolBOffAcc->click(); }, Kept(prompt),
       [](TfraGBase& f) { return !f.AnnotationTool()->Active(); }},
      {"time histograms", [](TfrmContainer&, TfraGBase&) { CurProfile.GLineareIstDivision = test::kFixtureCloseTime; },
       [](TfrmContainer& w, TfraGBase&) { w.ToolBTimeIst->click(); }, Histograms,
       [](TfraGBase& f) {
         return Line(f).Histograms().Kind() == 3 && !f.Engine()->IstoSessione.Empty &&
                Line(f).Plots().TodayBars->LevelCount() == static_cast<int>(f.Engine()->IstoSessione.Prezzi.size());
       }},
      {"time histograms without a division time: the note",
       [](TfrmContainer&, TfraGBase&) { CurProfile.GLineareIstDivision.clear(); },
       [](TfrmContainer& w, TfraGBase&) { w.ToolBTimeIst->click(); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, "Salvare un'orario per dividere gli istogrammi"); }},
      {"range markers shown", [](TfrmContainer& w, TfraGBase& f) {
         w.ToolBIstOff->click();
         PickAt(f, PointA(f));
       },
       [](TfrmContainer& w, TfraGBase&) { w.ToolBShowRange->click(); }, PricePane,
       [](TfraGBase& f) { return f.RangeMarkersOn() && f.RangeMarker(0)->Active(); }},
      {"regression: its prompt", nullptr, [](TfrmContainer& w, TfraGBase&) { Trigger(w, "mnuRetteRegr"); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, RegressionPrompt); }},
      {"regression: the channel after the picks", [](TfrmContainer& w, TfraGBase&) { Trigger(w, "mnuRetteRegr"); },
       [](TfrmContainer&, TfraGBase& f) {
         PickAt(f, PointA(f));
         PickAt(f, PointB(f));
       },
       PricePane, [](TfraGBase& f) { return f.TrendLineTool()->Count() == 3 && !f.AnnotationTool()->Active(); }},
      {"percentages: its prompt", nullptr, [](TfrmContainer& w, TfraGBase&) { Trigger(w, "mnuPercentuali"); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, PercentPrompt); }},
      {"percentages: the prompt goes after the picks",
       [=](TfrmContainer& w, TfraGBase& f) {
         Trigger(w, "mnuPercentuali");
         keepPrompt(f);
       },
       [](TfrmContainer&, TfraGBase& f) {
         PickAt(f, PointA(f));
         PickAt(f, PointB(f));
       },
       Kept(prompt), [](TfraGBase& f) { return !f.AnnotationTool()->Active(); }},
  };
  // The engines split the day's histograms at the fixture's division time.
  CurProfile.GLineareIstDivision = test::kFixtureCloseTime;
  ExpectEachShownAtOnce([this] { return OpenLine(); }, cases);
}

// The bar chart's study tools go through the same prompt and markers.
TEST_F(ToolsWindowTest, EachBarChartToolShowsItsResultAtOnceWithoutTrades) {
  auto barAt = [](TfraGBase& f, double i) {
    auto& b = dynamic_cast<TfraGHLOC&>(f);
    const QPoint p(static_cast<int>(b.BarAxis()->coordToPixel(i)), b.PriceAxis()->axisRect()->rect().center().y());
    QTest::mousePress(f.Chart(), Qt::RightButton, {}, p);
    QTest::mouseRelease(f.Chart(), Qt::RightButton, {}, p);
  };
  auto prompt = std::make_shared<QRect>();
  auto price = [](TfraGBase& f) { return dynamic_cast<TfraGHLOC&>(f).PriceAxis()->axisRect()->outerRect(); };
  const std::vector<TCommandCase> cases = {
      {"regression: its prompt", nullptr, [](TfrmContainer& w, TfraGBase&) { Trigger(w, "mnuRetteRegr"); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, RegressionPrompt); }},
      {"regression: the channel after the picks", [](TfrmContainer& w, TfraGBase&) { Trigger(w, "mnuRetteRegr"); },
       [=](TfrmContainer&, TfraGBase& f) {
         barAt(f, 250);
         barAt(f, 280);
       },
       price, [](TfraGBase& f) { return f.TrendLineTool()->Count() == 3 && !f.AnnotationTool()->Active(); }},
      {"percentages: its prompt", nullptr, [](TfrmContainer& w, TfraGBase&) { Trigger(w, "mnuPercentuali"); }, Prompt,
       [](TfraGBase& f) { return Prompting(f, PercentPrompt); }},
      {"percentages: the prompt goes after the picks",
       [=](TfrmContainer& w, TfraGBase& f) {
         Trigger(w, "mnuPercentuali");
         *prompt = Prompt(f);
       },
       [=](TfrmContainer&, TfraGBase& f) {
         barAt(f, 250);
         barAt(f, 280);
       },
       Kept(prompt), [](TfraGBase& f) { return !f.AnnotationTool()->Active(); }},
  };
  ExpectEachShownAtOnce([this] { return OpenBars(); }, cases);
}

// ---- clicks on the pictures ----

// Every user line of the line chart's line tools.
int UserLines(TfraGLineare& f) {
  int n = f.TrendLineTool()->Count();
  for (const TUserLinesTool* t : {f.Tools().ChartTool7, f.Tools().ChartTool10, f.Tools().ChartTool11,
                                  f.Tools().ChartTool12, f.Tools().ChartTool13})
    n += t->Count();
  return n;
}

// The mouse moving over the chart with no button held.
void MoveOver(TChart& chart, QPoint to) {
  QMouseEvent e(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&chart, &e);
}

// Each picture the chart shows, clicked as the mouse clicks it (a press, then a release):
// no line starts under it, and the mouse moving on over the chart drags none. Pictures
// that open a dialog are left out.
TEST_F(ToolsWindowTest, AClickOnALineChartPictureNeverDrawsOnTheChart) {
  const auto [w, base] = OpenLine();
  ASSERT_NE(base, nullptr);
  TfraGLineare& f = Line(*base);
  qvtest::Pump(std::chrono::milliseconds(20));
  TChart& chart = *f.Chart();
  const QRect price = f.Panes().PriceRect->rect();

  // A drag on the chart itself draws a line: the picture's press would have started one.
  QTest::mousePress(&chart, Qt::LeftButton, {}, price.center());
  QTest::mouseMove(&chart, price.center() + QPoint(60, -20));
  QTest::mouseRelease(&chart, Qt::LeftButton, {}, price.center() + QPoint(60, -20));
  ASSERT_EQ(f.TrendLineTool()->Count(), 1);
  f.TrendLineTool()->Clear();

  int clicked = 0, overPanes = 0;
  for (QLabel* picture : chart.findChildren<QLabel*>()) {
    const std::string name = picture->objectName().toStdString();
    if (!picture->isVisibleTo(&chart) || !picture->testAttribute(Qt::WA_SetCursor) ||
        picture->cursor().shape() != Qt::PointingHandCursor || name == "imgEditor" || name == "ImgPM_Off")
      continue;
    SCOPED_TRACE(name);
    ++clicked;
    if (chart.axisRectAt(picture->mapTo(&chart, picture->rect().center()))) ++overPanes;
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    for (const QPoint to : {price.center(), price.topLeft() + QPoint(40, 40), f.Panes().AccRect->rect().center()})
      MoveOver(chart, to);
    EXPECT_FALSE(f.TrendLineTool()->Dragging());
    EXPECT_EQ(UserLines(f), 0);
  }
  EXPECT_GT(clicked, 15);
  EXPECT_GT(overPanes, 0) << "a picture over a pane, where a press on the chart starts a line";
}

}  // namespace
}  // namespace qv
