// Every chart style as painted, on the offscreen platform against MariaDB: its status
// texts stand out from their panels, and after a load of the fixture's data every series
// shown has the tick labels of its scale painted beside its axis, inside the frame, at the
// style's opening size and at a maximised one.

#include <gtest/gtest.h>

#include <QLabel>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AxisChecks.h"
#include "AxisPixels.h"
#include "ChartFrameKit.h"
#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "DailyComparisonShell.h"
#include "EngineFormat.h"
#include "FrameServices.h"
#include "TChart.h"
#include "TFrameStatusBar.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "engine/BarsFixture.h"
#include "engine/TickFixture.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/PaintedPixels.h"
#include "support/TestDatabase.h"

namespace qv {
namespace {

// What a style's frame is loaded with in this test.
enum class Fixture {
  Ticks,            // the tick fixture's trades and stored bars of FIB (and its daily bars)
  DailyComparison,  // daily bars of two pairs and a benchmark, chosen in the request
  None,             // files of the analysis server: built and shown, not loaded here
};

Fixture FixtureOf(GStyle style) {
  static const std::vector<GStyle> server = {
      ACCCUM_8GG, ACCTBT,     ACCCUM_1PR,        ACCCUM_2,           PERCENTILI,          CINQUE_DIM_RADAR,
      HEATMAP,    HEATMAP_W,  HEATMAP_1M,        HEATMAP_INTRADAY,   STATISTICHE_ACC30,   HEATMAP_5D_CLASSIC,
      FILTRI_VOL_1_MINUTO,    ACC30PercentiliStorico};
  // Charts that need a choice or a source of their own before they draw: the trend charts
  // (a live trade, the profile's list), the overshooting and swing histograms (a date
  // range, the instrument's tick), the bars with the server's levels, the sessions profile (a server file).
  for (GStyle s : {VOL_TEND, SIN_QORVEND, IST_OVERSHOOTING, IST_10SWING, BARRE_A_PIU_LIVELLI, BARRE_B_PIU_LIVELLI,
                   VOLUME_PROFILE_10_SESSIONS})
    if (s == style) return Fixture::None;
  if (style == DAILY_PERCSINOTTICO || style == DAILY_SPREAD) return Fixture::DailyComparison;
  for (GStyle s : server)
    if (s == style) return Fixture::None;
  return Fixture::Ticks;
}

// Series a family draws against a scale it keeps without labels (a hidden overlay axis, a
// fixed band, markers beside a neighbouring pane's scale): their axes are not asked for labels.
struct TUnlabelled {
  GStyle style;
  const char* series;  // the names of the series on that axis, as ValueAxesOfShownSeries lists them
};
constexpr TUnlabelled kUnlabelled[] = {
    {LINEARE, "TAB"},          {LINEARE, "PressBook"},          {LINEARE, "Somma30Minuti PosAcc30SuAccelerazione"},
    {LINEARE_SLIM, "TAB"},     {LINEARE_SLIM, "PressBook"},     {LINEARE_SLIM, "Somma30Minuti PosAcc30SuAccelerazione"},
    {IST_10HOURS, "OPCL1_2 OPCL2_2"},
};

bool Unlabelled(GStyle style, const std::string& series) {
  for (const TUnlabelled& u : kUnlabelled)
    if (u.style == style && series == u.series) return true;
  return false;
}

class TNoPicker final : public IDailyComparisonShell {
 public:
  void PickSymbols(GStyle, TDailyPercInfo&, int, int, QObject*, std::function<void(bool)> Done) override {
    Done(false);
  }
  void ShowSortData(const std::string&, const std::string&, const std::string&, int) override {}
  void ShowData(const std::string&, const std::string&, const std::string&, int) override {}
  void ShowVolatilityTable(const std::vector<std::pair<std::string, std::vector<double>>>&) override {}
};

// The sizes a trader sees a chart at: the style's opening size and maximised on a large screen.
struct TSize {
  const char* name;
  std::function<QSize(const TChartStyleRow&)> size;
};
const TSize kSizes[] = {
    {"opening size", [](const TChartStyleRow& r) { return QSize(r.OpenWidth, r.OpenHeight); }},
    {"maximised", [](const TChartStyleRow&) { return QSize(1900, 1000); }},
};

class ChartReadabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::FixtureNoon(clock);
    InstallDailyComparisonShell(&shell);
    for (const char* code : {"FDAX", "FESX", "BEN"}) SymbolMaster.push_back(qvtest::Instrument(code));
    app.SetDefaults();
    std::filesystem::create_directories(DownloadDir);
  }
  void TearDown() override {
    qvtest::CloseStore();
    InstallDailyComparisonShell(nullptr);
    InstallEngineServices({});
  }

