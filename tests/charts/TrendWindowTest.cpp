// The trend-volume chart and its synoptic in their chart windows: opened from their style
// rows, they load their bars from MariaDB and take the live trades of the IW T3 test peer
// into a trend point and a grid row.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <memory>

#include "AxisChecks.h"
#include "AxisPixels.h"
#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "T3ChartSource.h"
#include "FrameServices.h"
#include "MainWindowFixture.h"
#include "TFrameStatusBar.h"
#include "TrendChartTestKit.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGQorv.h"
#include "TfraGQorvSin.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "TrendGrid.h"
#include "app/Globals.h"
#include "core/TempAppPath.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "peers/t3/T3LineServer.h"
#include "support/TFakeDesktopWindows.h"
#include "sources/TIWClass.h"
#include "sources/WindowSearches.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/PaintedPixels.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "util/DateTimeSerial.h"
#include "util/Text.h"

namespace qv {
namespace {

using qvtest::WaitFor;

// Five past days of bars every ten minutes around the clock: whatever the time of day
// the peer's trades come at, every day has traded part of its volume by then.
void StoreWholeDays(qvtest::TestDatabase& db, const std::string& code, DateTime today) {
  for (int d = 1; d <= 5; ++d) {
    std::string sql = "INSERT INTO barreA (CodIB, OP, HI, LO, CL, Data) VALUES ";
    for (int i = 0; i < 144; ++i) {
      const DateTime t = today - d + (i * 600 + 30 + d) / 86400.0;
      sql += (i ? ", ('" : "('") + code + "', 4500, 4501, 4499, 4500, " + FloatToText(t) + ")";
    }
    sql += ", ('" + code + "', 4500, 4501, 4499, 4500, " + FloatToText(today - d + 86399.0 / 86400.0) + ")";
    db.Execute(sql);
  }
}

TEST(TrendWindowTest, T3PeerTradesGiveATrendPointAndSynopticRows) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::GuiApp();
  qvtest::TempAppPath app;
  app.SetDefaults();
  std::filesystem::create_directories(DownloadDir);  // made at start-up by the program
  CurProfile.Nome = "Prova";
  qvtest::TempAppPath::WriteFile(CliProfilesIni, "[Prova]\r\nQorvList=FDAX;XXX\r\nQorvPeriods=10\r\n");
  InstallEngineServices({});  // the source stamps trades with the system clock
  ClearSymbolMaster();
  TRecSymbol s = qvtest::Instrument("FDAX", 2, 1);
  s.BarreA = 100;
  SymbolMaster.push_back(s);
  ResetRTItems();
  ResetOfflineItems();
  qvtest::TestDatabase db;
  const DateTime today = DateOf(qv::Now());
  StoreWholeDays(db, "FDAX", today);
  qvtest::OpenStore(db);
  peers::TT3LineServer server;
  auto source = qvtest::ConnectToT3Peer(server);
  ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));

  {
    TfrmMain main;
    const TSelectedGraph r = qvtest::ChartRequest(VOL_TEND);
    TfrmContainer* w = TfrmContainer::Open(r, &main);
    EXPECT_EQ(w->windowTitle(), "FDAX Qor-v");
    ASSERT_EQ(w->Frames.size(), 1u);
    auto* f = dynamic_cast<TfraGQorv*>(w->Frames[0]);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitFor([&] { return f->LoadEnded(); }));
    EXPECT_GE(f->Engine()->Tendenziale.BarTimes.size(), 4u * 145);  // yesterday up to this time of day

    TSelectedGraph rs;
    rs.Confirmed = true;
    rs.Style = SIN_QORVEND;
    rs.SymbolIndex = -1;
    SetDefaultChartSettings(rs);
    TfrmContainer* ws = TfrmContainer::Open(rs, &main);
    EXPECT_EQ(ws->windowTitle(), "Sinottico Qor-v");
    auto* fs = dynamic_cast<TfraGQorvSin*>(ws->Frames.at(0));
    ASSERT_NE(fs, nullptr);
    ASSERT_TRUE(WaitFor([&] { return fs->LoadEnded(); }));
    ASSERT_TRUE(server.WaitForSubscription("IW.FDAX", 5000));

    // The first line only sets the quotes; then each line is a trade.
    std::vector<std::string> lines = {"IW.FDAX|4501|4500||1000"};
    for (int i = 1; i <= 3; ++i)
      lines.push_back("IW.FDAX|4511|4510|" + std::to_string(4510 + i) + "|" + std::to_string(1000 + 10 * i));
    ASSERT_TRUE(server.SendLines("IW.FDAX", lines));
    ASSERT_TRUE(WaitFor([&] {
      return f->Engine()->Tendenziale.LiveCumVolume == 1030 && fs->Engine()->SinTendenziale.Entries.at(0).LiveCumVolume == 1030;
    }));
    for (int i = 0; i < 3; ++i) {
      f->TmrNextDataTimer();
      fs->TmrNextDataTimer();
    }
    const TVolumeTendenziale& t = f->Engine()->Tendenziale;
    ASSERT_EQ(t.PointCount, 1);
    EXPECT_EQ(t.PointPrices[0], 4513);
    ASSERT_EQ(f->SeriesMiddle->dataCount(), 1);
    EXPECT_EQ(f->SeriesMiddle->data()->at(0)->value, t.PointMiddle[0]);
    const auto cells = TrendRowCells(t);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(CellText(*f->SG, 1, c), cells[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(CellText(*f->SG, 1, 1), "1030");

    ASSERT_EQ(fs->Engine()->SinTendenziale.Entries.at(0).PointCount, 1);
    EXPECT_EQ(CellText(*fs->SG, 1, 0), "FDAX");
    EXPECT_EQ(CellText(*fs->SG, 1, 2), "1030");
    EXPECT_EQ(CellText(*fs->SG, 2, 1), "NODATA");
    const std::string file = qvtest::ReadFile(DownloadDir + "Sinottico.txt");
    EXPECT_EQ(file.rfind("FDAX|", 0), 0u) << file;
    EXPECT_NE(file.find("\r\nXXX|NODATA|....|....|....|....|....\r\n"), std::string::npos) << file;
    w->close();
    ws->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  qvtest::DisconnectT3Peer(source);
  qvtest::CloseStore();
  ActiveSource = TActiveSource::None;
  CurProfile.Nome.clear();
}

// The trend chart's window as the new-chart command opens it, loaded, before the first
// trade, as painted: at its opening size (700 x 100) its grid shows the header and the
// newest row whole, the status bar says whole why nothing is drawn yet, and the chart
// shows only with room for its scales; maximised, its scale labels lie under no picture.
class TrendWindowPaintTest : public qvtest::MainWindowFixture {
 protected:
  // The widget's rectangle in the sub-window's coordinates, as much of it as shows there.
  static QRect Shown(QWidget& w, QWidget& window) {
    QRect r(w.mapTo(&window, QPoint(0, 0)), w.size());
    for (QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget())
      r &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
    return r & window.rect();
  }

  // The painted extent of the cell's text: from its first to its last column of pixels
  // unlike the cell's background.
  static int PaintedTextWidth(const QImage& viewport, QRect cell) {
    cell &= viewport.rect();
    const QColor back = qvtest::DominantColour(viewport, cell);
    int first = -1, last = -1;
    for (int x = cell.left(); x <= cell.right(); ++x)
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        if (qvtest::ColourDistance(QColor::fromRgb(viewport.pixel(x, y)), back) >= qvtest::kReadableDistance) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return first < 0 ? 0 : last - first + 1;
  }

  static void ExpectGridRowsWhole(TfraGQorv& f, QWidget& window) {
    QTableWidget& grid = *f.SG;
    ASSERT_TRUE(grid.isVisibleTo(&window));
    const QRect viewport = Shown(*grid.viewport(), window);
    const QImage painted = qvtest::Grabbed(*grid.viewport());
    const QFontMetrics fm(grid.font());
    for (int row = 0; row < 2; ++row)
      for (int c = 0; c < grid.columnCount(); ++c) {
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(c));
        const QRect cell = grid.visualRect(grid.model()->index(row, c));
        EXPECT_TRUE(viewport.contains(QRect(grid.viewport()->mapTo(&window, cell.topLeft()), cell.size())))
            << "the cell does not show whole";
        const QString text = grid.item(row, c)->text();
        EXPECT_GE(PaintedTextWidth(painted, cell), fm.horizontalAdvance(text) - 3) << "cut short: " << text.toStdString();
      }
  }

  static void ExpectWaitTextWhole(TfraGQorv& f, QWidget& window) {
    QLabel& panel = *f.StatusBar()->Panel(1);
    EXPECT_EQ(panel.text().toStdString(), TfraGQorv::NoLiveTradeText);
    ASSERT_TRUE(panel.isVisibleTo(&window));
    EXPECT_EQ(Shown(panel, window).size(), panel.size()) << "the status panel is cut at the window's edge";
    EXPECT_LE(QFontMetrics(panel.font()).horizontalAdvance(panel.text()), panel.contentsRect().width() - 2 * panel.margin())
        << "the text is wider than its panel";
    EXPECT_GE(qvtest::TextPixels(panel), qvtest::kTextPixels);
  }

  // Every label of the chart's scales is painted, whole inside the chart, under no picture.
  static void ExpectScaleLabelsClear(TfraGQorv& f) {
    TChart& chart = *f.Chart();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage painted = qvtest::Grabbed(chart);
    const auto pictures = qvtest::PicturesOver(chart);
    int labels = 0;
    for (QCPAxis* axis : {chart.xAxis, chart.yAxis, chart.yAxis2})
      for (const QRect& label : qvtest::TickLabelRects(axis)) {
        ++labels;
        EXPECT_TRUE(chart.rect().contains(label)) << "a label cut at the chart's edge, axis " << axis->axisType();
        for (const auto& [name, at] : pictures)
          EXPECT_FALSE(at.intersects(label)) << "a label of axis " << axis->axisType() << " under " << name;
      }
    EXPECT_GE(labels, 2);
    EXPECT_GE(qvtest::AxisLabelPixels(painted, chart, chart, chart.yAxis), qvtest::kTextPixels);
  }
};

