// The intraday bar chart's mouse tools, data window, trend lines, trade and event marks,
// Heikin-Ashi read-out, Market Navigator and chart commands, on generated bars loaded
// through MariaDB, with real mouse events at pixels computed from the axes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ChartStyles.h"
#include "TestFrameContext.h"
#include "ClickPicture.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "FrameToolTexts.h"
#include "TArrayLine.h"
#include "TBarMarks.h"
#include "TBarSeries.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TFrameStatusBar.h"
#include "TTrendLineTool.h"
#include "TfraGHLOC.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/TickFixture.h"
#include "store/ReaderTestSupport.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/Ini.h"
#ifdef QV_TEST_WITH_SHELL
#include "ProfileLayout.h"
#include "support/NamedChild.h"
#endif

namespace qv {
namespace {

using qvtest::TTestClock;
using qvtest::WaitFor;

// The shell's windows, as the frame asked for them.
class TFakeFrameShell final : public IFrameShell {
 public:
  // The fake shell answers every window key with "W1"; the calls it does not record do nothing.
  std::string MakeWindowKey(std::int32_t) override { return "W1"; }
  void EditChartAlarms(const std::string&, std::function<void()>) override {}
  void OpenChartWindow(const TSelectedGraph&, const std::function<void(IChartWindow&, TfraGBase*)>&) override {}
  // Each extra-info window is kept in order, so tests can count them and read the caption and
  // lines of the percentage tool.
  void ShowAdditionalInfo(const std::string& Caption, const std::vector<std::string>& Lines) override {
    info.push_back({Caption, Lines});
  }
  void ShowList(const std::vector<std::string>&, const std::string&, int) override {}
  // Navigator windows are appended, while the rows and the format keep only the last call's
  // values.
  void ShowMarketNavigatorRows(const std::string& Caption, const std::vector<std::string>& Lines,
                               const std::string& Format, RecValues& Values) override {
    navigator.push_back({Caption, Lines});
    navigatorRows = Values;
    navigatorFormat = Format;
  }
  // Each data-window update is kept as caption, names, values; tests index them as 0, 1 and 2.
  void ShowData(const std::string& Caption, const std::string& Names, const std::string& Values) override {
    data.push_back({Caption, Names, Values});
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> info, navigator;
  RecValues navigatorRows;
  std::string navigatorFormat;
  std::vector<std::vector<std::string>> data;
};

// Bars 0 to 149; several tests compute "past the last bar" from this count.
constexpr int kBars = 150;
// The bars lie two days before the fixture's today.
constexpr double kDay = test::kFixtureToday - 2;

// Two-minute bars from 09:00: bar 15 is at 09:30, and bar 149 at 09:00 plus 298 minutes, 13:58.
double BarTimeOf(int i) { return kDay + (9 * 60 + 2 * i) / 1440.0; }

// Closes on a slow wave; two equal highest highs (bars 20 and 30) and two equal lowest
// lows (bars 25 and 35) for the ties of the automatic percentages.
struct GenBar {
  double open, high, low, close;
};
// Bar i opens at the previous close, with high and low half a unit outside the body.
GenBar BarOf(int i) {
  // The close is 100 plus round(20 sin(k/7)) / 4, a quarter-step wave within 100 ± 5; for example
  // k = 0 gives 100.
  auto close = [](int k) { return 100 + std::round(5 * std::sin(k / 7.0) * 4) / 4; };
  const double c = close(i), o = i > 0 ? close(i - 1) : c;
  GenBar b{o, std::max(o, c) + 0.5, std::min(o, c) - 0.5, c};
  // 110 and 90 lie beyond any wave high (at most 105.5) or low (at least 94.5), so each appears
  // exactly twice.
  if (i == 20 || i == 30) b.high = 110;
  if (i == 25 || i == 35) b.low = 90;
  return b;
}

class BarToolsTest : public ::testing::Test {
 protected:
  // Fixes the test clock at noon and installs the fake shell, then points the download folder and
  // the time-zone ini into the temporary directory, keeping the old values for TearDown.
  void SetUp() override {
    qvtest::FixtureNoon(clock);
    InstallFrameShell(&shell);
    ASSERT_TRUE(dir.isValid());
    savedDownload = DownloadDir;
    savedFuso = FusoIni;
    // The download folder is given with a trailing separator.
    DownloadDir = dir.path().toStdString() + "/";
    FusoIni = dir.path().toStdString() + "/QVFuso.ini";
  }
  // Frames are destroyed first, while the store and shell they were built with are still
  // installed; then the globals are put back.
  void TearDown() override {
    frames.clear();
    qvtest::CloseStore();
    InstallFrameShell(nullptr);
    InstallEngineServices({});
    DownloadDir = savedDownload;
    FusoIni = savedFuso;
  }

  // All n bars go in one multi-row INSERT for instrument FIB, with VSI cycling 0 to 4 (bar 3 has
  // VSI 3).
  void StoreBars(int n, const std::string& table) {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    std::string sql = "INSERT INTO " + table + " (CodIB, OP, HI, LO, CL, Data, VSI) VALUES ";
    for (int i = 0; i < n; ++i) {
      const GenBar b = BarOf(i);
      // Rows after the first are preceded by a comma.
      sql += std::string(i ? "," : "") + "('FIB'," + calcfmt::FloatToStr(b.open) + "," + calcfmt::FloatToStr(b.high) +
             "," + calcfmt::FloatToStr(b.low) + "," + calcfmt::FloatToStr(b.close) + "," +
             calcfmt::FloatToStr(BarTimeOf(i)) + "," + std::to_string(i % 5) + ")";
    }
    db->Execute(sql);
  }

