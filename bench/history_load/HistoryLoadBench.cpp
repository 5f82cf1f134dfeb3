// history_load: rows per second of a tick reader from its start to SendDataDone at a
// receiver that sums prices, against a bare Connector/C loop fetching the same rows with
// a prepared statement. Both run on 1,000,000 generated REALTIME rows of one symbol and
// day in a throwaway database of the test server (QV_TEST_DB_*, set by scripts/bench).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <span>
#include <string>

#include "BareFetch.h"
#include "BenchKit.h"
#include "BenchMemory.h"
#include "db/Connection.h"
#include "store/ReaderThreads.h"
#include "store/TLinDBThread.h"
#include "support/TestDatabase.h"

namespace {

constexpr int Rows = 1'000'000;
constexpr double Day = 46083;  // 2026-03-02
const char* Code = "ES";
const qv::HistoryRequest Request{qv::HistoryTable::Realtime, Code, Day, Day + 1, qv::HistoryFilter::None};
constexpr const char* ReaderColumns = "Tipo, Volume, Data, Prezzo";

qvtest::TestDatabase* Db = nullptr;
double BestReaderRate = 0, BestBareRate = 0;
long PeakReaderKiB = 0, PeakBareKiB = 0;
double Checksum = 0;

void GenerateRows(qv::db::Connection& c) {
  // The first lambda gives 2 for any k not a multiple of 7, and k % 2 for multiples of 7, so k = 7
  // gives 1, k = 14 gives 0 and k = 3 gives 2.
  qvbench::InsertTrades(c, Code, Day, Rows, [](int k) { return k % 7 == 0 ? (k % 2) : 2; }, [](int k) { return k; });
}

using qv::bench::PeakRssKiB;
using qv::bench::ResetPeakRss;
using qv::bench::RssKiB;

// Passed as both arguments of TLinDBThread::Start; counts rows whether they arrive one at a time
// through SendData or in spans through SendDataBatch.
class SummingReceiver : public QObject, public qv::HRealtimeDispatcher {
 public:
  double sum = 0;
  long rows = 0;
  bool ended = false;
  bool failed = false;
  QEventLoop* loop = nullptr;
  void SendData(const qv::TBlockRT& r) override {
    sum += r.Last;
    ++rows;
  }
  void SendDataBatch(std::span<const qv::TBlockRT> batch) override {
    for (const qv::TBlockRT& r : batch) sum += r.Last;
    rows += static_cast<long>(batch.size());
  }
  void SendDataDone() override { End(); }
  void SendDataError(const std::string& text) override {
    std::cerr << "history_load: reader error: " << text << "\n";
    failed = true;
    End();
  }
  // Sets ended before quitting, so a completion that arrives before the loop runs is still seen by
  // the check after Start.
  void End() {
    ended = true;
    if (loop) loop->quit();
  }
};

// One manual-time iteration per run: the clock runs from Start until SendDataDone or SendDataError
// stops the loop.
void BM_ReaderToDone(benchmark::State& state) {
  for (auto _ : state) {
    ResetPeakRss();
    const long base = RssKiB();
    SummingReceiver rec;
    QEventLoop loop;
    rec.loop = &loop;
    const auto start = std::chrono::steady_clock::now();
    qv::TLinDBThread::Start(Db->Settings(), Request, rec, rec);
    // Skips exec when the receiver has already ended; otherwise the loop would wait with nothing
    // left to quit it.
    if (!rec.ended) loop.exec();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(secs);
    // Runs after the time is taken, so joining the reader threads is not counted in the rows per
    // second.
    qv::ReaderThreads::Instance().CancelAndJoinAll();
    // An error, or a count other than Rows, skips the run, so its time never reaches the best
    // rate.
    if (rec.failed || rec.rows != Rows) {
      state.SkipWithError("reader did not deliver every row");
      return;
    }
    // Printed at the end, so the summed prices are used.
    Checksum += rec.sum;
    // For example, 1,000,000 rows in 2.5 s gives 400,000 rows/s.
    state.counters["rows/s"] = Rows / secs;
    BestReaderRate = std::max(BestReaderRate, Rows / secs);
    // Counts only growth above the RSS before the run, after the peak was reset.
    PeakReaderKiB = std::max(PeakReaderKiB, PeakRssKiB() - base);
  }
}

// The same SELECT, bound the same way, fetched with the client library alone.
void BM_BareFetch(benchmark::State& state) {
  // Built once, outside the timed loop, so building the statement is not measured.
  const qv::HistorySelect sel = qv::BuildHistorySelect(Request, ReaderColumns);
  for (auto _ : state) {
    ResetPeakRss();
    const long base = RssKiB();
    const double secs = qvbench::TimedBareFetch(state, Db->Settings(), sel, Rows, Checksum);
    // A negative time from TimedBareFetch ends the benchmark without recording a rate.
    if (secs < 0) return;
    state.counters["rows/s"] = Rows / secs;
    BestBareRate = std::max(BestBareRate, Rows / secs);
    PeakBareKiB = std::max(PeakBareKiB, PeakRssKiB() - base);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any QEventLoop runs in BM_ReaderToDone.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!qvbench::HasTestServer("history_load")) return 1;
  qvtest::TestDatabase db;
  Db = &db;
  const auto genStart = std::chrono::steady_clock::now();
  GenerateRows(db.Admin());
  std::cerr << "history_load: generated " << Rows << " rows in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - genStart).count() << " s\n";

  // Alternated, best of three each: both see the same server load and cache state.
  for (int round = 0; round < 3; ++round) {
    // With Iterations(1) each registration is a single fetch whose time comes from the benchmark
    // itself.
    benchmark::RegisterBenchmark("BareFetch", BM_BareFetch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReaderToDone", BM_ReaderToDone)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A zero best rate means every run of that kind failed or was skipped.
  if (BestReaderRate <= 0 || BestBareRate <= 0) return 1;

  std::printf("history_load memory: reader peak +%.1f MiB, bare fetch peak +%.1f MiB (checksum %.0f)\n",
              PeakReaderKiB / 1024.0, PeakBareKiB / 1024.0, Checksum);
  // The ratio is reader over bare, so 800,000 against 1,000,000 rows/s prints 0.80.
  std::printf("history_load: %.0f rows/s, %.2f of bare fetch\n", BestReaderRate, BestReaderRate / BestBareRate);
  return 0;
}
