// The base frame's drawing tools on the offscreen platform: the user-line commands and
// the mouse, the four exclusive line modes, the regression channel, the cursor, the
// colour schemes, the price formats, the tool-bar switch, and the texts of the
// percentage tool and the gap list.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>

#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "ChartAxisOptions.h"
#include "TestFrameContext.h"
#include "ChartColorScheme.h"
#include "ChartNumbers.h"
#include "ChartTestKit.h"
#include "ChartWindow.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "FrameToolTexts.h"
#include "GapList.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTestChartWindow.h"
#include "TTestFrame.h"
#include "TTrendLineTool.h"
#include "dispatch/SelectedGraph.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "util/DateTimeSerial.h"
#include "support/NamedChild.h"

namespace qv {
namespace {

using qvtest::TTestFrame;

// What the frame hands to the shell's windows.
class TRecordingShell final : public IFrameShell {
 public:
  // The last caption, lines and width handed over, with counts of the calls. ShowList and
  // ShowAdditionalInfo both overwrite Caption and Lines, so only the most recent call of either is
  // visible.
  std::string Caption;
  std::vector<std::string> Lines;
  int Width = 0;
  int Lists = 0;
  int Infos = 0;
  // The key is "K" followed by the style number, for example style 3 gives "K3". The alarm and
  // chart-window calls that follow do nothing here.
  std::string MakeWindowKey(std::int32_t Style) override { return "K" + std::to_string(Style); }
  void EditChartAlarms(const std::string&, std::function<void()>) override {}
  void OpenChartWindow(const TSelectedGraph&, const std::function<void(IChartWindow&, TfraGBase*)>&) override {}
  // Counts into Infos and leaves Width as the last ShowList set it.
  void ShowAdditionalInfo(const std::string& caption, const std::vector<std::string>& lines) override {
    ++Infos;
    Caption = caption;
    Lines = lines;
  }
  // Counts into Lists and records the width as well as the lines and caption.
  void ShowList(const std::vector<std::string>& lines, const std::string& caption, int width) override {
    ++Lists;
    Lines = lines;
    Caption = caption;
    Width = width;
  }
};

// Each test starts with a line-chart frame whose shell calls reach the recording shell.
class FrameToolsTest : public ::testing::Test {
 protected:
  // The application object comes first because widgets need it. The shell is installed before the
  // frame is made, so the frame's calls land in it.
  void SetUp() override {
    qvtest::GuiApp();
    InstallFrameShell(&shell);
    frame = Make(LINEARE);
  }
  // The frame is destroyed while the shell is still installed, and only then is the shell removed.
  void TearDown() override {
    frame.reset();
    InstallFrameShell(nullptr);
  }

