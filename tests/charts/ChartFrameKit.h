#pragma once
// What the chart frame and chart window tests share: a master of one instrument, the
// requests and frames made for it as the program makes them, the history store on the
// test database and the fixture's trades stored in it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ChartStyles.h"
#include "ChartTestKit.h"
#include "FrameServices.h"
#include "TestFrameContext.h"
#include "EngineFormat.h"
#include "GStyle.h"
#include "MarketRecords.h"
#include "TFrameStatusBar.h"
#include "TfraGBase.h"
#include "app/Globals.h"
#include "dispatch/ChartDefaults.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "engine/TickFixture.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/EventLoop.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"

namespace qvtest {

// The master holds just this instrument; no live or replayed item has a subscriber.
inline void OnlyInstrument(const qv::TRecSymbol& s) {
  qv::ClearSymbolMaster();
  qv::SymbolMaster.push_back(s);
  qv::ResetRTItems();
  qv::ResetOfflineItems();
}

// The frames' world at noon of the tick fixture's day: the engines read this clock, no
// live source, the fixture's instrument alone in the master.
inline void FixtureNoon(TTestClock& clock) {
  GuiApp();
  clock.now = qv::test::kFixtureToday + 0.5;
  qv::InstallEngineServices({&clock, nullptr, nullptr, nullptr});
  qv::ActiveSource = qv::TActiveSource::None;
  OnlyInstrument(qv::test::TickFixtureSymbol());
}

// A request for a chart of the master's instrument.
inline qv::TSelectedGraph FrameRequest(qv::GStyle style, std::int32_t symbol = 0) {
  qv::TSelectedGraph r;
  r.Style = style;
  r.SymbolIndex = symbol;
  r.Symbol = qv::SymbolMaster[static_cast<std::size_t>(symbol)];
  return r;
}

// The request the chooser confirms for a live chart: tool bar shown, the style's default
// settings.
inline qv::TSelectedGraph ChartRequest(qv::GStyle style, std::int32_t symbol = 0) {
  qv::TSelectedGraph r = FrameRequest(style, symbol);
  r.Confirmed = true;
  r.Info.ToolBarVisible = true;
  qv::SetDefaultChartSettings(r);
  return r;
}

// A frame of the request's style as the chart window makes one: request and instrument
// parameters set, prices with the given decimals. Not shown yet.
template <class Frame>
Frame* NewFrame(const qv::TSelectedGraph& request, int decimals) {
  Frame* f = qv::CreateFrame<Frame>(nullptr, request.Style, qvtest::TestContext());
  f->SetSelectedGraph(request);
  f->Engine()->SetSymbolParameters(request.Symbol);
  f->SetDecimals(decimals);
  return f;
}

// A frame of the style on its own, as the style's row makes it, for the instrument;
// shown (on the offscreen platform) at the size given.
inline std::unique_ptr<qv::TfraGBase> ShownFrame(qv::GStyle style, const qv::TRecSymbol& symbol, int width,
                                                 int height) {
  std::unique_ptr<qv::TfraGBase> f(qv::FindChartStyle(style)->Frame(nullptr, style, qvtest::TestContext()));
  qv::TSelectedGraph request;
  request.Style = style;
  request.Symbol = symbol;
  f->SetSelectedGraph(request);
  f->resize(width, height);
  f->show();
  return f;
}

// Waits until the frame's load ends or fails ("Errore" on its status bar); true when it
// ended.
template <class Frame>
bool LoadedOrFailed(const Frame& f) {
  return WaitFor([&] { return f.LoadEnded() || f.StatusBar()->Text(1).rfind("Errore", 0) == 0; }) && f.LoadEnded();
}

// The program's store on the test database.
inline void OpenStore(const TestDatabase& db) {
  qv::Store = new qv::TQVDatabase();
  qv::Store->UseConnectionSettings(db.Settings());
}

// Waits for the readers still running, then drops the store.
inline void CloseStore() {
  qv::ReaderThreads::Instance().CancelAndJoinAll();
  delete qv::Store;
  qv::Store = nullptr;
}

// The tick fixture's rows in REALTIME under code FIB.
inline void StoreTickRows(TestDatabase& db) {
  std::string sql = "INSERT INTO REALTIME (CodIB, Tipo, Data, Prezzo, Volume) VALUES ";
  bool first = true;
  for (const auto& r : qv::test::kTickRows) {
    sql += (first ? "('FIB'," : ",('FIB',") + std::to_string(r.Tipo) + "," + qv::calcfmt::FloatToStr(r.Time) + "," +
           qv::calcfmt::FloatToStr(r.Last) + "," + std::to_string(r.CumVolume) + ")";
    first = false;
  }
  db.Execute(sql);
}

}  // namespace qvtest
