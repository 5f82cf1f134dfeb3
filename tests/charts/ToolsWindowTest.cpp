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
#include <memory>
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
// A step of the trader in the window.
using TStep = std::function<void(TfrmContainer&, TfraGBase&)>;

// What a command must show, where, and what the chart's series and tools hold after it.
struct TCommandCase {
  const char* name;
  TStep before;  // what the trader did earlier (painted)
  TStep command;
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

// A right press and release on the price pane at point index i, as the mouse gives them.
void PickAt(TfraGBase& f, double i) {
  TfraGLineare& l = Line(f);
  const QPoint p(static_cast<int>(l.Panes().AxBottom->coordToPixel(i + 0.5)), l.Panes().PriceRect->rect().center().y());
  QTest::mousePress(f.Chart(), Qt::RightButton, {}, p);
  QTest::mouseRelease(f.Chart(), Qt::RightButton, {}, p);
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

// The steps of the cases.
TStep Press(QToolButton* TfrmContainer::*Button) {
  return [Button](TfrmContainer& w, TfraGBase&) { (w.*Button)->click(); };
}
TStep Item(const char* Name) {
  return [Name](TfrmContainer& w, TfraGBase&) { Trigger(w, Name); };
}
TStep Picture(const char* Name) {
  return [Name](TfrmContainer&, TfraGBase& f) { ClickPicture(f, Name); };
}
TStep Then(TStep First, TStep Second) {
  return [First, Second](TfrmContainer& w, TfraGBase& f) {
    First(w, f);
    Second(w, f);
  };
}
void OnePick(TfrmContainer&, TfraGBase& f) { PickAt(f, PointA(f)); }
void TwoPicks(TfrmContainer&, TfraGBase& f) {
  PickAt(f, PointA(f));
  PickAt(f, PointB(f));
}
std::function<bool(TfraGBase&)> Prompting(const char* Text) {
  return [Text](TfraGBase& f) { return f.AnnotationTool()->Active() && f.AnnotationTool()->Text() == Text; };
}
// The step, and where the prompt it showed stands kept for the case.
TStep KeepingPrompt(const std::shared_ptr<QRect>& Place, TStep Arm) {
  return Then(std::move(Arm), [Place](TfrmContainer&, TfraGBase& f) { *Place = Prompt(f); });
}
bool PromptGone(TfraGBase& f) { return !f.AnnotationTool()->Active(); }
// A histogram series holds the engine's histogram.
bool Holds(const THorizontalBars* Bars, const TArrIstOggiIeri& H) {
  return !H.Empty && Bars->LevelCount() == static_cast<int>(H.Prezzi.size());
}

TEST_F(ToolsWindowTest, EachLineChartToolShowsItsResultAtOnceWithoutTrades) {
  using W = TfrmContainer;
  auto prompt = std::make_shared<QRect>();
  auto division = [](const char* Time) {
    return [Time](TfrmContainer&, TfraGBase&) { CurProfile.GLineareIstDivision = Time; };
  };
  const std::vector<TCommandCase> cases = {
      {"1G: today's histograms", nullptr, Press(&W::ToolBOggi), Histograms,
       [](TfraGBase& f) { return Line(f).Histograms().Days() == 1 && Holds(Line(f).Plots().TodayBars, f.Engine()->IstoOggi); }},
      {"2G: the two days' histograms", Press(&W::ToolBOggi), Press(&W::ToolB2GG), Histograms,
       [](TfraGBase& f) { return Line(f).Histograms().Days() == 2 && Holds(Line(f).Plots().TodayBars, f.Engine()->IstoIeri); }},
      {"Rg: its prompt", nullptr, Press(&W::ToolBIstOff), Prompt, Prompting(RangePrompt)},
      {"Rg: the range histogram after the two picks", Press(&W::ToolBIstOff), TwoPicks, RightHistogram,
       [](TfraGBase& f) { return Holds(Line(f).Plots().YesterdayBars, f.Engine()->IstoRange()); }},
      {"Pt: its prompt", nullptr, Press(&W::ToolBIstON), Prompt, Prompting(FromPointPrompt)},
      {"Pt: the histogram from the pick", Press(&W::ToolBIstON), OnePick, RightHistogram,
       [](TfraGBase& f) {
         return Line(f).Histograms().FromPointGrows() && Holds(Line(f).Plots().YesterdayBars, f.Engine()->IstoFromPoint());
       }},
      {"R1: its prompt", nullptr, Picture("BvpRTOff"), Prompt, Prompting(BvpPrompt)},
      {"R1: the red BVP line from the pick", Picture("BvpRTOff"), OnePick, PricePane,
       [](TfraGBase& f) {
         return Line(f).Plots().BvpRTLine->visible() && Line(f).Plots().BvpRTLine->Count() > 0 && PromptGone(f);
       }},
      {"R1 off: the line goes", Then(Picture("BvpRTOff"), OnePick), Picture("BvpRTOn"), PricePane,
       [](TfraGBase& f) { return !Line(f).Plots().BvpRTLine->visible(); }},
      {"acceleration range: its prompt", nullptr, Press(&W::ToolBOffAcc), Prompt, Prompting(RangePrompt)},
      {"acceleration range: the read-out after the picks", Press(&W::ToolBOffAcc), TwoPicks, Prompt,
       [](TfraGBase& f) { return f.AnnotationTool()->Active() && f.AnnotationTool()->Text().contains(" BvpOff: "); }},
      {"acceleration range off: the prompt goes", KeepingPrompt(prompt, Press(&W::ToolBOffAcc)), Press(&W::ToolBOffAcc),
       Kept(prompt), PromptGone},
      {"time histograms", division(test::kFixtureCloseTime), Press(&W::ToolBTimeIst), Histograms,
       [](TfraGBase& f) {
         return Line(f).Histograms().Kind() == 3 && Holds(Line(f).Plots().TodayBars, f.Engine()->IstoSessione);
       }},
      {"time histograms without a division time: the note", division(""), Press(&W::ToolBTimeIst), Prompt,
       Prompting("Salvare un'orario per dividere gli istogrammi")},
      {"range markers shown", Then(Press(&W::ToolBIstOff), OnePick), Press(&W::ToolBShowRange), PricePane,
       [](TfraGBase& f) { return f.RangeMarkersOn() && f.RangeMarker(0)->Active(); }},
      {"regression: its prompt", nullptr, Item("mnuRetteRegr"), Prompt, Prompting(RegressionPrompt)},
      {"regression: the channel after the picks", Item("mnuRetteRegr"), TwoPicks, PricePane,
       [](TfraGBase& f) { return f.TrendLineTool()->Count() == 3 && PromptGone(f); }},
      {"percentages: its prompt", nullptr, Item("mnuPercentuali"), Prompt, Prompting(PercentPrompt)},
      {"percentages: the prompt goes after the picks", KeepingPrompt(prompt, Item("mnuPercentuali")), TwoPicks, Kept(prompt),
       PromptGone},
  };
  // The engines split the day's histograms at the fixture's division time.
  CurProfile.GLineareIstDivision = test::kFixtureCloseTime;
  ExpectEachShownAtOnce([this] { return OpenLine(); }, cases);
}

// The bar chart's study tools go through the same prompt and markers.
TEST_F(ToolsWindowTest, EachBarChartToolShowsItsResultAtOnceWithoutTrades) {
  auto twoBars = [](TfrmContainer&, TfraGBase& f) {
    auto& b = dynamic_cast<TfraGHLOC&>(f);
    for (const double i : {250, 280}) {
      const QPoint p(static_cast<int>(b.BarAxis()->coordToPixel(i)), b.PriceAxis()->axisRect()->rect().center().y());
      QTest::mousePress(f.Chart(), Qt::RightButton, {}, p);
      QTest::mouseRelease(f.Chart(), Qt::RightButton, {}, p);
    }
  };
  auto prompt = std::make_shared<QRect>();
  auto price = [](TfraGBase& f) { return dynamic_cast<TfraGHLOC&>(f).PriceAxis()->axisRect()->outerRect(); };
  const std::vector<TCommandCase> cases = {
      {"regression: its prompt", nullptr, Item("mnuRetteRegr"), Prompt, Prompting(RegressionPrompt)},
      {"regression: the channel after the picks", Item("mnuRetteRegr"), twoBars, price,
       [](TfraGBase& f) { return f.TrendLineTool()->Count() == 3 && PromptGone(f); }},
      {"percentages: its prompt", nullptr, Item("mnuPercentuali"), Prompt, Prompting(PercentPrompt)},
      {"percentages: the prompt goes after the picks",
       KeepingPrompt(prompt, Item("mnuPercentuali")), twoBars, Kept(prompt), PromptGone},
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