  // The fixture's data in the store: FIB's trades and bars, and daily bars of FIB and of
  // the daily comparison's instruments up to the day before the fixture's day.
  void StoreFixture() {
    db = std::make_unique<qvtest::TestDatabase>();
    qvtest::OpenStore(*db);
    qvtest::StoreTickRows(*db);
    std::string bars = "INSERT INTO barreA (CodIB, OP, HI, LO, CL, Data, VSI) VALUES ";
    for (std::size_t i = 0; i < std::size(test::kStoredBars); ++i) {
      const test::StoredBar& b = test::kStoredBars[i];
      bars += std::string(i ? "," : "") + "('FIB'," + calcfmt::FloatToStr(b.Open) + "," +
              calcfmt::FloatToStr(b.High) + "," + calcfmt::FloatToStr(b.Low) + "," + calcfmt::FloatToStr(b.Close) +
              "," + calcfmt::FloatToStr(b.Time) + "," + calcfmt::FloatToStr(b.VSI) + ")";
    }
    db->Execute(bars);
    std::string days = "INSERT INTO barreD (CodIB, OP, HI, LO, CL, Data, Volume) VALUES ";
    bool first = true;
    const struct {
      const char* code;
      double base, step;
    } lines[] = {{"FIB", 33000, 25}, {"FDAX", 18000, 12}, {"FESX", 4900, -3}, {"BEN", 950, 1.5}};
    for (const auto& l : lines) {
      int k = 0;
      for (double d = std::floor(test::kFixtureToday) - 90; d < std::floor(test::kFixtureToday); d += 1) {
        const int dow = static_cast<int>(std::fmod(d, 7.0));  // 0 Saturday, 1 Sunday
        if (dow == 0 || dow == 1) continue;
        const double close = l.base + l.step * k + (k % 3 == 0 ? 7 : -4) * std::abs(l.step);
        const double open = close - l.step * 0.5 + (k % 2 ? 3 : -2) * std::abs(l.step) * 0.3;
        days += std::string(first ? "" : ",") + "('" + l.code + "'," + calcfmt::FloatToStr(open) + "," +
                calcfmt::FloatToStr(std::max(open, close) + 1) + "," + calcfmt::FloatToStr(std::min(open, close) - 1) +
                "," + calcfmt::FloatToStr(close) + "," + calcfmt::FloatToStr(d) + ",1000)";
        first = false;
        ++k;
      }
    }
    db->Execute(days);
  }