  // Builds a shown 600x400 frame for symbol FDAX with x from 0 to 1000 and y from 0 to 200. The
  // replot lays the axis rect out, so the coordinate-to-pixel mapping that Pixel uses matches what
  // the chart shows.
  static std::unique_ptr<TTestFrame> Make(GStyle style) {
    std::unique_ptr<TTestFrame> f(CreateFrame<TTestFrame>(nullptr, style, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = style;
    request.Symbol = qvtest::Instrument("FDAX");
    f->SetSelectedGraph(request);
    f->resize(600, 400);
    f->Chart()->xAxis->setRange(0, 1000);
    f->Chart()->yAxis->setRange(0, 200);
    f->show();
    f->Chart()->replot();
    return f;
  }

  TTrendLineTool& Lines() { return *frame->TrendLineTool(); }
  // Appends a line from a to b through the tool's AddLineLike, with -1 as its first argument.
  QCPItemLine* Add(QPointF a, QPointF b) { return Lines().AddLineLike(-1, a, b); }
  // Maps plot coordinates to chart-widget pixels through the two axes. The mouse helpers therefore
  // aim in data units.
  QPointF Pixel(QPointF coords) const {
    return {frame->Chart()->xAxis->coordToPixel(coords.x()), frame->Chart()->yAxis->coordToPixel(coords.y())};
  }
  // Press and move carry the left button in the held-buttons state. A release carries none,
  // because the button has just been let go. sendEvent delivers the event synchronously, so the
  // chart has reacted by the time this returns.
  void Mouse(QEvent::Type type, QPointF coords) {
    const QPointF at = Pixel(coords);
    QMouseEvent e(type, at, frame->Chart()->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->Chart(), &e);
  }
  // A single move between press and release. When from equals to, this is a click with no drag.
  void Draw(QPointF from, QPointF to) {
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, to);
    Mouse(QEvent::MouseButtonRelease, to);
  }

  TRecordingShell shell;
  std::unique_ptr<TTestFrame> frame;
};

using Ends = std::pair<QPointF, QPointF>;

// The endpoints of every line, in the tool's index order.
std::vector<Ends> AllLines(TTrendLineTool& t) {
  std::vector<Ends> out;
  for (int i = 0; i < t.Count(); ++i) out.emplace_back(t.Start(i), t.End(i));
  return out;
}

// The ASSERT on the sizes returns only from this helper, so the test goes on but skips the
// per-line checks. Each coordinate must then match within 1e-9.
void ExpectNear(const std::vector<Ends>& got, const std::vector<Ends>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first.x(), want[i].first.x(), 1e-9) << "line " << i;
    EXPECT_NEAR(got[i].first.y(), want[i].first.y(), 1e-9) << "line " << i;
    EXPECT_NEAR(got[i].second.x(), want[i].second.x(), 1e-9) << "line " << i;
    EXPECT_NEAR(got[i].second.y(), want[i].second.y(), 1e-9) << "line " << i;
  }
}

// Tags as the table uses them: 1 deletes all, 2 deletes the selected line, 3 copies, 5 adds a
// channel, 6 adds speed lines, 7 levels the last line. Any other tag leaves the lines alone.
TEST_F(FrameToolsTest, TrendLineCommandsAsATable) {
  struct Case {
    const char* name;
    GStyle style;
    std::vector<Ends> start;
    int selected;
    int tag;
    std::vector<Ends> want;
  };
  // a to b rises 20 over 200 x units; a to h is level at 100.
  const QPointF a(500, 100), b(700, 120), h(700, 100);
  // Worked numbers: on a line chart a copy shifts left by 100 (500 to 400), on a bar chart by 3
  // (500 to 497). A level channel line is also lowered 1 %, so 100 becomes 99. Speed lines end at
  // x 700 at 120 - 0.66*20 = 106.8 and 120 - 0.33*20 = 113.4. For the falling line they end at 100
  // + 13.2 and 100 + 6.6. Tag 7 sets the end's y to the start's, so (700,120) becomes (700,100).
  const std::vector<Case> cases{
      {"copy with nothing selected", LINEARE, {{a, b}}, -1, 3, {{a, b}}},
      {"copy on a line chart: 100 points left", LINEARE, {{a, b}}, 0, 3, {{a, b}, {{400, 100}, {600, 120}}}},
      {"copy on a bar chart: 3 bars left", CVBARS_A, {{a, b}}, 0, 3, {{a, b}, {{497, 100}, {697, 120}}}},
      {"delete the selected line", LINEARE, {{a, b}, {a, h}}, 0, 2, {{a, h}}},
      {"delete with nothing selected", LINEARE, {{a, b}}, -1, 2, {{a, b}}},
      {"delete every line", LINEARE, {{a, b}, {a, h}}, 0, 1, {}},
      {"channel of a sloped line", LINEARE, {{a, b}}, -1, 5, {{a, b}, {{400, 100}, {600, 120}}}},
      {"channel of a horizontal line lowered 1 %", LINEARE, {{a, h}}, -1, 5, {{a, h}, {{400, 99}, {600, 99}}}},
      {"speed lines of a rising line", LINEARE, {{a, b}}, -1, 6,
       {{a, b}, {a, {700, 120 - 0.66 * 20}}, {a, {700, 120 - 0.33 * 20}}}},
      {"speed lines of a falling line", LINEARE, {{b, {900, 100}}}, -1, 6,
       {{b, {900, 100}}, {b, {900, 100 + 0.66 * 20}}, {b, {900, 100 + 0.33 * 20}}}},
      {"speed lines of a horizontal line", LINEARE, {{a, h}}, -1, 6, {{a, h}, {a, h}, {a, h}}},
      {"make the last line horizontal", LINEARE, {{a, b}}, -1, 7, {{a, {700, 100}}}},
      {"channel without lines", LINEARE, {}, -1, 5, {}},
      {"speed lines without lines", LINEARE, {}, -1, 6, {}},
      {"horizontal without lines", LINEARE, {}, -1, 7, {}},
      {"an unknown tag", LINEARE, {{a, b}}, 0, 42, {{a, b}}},
  };
  // Each case replaces the fixture's frame with a fresh one of its style, so lines never carry
  // over. Select(-1) stands for nothing selected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame = Make(c.style);
    for (const auto& [from, to] : c.start) Add(from, to);
    Lines().Select(c.selected);
    frame->TrendLineCommand(c.tag);
    ExpectNear(AllLines(Lines()), c.want);
  }
}

