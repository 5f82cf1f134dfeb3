// The trend-volume chart and its synoptic in their chart windows: opened from their style
// rows, they load their bars from MariaDB and take the live trades of the IW T3 test peer
// into a trend point and a grid row.

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <memory>

#include "ChartStyles.h"
#include "ChartFrameKit.h"
#include "ChartTestKit.h"
#include "T3ChartSource.h"
#include "FrameServices.h"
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

}  // namespace
}  // namespace qv