  // A loaded bar chart with every bar and a few empty slots right of the last in view,
  // prices from 0 to 120 on the right axis.
  TfraGHLOC& LoadedFrame(int n = kBars, GStyle style = CVBARS_A) {
    // The style chooses the table: barreB for CVBARS_B, barreA otherwise.
    StoreBars(n, style == CVBARS_B ? "barreB" : "barreA");
    std::unique_ptr<TfraGHLOC> f(CreateFrame<TfraGHLOC>(nullptr, style, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = style;
    request.SymbolIndex = 0;
    request.Symbol = SymbolMaster[0];
    f->SetSelectedGraph(request);
    f->Engine()->SetSymbolParameters(request.Symbol);
    f->SetDecimals(2);
    // A fixed widget size keeps the pixel positions computed from the axes the same across runs.
    f->resize(1000, 520);
    f->show();
    // Events are pumped so the shown frame is laid out before the history load starts.
    qvtest::Pump(std::chrono::milliseconds(20));
    // The frame is owned by the fixture; the reference returned stays valid when the vector grows,
    // since the frame itself is on the heap.
    frames.push_back(std::move(f));
    TfraGHLOC& r = *frames.back();
    // The load ends asynchronously; the wait fails the test if it never ends, and the bar count
    // must then equal n.
    r.LoadHistory(SymbolMaster[0]);
    EXPECT_TRUE(WaitFor([&] { return r.LoadEnded(); }));
    EXPECT_EQ(r.Engine()->BarCount, n);
    // The fixed view is set after the load, so every pixel the tests compute comes from these
    // ranges.
    WideView(r);
    return r;
  }

  // The frame's file reads run off the GUI thread: true once the last has shown.
  static bool ReadsDone(const TfraGHLOC& f) { return WaitFor([&] { return !f.ReadsBusy(); }); }

  // The bar axes as the view window sets them.
  static void WideView(TfraGHLOC& f) {
    // All three bar axes span from -1 to BarCount + 10, leaving empty slots right of the last bar
    // for "past the last" clicks.
    for (QCPAxis* a : {f.BarAxis(), f.TopBarAxis(), f.EventAxis()}) a->setRange(-1, f.Engine()->BarCount + 10);
    f.PriceAxis()->setRange(-5, 120);
    f.Chart()->replot();
  }

  // The x is a quarter bar into the bar's slot, so the pixel lies clear of the boundary between
  // two bars; the price defaults to 50.
  static QPointF At(TfraGHLOC& f, double bar, double price = 50) {
    return {f.BarAxis()->coordToPixel(bar + 0.25), f.PriceAxis()->coordToPixel(price)};
  }

  static void Mouse(TfraGHLOC& f, QEvent::Type type, Qt::MouseButton b, QPointF p) {
    // A release holds no button; a press or move holds the given one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(b);
    // A move reports NoButton as its own button, as Qt does for moves.
    QMouseEvent e(type, p, f.Chart()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(f.Chart(), &e);
  }
  static void Click(TfraGHLOC& f, Qt::MouseButton b, QPointF p) {
    Mouse(f, QEvent::MouseButtonPress, b, p);
    Mouse(f, QEvent::MouseButtonRelease, b, p);
  }
  static void Drag(TfraGHLOC& f, QPointF from, QPointF to) {
    Mouse(f, QEvent::MouseButtonPress, Qt::LeftButton, from);
    Mouse(f, QEvent::MouseMove, Qt::LeftButton, to);
    Mouse(f, QEvent::MouseButtonRelease, Qt::LeftButton, to);
  }

  // Writes into the temporary directory, which SetUp made the download folder, so the frame's file
  // reads find these files.
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir.path().toStdString() + "/" + name, std::ios::binary) << text;
  }

  TTestClock clock;
  TFakeFrameShell shell;
  QTemporaryDir dir;
  std::string savedDownload, savedFuso;
  std::unique_ptr<qvtest::TestDatabase> db;
  std::vector<std::unique_ptr<TfraGHLOC>> frames;
};

// ---- two-click tools ----

struct ToolStep {
  Qt::MouseButton button;
  int bar;
  double price;
  // Bar numbers taken after the press; -1 in the percentage case means not taken.
  int first, second;  // the click state after the press
};

struct ToolCase {
  const char* name;
  // Arms the tool and starts its prompt.
  std::function<void(TfraGHLOC&)> arm;
  // Reads the tool's first and second clicked bars.
  std::function<std::pair<int, int>(TfraGHLOC&)> state;
  std::vector<ToolStep> steps;
};

TEST_F(BarToolsTest, EachToolTakesItsClicksByItsRules) {
  QV_SKIP_WITHOUT_TEST_DB();
  const Qt::MouseButton L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
  // Three slots past the last bar, inside the axis range, so the click lands on the chart but on
  // no bar.
  const int past = kBars + 3;
  // First click on bar 0 and past the last ignored; the second at or left of the first
  // and past the last ignored; clicks after both change nothing.
  const std::vector<ToolStep> twoBars = {{L, 10, 50, 0, 0},  {R, 0, 50, 0, 0},   {R, past, 50, 0, 0},
                                         {R, 10, 50, 10, 0}, {R, 10, 50, 10, 0}, {R, 5, 50, 10, 0},
                                         {R, past, 50, 10, 0}, {M, 30, 50, 10, 30}, {R, 40, 50, 10, 30}};
  const ToolCase cases[] = {
      {"regression",
       [](TfraGHLOC& f) {
         f.Pick().Arm(TPickTool::Regression);
         f.StartRegressionTool();
       },
       [](TfraGHLOC& f) { return std::pair<int, int>{f.Pick().First(TPickTool::Regression), f.Pick().Second(TPickTool::Regression)}; }, twoBars},
      {"resistance/support strength",
       [](TfraGHLOC& f) {
         f.Pick().Arm(TPickTool::ForzaResSup);
         f.StartForzaResSupTool();
       },
       [](TfraGHLOC& f) { return std::pair<int, int>{f.Pick().First(TPickTool::Regression), f.Pick().Second(TPickTool::Regression)}; }, twoBars},
      // A first click at price 0 keeps waiting; a click past the last bar is ignored.
      {"percentages",
       [](TfraGHLOC& f) {
         f.Pick().Arm(TPickTool::Percent);
         f.StartPercentTool();
       },
       [](TfraGHLOC& f) {
         const TChartPick& p = f.Pick();
         // A zero price counts as no click, so a click read as price 0 shows as -1 even if a bar
         // was recorded.
         return std::pair<int, int>{p.FirstValue(TPickTool::Percent) != 0 ? p.First(TPickTool::Percent) : -1,
                                    p.SecondValue(TPickTool::Percent) != 0 ? p.Second(TPickTool::Percent) : -1};
       },
       {{L, 5, 50, -1, -1}, {R, past, 50, -1, -1}, {R, 7, 0, -1, -1}, {R, 5, 100, 5, -1}, {R, past, 80, 5, -1},
        {M, 20, 80, 5, 20}}},
  };
  // One frame serves all three cases, so each case must finish with its tool disarmed for the next
  // one.
  TfraGHLOC& f = LoadedFrame();
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm(f);
    EXPECT_TRUE(f.AnnotationTool()->Active());  // the prompt
    for (const ToolStep& s : c.steps) {
      SCOPED_TRACE(std::to_string(s.button) + " at bar " + std::to_string(s.bar));
      QPointF p = At(f, s.bar, s.price);
      // For the zero-price step, the price axis is made symmetric about 0 and the click is put at
      // the pane's vertical middle; the assertion checks that the pixel really maps to exactly 0.
      if (s.price == 0) {
        // Exactly 0: the middle of a range symmetric about 0.
        f.PriceAxis()->setRange(-100, 100);
        f.Chart()->replot();
        p.setY(f.PricePane()->bottom() - f.PricePane()->height() / 2.0);
        ASSERT_EQ(f.PriceAxis()->pixelToCoord(p.y()), 0.0);
      }
      Click(f, s.button, p);
      // The wide view is restored so the following steps map bars and prices as before.
      if (s.price == 0) WideView(f);
      EXPECT_EQ(c.state(f), std::make_pair(s.first, s.second));
    }
    // Once both clicks are taken, the prompt goes away and the pop-up timer runs.
    EXPECT_FALSE(f.AnnotationTool()->Active());
    EXPECT_TRUE(qvtest::Child<QTimer>(f, "tmrPopUp")->isActive());
  }
  // After the three cases, none of the three tools is still armed.
  EXPECT_FALSE(f.Pick().Armed(TPickTool::Regression) || f.Pick().Armed(TPickTool::ForzaResSup) ||
               f.Pick().Armed(TPickTool::Percent));
  // The percentage window: the two bars' times, the clicked prices, the last close.
  ASSERT_EQ(shell.info.size(), 1u);
  // Only the percentage tool opens an info window, so exactly one was recorded.
  EXPECT_EQ(shell.info[0].first, "FIB :Tool Percentuale");
  const TCalcClass& e = *f.Engine();
  // The expected lines are built by PercentToolLines from the times of bars 5 and 20, the two
  // clicked prices and the last bar's close.
  EXPECT_EQ(shell.info[0].second, PercentToolLines(FormatDateTime("dd/mm/yy-hh:nn:ss", e.BarTime[5]),
                                                   FormatDateTime("dd/mm/yy-hh:nn:ss", e.BarTime[20]),
                                                   f.Pick().FirstValue(TPickTool::Percent), f.Pick().SecondValue(TPickTool::Percent),
                                                   e.BarClose[kBars - 1], f.PriceFormat()));
  // The clicked prices come back from pixels, so they match 100 and 80 only within half a unit.
  EXPECT_NEAR(f.Pick().FirstValue(TPickTool::Percent), 100, 0.5);
  EXPECT_NEAR(f.Pick().SecondValue(TPickTool::Percent), 80, 0.5);
}

TEST_F(BarToolsTest, RegressionChannelIsTheClosesLeastSquaresLineAndTheSpreadOfItsResiduals) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  f.Pick().Arm(TPickTool::Regression);
  f.StartRegressionTool();
  // Two right clicks choose bars 12 and 40 as the channel's ends.
  Click(f, Qt::RightButton, At(f, 12));
  Click(f, Qt::RightButton, At(f, 40));
  // Least squares over the closes of bars 12..40, and the sample deviation of the
  // absolute residuals, computed here.
  const int a = 12, b = 40, n = b - a + 1;
  // Means of the bar numbers and closes over n = 29 bars.
  double mx = 0, my = 0;
  for (int x = a; x <= b; ++x) {
    mx += x;
    my += BarOf(x).close;
  }
  mx /= n;
  my /= n;
  double sxx = 0, sxy = 0;
  for (int x = a; x <= b; ++x) {
    sxx += (x - mx) * (x - mx);
    sxy += (x - mx) * (BarOf(x).close - my);
  }
  // Ordinary least squares: slope = sxy / sxx, and the line passes through the point of means.
  const double slope = sxy / sxx, intercept = my - slope * mx;
  std::vector<double> r;
  // Residuals are taken as absolute values before their deviation is computed.
  for (int x = a; x <= b; ++x) r.push_back(std::fabs(slope * x + intercept - BarOf(x).close));
  double mean = 0;
  for (double v : r) mean += v / n;
  double ss = 0;
  for (double v : r) ss += (v - mean) * (v - mean);
  // The sample deviation divides by n - 1, here 28.
  const double width = std::sqrt(ss / (n - 1));
  // The channel is three lines in order: the fitted line, then the line one width below it, then
  // the one a width above.
  ASSERT_EQ(f.TrendLineTool()->Count(), 3);
  const double offsets[] = {0, -width, width};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.TrendLineTool()->Line(i)->start->valueAxis(), f.PriceAxis());  // on the prices
    EXPECT_DOUBLE_EQ(f.TrendLineTool()->Start(i).x(), a);
    EXPECT_DOUBLE_EQ(f.TrendLineTool()->End(i).x(), b);
    EXPECT_NEAR(f.TrendLineTool()->Start(i).y(), intercept + slope * a + offsets[i], 1e-9);
    EXPECT_NEAR(f.TrendLineTool()->End(i).y(), intercept + slope * b + offsets[i], 1e-9);
  }
}