// The channel copy is drawn white. Tag -1 switches the tool off and hides its lines, and tag 0
// switches it back on and shows them again.
TEST_F(FrameToolsTest, ChannelCopyIsWhiteAndToolSwitchesOnAndOff) {
  Add({500, 100}, {700, 120});
  frame->TrendLineCommand(5);
  EXPECT_EQ(Lines().Line(1)->pen().color(), QColor(Qt::white));
  frame->TrendLineCommand(-1);
  EXPECT_FALSE(Lines().Active());
  EXPECT_FALSE(Lines().Line(0)->visible());
  frame->TrendLineCommand(0);
  EXPECT_TRUE(Lines().Active());
  EXPECT_TRUE(Lines().Line(1)->visible());
}

TEST_F(FrameToolsTest, TheMouseDrawsSelectsDragsAndErases) {
  Draw({100, 50}, {300, 150});
  ASSERT_EQ(Lines().Count(), 1);
  // Drawn in plot coordinates, to the pixel's precision.
  EXPECT_NEAR(Lines().Start(0).x(), 100, 2);
  EXPECT_NEAR(Lines().End(0).y(), 150, 1);

  // A click without a move draws nothing.
  Draw({800, 20}, {800, 20});
  EXPECT_EQ(Lines().Count(), 1);

  // A press on the middle of the line selects it and drags it whole.
  Draw({200, 100}, {300, 110});
  ASSERT_EQ(Lines().Count(), 1);
  EXPECT_EQ(Lines().Selected(), 0);
  // The press at (200,100) is the midpoint of (100,50)-(300,150). The drag of (+100,+10) gives a
  // start of (200,60) and an end of (400,160). The x tolerances are wider because 1000 x units
  // share fewer pixels than 200 y units.
  EXPECT_NEAR(Lines().Start(0).x(), 200, 3);
  EXPECT_NEAR(Lines().Start(0).y(), 60, 1);
  EXPECT_NEAR(Lines().End(0).x(), 400, 3);

  // A press on an end moves that end only.
  Draw({400, 160}, {500, 160});
  // Only the end moves, from (400,160) to (500,160); the start stays at x 200.
  EXPECT_NEAR(Lines().Start(0).x(), 200, 3);
  EXPECT_NEAR(Lines().End(0).x(), 500, 3);

  // In the eraser mode a picked line goes.
  frame->SetEraserMode(true);
  // (350,110) lies on the line from (200,60) to (500,160): 60 + 150/300*100 = 110.
  Mouse(QEvent::MouseButtonPress, {350, 110});
  Mouse(QEvent::MouseButtonRelease, {350, 110});
  EXPECT_EQ(Lines().Count(), 0);

  // An inactive tool draws nothing.
  frame->SetEraserMode(false);
  frame->TrendLineCommand(-1);
  Draw({100, 50}, {300, 150});
  EXPECT_EQ(Lines().Count(), 0);
}

// Each case sets all three modes explicitly and turns on at most one, so no mode is left over from
// a previous case.
TEST_F(FrameToolsTest, ANewLineFollowsTheMode) {
  struct Case {
    const char* name;
    bool channel, speed, horizontal;
    int lines;
    bool lastHorizontal;
  };
  for (const Case& c : {Case{"single", false, false, false, 1, false}, Case{"channel", true, false, false, 2, false},
                        Case{"speed lines", false, true, false, 3, false},
                        Case{"horizontal", false, false, true, 1, true}}) {
    SCOPED_TRACE(c.name);
    frame = Make(LINEARE);
    frame->SetChannelMode(c.channel);
    frame->SetSpeedLinesMode(c.speed);
    frame->SetHorizontalMode(c.horizontal);
    Draw({400, 50}, {600, 150});
    ASSERT_EQ(Lines().Count(), c.lines);
    const int last = Lines().Count() - 1;
    // Exact equality: a level line has an identical y at both ends.
    EXPECT_EQ(Lines().Start(last).y() == Lines().End(last).y(), c.lastHorizontal);
  }
}

