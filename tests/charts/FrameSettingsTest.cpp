// The base frame's settings and picture: the window description it fills (and the key it
// gives a window without one), the picture as a real GIF under its lower-case name, the
// chart windows it opens; the line chart's peak-monitor list and its export file.

#include <gtest/gtest.h>

#include <QImageReader>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "ChartTestKit.h"
#include "TestFrameContext.h"
#include "ChartWindow.h"
#include "FrameServices.h"
#include "FrameShell.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TChartTools.h"
#include "TTestChartWindow.h"
#include "TTestFrame.h"
#include "TfraGIst10.h"
#include "TfraGLineare.h"
#include "app/Globals.h"
#include "dispatch/SelectedGraph.h"
#include "engineio/TEngineFileExport.h"
#include "support/GuiApp.h"
#include "support/TestFiles.h"
#include "util/DateTimeSerial.h"

namespace qv {
namespace {

using qvtest::TTestFrame;

// Records what the frame asks of the shell instead of opening windows. Keys are "K", the style and
// a running count, so the first line-chart key is "K0_1"; an opened chart window keeps its request
// and its placement callback for the test to call.
class TKeyShell final : public IFrameShell {
 public:
  int keys = 0;
  std::vector<TSelectedGraph> opened;
  std::function<void(IChartWindow&, TfraGBase*)> place;
  std::string MakeWindowKey(std::int32_t Style) override { return "K" + std::to_string(Style) + "_" + std::to_string(++keys); }
  void EditChartAlarms(const std::string&, std::function<void()>) override {}
  void OpenChartWindow(const TSelectedGraph& r, const std::function<void(IChartWindow&, TfraGBase*)>& p) override {
    opened.push_back(r);
    place = p;
  }
  void ShowAdditionalInfo(const std::string&, const std::vector<std::string>&) override {}
  void ShowList(const std::vector<std::string>&, const std::string&, int) override {}
};

using TWindow = qvtest::TTestChartWindow;

// Reports a fixed visible range and keeps the one it is given.
class TRangeFrame : public TTestFrame {
 public:
  using TTestFrame::TTestFrame;
  TVisibleRange got;
  // The fixed range's second field is what the beside test reads back as ToDate.
  void GetVisibleRange(TVisibleRange& R) override { R = {10, 20, true}; }
  void SetVisibleRange(const TVisibleRange& R) override { got = R; }
};

class FrameSettingsTest : public ::testing::Test {
 protected:
  // The clock is fixed at 2024-11-28 17:45:09, which the picture name carries; the exporter writes
  // into the temporary folder, where the peak-monitor file is expected.
  void SetUp() override {
    qvtest::GuiApp();
    ASSERT_TRUE(dir.isValid());
    InstallFrameShell(&shell);
    clock.now = EncodeDateTime(2024, 11, 28, 17, 45, 9, 0);
    InstallEngineServices({&clock, nullptr, nullptr, &exporter});
    frame = Make(LINEARE);
  }
  // The line chart, which holds the peak monitor.
  static std::unique_ptr<TfraGLineare> MakeLine() { return Make<TfraGLineare>(LINEARE); }
  // The picture test writes the global profile's image path, so it is cleared here.
  void TearDown() override {
    frame.reset();
    InstallFrameShell(nullptr);
    InstallEngineServices({});
    CurProfile.PathImg.clear();
  }
  // DateTo is a Sunday for the weekend tests; the first moving average is made visible with period
  // 33 to see which styles keep it.
  template <class T = TRangeFrame>
  static std::unique_ptr<T> Make(GStyle style) {
    std::unique_ptr<T> f(CreateFrame<T>(nullptr, style, qvtest::TestContext()));
    TSelectedGraph request;
    request.Style = style;
    request.Symbol = qvtest::Instrument("FDAX");
    request.DateTo = EncodeDateTime(2026, 3, 8, 15, 30, 0, 0);  // a Sunday
    request.Info.MedieMobili.Visible[0] = true;
    request.Info.MedieMobili.Periodi[0] = 33;
    f->SetSelectedGraph(request);
    f->resize(400, 300);
    return f;
  }