TEST_F(BarToolsTest, StrengthFileIsWrittenUnderASafeNameOnTheClock) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::StatusRecorder status;
  TfraGHLOC& f = LoadedFrame();
  // The slash in the code must not reach the file name; it becomes an underscore.
  f.SetSymbolCode("FI/B");  // a code that would leave the folder
  // The clock, down to milliseconds, supplies the date and time in the file name.
  clock.now = EncodeDateTime(2026, 3, 4, 15, 7, 9, 42);
  f.Pick().Arm(TPickTool::ForzaResSup);
  f.StartForzaResSupTool();
  Click(f, Qt::RightButton, At(f, 3));
  Click(f, Qt::RightButton, At(f, 60));
  // The name is ForzaResSup_, the cleaned code, the date as eight digits, an underscore and hour,
  // minute, second and milliseconds.
  const std::filesystem::path file = dir.path().toStdString() + "/ForzaResSup_FI_B20260304_150709042.txt";
  ASSERT_TRUE(std::filesystem::exists(file));
  std::vector<std::string> expected;
  // The expected lines come from the engine's own strength calculation over the same two bars.
  f.Engine()->CalcForzaResSup(3, 60, expected, f.PriceFormat());
  std::ifstream in(file);
  std::vector<std::string> lines;
  // Carriage returns are cut, so lines ending in CRLF compare equal to the engine's lines.
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
  EXPECT_EQ(lines, expected);
  int files = 0;
  // Exactly one regular file must remain, the result itself.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left
  ASSERT_FALSE(status.status.empty());
  // The last status is kind 2 with the saved message.
  EXPECT_EQ(status.status.back(), std::make_pair(2, std::string("Salvate informazioni forza Resistenze Supporti")));
}

TEST_F(BarToolsTest, CursorModeFiveShowsTheCursorsOnlyWhileAButtonIsHeld) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // In cursor mode 5 both cursors stay hidden until a button is pressed.
  f.SetCursorMode(5);
  EXPECT_FALSE(f.CursorTool()->Active());
  EXPECT_FALSE(f.SecondCursor()->Active());
  Mouse(f, QEvent::MouseButtonPress, Qt::RightButton, At(f, 30));
  EXPECT_TRUE(f.CursorTool()->Active() && f.SecondCursor()->Active());
  // While the button is held, the chart is the clicked object; after release it is null.
  EXPECT_EQ(f.ClickedObject(), f.Chart());
  Mouse(f, QEvent::MouseButtonRelease, Qt::RightButton, At(f, 30));
  EXPECT_FALSE(f.CursorTool()->Active() || f.SecondCursor()->Active());
  EXPECT_EQ(f.ClickedObject(), nullptr);
}

// ---- click-made lines ----

TEST_F(BarToolsTest, PeakLinesMarkEachRunAboveTheClickedAcceleration) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // Series 16 is switched on and the price pane refitted before the acceleration values are set.
  f.SetSeriesActive(16, true);
  f.FitPricePane();
  std::vector<double>& acc = f.Engine()->AccelerazioneBarre;
  // Runs above 10 at bars 51-53 (peak 52), 60 (peak 60), 70-72 (peak 72), and an open
  // run at the end.
  std::fill(acc.begin(), acc.end(), 0);
  const std::pair<int, double> highs[] = {{51, 12}, {52, 20}, {53, 15}, {60, 11}, {70, 13}, {71, 14}, {72, 30},
                                          {kBars - 2, 40}, {kBars - 1, 50}};
  // The last two bars, at 40 and 50, form a run that is still above any level when the bars end;
  // no case expects a line for it.
  for (auto [i, v] : highs) acc[static_cast<std::size_t>(i)] = v;
  QCPAxis* key = f.AccelerationLine()->keyAxis();
  QCPAxis* value = f.AccelerationLine()->valueAxis();
  // The value axis spans -10 to 60 so that both levels, 10 and 55, map to pixels inside the pane.
  value->setRange(-10, 60);
  f.Chart()->replot();
  f.SetPeakLinesMode(true);
  struct Case {
    const char* name;
    int bar;
    double level;
    std::vector<int> peaks;
  } cases[] = {
      {"above every later value", 40, 55, {}},
      {"crossed three times", 40, 10, {52, 60, 72}},
      {"from past the first run", 55, 10, {60, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lines of each case are counted alone, so the earlier case's lines are cleared first.
    f.TrendLineTool()->Clear();
    // The click pixel comes from the acceleration line's own axes, not from the price axis.
    const QPointF p(key->coordToPixel(c.bar + 0.25), value->coordToPixel(c.level));
    Click(f, Qt::RightButton, p);
    ASSERT_EQ(f.TrendLineTool()->Count(), static_cast<int>(c.peaks.size()));
    for (std::size_t k = 0; k < c.peaks.size(); ++k) {
      const double close = f.Engine()->BarClose[static_cast<std::size_t>(c.peaks[k])];
      // Each line starts at the peak bar's close and runs 600 bars to the right at the same price.
      EXPECT_EQ(f.TrendLineTool()->Start(static_cast<int>(k)), QPointF(c.peaks[k], close));
      EXPECT_EQ(f.TrendLineTool()->End(static_cast<int>(k)), QPointF(c.peaks[k] + 600, close));
    }
  }
}

TEST_F(BarToolsTest, BarLinesGoToTheChosenToolInTheChosenColour) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // The acceleration image switches on level-click mode; the yellow image then chooses drawing
  // tool 8.
  qvtest::ClickPicture(f, "ImgAccOFF");
  ASSERT_TRUE(f.LevelClickMode());
  qvtest::ClickPicture(f, "ImgGialloOFF");
  EXPECT_EQ(f.LevelToolIndex(), 8);
  Click(f, Qt::RightButton, At(f, 7));
  // A click past the last bar adds no line, so only one is counted.
  Click(f, Qt::RightButton, At(f, kBars + 2));  // past the last bar: nothing
  ASSERT_EQ(f.DrawingTool(8)->Count(), 1);
  const double close = f.Engine()->BarClose[7];
  EXPECT_EQ(f.DrawingTool(8)->Start(0), QPointF(7, close));
  // The level runs flat at bar 7's close for 600 bars, to 607.
  EXPECT_EQ(f.DrawingTool(8)->End(0), QPointF(607, close));
  EXPECT_EQ(f.DrawingTool(8)->Line(0)->pen().color(), QColor(Qt::yellow));
  f.DeleteLast1Click();
  // The second delete finds nothing left and must not fail.
  f.DeleteLast1Click();  // nothing left: only a repaint
}