TEST_F(FrameToolsTest, LineModeImagesAreExclusive) {
  TfraGBase& f = *frame;
  struct Case {
    QLabel* clicked;
    bool single, channel, horizontal, eraser;
  };
  // Looks the frame's labels up by object name.
  const auto image = [&f](const char* name) { return qvtest::Child<QLabel>(f, name); };
  // The cases run in order, and each one starts from the state the previous one left. For example,
  // clicking ImgGommaON after the eraser was lit leaves no mode lit at all.
  const std::vector<Case> cases{
      {image("ImgCanaleOFF"), false, true, false, false},   {image("ImgTrendOrizOFF"), false, false, true, false},
      {image("ImgGommaOFF"), false, false, false, true},    {image("ImgGommaON"), false, false, false, false},
      {image("ImgSingolaOFF"), true, false, false, false},  {image("ImgSingolaON"), false, false, false, false},
      {image("ImgCanaleOFF"), false, true, false, false},   {image("ImgCanaleON"), false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clicked->objectName().toStdString());
    // Through the image's own click.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(c.clicked, &up);
    EXPECT_EQ(f.ChannelMode(), c.channel);
    EXPECT_EQ(f.HorizontalMode(), c.horizontal);
    EXPECT_EQ(f.EraserMode(), c.eraser);
    // For each mode the ON image shows exactly when the mode is lit and the OFF image otherwise.
    // The single mode is checked only through its images.
    const std::tuple<QLabel*, QLabel*, bool> pairs[] = {{image("ImgSingolaON"), image("ImgSingolaOFF"), c.single},
                                                        {image("ImgCanaleON"), image("ImgCanaleOFF"), c.channel},
                                                        {image("ImgTrendOrizON"), image("ImgTrendOrizOFF"), c.horizontal},
                                                        {image("ImgGommaON"), image("ImgGommaOFF"), c.eraser}};
    for (const auto& [on, off, lit] : pairs) {
      EXPECT_EQ(!on->isHidden(), lit) << on->objectName().toStdString();
      EXPECT_EQ(!off->isHidden(), !lit) << off->objectName().toStdString();
    }
  }
}

TEST_F(FrameToolsTest, PopupSwitchAndItsTimer) {
  frame->Chart()->setContextMenuPolicy(Qt::CustomContextMenu);  // the chart window's menu
  qvtest::Child<QLabel>(frame, "ImgTrendSI")->show();
  // With the sender ImgTrendSI the switch turns popups off: SI hides, NO shows, and the chart's
  // menu policy becomes PreventContextMenu. With ImgTrendNO it restores CustomContextMenu.
  frame->ImgTrendSIClick(qvtest::Child<QLabel>(frame, "ImgTrendSI"));
  EXPECT_TRUE(qvtest::Child<QLabel>(frame, "ImgTrendSI")->isHidden());
  EXPECT_FALSE(qvtest::Child<QLabel>(frame, "ImgTrendNO")->isHidden());
  EXPECT_FALSE(frame->PopupWanted());
  EXPECT_EQ(frame->Chart()->contextMenuPolicy(), Qt::PreventContextMenu);
  frame->ImgTrendSIClick(qvtest::Child<QLabel>(frame, "ImgTrendNO"));
  EXPECT_TRUE(frame->PopupWanted());
  EXPECT_EQ(frame->Chart()->contextMenuPolicy(), Qt::CustomContextMenu);
  // A mouse tool switches the menu off for a while; the timer gives it back once.
  frame->Chart()->setContextMenuPolicy(Qt::PreventContextMenu);
  // The timer is started and its slot is called directly. The slot must stop the timer and give
  // the menu policy back.
  qvtest::Child<QTimer>(frame, "tmrPopUp")->start();
  frame->tmrPopUpTimer();
  EXPECT_FALSE(qvtest::Child<QTimer>(frame, "tmrPopUp")->isActive());
  EXPECT_EQ(frame->Chart()->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(FrameToolsTest, RegressionChannelIsThreeParallelLines) {
  // With 0.5 and 100 the middle line is y = 0.5x + 100: 105 at x 10 and 115 at x 30. The two other
  // lines sit 4 below (101, 111) and 4 above (109, 119), in that order.
  frame->DrawRegressionChannel(10, 30, 0.5, 100, 4);
  ExpectNear(AllLines(Lines()), {{{10, 105}, {30, 115}}, {{10, 101}, {30, 111}}, {{10, 109}, {30, 119}}});
}

TEST_F(FrameToolsTest, AnnotationAndRangeMarkers) {
  frame->ShowAnnotation("Selezionare i due punti della retta di regressione");
  EXPECT_TRUE(frame->AnnotationTool()->Active());
  EXPECT_EQ(frame->AnnotationTool()->Text(), "Selezionare i due punti della retta di regressione");
  frame->HideAnnotation();
  EXPECT_FALSE(frame->AnnotationTool()->Active());
  EXPECT_TRUE(frame->AnnotationTool()->Text().isEmpty());
  EXPECT_FALSE(frame->RangeMarker(0)->Active());  // off from the start
  frame->ShowRangeMarkers(true);
  EXPECT_TRUE(frame->RangeMarkersOn());
  EXPECT_TRUE(frame->RangeMarker(0)->Active() && frame->RangeMarker(1)->Active());
  frame->ShowRangeMarkers(false);
  EXPECT_FALSE(frame->RangeMarker(0)->Active() || frame->RangeMarker(1)->Active());
}

// The annotation's box stands at its corner or at the first place below it where no
// widget laid over the chart lies under it, whatever widgets there are: checked against
// that rule over random rows of widgets (the seed is printed).
TEST(AnnotationPlace, TheFirstFreePlaceBelowItsCorner) {
  qvtest::GuiApp();
  // Derived from gtest's random seed, so rerunning with the same --gtest_random_seed replays the
  // same widgets. The unsigned product wraps modulo 2^32.
  const unsigned seed = static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()) * 7919u + 17u;
  std::printf("AnnotationPlace seed %u\n", seed);
  std::mt19937 random(seed);
  // Both bounds are inclusive.
  auto draw = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  TChart chart;
  // The 2000-pixel height leaves room below every drawn widget, whose tops reach 300 and whose
  // heights reach 60.
  chart.resize(900, 2000);
  auto* tool = new TAnnotationTool(chart);
  chart.AddTool(tool);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // Owns this round's widgets and deletes them at the end of the round. Each round therefore
    // starts with a bare chart.
    std::vector<std::unique_ptr<QWidget>> over;
    const int count = draw(0, 8);
    for (int i = 0; i < count; ++i) {
      auto w = std::make_unique<QWidget>(&chart);
      w->setGeometry(draw(0, 600), draw(0, 300), draw(1, 300), draw(1, 60));
      w->setVisible(draw(0, 4) > 0);  // a hidden one is no obstacle
      over.push_back(std::move(w));
    }
    // Between 1 and 90 copies of 'x', so the box width varies from round to round.
    tool->SetText(QString(draw(1, 90), QChar('x')));
    tool->SetActive(true);
    const QRect box = tool->BoxRect();
    ASSERT_FALSE(box.isEmpty());
    // The rule: the lowest top among the corner and the places just below a shown widget
    // where the box, with its pen and the gap above it, meets none.
    auto free = [&](int top) {
      const QRect at =
          QRect(QPoint(TAnnotationTool::Left, top), box.size()).adjusted(-1, -1 - TAnnotationTool::Gap, 1, 1);
      for (const auto& w : over)
        if (!w->isHidden() && w->geometry().intersects(at)) return false;
      return true;
    };
    // The expected top stays at the int maximum until a free place is found. The corner wins when
    // it is free.
    int expected = std::numeric_limits<int>::max();
    if (free(TAnnotationTool::Top)) expected = TAnnotationTool::Top;
    for (const auto& w : over) {
      // QRect::bottom() is top + height - 1. A widget at y 40 with height 20 has bottom 59, which
      // gives a top of 61 + Gap. Growing by 1 + Gap then puts the checked area's top at 60, the
      // first row below the widget.
      const int top = w->geometry().bottom() + 2 + TAnnotationTool::Gap;
      // Only places below the corner count, and the lowest free one is kept.
      if (!w->isHidden() && top > TAnnotationTool::Top && top < expected && free(top)) expected = top;
    }
    EXPECT_EQ(box.left(), TAnnotationTool::Left);
    EXPECT_EQ(box.top(), expected);
    // Switched off each round, so the next round's placement starts anew.
    tool->SetActive(false);
  }
}

