// chart_open: what a trader waits for when a line chart opens on 1,000,000 stored ticks
// of one day: milliseconds from LoadHistory to the first full draw with every series
// filled (reader, engine, draw), against a bare prepared-statement fetch of the same
// rows in the same run; and the longest gap between two ticks of a GUI-thread timer
// during the load. Throwaway database on the test server (QV_TEST_DB_*, set by
// scripts/bench); offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "BareFetch.h"
#include "EngineInterfaces.h"
#include "FrameServices.h"
#include "TArrayLine.h"
#include "TCalcClass.h"
#include "TChart.h"
#include "TfraGLineare.h"
#include "db/Connection.h"
#include "dispatch/SelectedGraph.h"
#include "dispatch/SymbolMaster.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/TestDatabase.h"

namespace {

constexpr int Rows = 1'000'000;
constexpr double Day = 46083;  // 2026-03-02, a Monday
const char* Code = "ES";
constexpr const char* ReaderColumns = "Tipo, Volume, Data, Prezzo";

class TFixedClock final : public qv::IClock {
 public:
  qv::DateTime Now() const override { return Day + 0.99; }
};

qvtest::TestDatabase* Db = nullptr;
TFixedClock Clock;
double Checksum = 0;
double BestOpenMs = 0, BestBareMs = 0, WorstStallMs = 0;

void GenerateRows(qv::db::Connection& c) {
  constexpr int Chunk = 1000;
  std::string sql = "INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,?,?,?,?)";
  for (int k = 1; k < Chunk; ++k) sql += ",(?,?,?,?,?)";
  qv::db::Statement st = c.Prepare(sql);
  c.Execute("START TRANSACTION");
  for (int start = 0; start < Rows; start += Chunk) {
    for (int k = start; k < start + Chunk; ++k) {
      const std::size_t p = static_cast<std::size_t>(k - start) * 5;
      st.BindText(p, Code).BindInt(p + 1, 2);
      st.BindFloat(p + 2, Day + 0.375 + k * (0.5 / Rows)).BindFloat(p + 3, 5000 + (k % 400) * 0.25).BindInt(p + 4, k + 1);
    }
    st.Execute();
  }
  c.Execute("COMMIT");
}

qv::TRecSymbol Symbol() {
  qv::TRecSymbol s;
  s.CodDB = Code;
  s.BlockTrade = 100000;
  s.BarreA = 200;
  s.BarreB = 500;
  s.BarreTT = 50;
  s.DecayMM = 0.1;
  s.DecayPress = 6;
  s.BarreMM = 20;
  s.SecIndVolumi = 3;
  s.PressBook = 100;
  s.Overshooting = 1.5;
  s.NumDecimali = 2;
  return s;
}

void BM_OpenChart(benchmark::State& state) {
  for (auto _ : state) {
    qv::SelectedGraph.Style = qv::LINEARE;
    auto* f = qv::CreateFrame<qv::TfraGLineare>(nullptr);
    qv::TSelectedGraph request;
    request.Style = qv::LINEARE;
    request.SymbolIndex = 0;
    request.Symbol = Symbol();
    f->SetSelectedGraph(request);
    f->Calc->SetCapacity(Rows + 10'000, 10'000);
    f->Calc->SetSymbolParameters(request.Symbol);
    f->SetDecimals(2);
    f->G->setFixedSize(891, 454);
    f->resize(891, 500);
    f->show();
    QCoreApplication::processEvents();

    // A timer of the GUI thread: the longest gap between its ticks is the longest stall.
    QElapsedTimer clock;
    qint64 lastTick = 0, stall = 0, stallEnd = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      if (now - lastTick > stall) {
        stall = now - lastTick;
        stallEnd = now;
      }
      lastTick = now;
    });
    clock.start();
    ticker.start();
    f->LoadHistory(request.Symbol);
    while (!f->LoadEnded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "chart_open: longest stall %lld ms ending at %lld of %.0f ms\n", static_cast<long long>(stall),
                 static_cast<long long>(stallEnd), ms);
    stall = std::max(stall, clock.elapsed() - lastTick);
    ticker.stop();
    state.SetIterationTime(ms / 1000);
    const bool filled = f->Calc->PointCount == Rows && f->Series1->Count() == Rows && f->Series21->Count() == Rows;
    Checksum += f->AxRight->range().upper;
    delete f;
    qv::ReaderThreads::Instance().CancelAndJoinAll();
    if (!filled) {
      state.SkipWithError("the chart did not show every row");
      return;
    }
    BestOpenMs = BestOpenMs == 0 ? ms : std::min(BestOpenMs, ms);
    WorstStallMs = std::max(WorstStallMs, static_cast<double>(stall));
  }
}

void BM_BareFetch(benchmark::State& state) {
  qv::HistoryRequest r{qv::HistoryTable::Realtime, Code, Day - 2 + 1.0 / 1440, Day + 0.99,
                       qv::HistoryFilter::TradesBeforeLastDay, qv::HistoryOrder::DataId};
  const qv::HistorySelect sel = qv::BuildHistorySelect(r, ReaderColumns);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    long rows = 0;
    try {
      rows = qvbench::BareFetch(Db->Settings(), sel, sum);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(secs);
    if (rows != Rows) {
      state.SkipWithError("bare fetch did not read every row");
      return;
    }
    Checksum += sum;
    BestBareMs = BestBareMs == 0 ? secs * 1000 : std::min(BestBareMs, secs * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!qvtest::TestServer()) {
    std::cerr << "chart_open: QV_TEST_DB_HOST not set (run it through scripts/bench)\n";
    return 1;
  }
  qvtest::TestDatabase db;
  Db = &db;
  GenerateRows(db.Admin());
  qv::Store = new qv::TQVDatabase();
  qv::Store->UseConnectionSettings(db.Settings());
  qv::InstallEngineServices({&Clock, nullptr, nullptr, nullptr});
  qv::ClearSymbolMaster();
  qv::SymbolMaster.push_back(Symbol());

  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("BareFetch", BM_BareFetch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenChart", BM_OpenChart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete qv::Store;
  qv::Store = nullptr;
  if (BestOpenMs <= 0 || BestBareMs <= 0) return 1;
  std::fprintf(stderr, "chart_open: checksum %.1f\n", Checksum);
  std::printf("chart_open: %.0f ms, %.2fx bare fetch, longest stall %.0f ms\n", BestOpenMs, BestOpenMs / BestBareMs,
              WorstStallMs);
  return 0;
}