// The shared images answer a real click, under the chart's own image handling.
TEST_F(BarToolsTest, TheSharedImagesAnswerAMouseClick) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // Each image toggles its state, and its partner image toggles it back.
  qvtest::ClickPicture(f, "ImgAccOFF");
  EXPECT_TRUE(f.LevelClickMode());
  qvtest::ClickPicture(f, "ImgAccON");
  EXPECT_FALSE(f.LevelClickMode());
  qvtest::ClickPicture(f, "ImgUnlock");
  EXPECT_TRUE(f.Locked());
  qvtest::ClickPicture(f, "ImgLock");
  EXPECT_FALSE(f.Locked());
  qvtest::ClickPicture(f, "ImgGialloOFF");
  // Choosing yellow sets both the next trend colour and tool 8.
  EXPECT_EQ(f.NextTrendColor(), 0x0000FFFFu);
  EXPECT_EQ(f.LevelToolIndex(), 8);
}

// ---- read-outs ----

TEST_F(BarToolsTest, DataWindowAndCursorPanelFollowTheMouse) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  QLabel panel;
  f.SetCursorPosPanel(&panel);
  f.SetShowInfo(true);
  const TCalcClass& e = *f.Engine();
  // Prices in the read-outs use the frame's own price format.
  const auto P = [&](double v) { return calcfmt::FormatFloat(f.PriceFormat(), v); };
  Mouse(f, QEvent::MouseMove, Qt::NoButton, At(f, 3, 100));
  ASSERT_EQ(shell.data.size(), 1u);
  EXPECT_EQ(shell.data[0][0], "FIB");
  // The values are ":"-prefixed and CRLF-joined in the same order as the names; volume is plain,
  // cumulative volume grouped, VSI last (3 for bar 3).
  EXPECT_EQ(shell.data[0][1], "Time\r\nOP\r\nHI\r\nLO\r\nCL\r\nOS_Up\r\nMMClose\r\nOS_Down\r\nBVOL\r\nTVOL\r\nVSI ");
  EXPECT_EQ(shell.data[0][2], ":" + FormatDateTime("dd/mm/yy-hh:nn:ss", e.BarTime[3]) + "\r\n:" + P(e.BarOpen[3]) +
                                  "\r\n:" + P(e.BarHigh[3]) + "\r\n:" + P(e.BarLow[3]) + "\r\n:" + P(e.BarClose[3]) +
                                  "\r\n:" + P(e.BoolUP[3]) + "\r\n:" + P(e.CloseMM[3]) + "\r\n:" + P(e.BoolDOWN[3]) +
                                  "\r\n:" + calcfmt::FloatToStr(e.BarVolume[3]) + "\r\n:" +
                                  calcfmt::FormatFloat("###,###,##0", e.BarCumVolume[3]) + "\r\n:3");
  // The panel shows the price under the pixel, read back through the axis, not the 100 asked for.
  const double y = f.PriceAxis()->pixelToCoord(At(f, 3, 100).y());
  EXPECT_EQ(panel.text().toStdString(), FormatDateTime("dd/mm hh.nn", e.BarTime[3]) + " - " + P(y));
  Mouse(f, QEvent::MouseMove, Qt::NoButton, At(f, kBars + 2, 100));
  // Past the last bar the data values are empty and the panel shows only the price.
  EXPECT_EQ(shell.data.back()[2], "");  // past the last bar: empty
  EXPECT_EQ(panel.text().toStdString(), P(y));
  // In cursor mode 5, with no button held, a move clears the panel.
  f.SetCursorMode(5);
  Mouse(f, QEvent::MouseMove, Qt::NoButton, At(f, 3, 100));
  EXPECT_EQ(panel.text(), "");
}

TEST_F(BarToolsTest, AutomaticPercentagesOverTheVisibleBarsTakeTheLaterOfTies) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // Bars 15 to 40 are in view, holding both tied highs (20, 30) and both tied lows (25, 35); the
  // later bars, 30 and 35, must be chosen.
  f.BarAxis()->setRange(15, 40.5);
  f.AutoPercentTool();
  ASSERT_EQ(shell.info.size(), 1u);
  EXPECT_EQ(shell.info[0].first, "FIB :Tool Percentuale");
  const std::vector<std::string>& l = shell.info[0].second;
  ASSERT_EQ(l.size(), 8u);
  const TCalcClass& e = *f.Engine();
  EXPECT_EQ(l[0], FormatDateTime("dd/mm/yy-hh:nn:ss", e.BarTime[30]) + " : 110");
  EXPECT_EQ(l[1], FormatDateTime("dd/mm/yy-hh:nn:ss", e.BarTime[35]) + " : 90");
  // Diff is 110 - 90 = 20; 20 / 110 gives 18.18% and 20 / 90 gives 22.22%.
  EXPECT_EQ(l[2], "Diff : 20");
  EXPECT_EQ(l[3], "20 / 110 = 18.18%");
  EXPECT_EQ(l[4], "20 / 90 = 22.22%");
  // Levels from the low upward: 90 + 2 × 20 = 130 and 90 + 1.618 × 20 = 122.36.
  EXPECT_EQ(l[5], "130(2) - 122.36(1.618)");
  // 90 + 0.618 × 20 = 102.36, the midpoint 100, and 90 + 0.382 × 20 = 97.64.
  EXPECT_EQ(l[6], "102.36(.618) - 100(.5) - 97.64(.382)");
  // Below the low: 110 - 1.618 × 20 = 77.64 and 110 - 2 × 20 = 70.
  EXPECT_EQ(l[7], "77.64(1.618) - 70(-2)");
  // Nothing in view: no window.
  f.BarAxis()->setRange(kBars + 5, kBars + 20);
  f.AutoPercentTool();
  EXPECT_EQ(shell.info.size(), 1u);
}

TEST_F(BarToolsTest, HeikinAshiSwitchAndBodyReadout) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // Switching Heikin-Ashi on turns series 0 off and series 30 on, and swaps the off image for the
  // on image.
  f.HA_OffClick(f.HeikinAshiImage(false));
  EXPECT_FALSE(f.SeriesActive(0));
  EXPECT_TRUE(f.SeriesActive(30));
  EXPECT_TRUE(f.HeikinAshiImage(false)->isHidden());
  EXPECT_FALSE(f.HeikinAshiImage(true)->isHidden());
  const TCalcClass& e = *f.Engine();
  // The note lists the bodies |HAOpen - HAClose| of up to six bars before b, newest first, after
  // eight spaces; for b = 3 only bars 2, 1 and 0.
  auto bodies = [&](int b) {
    std::string t;
    for (int j = b - 1; j >= b - 6 && j >= 0; --j)
      t += calcfmt::FormatFloat(f.PriceFormatLong(), std::fabs(e.HAOpen[static_cast<std::size_t>(j)] -
                                                              e.HAClose[static_cast<std::size_t>(j)])) + " ";
    return std::string(8, ' ') + t;
  };
  // A right press shows the note for the bar under the mouse.
  Mouse(f, QEvent::MouseButtonPress, Qt::RightButton, At(f, 9));
  EXPECT_TRUE(f.HeikinAshiNote()->Active());
  EXPECT_EQ(f.HeikinAshiNote()->Text().toStdString(), bodies(9));
  Mouse(f, QEvent::MouseMove, Qt::NoButton, At(f, 3));
  EXPECT_EQ(f.HeikinAshiNote()->Text().toStdString(), bodies(3));  // three bars before bar 3
  // A move past the last bar leaves the note as it was.
  Mouse(f, QEvent::MouseMove, Qt::NoButton, At(f, kBars + 2));
  EXPECT_EQ(f.HeikinAshiNote()->Text().toStdString(), bodies(3));  // past the last: unchanged
  // Releasing the button hides the note; the on image then switches back to the normal bars.
  Mouse(f, QEvent::MouseButtonRelease, Qt::RightButton, At(f, 9));
  EXPECT_FALSE(f.HeikinAshiNote()->Active());
  f.HA_OffClick(f.HeikinAshiImage(true));
  EXPECT_TRUE(f.SeriesActive(0));
  EXPECT_FALSE(f.SeriesActive(30));
}