TEST_F(FrameToolsTest, CursorModes) {
  // The qualified call runs TfraGBase's own SetCursorMode with no virtual dispatch to TTestFrame.
  // Mode 5 turns the cursor off, makes it vertical only and inactive. Mode 0 restores a full,
  // active cursor.
  frame->TfraGBase::SetCursorMode(5);
  EXPECT_TRUE(frame->CursorOff());
  EXPECT_TRUE(frame->CursorTool()->VerticalOnly());
  EXPECT_FALSE(frame->CursorTool()->Active());
  frame->TfraGBase::SetCursorMode(0);
  EXPECT_FALSE(frame->CursorOff());
  EXPECT_FALSE(frame->CursorTool()->VerticalOnly());
  EXPECT_TRUE(frame->CursorTool()->Active());
}

TEST_F(FrameToolsTest, DecimalsGiveThePriceFormats) {
  struct Case {
    int n;
    const char* format;
    const char* longFormat;
  };
  // From 0 to 9 decimals the format has that many '#', except that 0 gives the default "0.####".
  // Values of 10, 12 and -1 also fall back to that default. The long format always has one more
  // '#'. Decimals() returns the value as set, even out of range.
  for (const Case& c : {Case{0, "0.####", "0.#####"}, Case{2, "0.##", "0.###"}, Case{9, "0.#########", "0.##########"},
                        Case{10, "0.####", "0.#####"}, Case{12, "0.####", "0.#####"}, Case{-1, "0.####", "0.#####"}}) {
    frame->SetDecimals(c.n);
    EXPECT_EQ(frame->Decimals(), c.n);
    EXPECT_EQ(frame->PriceFormat(), c.format) << c.n;
    EXPECT_EQ(frame->PriceFormatLong(), c.longFormat) << c.n;
  }
}