  QTemporaryDir dir;
  qvtest::TTestClock clock;
  TEngineFileExport exporter{dir.path().toStdString()};
  TKeyShell shell;
  std::unique_ptr<TRangeFrame> frame;
};

TEST_F(FrameSettingsTest, SaveSettingsFillsInfoAndGivesTheWindowAKey) {
  TWindow window;
  window.window.setGeometry(30, 40, 500, 350);
  frame->SetChartWindow(&window);
  // Settings that SaveSettings must copy into the description: 750 visible ticks, colour scheme 1
  // giving a white background, and cursor mode 0 giving the cursor flag.
  frame->SetVisibleCount(750);
  frame->TfraGBase::SetColorScheme(1);
  frame->TfraGBase::SetCursorMode(0);
  frame->SaveSettings();
  EXPECT_EQ(frame->Info().Type, LINEARE);
  EXPECT_EQ(frame->Info().DBCode, "FDAX");
  EXPECT_EQ(frame->Info().WindowKey, "K0_1");
  EXPECT_EQ(window.key, "K0_1");
  EXPECT_EQ(frame->Info().Left, window.window.x());
  EXPECT_EQ(frame->Info().Width, 500);
  EXPECT_EQ(frame->Info().Height, 350);
  EXPECT_EQ(frame->Info().ColoreSfondo, 0xFFFFFFu);
  EXPECT_TRUE(frame->Info().UsaCursore);
  EXPECT_EQ(frame->Info().NBTicks, 750);
  EXPECT_TRUE(frame->Info().ToolBarVisible);
  EXPECT_FALSE(frame->Info().MedieMobili.Visible[0]);  // only the daily and weekly bars keep them
  // The key stays for later saves.
  frame->SaveSettings();
  EXPECT_EQ(frame->Info().WindowKey, "K0_1");
  EXPECT_EQ(shell.keys, 1);
  frame->SetChartWindow(nullptr);

  auto daily = Make(CVBARS_DAILY);
  daily->SaveSettings();
  EXPECT_EQ(daily->Info().MedieMobili.Periodi[0], 33);
  // For this style the test expects neither a database code nor a window key.
  auto overshoot = Make(IST_OVERSHOOTING);
  overshoot->SaveSettings();
  EXPECT_EQ(overshoot->Info().Type, IST_OVERSHOOTING);
  EXPECT_TRUE(overshoot->Info().DBCode.empty());
  EXPECT_TRUE(overshoot->Info().WindowKey.empty());
}

TEST_F(FrameSettingsTest, PictureIsAGifUnderItsLowerCaseName) {
  const std::string folder = dir.path().toStdString() + "/QVImgDef/";
  ImgDefDir = folder;
  frame->PriceGraph()->setData({0, 1, 2}, {1, 3, 2});
  frame->SaveAsGif();
  // The name is the lower-case code followed by the clock's digits 2024 11 28 17 45 9, the seconds
  // unpadded.
  const std::string file = folder + "fdax2024112817459.gif";
  EXPECT_EQ(frame->PictureFile().string(), file);
  QImageReader reader(QString::fromStdString(file));
  EXPECT_EQ(reader.format(), "gif");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), frame->Chart()->size());
  // A black pixel just below the plot area's centre shows that the graph itself was drawn into the
  // GIF.
  EXPECT_EQ(image.pixelColor(frame->Chart()->axisRect()->rect().center() + QPoint(0, 5)), QColor(Qt::black));
  // The profile's folder wins; only the name is lower-cased; a hostile code stays inside.
  CurProfile.PathImg = dir.path().toStdString() + "/Pictures\\Mine";
  TSelectedGraph hostile = frame->SelectedGraph();
  hostile.Symbol.CodDB = "../X";
  frame->SetSelectedGraph(hostile);
  EXPECT_EQ(frame->PictureFile().string(), dir.path().toStdString() + "/Pictures/Mine/_._x2024112817459.gif");
  frame->SaveAsGif();
  EXPECT_TRUE(std::filesystem::exists(frame->PictureFile()));
}

TEST_F(FrameSettingsTest, PeakMonitorEntriesAndUpdate) {
  const auto line = MakeLine();
  // One decimal lets the prices show as 21851.5.
  line->SetDecimals(1);
  const DateTime t = EncodeDateTime(2026, 3, 2, 10, 0, 5, 0);
  line->PeakMonitor().AddEntry('x', 98000, 21850, t, 1520.9, false);
  line->PeakMonitor().AddEntry('\n', 99000, 21851.5, t + 1.0 / 86400, 40, true);  // none of its kind: appended
  ASSERT_EQ(line->PeakMonitor().History().size(), 2u);
  // A true last argument replaces the entry of the same kind, here the first one, so the history
  // keeps two entries.
  line->PeakMonitor().AddEntry('x', 99500, 21860, t + 2.0 / 86400, 1600, true);  // replaces the 'x' entry
  ASSERT_EQ(line->PeakMonitor().History().size(), 2u);
  EXPECT_EQ(line->PeakMonitor().History()[0].Price, 21860);
  EXPECT_EQ(line->PeakMonitor().History()[0].TimeText, "10:00:07");
  QTreeWidget* list = line->PeakMonitor().List();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Newest first: the 10-second peak shows its price under 'Pr10'.
  const QStringList newest{"---", "21851.5", "40", "10:00:06", "99000"};
  const QStringList oldest{"21860", "---", "1600", "10:00:07", "99500"};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(list->topLevelItem(0)->text(c), newest[c]);
    EXPECT_EQ(list->topLevelItem(1)->text(c), oldest[c]);
  }
  const QFontMetrics fm(list->font());
  // Each column is at least as wide as its longest text plus a margin: the "Pr.120" header for
  // column 0, the price for column 1.
  EXPECT_GE(list->columnWidth(0), fm.horizontalAdvance("Pr.120") + 10);
  EXPECT_GE(list->columnWidth(1), fm.horizontalAdvance("21851.5") + 15);

  // With false the entry is appended even though an 'x' entry exists, and the list grows with the
  // history.
  line->PeakMonitor().AddEntry('x', 1, 2, t, 3, false);
  EXPECT_EQ(line->PeakMonitor().History().size(), 3u);
  EXPECT_EQ(list->topLevelItemCount(), 3);
}

