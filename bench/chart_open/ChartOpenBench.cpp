// chart_open: what a trader waits for when a line chart opens on 1,000,000 stored ticks
// of one day: milliseconds from LoadHistory to the first full draw with every series
// filled (reader, engine, draw), against a bare prepared-statement fetch of the same
// rows; and the longest gap between two ticks of a GUI-thread timer during the load.
// Three rounds of a bare fetch followed by an open, so that both meet the same machine;
// each figure of the summary is the best of its three (the ratio is best open over best
// fetch), the rounds' own figures go to stderr. Throwaway database on the test server
// (QV_TEST_DB_*, set by scripts/bench); offscreen.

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
#include "BenchFrameContext.h"
#include "BenchKit.h"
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
double BestOpenMs = 0, BestBareMs = 0, BestStallMs = 0;
int Round = 0;
double RoundBareMs = 0;  // the fetch of the round in progress

double Best(double best, double x) { return best == 0 ? x : std::min(best, x); }

void GenerateRows(qv::db::Connection& c) {
  qvbench::InsertTrades(c, Code, Day, Rows, [](int) { return 2; }, [](int k) { return k + 1; });
}

qv::TRecSymbol Symbol() { return qvbench::LineSymbol(Code); }

void BM_OpenChart(benchmark::State& state) {
  for (auto _ : state) {
    auto* f = qv::CreateFrame<qv::TfraGLineare>(nullptr, qv::LINEARE, qvbench::FrameContext());
    qv::TSelectedGraph request;
    request.Style = qv::LINEARE;
    request.SymbolIndex = 0;
    request.Symbol = Symbol();
    f->SetSelectedGraph(request);
    f->Engine()->SetCapacity(Rows + 10'000, 10'000);
    f->Engine()->SetSymbolParameters(request.Symbol);
    f->SetDecimals(2);
    f->Chart()->setFixedSize(891, 454);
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
    if (clock.elapsed() - lastTick > stall) {
      stall = clock.elapsed() - lastTick;
      stallEnd = clock.elapsed();
    }
    ticker.stop();
    state.SetIterationTime(ms / 1000);
    const bool filled = f->Engine()->PointCount == Rows && f->Plots().PriceLine->Count() == Rows && f->Plots().Sum30Line->Count() == Rows;
    Checksum += f->Panes().AxRight->range().upper;
    delete f;
    qv::ReaderThreads::Instance().CancelAndJoinAll();
    if (!filled) {
      state.SkipWithError("the chart did not show every row");
      return;
    }
    ++Round;
    std::fprintf(stderr, "chart_open: round %d: fetch %.0f ms, open %.0f ms (%.2fx), longest stall %lld ms ending at %lld\n",
                 Round, RoundBareMs, ms, ms / RoundBareMs, static_cast<long long>(stall),
                 static_cast<long long>(stallEnd));
    BestOpenMs = Best(BestOpenMs, ms);
    BestStallMs = Best(BestStallMs, std::max<double>(stall, 1));
  }
}

void BM_BareFetch(benchmark::State& state) {
  qv::HistoryRequest r{qv::HistoryTable::Realtime, Code, Day - 2 + 1.0 / 1440, Day + 0.99,
                       qv::HistoryFilter::TradesBeforeLastDay, qv::HistoryOrder::DataId};
  const qv::HistorySelect sel = qv::BuildHistorySelect(r, ReaderColumns);
  for (auto _ : state) {
    const double secs = qvbench::TimedBareFetch(state, Db->Settings(), sel, Rows, Checksum);
    if (secs < 0) return;
    RoundBareMs = secs * 1000;
    BestBareMs = Best(BestBareMs, RoundBareMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!qvbench::HasTestServer("chart_open")) return 1;
  qvtest::TestDatabase db;
  Db = &db;
  GenerateRows(db.Admin());
  qvbench::OpenStore(db);
  qv::InstallEngineServices({&Clock, nullptr, nullptr, nullptr});
  qv::ClearSymbolMaster();
  qv::SymbolMaster.push_back(Symbol());

  // Registered in this order, run in this order: fetch, open, fetch, open, fetch, open.
  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("BareFetch", BM_BareFetch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenChart", BM_OpenChart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qvbench::DropStore();
  if (BestOpenMs <= 0 || BestBareMs <= 0) return 1;
  std::fprintf(stderr, "chart_open: checksum %.1f\n", Checksum);
  std::printf("chart_open: open %.0f ms, fetch %.0f ms, %.2fx bare fetch, longest stall %.0f ms (best of 3 each)\n",
              BestOpenMs, BestBareMs, BestOpenMs / BestBareMs, BestStallMs);
  return 0;
}