// Reads the low byte as red, the next as green and the third as blue. Ref(0x4080FF) is
// QColor(255,128,64).
QColor Ref(std::uint32_t bbggrr) {
  return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                static_cast<int>((bbggrr >> 16) & 0xFF));
}

TEST_F(FrameToolsTest, ColourSchemeThereAndBack) {
  struct Case {
    std::uint32_t start, white, back;
  };
  // Each start colour goes to its white-scheme value and back again in the black scheme. The last
  // one is left alone in both.
  const std::vector<Case> cases{
      {0xFFFFFF, 0x000000, 0xFFFFFF}, {0x00FFFF, 0x4080FF, 0x00FFFF}, {0x80FFFF, 0x0080FF, 0x80FFFF},
      {0xFFFF80, 0xFF8000, 0xFFFF80}, {0xC0C0C0, 0xFF0000, 0xC0C0C0},
      {0x00FF00, 0x00FF00, 0x00FF00},  // lime is not in the table
  };
  std::vector<QCPGraph*> graphs;
  for (const Case& c : cases) {
    graphs.push_back(frame->Chart()->addGraph());
    graphs.back()->setPen(QPen(Ref(c.start)));
  }
  Add({1, 1}, {2, 2});
  // The white scheme also turns the axes and the user lines black.
  frame->TfraGBase::SetColorScheme(WhiteScheme);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(graphs[i]->pen().color(), Ref(cases[i].white)) << i;
  EXPECT_EQ(frame->Chart()->xAxis->tickLabelColor(), QColor(Qt::black));
  EXPECT_EQ(frame->Chart()->yAxis->basePen().color(), QColor(Qt::black));
  EXPECT_EQ(Lines().Line(0)->pen().color(), QColor(Qt::black));
  // What the user sees: a white plot area.
  const QImage white = frame->Chart()->toPixmap(400, 300).toImage();
  const QRect plot = frame->Chart()->axisRect()->rect();
  EXPECT_EQ(white.pixelColor(plot.center()), QColor(Qt::white));

  frame->TfraGBase::SetColorScheme(BlackScheme);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(graphs[i]->pen().color(), Ref(cases[i].back)) << i;
  EXPECT_EQ(frame->Chart()->xAxis->tickLabelColor(), QColor(Qt::white));
  EXPECT_EQ(Lines().Line(0)->pen().color(), QColor(Qt::white));
  // A series that starts in a white-scheme colour changes in the black scheme.
  QCPGraph* blue = frame->Chart()->addGraph();
  // 0xFF8000 is the white-scheme value of 0xFFFF80, so the black scheme maps it back to 0xFFFF80.
  blue->setPen(QPen(Ref(0xFF8000)));
  frame->TfraGBase::SetColorScheme(BlackScheme);
  EXPECT_EQ(blue->pen().color(), Ref(0xFFFF80));
  // Other values change nothing.
  frame->TfraGBase::SetColorScheme(2);
  EXPECT_EQ(blue->pen().color(), Ref(0xFFFF80));
}

TEST_F(FrameToolsTest, AxesAutomaticAndTitleColour) {
  // Turning automatic off clears all three flags. Turning it back on sets Automatic but leaves
  // AutomaticMinimum false.
  frame->SetAxesAutomatic(false);
  const TAxisAutomatic a = AxisAutomatic(frame->Chart()->xAxis);
  EXPECT_FALSE(a.Automatic);
  EXPECT_FALSE(a.AutomaticMaximum);
  EXPECT_FALSE(a.AutomaticMinimum);
  frame->SetAxesAutomatic(true);
  EXPECT_TRUE(AxisAutomatic(frame->Chart()->xAxis).Automatic);
  EXPECT_FALSE(AxisAutomatic(frame->Chart()->xAxis).AutomaticMinimum);
  frame->Chart()->Title()->setText("FDAX");
  // The title colour goes to both the title text and the x axis label.
  frame->SetTitleColor(Ref(0xFF8000));
  EXPECT_EQ(frame->Chart()->Title()->textColor(), Ref(0xFF8000));
  EXPECT_EQ(frame->Chart()->xAxis->labelColor(), Ref(0xFF8000));
}