// ---- Market Navigator ----

TEST_F(BarToolsTest, MarketNavigatorListsTheLevelsBeyondThePrice) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  TCalcClass& e = *f.Engine();
  // The last price, 100, and its time at the last bar feed the header lines.
  e.LastPrice = 100;
  e.LastTime = BarTimeOf(kBars - 1);
  const auto T = [&](int i) { return FormatDateTime("dd/mm hh.nn", BarTimeOf(i)); };
  // Header: title, time, last price and two empty lines, then the levels.
  const std::vector<std::string> head = {"Title: FIB", "Time: " + T(kBars - 1), "Last: 100", "", ""};
  struct Level {
    int bar;
    double res, sup;
  };
  struct Case {
    const char* name;
    std::vector<Level> levels;
    std::vector<std::string> lines;  // after the header
    std::vector<std::int32_t> kinds;
  } cases[] = {
      {"no third-level level", {}, {}, {2}},
      // Newest first: 104 listed; 98 below the price never; 103 not above 104; 106 listed.
      {"resistances above all before",
       {{140, 104, 0}, {130, 98, 0}, {120, 103, 0}, {110, 106, 0}},
       {T(140) + " 104", T(110) + " 106 >> -2"},
       {2, 0, 0}},
      // A support then a resistance: the distance Previous - level is negative.
      {"support then resistance",
       {{140, 0, 97}, {130, 0, 101}, {120, 105, 95}, {110, 0, 94}},
       {T(140) + " 97", T(120) + " 105 >> -8", T(110) + " 94 >> 11"},
       {2, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The third-level arrays are cleared so each case sees only its own levels.
    std::fill(e.ResLev3.begin(), e.ResLev3.end(), 0);
    std::fill(e.SupLev3.begin(), e.SupLev3.end(), 0);
    for (const Level& l : c.levels) {
      e.ResLev3[static_cast<std::size_t>(l.bar)] = l.res;
      e.SupLev3[static_cast<std::size_t>(l.bar)] = l.sup;
    }
    shell.navigator.clear();
    f.MarketNavigator();
    ASSERT_EQ(shell.navigator.size(), 1u);
    EXPECT_EQ(shell.navigator[0].first, "MN: :" + T(kBars - 1));
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(shell.navigator[0].second, lines);
    // The row count equals the number of kinds; kinds are compared sorted, so their order is free.
    EXPECT_EQ(shell.navigatorRows.Count, static_cast<std::int32_t>(c.kinds.size()));
    std::vector<std::int32_t> kinds = shell.navigatorRows.Kinds;
    std::sort(kinds.begin(), kinds.end());
    std::vector<std::int32_t> want = c.kinds;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(kinds, want);
    // The navigator is given the frame's price format.
    EXPECT_EQ(shell.navigatorFormat, f.PriceFormat());
  }
}

// ---- trend lines ----

TEST_F(BarToolsTest, DrawnLinesGoToTheirColourToolAndOnlyWhiteOnesAreSaved) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // A drag in white draws on the user trend-line tool.
  Drag(f, At(f, 10, 90), At(f, 40, 105));
  ASSERT_EQ(f.TrendLineTool()->Count(), 1);  // white stays on the user tool
  // Choosing yellow shows its on image and hides the off image and white's on image.
  qvtest::ClickPicture(f, "ImgGialloOFF");
  EXPECT_TRUE(qvtest::Picture(f, "ImgGialloOFF")->isHidden() && !qvtest::Picture(f, "ImgGialloON")->isHidden() &&
              qvtest::Picture(f, "ImgBiancoON")->isHidden());
  // A yellow drag leaves the white tool at one line and puts the new line on tool 8.
  Drag(f, At(f, 20, 80), At(f, 50, 85));
  EXPECT_EQ(f.TrendLineTool()->Count(), 1);
  ASSERT_EQ(f.DrawingTool(8)->Count(), 1);  // yellow moved to tool 8
  EXPECT_EQ(f.DrawingTool(8)->Line(0)->pen().color(), QColor(Qt::yellow));
  // In segment mode the line goes to tool 7 whatever the colour chosen.
  f.SetSegmentMode(true);
  Drag(f, At(f, 30, 70), At(f, 60, 75));
  f.SetSegmentMode(false);
  ASSERT_EQ(f.DrawingTool(7)->Count(), 1);  // segments on tool 7 whatever the colour
  const QPointF segmentEnd = f.DrawingTool(7)->End(0);
  const QPointF yellowStart = f.DrawingTool(8)->Start(0), yellowEnd = f.DrawingTool(8)->End(0);
  // Redrawing extends the non-segment lines to the last bar along their slope; the segment keeps
  // its end.
  f.RedrawTrendLines();
  EXPECT_EQ(f.DrawingTool(7)->End(0), segmentEnd);  // never extended
  // The yellow line's slope, from its two ends as drawn.
  const double m = (yellowStart.y() - yellowEnd.y()) / (yellowStart.x() - yellowEnd.x());
  EXPECT_DOUBLE_EQ(f.DrawingTool(8)->End(0).x(), kBars - 1);
  EXPECT_NEAR(f.DrawingTool(8)->End(0).y(), yellowStart.y() + m * (kBars - 1 - yellowStart.x()), 1e-9);
  // Only white lines are saved: one item, dated by the time of the bar under its start (x
  // truncated) and priced at its start.
  f.SaveTrendLines();
  ASSERT_EQ(f.TrendLines().size(), 1u);
  const QPointF a = f.TrendLineTool()->Start(0);
  EXPECT_EQ(f.TrendLines()[0].date, f.Engine()->BarTime[static_cast<std::size_t>(std::trunc(a.x()))]);
  EXPECT_EQ(f.TrendLines()[0].y0, a.y());
  // The ON image switches every colour tool off and keeps the colour.
  qvtest::ClickPicture(f, "ImgGialloON");
  // Clicking yellow's on image leaves tool 8 without mouse selection but keeps yellow as the next
  // colour.
  EXPECT_FALSE(f.DrawingTool(8)->MouseSelect());
  EXPECT_EQ(f.NextTrendColor(), 0x0000FFFFu);
}

TEST_F(BarToolsTest, SavedLinesComeBackAfterAReloadFromTheFirstBarOn) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {0, 95}, {10, 100});
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {50, 101}, {60, 99});
  // A vertical line has no slope to save and is left out, so two items remain.
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {70, 98}, {70, 104});  // vertical: not saved
  f.SaveTrendLines();
  ASSERT_EQ(f.TrendLines().size(), 2u);
  // The reload is run through the timer's handler, and the lines come back when it ends.
  f.TmrReloadChartTimer();
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  ASSERT_EQ(f.TrendLineTool()->Count(), 2);
  const double last = kBars - 1;
  EXPECT_EQ(f.TrendLineTool()->Start(0), QPointF(0, 95));
  EXPECT_EQ(f.TrendLineTool()->End(0).x(), last);
  // Slope (100 - 95) / 10 = 0.5, so at bar 149 the end is 95 + 74.5 = 169.5.
  EXPECT_NEAR(f.TrendLineTool()->End(0).y(), 95 + 0.5 * last, 1e-9);
  EXPECT_EQ(f.TrendLineTool()->Start(1), QPointF(50, 101));
  // Slope (99 - 101) / 10 = -0.2, extended from bar 50 to the last bar.
  EXPECT_NEAR(f.TrendLineTool()->End(1).y(), 101 - 0.2 * (last - 50), 1e-9);
  // A line whose bar is gone is not restored.
  std::vector<TTrendLineItem> lines = f.TrendLines();
  // A line dated ten days before the bars falls on no bar, so the reload still restores two lines.
  lines.push_back({kDay - 10, 100, 0});
  f.SetTrendLines(lines);
  f.TmrReloadChartTimer();
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  EXPECT_EQ(f.TrendLineTool()->Count(), 2);
}