  static TDailyPercInfo DailyChoice() {
    TDailyPercInfo i;
    i.Titles = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"FDAX", "FESX"});
    i.Analyses = std::make_shared<std::vector<std::string>>(*i.Titles);
    i.DP_Ben = "BEN";
    i.DP_Caption = "Confronto";
    i.DP_DateTo = std::floor(test::kFixtureToday);
    i.DP_DTFrom = i.DP_DateTo - 90;
    i.DP_Operator = 0;
    return i;
  }

  // The style's frame as the chart window makes it, shown at its opening size.
  static std::unique_ptr<TfraGBase> Make(const TChartStyleRow& row) {
    TSelectedGraph request = qvtest::ChartRequest(row.Style);
    if (FixtureOf(row.Style) == Fixture::DailyComparison) request.Info.DailyPerc = DailyChoice();
    std::unique_ptr<TfraGBase> f(row.Frame(nullptr, row.Style, qvtest::TestContext()));
    f->SetSelectedGraph(request);
    f->Engine()->SetSymbolParameters(request.Symbol);
    f->SetDecimals(2);
    f->resize(row.OpenWidth, row.OpenHeight);
    f->show();
    qvtest::Pump(std::chrono::milliseconds(5));
    return f;
  }

  // Each status text the frame shows stands out from its panel: the status bar's message
  // panel (where the bar is shown), the zoom text of the picture views, the stale-data
  // text of the value strips (shown as a stale run shows it).
  static void ExpectReadableStatusTexts(TfraGBase& f) {
    const struct {
      const char* name;
      const char* text;
    } texts[] = {{"SBPanel1", "Dati non aggiornati dalle 10:15:00"},
                 {"stPerc", "100%"},
                 {"stStale", "Dati non aggiornati dalle 10:15:00 (server non raggiungibile)"}};
    for (const auto& t : texts) {
      auto* label = f.findChild<QLabel*>(t.name);
      if (!label) continue;
      if (label->parentWidget() == f.StatusBar() && !f.StatusBar()->isVisible()) continue;  // kept, not shown
      SCOPED_TRACE(t.name);
      const bool hidden = label->isHidden();
      label->setText(t.text);
      label->show();
      qvtest::Pump(std::chrono::milliseconds(2));
      EXPECT_TRUE(label->isVisible());
      EXPECT_GE(qvtest::TextPixels(*label), qvtest::kTextPixels) << "the text is not seen on its panel";
      label->setHidden(hidden);
    }
  }

  bool Load(TfraGBase& f) {
    f.LoadHistory(SymbolMaster[0]);
    return qvtest::WaitFor([&] { return f.LoadEnded() || f.StatusBar()->Text(1).rfind("Errore", 0) == 0; }) &&
           f.LoadEnded();
  }

  // Every shown series' scale has its labels painted beside its axis, inside the frame.
  static void ExpectLabelledScales(TfraGBase& f) {
    f.Chart()->replot(QCustomPlot::rpImmediateRefresh);
    int scales = 0;
    for (QCustomPlot* plot : f.findChildren<QCustomPlot*>()) {
      if (!plot->isVisible()) continue;
      plot->replot(QCustomPlot::rpImmediateRefresh);
      const QImage picture = qvtest::Grabbed(f);
      for (const auto& [axis, series] : qvtest::ValueAxesOfShownSeries(*plot)) {
        ++scales;
        if (Unlabelled(f.SelectedGraph().Style, series)) continue;
        EXPECT_GE(qvtest::AxisLabelPixels(picture, f, *plot, axis), qvtest::kTextPixels)
            << plot->objectName().toStdString() << ": no labels painted beside the axis of " << series;
      }
    }
    EXPECT_GT(scales, 0) << "nothing drawn";
  }

  // Every painted label of a bottom axis shows whole inside its chart and under no picture
  // or button laid over the chart (measured where the axis draws it: centred on its tick,
  // past the tick marks), as the frame's own paints left it: a replot of the test's own
  // would hide a label that only a second paint puts right.
  static void ExpectBottomLabelsClear(TfraGBase& f) {
    for (QCustomPlot* plot : f.findChildren<QCustomPlot*>()) {
      if (!plot->isVisible()) continue;
      const auto over = qvtest::PicturesOver(*plot);
      for (QCPAxisRect* rect : plot->axisRects()) {
        if (!rect->visible()) continue;
        for (const QRect& label : qvtest::TickLabelRects(rect->axis(QCPAxis::atBottom))) {
          SCOPED_TRACE(::testing::Message() << "label at " << label.x());
          EXPECT_GE(label.left(), 0) << "cut at the chart's left edge";
          EXPECT_LE(label.right(), plot->width() - 1) << "cut at the chart's right edge";
          for (const auto& [name, at] : over)
            EXPECT_FALSE(at.intersects(label)) << "under " << name;
        }
      }
    }
  }

  qvtest::TTestClock clock;
  qvtest::TempAppPath app;
  TNoPicker shell;
  std::unique_ptr<qvtest::TestDatabase> db;
};

TEST_F(ChartReadabilityTest, StatusTextsAndScalesArePaintedReadably) {
  QV_SKIP_WITHOUT_TEST_DB();
  StoreFixture();
  for (const TChartStyleRow& row : ChartStyleRows()) {
    if (!row.Enabled()) continue;
    SCOPED_TRACE("style " + std::to_string(row.Style));
    std::unique_ptr<TfraGBase> f = Make(row);
    ExpectReadableStatusTexts(*f);
    if (FixtureOf(row.Style) == Fixture::None) continue;
    if (!Load(*f)) {
      ADD_FAILURE() << "not loaded: " << f->StatusBar()->Text(1);
      continue;
    }
    for (const TSize& s : kSizes) {
      SCOPED_TRACE(s.name);
      f->resize(s.size(row));
      qvtest::Pump(std::chrono::milliseconds(5));
      ExpectBottomLabelsClear(*f);
      ExpectLabelledScales(*f);
    }
  }
}

}  // namespace
}  // namespace qv
