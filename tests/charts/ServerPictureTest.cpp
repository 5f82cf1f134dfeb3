// The server picture frames against the scripted analysis server: the first good picture
// sizes the window and sets the zoom, zoom steps, the second view, every fault leaves an
// empty picture and the next run ten minutes later, a frame closed mid-transfer.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <memory>

#include "ChartWindow.h"
#include "TestFrameContext.h"
#include "ServerTestKit.h"
#include "TFrameStatusBar.h"
#include "TfraGHeatMapGIF.h"
#include "dispatch/SelectedGraph.h"
#include "support/TimeBudget.h"

namespace {

using qv::TfraGServerPicture;
using qvtest::HttpRoute;
using Fault = HttpRoute::Fault;

using qvtest::HostWindow;

// Builds a frame of type T on the host, makes the host its chart window and hands it a request
// carrying the style and the restored flag; the caller keeps the raw pointer, and only
// AFrameClosedMidTransferGetsNothing deletes its frame itself.
template <class T>
T* NewPicture(HostWindow& host, qv::GStyle style, bool restored = false) {
  T* frame = qv::CreateFrame<T>(&host, style, qvtest::TestContext());
  frame->SetChartWindow(&host);
  qv::TSelectedGraph request;
  request.Style = style;
  request.Restored = restored;
  frame->SetSelectedGraph(request);
  return frame;
}

// Each test gets a fresh HostWindow in SetUp; host_ is a non-owning alias of hostWindow_, so it
// must not be used after TearDown resets it.
class Picture : public qvtest::ServerTest {
 protected:
  // Runs the frame's download once and waits for its end.
  bool RunOnce(TfraGServerPicture& f) {
    // Stays empty until RunFinished arrives, so value_or(false) makes a run that never ended count
    // as a failed one.
    std::optional<bool> outcome;
    // Connected before the download starts, so the end of the run cannot be missed.
    auto c = QObject::connect(f.Download(), &qv::TServerDownload::RunFinished, [&](bool ok) { outcome = ok; });
    f.DownloadAndReadFromHTTP();
    const bool ended = qvtest::WaitFor([&] { return outcome.has_value(); });
    // The lambda holds outcome by reference; disconnecting keeps later runs of the same download
    // from writing into this finished stack frame.
    QObject::disconnect(c);
    EXPECT_TRUE(ended);
    return outcome.value_or(false);
  }
  // Reads the label as painted, with fractions of its size: fx 0.5 on a 90-pixel-wide picture is x
  // 45, fy 0.1 on 60 pixels is y 6.
  static QColor ShownColour(const TfraGServerPicture& f, double fx, double fy) {
    const QImage img = f.ImgHeatMap->grab().toImage();
    return img.pixelColor(static_cast<int>(fx * img.width()), static_cast<int>(fy * img.height()));
  }
  void SetUp() override {
    ServerTest::SetUp();
    hostWindow_ = std::make_unique<HostWindow>();
    host_ = hostWindow_.get();
  }
  void TearDown() override { hostWindow_.reset(); }