#ifdef QV_TEST_WITH_SHELL
TEST_F(BarToolsTest, WhiteLinesComeBackThroughTheSavedWindowDescription) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {0, 95.25}, {10, 100.5});
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {77, 101}, {90, 99.75});
  // Lines on the colour tools are not saved, only white ones.
  f.DrawingTool(8)->AddLine(f.BarAxis(), f.PriceAxis(), {30, 101}, {40, 99});  // yellow: not saved
  f.SaveTrendLines();
  TInfoForm info = f.Info();
  info.WindowKey = "Bars1";
  info.Type = CVBARS_A;
  info.TrendLines = f.TrendLines();
  IniFile written;
  // The window description is written to an ini, parsed again, and the trend lines read back under
  // the same key.
  WriteWindowInfo(written, info, true);
  IniFile read;
  read.Parse(written.Text());
  f.SetTrendLines(ReadTrendLines(read, "Bars1"));
  ASSERT_EQ(f.TrendLines().size(), 2u);
  f.TmrReloadChartTimer();
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  ASSERT_EQ(f.TrendLineTool()->Count(), 2);
  EXPECT_EQ(f.TrendLineTool()->Start(0), QPointF(0, 95.25));
  EXPECT_EQ(f.TrendLineTool()->Start(1), QPointF(77, 101));
  // Slope (99.75 - 101) / 13, extended from bar 77 to the last bar.
  EXPECT_NEAR(f.TrendLineTool()->End(1).y(), 101 - 1.25 / 13 * (kBars - 1 - 77), 1e-9);
}
#endif

TEST_F(BarToolsTest, AHundredBarsRestoreNothing) {
  QV_SKIP_WITHOUT_TEST_DB();
  // With 101 bars, bars 0 to 100 exist.
  TfraGHLOC& f = LoadedFrame(101);  // last bar 100
  f.SetTrendLines({{BarTimeOf(5), 100, 0.1}});
  f.RestoreTrendLines();
  EXPECT_EQ(f.TrendLineTool()->Count(), 0);
}

TEST_F(BarToolsTest, LineReadoutsWithLargeBars) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // A bar size of two billion makes the traded volumes exceed the 32-bit range.
  f.Engine()->BarSize = 2000000000;
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {2.4, 100}, {10.7, 101.5});
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {140, 100}, {160, 104});
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {155, 100}, {155, 104});
  // The volume is 16000000000, eight times the bar size.
  EXPECT_EQ(f.TrendLineReadout(0), " Prezzo finale: 101.5 Volumi scambiati: 16000000000 Differenza Y Trend: 1.5");
  // Past the last bar (149): the value there, the start, the bars to the last.
  EXPECT_EQ(f.TrendLineReadout(1),
            "Prezzo finale: 101.8 Prezzo iniziale: 100 Volumi scambiati: 18000000000 Differenza Y Trend: 4");
  // A vertical line past the last bar covers no bars, so its volume is 0.
  EXPECT_EQ(f.TrendLineReadout(2), " Prezzo finale: 104 Volumi scambiati: 0 Differenza Y Trend: 4");
  // A press on a line selects it and writes its read-out.
  Mouse(f, QEvent::MouseButtonPress, Qt::LeftButton,
        QPointF(f.BarAxis()->coordToPixel(6.55), f.PriceAxis()->coordToPixel(100.75)));
  Mouse(f, QEvent::MouseButtonRelease, Qt::LeftButton,
        QPointF(f.BarAxis()->coordToPixel(6.55), f.PriceAxis()->coordToPixel(100.75)));
  // The status bar's second field shows the selected line's read-out.
  EXPECT_EQ(f.StatusBar()->Text(1), f.TrendLineReadout(0));
}

TEST_F(BarToolsTest, LineCommandsOnTheColourTools) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  f.DrawingTool(8)->AddLine(f.BarAxis(), f.PriceAxis(), {20, 90}, {30, 95});
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {20, 99}, {30, 99});
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {40, 97}, {50, 97});
  f.TrendLineTool()->AddLine(f.BarAxis(), f.PriceAxis(), {40, 97}, {50, 98});
  // With the yellow line selected, command 3 adds a copy shifted three bars left: 20 to 17 and 30
  // to 27.
  f.DrawingTool(8)->Select(0);
  f.TrendLineCommand(3);
  ASSERT_EQ(f.DrawingTool(8)->Count(), 2);
  EXPECT_EQ(f.DrawingTool(8)->Start(1), QPointF(17, 90));
  EXPECT_EQ(f.DrawingTool(8)->End(1), QPointF(27, 95));
  // Command -1 switches both tools off and command 0 switches them on.
  f.TrendLineCommand(-1);
  EXPECT_FALSE(f.DrawingTool(8)->Active() || f.TrendLineTool()->Active());
  f.TrendLineCommand(0);
  EXPECT_TRUE(f.DrawingTool(8)->Active() && f.TrendLineTool()->Active());
  // Only lines whose ends have equal prices go, here the two at 99 and 97; the rising one stays.
  f.ImgCancOrizzClick();  // the two horizontal lines go
  ASSERT_EQ(f.TrendLineTool()->Count(), 1);
  EXPECT_EQ(f.TrendLineTool()->End(0).y(), 98);
  // Command 1 empties both tools.
  f.TrendLineCommand(1);
  EXPECT_EQ(f.DrawingTool(8)->Count() + f.TrendLineTool()->Count(), 0);
}

// ---- marks from files ----