TEST_F(FrameSettingsTest, PeakMonitorExportFile) {
  const auto line = MakeLine();
  const std::string file = dir.path().toStdString() + "/FDAX_peakmonitor.txt";
  // Exporting an empty monitor still creates the file, named after the code, in the exporter's
  // folder.
  line->PeakMonitor().Export();
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(qvtest::ReadFile(file), "");  // no entries: an empty file
  line->PeakMonitor().AddEntry('x', 98000, 21850, 46001.4375, 1520, false);
  line->PeakMonitor().AddEntry('\n', 99000, 21850.5, 46001.5, 40, false);
  line->PeakMonitor().Export();
  // One CRLF line per entry: code, time serial, price, then the fourth value in the fourth field
  // for 'x' and in the fifth for '\n', then the second value.
  EXPECT_EQ(qvtest::ReadFile(file), "FDAX|46001.4375|21850|1520||98000\r\nFDAX|46001.5|21850.5||40|99000\r\n");
  line->PeakMonitor().EnableExport(true);
  EXPECT_TRUE(line->PeakMonitor().ExportTimer()->isActive());
  EXPECT_EQ(line->PeakMonitor().ExportTimer()->interval(), 60000);
  line->PeakMonitor().EnableExport(false);
  EXPECT_FALSE(line->PeakMonitor().ExportTimer()->isActive());
  line->PeakMonitor().EnableExport(true);
  // Closing the window stops the one-minute export timer even though export is still enabled.
  line->Close();  // the window closes: no export after it
  EXPECT_FALSE(line->PeakMonitor().ExportTimer()->isActive());
}

TEST_F(FrameSettingsTest, OpenChartWindowMovesWeekendsToFriday) {
  struct Case {
    GStyle code;
    DateTime want;
  };
  const DateTime sunday = frame->SelectedGraph().DateTo;
  const DateTime friday = EncodeDateTime(2026, 3, 6, 15, 30, 0, 0);
  // The daily and weekly profile styles move a Sunday back to Friday at the same time of day; the
  // hourly profile and the bars keep it.
  for (const Case& c : {Case{IST_5, friday}, Case{IST_5WEEKLY, friday}, Case{IST_10, friday},
                        Case{IST_10WEEKS, friday}, Case{IST_10HOURS, sunday}, Case{CVBARS_A, sunday}}) {
    frame->OpenChartWindow(c.code, false);
    EXPECT_EQ(shell.opened.back().Style, c.code);
    EXPECT_DOUBLE_EQ(shell.opened.back().DateTo, c.want) << c.code;
  }
  TSelectedGraph saturday = frame->SelectedGraph();
  saturday.DateTo = EncodeDateTime(2026, 3, 7, 9, 0, 0, 0);
  frame->SetSelectedGraph(saturday);
  // A Saturday moves back one day, keeping its time.
  frame->OpenChartWindow(IST_10, false);
  EXPECT_DOUBLE_EQ(shell.opened.back().DateTo, EncodeDateTime(2026, 3, 6, 9, 0, 0, 0));
  // The image's tag names the style.
  QLabel weekly;
  // The click handler reads the style from the label's "Tag" property.
  weekly.setProperty("Tag", static_cast<int>(IST_10WEEKS));
  auto profile = Make<TfraGIst10>(IST_10);
  profile->ImgIstHClick(&weekly);
  EXPECT_EQ(shell.opened.back().Style, IST_10WEEKS);
}

TEST_F(FrameSettingsTest, OpenChartWindowBesideTakesPlaceAndRange) {
  TWindow mine, other;
  mine.window.setGeometry(10, 20, 300, 200);
  frame->SetChartWindow(&mine);
  // The placement callback is called later with the new window, as the shell would once it exists.
  frame->OpenChartWindow(IST_10HOURS, true);
  ASSERT_TRUE(shell.place);
  auto second = Make(IST_10HOURS);
  shell.place(other, second.get());
  // The new window sits 305 pixels to the right (the width 300 plus a 5-pixel gap), at the same
  // height and size, and takes the first frame's visible range.
  EXPECT_EQ(other.window.geometry(), QRect(mine.window.x() + 305, mine.window.y(), 300, 200));
  EXPECT_TRUE(second->got.Valid);
  EXPECT_EQ(second->got.ToDate, 20);
  frame->SetChartWindow(nullptr);
}

}  // namespace
}  // namespace qv