  std::unique_ptr<HostWindow> hostWindow_;
  HostWindow* host_ = nullptr;
};

TEST_F(Picture, FirstGoodPictureSizesTheWindowAndTheZoom) {
  http_.Serve("/ita/AccCum/heatmap.gif", {.body = qvtest::MakeGif(90, 60)});
  auto* f = NewPicture<qv::TfraGHeatMapGIF>(*host_, qv::HEATMAP);
  // LoadHistory starts the first run; FirstLoad is still true right after it and turns false only
  // once a good picture has been shown.
  f->LoadHistory({});
  EXPECT_TRUE(f->FirstLoad);
  ASSERT_TRUE(qvtest::WaitFor([&] { return !f->FirstLoad; }));
  // The first good picture sets the host to 1200 x 500, whatever the picture's own size.
  EXPECT_EQ(host_->size(), QSize(1200, 500));
  EXPECT_EQ(f->NaturalWidth, 90);
  EXPECT_EQ(f->NaturalHeight, 60);
  EXPECT_EQ(f->ZoomPercent, 100);
  EXPECT_EQ(f->stPerc->text(), "100%");
  EXPECT_EQ(f->ImgHeatMap->size(), QSize(90, 60));
  // The picture itself: red band at the top, blue at the bottom.
  EXPECT_EQ(ShownColour(*f, 0.5, 0.1), QColor(255, 0, 0));
  EXPECT_EQ(ShownColour(*f, 0.5, 0.9), QColor(0, 0, 255));
  EXPECT_TRUE(f->Download()->Timer()->isActive());
  EXPECT_EQ(f->Download()->Timer()->interval(), TfraGServerPicture::PeriodMs);
  EXPECT_EQ(f->StatusBar()->Text(1), "");

  // Three clicks take the zoom from 100 to 115, so each step is 5 percent; the label then measures
  // 90 * 115 / 100 = 103 by 60 * 115 / 100 = 69 in integer arithmetic.
  for (int i = 0; i < 3; ++i) f->btnPiu->click();
  EXPECT_EQ(f->ZoomPercent, 115);
  EXPECT_EQ(f->stPerc->text(), "115%");
  EXPECT_EQ(f->ImgHeatMap->height(), 60 * 115 / 100);
  EXPECT_EQ(f->ImgHeatMap->width(), 90 * 115 / 100);
  // Twenty-five steps down from 115 give 115 - 125 = -10: the test expects the zoom not to stop at
  // zero.
  for (int i = 0; i < 25; ++i) f->btnMeno->click();
  EXPECT_EQ(f->ZoomPercent, -10);
  EXPECT_EQ(f->stPerc->text(), "-10%");
  // Back to 100 so that the next picture's expected size, the first picture's 90 x 60, holds.
  f->SetZoom(100);

  // A later picture of another size is stretched into the zoomed size.
  http_.Serve("/ita/AccCum/heatmap.gif", {.body = qvtest::MakeGif(30, 30, 2)});
  // Resized before the run to show that a later picture leaves the window's size as it is.
  host_->resize(700, 400);
  ASSERT_TRUE(RunOnce(*f));
  EXPECT_EQ(f->ImgHeatMap->size(), QSize(90, 60));
  EXPECT_EQ(host_->size(), QSize(700, 400)) << "only the first picture sizes the window";
  EXPECT_EQ(ShownColour(*f, 0.5, 0.1), QColor(0, 255, 0));
}

TEST_F(Picture, SwitchShowsTheSecondViewAndBack) {
  http_.Serve("/ita/AccCum/heatmapweekly.gif", {.body = qvtest::MakeGif(40, 40)});
  auto* f = NewPicture<qv::TfraGHeatMapGIF_W>(*host_, qv::HEATMAP_W);
  host_->show();
  // RunOnce does not go through LoadHistory, so the flag is set by hand to treat this as a first
  // picture.
  f->FirstLoad = true;
  ASSERT_TRUE(RunOnce(*f));
  // One step up, 100 to 105, taken before the switch; the check at the end shows that switching
  // views there and back keeps the zoom.
  f->btnPiu->click();
  f->btnBrowser->click();
  EXPECT_TRUE(f->pnlWeb->isVisible());
  EXPECT_FALSE(f->ImgArea->isVisible());
  ASSERT_FALSE(f->WebBrowser->pixmap().isNull());
  // The second view shows the picture at its natural 40 x 40, not at the 105 percent zoom.
  EXPECT_EQ(f->WebBrowser->pixmap().size(), QSize(40, 40));
  f->btnBrowser->click();
  EXPECT_FALSE(f->pnlWeb->isVisible());
  EXPECT_TRUE(f->ImgArea->isVisible());
  EXPECT_EQ(f->ZoomPercent, 105);
}

TEST_F(Picture, ARestoredWindowKeepsItsSize) {
  http_.Serve("/ita/AccCum/heatmapintraday.gif", {.body = qvtest::MakeGif(50, 20)});
  host_->resize(640, 480);
  // Restored is true, so the first picture must leave the 640 x 480 set just before.
  auto* f = NewPicture<qv::TfraGHeatMapGIF_Intraday>(*host_, qv::HEATMAP_INTRADAY, true);
  f->FirstLoad = true;
  ASSERT_TRUE(RunOnce(*f));
  EXPECT_EQ(host_->size(), QSize(640, 480));
  EXPECT_EQ(f->ZoomPercent, 100);
}

// Opened over a maximised chart the window comes maximised: its first picture leaves it
// so and it paints its whole area.
TEST_F(Picture, AMaximisedWindowStaysMaximisedWhenItsFirstPictureComes) {
  http_.Serve("/ita/AccCum/heatmapintraday.gif", {.body = qvtest::MakeGif(50, 20)});
  auto* f = NewPicture<qv::TfraGHeatMapGIF_Intraday>(*host_, qv::HEATMAP_INTRADAY);
  host_->showMaximized();
  // showMaximized may not take effect at once, so the size is read only after the host reports
  // maximised.
  ASSERT_TRUE(qvtest::WaitFor([&] { return host_->isMaximized(); }));
  const QSize maximised = host_->size();
  f->FirstLoad = true;
  ASSERT_TRUE(RunOnce(*f));
  EXPECT_TRUE(host_->isMaximized());
  EXPECT_EQ(host_->size(), maximised);
  EXPECT_EQ(f->ZoomPercent, 100);
}

// One fault of the table; name labels it in printed output and in the generated test names.
struct PictureFault {
  const char* name;
  HttpRoute route;
  bool refused = false;  // came whole, but no picture: refused before it is saved
};

// gtest prints a parameter through this overload, so failures show the case's name.
void PrintTo(const PictureFault& c, std::ostream* os) { *os << c.name; }

class PictureFaults : public Picture, public testing::WithParamInterface<PictureFault> {};

TEST_P(PictureFaults, EmptyPictureNextRunInTenMinutesAGoodOneSizesLater) {
  http_.Serve("/ita/AccCum/heatmap1minuto.gif", GetParam().route);
  auto* f = NewPicture<qv::TfraGHeatMapGIF_1M>(*host_, qv::HEATMAP_1M);
  f->FirstLoad = true;
  // Measures the longest stall of the GUI loop while the faulty run goes on; it must stay within
  // the 300 ms budget.
  qvtest::LongestPause pause;
  EXPECT_FALSE(RunOnce(*f));
  EXPECT_LT(pause.Ms(), qvtest::BudgetMs(300));
  EXPECT_TRUE(f->ImgHeatMap->pixmap().isNull());
  EXPECT_EQ(f->stPerc->text(), "");
  EXPECT_EQ(f->ZoomPercent, 0);
  // FirstLoad stays true after a fault, which is why the good picture at the end still sizes the
  // window to 1200 x 500.
  EXPECT_TRUE(f->FirstLoad);
  EXPECT_TRUE(f->pnlChangeDate->isEnabled());
  EXPECT_EQ(f->StatusBar()->Text(1).rfind("Nessun dato dal server (", 0), 0u) << "the status says why it is empty";
  if (GetParam().refused) { EXPECT_EQ(f->StatusBar()->Text(1), "Nessun dato dal server (file non leggibile)"); }
  EXPECT_TRUE(f->Download()->Timer()->isActive());
  EXPECT_EQ(f->Download()->Timer()->interval(), TfraGServerPicture::PeriodMs);
  // A failed run leaves neither the local picture file nor any other file in the download folder.
  EXPECT_FALSE(std::filesystem::exists(Local("heatmap1minuto.gif")));
  EXPECT_EQ(DownloadFileCount(), 0u) << "no copy left behind";
  // The failed run did not size the host.
  EXPECT_EQ(host_->size(), QSize(400, 300));

  http_.Serve("/ita/AccCum/heatmap1minuto.gif", {.body = qvtest::MakeGif(20, 10)});
  ASSERT_TRUE(RunOnce(*f));
  EXPECT_FALSE(f->FirstLoad);
  EXPECT_EQ(f->ZoomPercent, 100);
  EXPECT_EQ(host_->size(), QSize(1200, 500));
}

// Seven routes; only BrokenGif and NotAPicture arrive whole but are not pictures, so only they set
// refused and expect the unreadable-file text. HugeBody generates 4 << 20 = 4,194,304 bytes.
INSTANTIATE_TEST_SUITE_P(
    Server, PictureFaults,
    testing::Values(PictureFault{"NotFound", {.status = 404, .body = "no"}},
                    PictureFault{"BrokenGif", {.body = "GIF89a" + std::string(40, '\x07')}, true},
                    PictureFault{"NotAPicture", {.body = "<html>errore</html>"}, true},
                    PictureFault{"CutBody", {.body = qvtest::MakeGif(60, 60), .fault = Fault::ShortBody}},
                    PictureFault{"StallBeforeAnswer", {.body = "x", .fault = Fault::StallBefore}},
                    PictureFault{"DroppedConnection", {.fault = Fault::Drop}},
                    PictureFault{"HugeBody", {.generatedBytes = 4 << 20}}),
    [](const testing::TestParamInfo<PictureFault>& i) { return std::string(i.param.name); });

TEST_F(Picture, PercentilePictureComesFromItsFolderSetting) {
  // The folder name carries an ampersand, which must reach the server percent-encoded as %26; one
  // hit on the encoded path shows the address was built from this setting.
  qv::CurProfile.Acc30PercentiliFolder = "tuvpabrim&";
  http_.Serve("/ita/tuvpabrim%26/Acc30PercentiliStorici.gif", {.body = qvtest::MakeGif(10, 10)});
  auto* f = NewPicture<qv::TfraGAcc30PercentiliStorici>(*host_, qv::ACC30PercentiliStorico);
  EXPECT_TRUE(RunOnce(*f));
  EXPECT_EQ(http_.Hits("/ita/tuvpabrim%26/Acc30PercentiliStorici.gif"), 1);
}

TEST_F(Picture, AFrameClosedMidTransferGetsNothing) {
  http_.Serve("/ita/AccCum/heatmapclassifiche.gif", {.body = "x", .fault = Fault::StallBefore});
  auto* f = NewPicture<qv::TfraGHeatMapGIF_5DClassic>(*host_, qv::HEATMAP_5D_CLASSIC);
  f->DownloadAndReadFromHTTP();
  // Waiting for the server to see the request makes sure the frame is closed while its transfer is
  // under way, since the server stalls before answering.
  ASSERT_TRUE(qvtest::WaitFor([&] { return http_.Hits("/ita/AccCum/heatmapclassifiche.gif") == 1; }));
  f->Close();
  delete f;
  // Deleting the frame must drop its connection; up to 5000 ms are allowed for the server to see
  // it close.
  EXPECT_TRUE(qvtest::WaitFor([&] { return http_.OpenConnections() == 0; }, 5000));
  // Lets events queued around the deletion run while the test is still alive.
  qvtest::Pump(std::chrono::milliseconds(200));
}

}  // namespace