// The shortest text that reads back as the same number: a time on a bar time stays on it.
std::string Serial(double t) {
  char buf[64];
  // std::to_chars gives the shortest text that parses back to the same double.
  const auto r = std::to_chars(buf, buf + sizeof buf, t);
  return std::string(buf, r.ptr);
}
// The same text with every decimal point made a comma.
std::string Comma(double t) {
  std::string s = Serial(t);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

TEST_F(BarToolsTest, TradeMarksFollowThePlacementRuleAndTheGap) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::StatusRecorder status;
  TfraGHLOC& f = LoadedFrame();
  // One minute as a fraction of a day.
  const double minute = 1 / 1440.0;
  struct Case {
    const char* name;
    const char* fuso;  // null: no file
    std::vector<std::string> lines;
    std::vector<std::pair<int, double>> longs, shorts;
    std::string message;
  } cases[] = {
      {"before the first bar, on a bar time, in one interval twice, at and after the last", nullptr,
       {"FIB|" + Serial(f.Engine()->BarTime.at(0) - minute) + "|1|B|a|b", "FIB|" + Serial(f.Engine()->BarTime.at(4)) + "|2|B|a|b",
        "FIB|" + Serial(f.Engine()->BarTime.at(6) + 0.5 * minute) + "|3|S|a|b",
        "FIB|" + Serial(f.Engine()->BarTime.at(6) + 1.5 * minute) + "|4|S|a|b", "FIB|" + Serial(f.Engine()->BarTime.at(kBars - 1)) + "|5|B|a|b",
        "FIB|" + Serial(f.Engine()->BarTime.at(kBars - 1) + minute) + "|6|B|a|b"},
       {{5, 2}},
       {{7, 3}},
       ""},
      {"another instrument does not move the index; \"b\" is a sell; \",\" decimals", nullptr,
       {"FIB|" + Serial(f.Engine()->BarTime.at(10)) + "|1|B|a|b", "XYZ|" + Serial(f.Engine()->BarTime.at(50)) + "|9|B|a|b",
        "FIB|" + Comma(f.Engine()->BarTime.at(20)) + "|2,5|b|a|b"},
       {{11, 1}},
       {{21, 2.5}},
       ""},
      {"a bad line is skipped and named", nullptr,
       {"FIB|" + Serial(f.Engine()->BarTime.at(10)) + "|1|B|a|b", "FIB|abc|1|B|a|b", "FIB|" + Serial(f.Engine()->BarTime.at(20)) + "|2|B|a|b"},
       {{11, 1}, {21, 2}},
       {},
       "Errore lettura file TRADES.txt:riga non valida: FIB|abc|1|B|a|b"},
      {"Gap 1: 09:30 is placed as 10:30", "[Fuso_orario]\nGap=1\n",
       {"FIB|" + Serial(f.Engine()->BarTime.at(15) + 0.5 * minute) + "|1|B|a|b"},
       {{46, 1}},
       {},
       ""},
      {"Gap not a whole number counts as 0", "[Fuso_orario]\nGap=1.5\n",
       {"FIB|" + Serial(f.Engine()->BarTime.at(15) + 0.5 * minute) + "|1|B|a|b"},
       {{16, 1}},
       {},
       ""},
      {"Gap empty", "[Fuso_orario]\nGap=\n", {"FIB|" + Serial(f.Engine()->BarTime.at(15) + 0.5 * minute) + "|1|B|a|b"}, {{16, 1}}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ini is removed before each case so a previous case's Gap cannot carry over; ReadGapHours
    // rereads it.
    std::filesystem::remove(FusoIni);
    if (c.fuso) WriteFile("QVFuso.ini", c.fuso);
    f.ReadGapHours();
    std::string text;
    for (const std::string& l : c.lines) text += l + "\r\n";
    WriteFile("TRADES.txt", text);
    status.status.clear();
    // The load runs off the GUI thread and is awaited before the marks are read.
    f.Marks().LoadTradesClick();
    ASSERT_TRUE(ReadsDone(f));
    std::vector<std::pair<int, double>> longs, shorts;
    // A mark's X is its bar and its Y the trade's price.
    for (const auto& m : f.Marks().MarksOf(f.Marks().LongTrades())) longs.push_back({static_cast<int>(m.X), m.Y});
    for (const auto& m : f.Marks().MarksOf(f.Marks().ShortTrades())) shorts.push_back({static_cast<int>(m.X), m.Y});
    EXPECT_EQ(longs, c.longs);
    EXPECT_EQ(shorts, c.shorts);
    EXPECT_EQ(f.Marks().LongTrades()->dataCount(), static_cast<int>(c.longs.size()));
    // A clean file leaves no status; a bad line gives exactly one kind-0 message quoting that
    // line.
    if (c.message.empty())
      EXPECT_TRUE(status.status.empty());
    else
      EXPECT_EQ(status.status, (std::vector<std::pair<int, std::string>>{{0, c.message}}));
  }
  // The last case leaves no short trades on the chart.
  EXPECT_EQ(f.Marks().MarksOf(f.Marks().ShortTrades()).empty(), true);
}

TEST_F(BarToolsTest, MissingAndEmptyFilesSayWhichFile) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::StatusRecorder status;
  TfraGHLOC& f = LoadedFrame();
  // With no files yet, each read reports the file as not found.
  f.Marks().ReadTradesFile();
  ASSERT_TRUE(ReadsDone(f));
  f.Marks().ReadEventiFile(1);
  ASSERT_TRUE(ReadsDone(f));
  f.Marks().ReadEventiFile(2);
  ASSERT_TRUE(ReadsDone(f));
  // A file holding only a line break, or nothing, counts as empty.
  WriteFile("TRADES.txt", "\r\n");
  WriteFile("EVENTI.txt", "");
  WriteFile("EVENTI2.txt", "\n");
  f.Marks().ReadTradesFile();
  ASSERT_TRUE(ReadsDone(f));
  f.Marks().ReadEventiFile(1);
  ASSERT_TRUE(ReadsDone(f));
  f.Marks().ReadEventiFile(2);
  ASSERT_TRUE(ReadsDone(f));
  // The trades messages name the file without the colon; the event files use "File : ".
  const std::vector<std::pair<int, std::string>> want = {
      {0, "File TRADES.txt non trovato!"}, {0, "File : EVENTI.txt non trovato!"}, {0, "File : EVENTI2.txt non trovato!"},
      {0, "File TRADES.txt vuoto!"},       {0, "File : EVENTI.txt vuoto!"},       {0, "File : EVENTI2.txt vuoto!"}};
  EXPECT_EQ(status.status, want);
}

TEST_F(BarToolsTest, EventMarksSitOnTheHighsWithTheirLines) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::StatusRecorder status;
  TfraGHLOC& f = LoadedFrame();
  const double minute = 1 / 1440.0;
  // Both times inside bar 6's interval land on bar 7; the bad line is reported but reading goes
  // on, and the comma time on bar 30 lands on bar 31.
  WriteFile("EVENTI.txt", Serial(f.Engine()->BarTime.at(6) + 0.5 * minute) + "|first#second\r\n" +
                              Serial(f.Engine()->BarTime.at(6) + 1.5 * minute) + "|same bar\r\n" + "zz|bad\r\n" +
                              Comma(f.Engine()->BarTime.at(30)) + "|later\r\n");
  WriteFile("EVENTI2.txt", Serial(f.Engine()->BarTime.at(8)) + "|two\r\n");
  f.Marks().LoadEventiClick();
  ASSERT_TRUE(ReadsDone(f));
  f.Marks().LoadEventi2Click();
  ASSERT_TRUE(ReadsDone(f));
  const auto marks = f.Marks().MarksOf(f.Marks().Events(1));
  ASSERT_EQ(marks.size(), 3u);
  const std::pair<int, std::string> want[] = {{7, "first\nsecond"}, {7, "same bar"}, {31, "later"}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(marks[k].X, want[k].first);
    // Event marks sit at their bar's high.
    EXPECT_EQ(marks[k].Y, f.Engine()->BarHigh[static_cast<std::size_t>(want[k].first)]);
    EXPECT_EQ(marks[k].Label, want[k].second);
  }
  EXPECT_EQ(status.status, (std::vector<std::pair<int, std::string>>{{0, "Errore lettura file EVENTI.txt:riga non valida: zz|bad"}}));
  ASSERT_EQ(f.Marks().MarksOf(f.Marks().Events(2)).size(), 1u);
  // The EVENTI2 time, exactly on bar 8, lands on bar 9.
  EXPECT_EQ(f.Marks().MarksOf(f.Marks().Events(2))[0].X, 9);
  // Clearing the second event layer leaves the first one's three marks.
  f.Marks().ImgCancEventiClick(f.Marks().Image(TBarMarks::TImage::CancelEvents2));
  EXPECT_TRUE(f.Marks().MarksOf(f.Marks().Events(2)).empty());
  EXPECT_EQ(f.Marks().Events(2)->dataCount(), 0);
  EXPECT_EQ(f.Marks().MarksOf(f.Marks().Events(1)).size(), 3u);
}

// The mark images on the chart take a left click as the marks' operations do: a load
// shows the points without texts, a rotate steps the texts, a clear empties its layer.
TEST_F(BarToolsTest, MarkImagesTakeTheirClicks) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  WriteFile("TRADES.txt", "FIB|" + Serial(f.Engine()->BarTime.at(10)) + "|101.25|B|x|y\r\n");
  WriteFile("EVENTI.txt", Serial(f.Engine()->BarTime.at(10)) + "|ev\r\n");
  WriteFile("EVENTI2.txt", Serial(f.Engine()->BarTime.at(12)) + "|ev2\r\n");
  using M = TBarMarks::TImage;
  TBarMarks& marks = f.Marks();
  struct Step {
    M clicked;
    QCPGraph* series;
    int points;
    M display;  // the layer's rotate image and its display state after the click
    int state;
  };
  const Step steps[] = {{M::LoadTrades, marks.LongTrades(), 1, M::RotateTrades, 1},
                        {M::RotateTrades, marks.LongTrades(), 1, M::RotateTrades, 2},
                        {M::LoadEvents, marks.Events(1), 1, M::RotateEvents, 1},
                        {M::LoadEvents2, marks.Events(2), 1, M::RotateEvents2, 1},
                        {M::RotateEvents2, marks.Events(2), 1, M::RotateEvents2, 2},
                        {M::CancelEvents2, marks.Events(2), 0, M::RotateEvents2, 2},
                        {M::CancelEvents, marks.Events(1), 0, M::RotateEvents, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.clicked));
    QLabel* image = marks.Image(s.clicked);
    // A release alone, inside the image, counts as its click.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), image->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &release);
    ASSERT_TRUE(ReadsDone(f));
    // The step waits until the clicked image is enabled again before checking the layer.
    ASSERT_TRUE(WaitFor([&] { return marks.Image(s.clicked)->isEnabled(); }));
    EXPECT_EQ(s.series->dataCount(), s.points);
    EXPECT_EQ(static_cast<int>(marks.MarksOf(s.series).size()), s.points);
    // The display state is kept in the rotate image's "Tag" property; clearing a layer leaves it
    // as it was.
    EXPECT_EQ(marks.Image(s.display)->property("Tag").toInt(), s.state);
  }
}