TEST_F(TrendWindowPaintTest, BeforeTheFirstTradeTheGridAndTheWaitTextShowWholeAtEverySize) {
  QV_SKIP_WITHOUT_TEST_DB();
  MakeMainFor("FDAX", 1600, 1000);
  qvtest::TestDatabase db;
  qvtest::OpenStore(db);
  TfrmContainer* w = OpenUnloaded(VOL_TEND);
  auto* f = dynamic_cast<TfraGQorv*>(w->Frames.at(0));
  ASSERT_NE(f, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->size(), QSize(700, 100));
  w->tmrStartThreadTimer();
  ASSERT_TRUE(qvtest::LoadedOrFailed(*f));
  qvtest::RunCountdown(*f);
  ASSERT_EQ(CellText(*f->SG, 1, 0), TfraGQorv::NoDataText);

  {
    SCOPED_TRACE("opening size");
    qvtest::Pump(std::chrono::milliseconds(10));
    ExpectGridRowsWhole(*f, *sub);
    ExpectWaitTextWhole(*f, *sub);
    // A chart shows only with room for its scales.
    if (f->Chart()->isVisibleTo(sub)) {
      EXPECT_GE(Shown(*f->Chart(), *sub).height(), TfraGQorv::MinChartHeight);
      ExpectScaleLabelsClear(*f);
    }
  }
  {
    SCOPED_TRACE("maximised");
    sub->showMaximized();
    qvtest::Pump(std::chrono::milliseconds(10));
    ExpectGridRowsWhole(*f, *sub);
    ExpectWaitTextWhole(*f, *sub);
    ASSERT_TRUE(f->Chart()->isVisibleTo(sub));
    ExpectScaleLabelsClear(*f);
  }
  {
    SCOPED_TRACE("back to the opening size");
    sub->showNormal();
    sub->resize(700, 100);
    qvtest::Pump(std::chrono::milliseconds(10));
    ExpectGridRowsWhole(*f, *sub);
    ExpectWaitTextWhole(*f, *sub);
  }
  delete w;
  qvtest::CloseStore();
}

}  // namespace
}  // namespace qv