TEST_F(FrameToolsTest, ToolBarSwitchHandsTheVisibleCountOver) {
  qvtest::TTestChartWindow window;
  QSpinBox count;
  // The window's own visible-count box: range 5 to 5000, step 25, value 300.
  window.count = &count;
  count.setRange(5, 5000);
  count.setSingleStep(25);
  count.setValue(300);
  frame->SetChartWindow(&window);
  TSelectedGraph request = frame->SelectedGraph();
  request.Info.ToolBarVisible = false;
  frame->SetSelectedGraph(request);
  frame->TfraGBase::ApplyViewSettings();  // a window saved with its tool bar hidden
  EXPECT_FALSE(window.toolBar);
  // With the window's tool bar hidden, the frame shows its own count box, copying the value 300
  // and the step 25.
  EXPECT_TRUE(qvtest::Child<QLabel>(frame, "ImgHideToolB")->isHidden());
  EXPECT_FALSE(qvtest::Child<QLabel>(frame, "ImgShowToolB")->isHidden());
  EXPECT_FALSE(qvtest::Child<QWidget>(frame, "pnlRecVisible")->isHidden());
  EXPECT_EQ(qvtest::Child<QSpinBox>(frame, "UpdTicks")->value(), 300);
  EXPECT_EQ(qvtest::Child<QSpinBox>(frame, "UpdTicks")->singleStep(), 25);
  qvtest::Child<QSpinBox>(frame, "UpdTicks")->setValue(550);
  // Showing the bar again hides the frame's panel and hands the frame's 550 back to the window's
  // box.
  frame->ImgHideToolBClick(qvtest::Child<QLabel>(frame, "ImgShowToolB"));
  EXPECT_TRUE(window.toolBar);
  EXPECT_TRUE(qvtest::Child<QWidget>(frame, "pnlRecVisible")->isHidden());
  EXPECT_EQ(count.value(), 550);
  // window and count are locals destroyed when the test ends, while the fixture's frame lives on
  // until TearDown. The frame's pointer to the window is therefore cleared first.
  frame->SetChartWindow(nullptr);
}

TEST_F(FrameToolsTest, LastPointIndexCountsSeriesZero) {
  // -1 with an empty price series; with three points, the last index is 2.
  EXPECT_EQ(frame->LastPointIndex(), -1);
  frame->PriceGraph()->setData({0, 1, 2}, {5, 6, 7});
  EXPECT_EQ(frame->LastPointIndex(), 2);
}

TEST(PercentToolLines, WithAndWithoutLast) {
  // Worked numbers: diff 110 - 100 = 10. The levels are 100 + 2*10 = 120, 100 + 1.618*10 = 116.18,
  // 106.18, 105 and 103.82. Below them are 110 - 1.618*10 = 93.82 and 110 - 2*10 = 90, labelled
  // (-2).
  const auto noLast = PercentToolLines("High", "Low", 110, 100, 0, "0.##");
  EXPECT_EQ(noLast, (std::vector<std::string>{"High : 110", "Low : 100", "Diff : 10", "10 / 110 = 9.09%",
                                              "10 / 100 = 10%", "120(2) - 116.18(1.618)",
                                              "106.18(.618) - 105(.5) - 103.82(.382)", "93.82(1.618) - 90(-2)"}));
  // With a last price of 104, eight more lines appear: the distances 6 from the high and 4 from
  // the low, each as a percentage of its own price and of 104. The percentages keep two decimals
  // even with the "0.#" format.
  const auto withLast = PercentToolLines("A", "B", 110, 100, 104, "0.#");
  ASSERT_EQ(withLast.size(), 16u);
  EXPECT_EQ(withLast[5], "___ Last : 104 ____");
  EXPECT_EQ(withLast[6], "Diff da High (abs) : 110 : 6");
  EXPECT_EQ(withLast[7], "6 / 110 = 5.45%");
  EXPECT_EQ(withLast[8], "6 / 104 = 5.77%");
  EXPECT_EQ(withLast[9], "Diff da Low (abs) : 100 : 4");
  EXPECT_EQ(withLast[10], "4 / 100 = 4%");
  EXPECT_EQ(withLast[11], "4 / 104 = 3.85%");
  EXPECT_EQ(withLast[12], "__________");
  // A price of 0 gives no infinite percentage.
  const auto zero = PercentToolLines("H", "L", 5, 0, 0, "0.##");
  EXPECT_EQ(zero[4], "5 / 0 = ---%");
}

TEST_F(FrameToolsTest, PercentToolOpensTheInformationWindow) {
  frame->SetDecimals(2);
  // Two decimals give "0.##". With no last price the window receives the eight lines, under a
  // caption built from the symbol FDAX.
  frame->ShowPercentTool("Max", "Min", 110, 100, 0);
  EXPECT_EQ(shell.Infos, 1);
  EXPECT_EQ(shell.Caption, "FDAX :Tool Percentuale");
  EXPECT_EQ(shell.Lines.size(), 8u);
}

