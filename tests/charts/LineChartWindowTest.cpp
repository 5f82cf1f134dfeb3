// The line chart in its chart window: opened from the style table's LINEARE row, it
// loads its history from MariaDB and moves with trades of the IW T3 test peer.

#include <gtest/gtest.h>

#include <QTimer>

#include <memory>

#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGLineare.h"
#include "TfrmContainer.h"
#include "TfrmMain.h"
#include "app/Globals.h"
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
#include "util/DateTimeSerial.h"
#include "util/Text.h"

namespace qv {
namespace {

using qvtest::WaitFor;

TEST(LineChartWindowTest, TheLineChartOpensFromItsRowAndMovesWithT3PeerTrades) {
  QV_SKIP_WITHOUT_TEST_DB();
  qvtest::GuiApp();
  InstallEngineServices({});  // the source stamps trades with the system clock
  ClearSymbolMaster();
  SymbolMaster.push_back(qvtest::Instrument("FDAX", 2, 1));
  ResetRTItems();
  ResetOfflineItems();
  qvtest::TestDatabase db;
  const DateTime now = qv::Now();
  for (int i = 0; i < 200; ++i)
    db.Execute("INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ('FDAX', 2, " +
               FloatToText(now - (200 - i) / 86400.0) + ", " + std::to_string(4500 + i % 5) + ", " +
               std::to_string(i + 1) + ")");
  Store = new TQVDatabase();
  Store->UseConnectionSettings(db.Settings());
  peers::TT3LineServer server;
  auto desktop = std::make_shared<TFakeDesktopWindows>();
  desktop->Add("IW Bank - T3 Open Client 4.2");
  SetDesktopWindows(desktop);
  CurProfile.T3_Ip = "127.0.0.1";
  CurProfile.T3_TCPPort = server.Port();
  CurProfile.T3_OpenText = "T3 Open Client";
  ProgramMode = TProgramMode::Client;
  auto source = std::make_unique<TIWClass>();
  IWSource = source.get();
  ConnectT3Open(true);
  ASSERT_TRUE(WaitFor([] { return ActiveSource == TActiveSource::IWT3Open; }));

  {
    TfrmMain main;
    TSelectedGraph r;
    r.Confirmed = true;
    r.Style = LINEARE;
    r.SymbolIndex = 0;
    r.Symbol = SymbolMaster[0];
    r.Info.ToolBarVisible = true;
    SetDefaultChartSettings(r);
    TfrmContainer* w = TfrmContainer::Open(r, &main);
    EXPECT_EQ(w->windowTitle(), "FDAX Lin");
    ASSERT_EQ(w->Frames.size(), 1u);
    auto* f = dynamic_cast<TfraGLineare*>(w->Frames[0]);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitFor([&] { return f->LoadEnded(); }));
    EXPECT_EQ(f->Calc->PointCount, 200);
    EXPECT_EQ(f->DrawnCount(), 200);
    EXPECT_FALSE(f->G->Title()->text().isEmpty());
    ASSERT_TRUE(server.WaitForSubscription("IW.FDAX", 5000));

    int replots = 0;
    QObject::connect(f->G, &QCustomPlot::afterReplot, [&] { ++replots; });
    // The first line only sets the quotes; then each line is a trade.
    std::vector<std::string> lines = {"IW.FDAX|4501|4500||1000"};
    for (int i = 1; i <= 5; ++i)
      lines.push_back("IW.FDAX|4511|4510|" + std::to_string(4510 + i) + "|" + std::to_string(1000 + i));
    ASSERT_TRUE(server.SendLines("IW.FDAX", lines));
    ASSERT_TRUE(WaitFor([&] { return f->Calc->PointCount == 205; }));
    EXPECT_EQ(f->DrawnCount(), 205);
    EXPECT_EQ(f->Series1->Value(204), 4515);
    // Painted through the throttle: the last change reaches the screen.
    ASSERT_TRUE(WaitFor([&] { return replots >= 1 && !f->TmrRepaint->isActive(); }, 3000));
    EXPECT_LE(replots, 3);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ConnectT3Open(false);
  IWSource = nullptr;
  source.reset();
  SetDesktopWindows(nullptr);
  ReaderThreads::Instance().CancelAndJoinAll();
  delete Store;
  Store = nullptr;
  ActiveSource = TActiveSource::None;
}

}  // namespace
}  // namespace qv