TEST_F(BarToolsTest, DisplayStatesRotate) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  WriteFile("TRADES.txt", "FIB|" + Serial(f.Engine()->BarTime.at(10)) + "|101.25|B|x|y\r\n");
  WriteFile("EVENTI.txt", Serial(f.Engine()->BarTime.at(10)) + "|ev\r\n");
  // Collects the texts of the mark labels, those placed on the top bar axis or the event axis.
  auto texts = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < f.Chart()->itemCount(); ++i)
      if (auto* t = qobject_cast<QCPItemText*>(f.Chart()->item(i));
          t && (t->position->keyAxis() == f.TopBarAxis() || t->position->keyAxis() == f.EventAxis()))
        out.push_back(t->text().toStdString());
    return out;
  };
  // A load starts at state 1, points without texts; each rotate then moves on by one state.
  f.Marks().LoadTradesClick();  // state 1: points without texts
  ASSERT_TRUE(ReadsDone(f));
  struct Step {
    int tag;
    bool visible;
    std::vector<std::string> texts;
  } trades[] = {{1, true, {}},
                {2, true, {"101.25"}},
                {3, true, {"+ x / y 101.25"}},
                {4, true, {"+ x / y"}},
                {0, false, {}},
                {1, true, {}}};
  for (const Step& s : trades) {
    SCOPED_TRACE(s.tag);
    EXPECT_EQ(f.Marks().Image(TBarMarks::TImage::RotateTrades)->property("Tag").toInt(), s.tag);
    EXPECT_EQ(f.Marks().LongTrades()->visible(), s.visible);
    EXPECT_EQ(texts(), s.texts);
    f.Marks().ImgRotateBuySellClick();
  }
  // The trades are read again and rotated from state 4 to 0, hiding their texts so the event
  // checks see only event texts.
  f.Marks().ReadTradesFile();
  ASSERT_TRUE(ReadsDone(f));
  f.Marks().Image(TBarMarks::TImage::RotateTrades)->setProperty("Tag", 4);
  f.Marks().ImgRotateBuySellClick();
  f.Marks().LoadEventiClick();  // state 1
  ASSERT_TRUE(ReadsDone(f));
  // Event texts take the states 1, 2, 0 and back to 1.
  const Step events[] = {{1, true, {}}, {2, true, {"ev"}}, {0, false, {}}, {1, true, {}}};
  for (const Step& s : events) {
    SCOPED_TRACE(s.tag);
    EXPECT_EQ(f.Marks().Image(TBarMarks::TImage::RotateEvents)->property("Tag").toInt(), s.tag);
    EXPECT_EQ(f.Marks().Events(1)->visible(), s.visible);
    EXPECT_EQ(texts(), s.texts);
    f.Marks().ImgRotateEventiClick(f.Marks().Image(TBarMarks::TImage::RotateEvents));
  }
}

// What a user sees: the diamonds and the star where their bars are.
TEST_F(BarToolsTest, MarksAreDrawnWhereTheirBarsAre) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  // Half a minute into the interval, so each mark lands on the bar after.
  const double halfMinute = 0.5 / 1440;  // inside the interval, clear of the bar times
  WriteFile("TRADES.txt", "FIB|" + Serial(f.Engine()->BarTime.at(40) + halfMinute) + "|60|B|x|y\r\nFIB|" +
                              Serial(f.Engine()->BarTime.at(60) + halfMinute) + "|40|S|x|y\r\n");
  WriteFile("EVENTI.txt", Serial(f.Engine()->BarTime.at(80) + halfMinute) + "|ev\r\n");
  f.Marks().LoadTradesClick();
  ASSERT_TRUE(ReadsDone(f));
  f.Marks().LoadEventiClick();
  ASSERT_TRUE(ReadsDone(f));
  f.Chart()->replot();
  const QImage picture = f.Chart()->toPixmap().toImage();
  // Looks for the exact colour in a 5 × 5 pixel square around the point, allowing for where a
  // symbol is drawn.
  auto colourNear = [&](QPointF at, QColor want) {
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        if (picture.pixelColor(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy) == want) return true;
    return false;
  };
  const double high80 = f.Engine()->BarHigh[80];
  // The long trade shows at bar 41 at price 60, the short at bar 61 at price 40, and the event at
  // bar 81 at bar 80's high.
  EXPECT_TRUE(colourNear({f.BarAxis()->coordToPixel(41), f.PriceAxis()->coordToPixel(60)}, QColor(0, 0xFF, 0xFF)));
  EXPECT_TRUE(colourNear({f.BarAxis()->coordToPixel(61), f.PriceAxis()->coordToPixel(40)}, QColor(0xFF, 0xFF, 0)));
  EXPECT_TRUE(colourNear({f.BarAxis()->coordToPixel(81), f.PriceAxis()->coordToPixel(high80)}, QColor(0xFF, 0, 0xFF)));
  // The long trade's colour is not found where the short one is drawn.
  EXPECT_FALSE(colourNear({f.BarAxis()->coordToPixel(41), f.PriceAxis()->coordToPixel(40)}, QColor(0, 0xFF, 0xFF)));
}

// ---- chart commands ----

TEST_F(BarToolsTest, BandBoxTakesOnlyANonZeroNumber) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame();
  TCalcClass& e = *f.Engine();
  // The band width and the upper band before any key, to check that refused inputs change neither.
  const double before = e.Overshooting;
  const std::vector<double> up = e.BoolUP;
  struct Case {
    const char* text;
    int key;
    bool changes;
  } cases[] = {{"", Qt::Key_Return, false},
               {"0", Qt::Key_Return, false},
               {"abc", Qt::Key_Return, false},
               {"2,5", Qt::Key_A, false},
               {"2,5", Qt::Key_Return, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.BandWidthEdit()->setText(c.text);
    QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
    QCoreApplication::sendEvent(f.BandWidthEdit(), &key);
    EXPECT_EQ(e.Overshooting, c.changes ? 2.5 : before);
    if (!c.changes) { EXPECT_EQ(e.BoolUP, up); }
  }
  // The bands are recomputed at the moving average of the closes plus and minus 2.5.
  EXPECT_EQ(e.BoolUP[40], e.CloseMM[40] + 2.5);
  EXPECT_EQ(e.BoolDOWN[40], e.CloseMM[40] - 2.5);
}

TEST_F(BarToolsTest, LongHistoryReloadReadsFiveThousandFourHundredDaysAndKeepsTheFlag) {
  QV_SKIP_WITHOUT_TEST_DB();
  TfraGHLOC& f = LoadedFrame(kBars, CVBARS_B);
  // A CVBARS_B chart starts with 455 days of history.
  EXPECT_EQ(f.HistoryDays(), 455);
  // The history image sets full history, clears year-to-date and starts the reload timer, which
  // reloads 5400 days.
  f.ImgHistClick();
  EXPECT_TRUE(f.FullHistory());
  EXPECT_FALSE(f.YearToDate());
  EXPECT_TRUE(f.ReloadTimer()->isActive());
  ASSERT_TRUE(WaitFor([&] { return !f.ReloadTimer()->isActive() && f.LoadEnded(); }));
  EXPECT_EQ(f.HistoryDays(), 5400);
  // A later reload keeps both the 5400 days and the full-history flag.
  f.TmrReloadChartTimer();
  ASSERT_TRUE(WaitFor([&] { return f.LoadEnded(); }));
  EXPECT_EQ(f.HistoryDays(), 5400);
  EXPECT_TRUE(f.FullHistory());
}

}  // namespace
}  // namespace qv