// Bars with their times on consecutive days from 2 March 2026.
void SetBars(TCalcClass& c, std::vector<double> high, std::vector<double> low, std::vector<double> high2 = {},
             std::vector<double> low2 = {}) {
  // The count follows the high array's length. Second-session arrays left empty become zeros of
  // the same length. Bar i is dated i days after the first encoded date.
  c.BarCount = static_cast<std::int32_t>(high.size());
  c.BarHigh = std::move(high);
  c.BarLow = std::move(low);
  c.BarHigh2 = high2.empty() ? std::vector<double>(c.BarHigh.size(), 0) : std::move(high2);
  c.BarLow2 = low2.empty() ? std::vector<double>(c.BarHigh.size(), 0) : std::move(low2);
  c.BarTime.clear();
  for (std::size_t i = 0; i < c.BarHigh.size(); ++i)
    c.BarTime.push_back(EncodeDate(2026, 3, 2) + static_cast<double>(i));
}

TEST_F(FrameToolsTest, GapListAsATable) {
  struct Case {
    const char* name;
    bool plain;
    std::vector<double> high, low, high2, low2;
    std::vector<std::string> want;
  };
  // A gap up is a bar whose low lies above the previous bar's high. In case 2 the later low 9.5
  // falls below 10, so the gap is closed and not listed. In case 3 the lowest low from the gap bar
  // on (12, 11, 13) is 11, dated 04/03. A gap down stays listed when the nearest high only equals
  // the previous low (9 and 9). In case 6 the plain lows 9.5 and 10 show no gap, but
  // second-session high 10 against low 12 does, and its nearest low is 12 on the gap bar itself.
  const std::vector<Case> cases{
      {"no bars", true, {}, {}, {}, {}, {}},
      {"a gap up closed by a later low below the previous high", true, {10, 14, 15}, {9, 12, 9.5}, {}, {}, {}},
      {"an open gap up: the lowest later low and its date", true, {10, 14, 15, 16}, {9, 12, 11, 13}, {}, {},
       {"03/03/2026 GapUp  High(t-1) 10 Low più vicino 11 del 04/03/2026"}},
      {"an open gap down: the highest later high", true, {10, 8, 9}, {9, 7, 7.5}, {}, {},
       {"03/03/2026 GapDown  Low(t-1) 9 High più vicino 9 del 04/03/2026"}},
      {"two sessions: the second session hides the plain gap", false, {10, 14}, {9, 12}, {11.5, 11.5}, {9, 11}, {}},
      {"two sessions: a gap only between second sessions", false, {10, 14, 15}, {9, 9.5, 10}, {10, 14, 15},
       {9, 12, 13}, {"03/03/2026 GapUp  High(t-1) 10 Low più vicino 12 del 03/03/2026"}},
      {"plain mode ignores the second session", true, {10, 14, 15}, {9, 9.5, 10}, {10, 14, 15}, {9, 12, 13}, {}},
  };
  // Two decimals give "0.##", so 11 prints as "11" and 9.5 as "9.5".
  frame->SetDecimals(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBars(*frame->Engine(), c.high, c.low, c.high2, c.low2);
    // The test expects the list to reach the recording shell, with caption "Lista Gaps" and width
    // 400.
    ShowGapList(frame->Context().Shell(), *frame->Engine(), c.plain, frame->PriceFormat());
    EXPECT_EQ(shell.Lines, c.want);
    EXPECT_EQ(shell.Caption, "Lista Gaps");
    EXPECT_EQ(shell.Width, 400);
  }
  // A count past the arrays reads only what is there.
  SetBars(*frame->Engine(), {10, 14}, {9, 12});
  // Two bars (high 10, then a low of 12) form one open gap up. The count of 50 must not read past
  // them.
  frame->Engine()->BarCount = 50;
  EXPECT_EQ(GapListLines(*frame->Engine(), true, "0").size(), 1u);
}

// The point index under an axis value: towards zero, and a value no index holds stops at
// the ends of the range.
TEST(ChartNumbers, TruncTowardsZero) {
  // Values are cut towards zero: 2.99 gives 2 and -2.99 gives -2. Anything beyond the int32 range,
  // infinities included, clamps to its end. 2147483647.9 gives the maximum, and NaN gives 0.
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  struct Case {
    double x;
    std::int32_t want;
  } cases[] = {
      {0.0, 0},   {2.99, 2},     {-0.5, 0},           {-2.99, -2},  {1e9 + 0.5, 1000000000},
      {1e12, hi}, {-1e12, lo},   {2147483647.9, hi},  {-2147483648.9, lo},
      {std::numeric_limits<double>::infinity(), hi}, {-std::numeric_limits<double>::infinity(), lo},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Trunc(c.x), c.want) << c.x;
}

}  // namespace
}  // namespace qv
