// rebuild_day: seconds of the store's rebuild of one day (ISTO rows, the three
// constant-volume bar series and the daily bar, every flag set) from 1,000,000 stored
// trades of one symbol, its old derived rows present, from call to return; against a bare
// Connector/C fetch of the same rows (the bare loop of history_load). Both run in a
// throwaway database of the test server (QV_TEST_DB_*, set by scripts/bench).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

#include "BareFetch.h"
#include "BestOfRuns.h"
#include "db/Connection.h"
#include "store/TQVDatabase.h"
#include "storeengine/StoreEngineOps.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"

namespace {

constexpr int Trades = 1'000'000;
constexpr double Day = 46083;  // 2026-03-02
const char* Code = "ES";

qvtest::TestDatabase* Db = nullptr;
qv::TQVDatabase* Store = nullptr;
double BestRebuild = std::numeric_limits<double>::infinity();
double BestBare = std::numeric_limits<double>::infinity();
std::uint64_t RowsWritten = 0;
double Checksum = 0;

qv::TRecSymbol Symbol() {
  qv::TRecSymbol s;
  s.CodDB = Code;
  s.BlockTrade = 200;
  s.BarreTT = 100;
  s.BarreA = 250;
  s.BarreB = 1000;
  s.Overshooting = 2;
  s.OvershootingB = 4;
  s.DecayMM = 0.1;
  s.BarreMM = 20;
  s.SecIndVolumi = 30;
  s.OraOpen1 = qv::EncodeTime(9, 0, 0, 0);
  s.OraClose1 = qv::EncodeTime(17, 30, 0, 0);
  s.OraOpen2 = qv::EncodeTime(15, 30, 0, 0);
  s.OraClose2 = qv::EncodeTime(22, 0, 0, 0);
  return s;
}

// A trading day from 08:00 to 22:00: sizes of 1 to 7 contracts, a price walking over about
// 400 ticks, a fall and a block trade now and then; and one stored bar before the day in
// each bar table, to seed the engines.
void GenerateRows(qv::db::Connection& c) {
  constexpr int Chunk = 1000;
  std::string sql = "INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES (?,2,?,?,?)";
  for (int k = 1; k < Chunk; ++k) sql += ",(?,2,?,?,?)";
  qv::db::Statement st = c.Prepare(sql);
  c.Execute("START TRANSACTION");
  long long cum = 0;
  int tick = 200;
  std::uint32_t rnd = 12345;
  for (int start = 0; start < Trades; start += Chunk) {
    for (int k = start; k < start + Chunk; ++k) {
      rnd = rnd * 1664525u + 1013904223u;
      cum += 1 + (rnd >> 8) % 7;
      if (k % 50'000 == 49'999) cum += 500;  // a block trade
      if (k % 300'000 == 299'999) cum -= 40;  // a correction of the source
      tick = std::clamp(tick + static_cast<int>((rnd >> 20) % 3) - 1, 0, 400);
      const std::size_t p = static_cast<std::size_t>(k - start) * 4;
      st.BindText(p, Code).BindFloat(p + 1, Day + (8.0 + 14.0 * k / Trades) / 24.0);
      st.BindFloat(p + 2, 4500 + tick * 0.25).BindInt(p + 3, cum);
    }
    st.Execute();
  }
  for (const char* table : {"barrett", "barreA", "barreB"})
    c.Execute(std::string("INSERT INTO ") + table + " (CodIB,OP,HI,LO,CL,Data,VSI) VALUES ('ES',4550,4552,4549,4551," +
              std::to_string(Day - 0.2) + ",12)");
  c.Execute("COMMIT");
}

void BM_Rebuild(benchmark::State& state) {
  for (auto _ : state) {
    bool empty = true;
    std::uint64_t written = 0;
    Store->RebuildWriteHook = [&](qv::db::Connection&, std::uint64_t n) { written = n; };
    const auto start = std::chrono::steady_clock::now();
    const bool ok = qv::InsertIstoMySQL(*Store, Symbol(), true, Day, true, true, true, true, empty);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(secs);
    if (!ok || empty) {
      state.SkipWithError("the rebuild failed");
      return;
    }
    BestRebuild = std::min(BestRebuild, secs);
    RowsWritten = written;
    state.counters["rows written"] = static_cast<double>(written);
  }
}

// The rebuild's own SELECT of the day, fetched with the client library alone.
void BM_BareRead(benchmark::State& state) {
  const qv::HistorySelect sel = qv::BuildHistorySelect(
      qv::HistoryRequest{qv::HistoryTable::Realtime, Code, Day, Day + 1, qv::HistoryFilter::HalfOpen,
                         qv::HistoryOrder::DataId},
      "Tipo, Volume, Data, Prezzo");
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    long rows = 0;
    try {
      rows = qvbench::BareFetch(Db->Settings(), sel, Checksum);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(secs);
    if (rows != Trades) {
      state.SkipWithError("bare read did not read every row");
      return;
    }
    BestBare = std::min(BestBare, secs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!qvtest::TestServer()) {
    std::cerr << "rebuild_day: QV_TEST_DB_HOST not set (run it through scripts/bench)\n";
    return 1;
  }
  qvtest::TestDatabase db;
  Db = &db;
  qv::TQVDatabase store;
  store.UseConnectionSettings(db.Settings());
  Store = &store;
  const auto genStart = std::chrono::steady_clock::now();
  GenerateRows(db.Admin());
  std::cerr << "rebuild_day: generated " << Trades << " trades in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - genStart).count() << " s\n";
  // The day's derived rows exist before the first measured run.
  bool empty = true;
  if (!qv::InsertIstoMySQL(store, Symbol(), true, Day, true, true, true, true, empty)) return 1;

  // Alternated, best of three each: both see the same server load and cache state.
  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("BareRead", BM_BareRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Rebuild", BM_Rebuild)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  qv::bench::BestOfRuns reporter;  // a table without colours
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (!(BestRebuild < 1e9) || !(BestBare < 1e9)) return 1;
  std::printf("rebuild_day: bare read %.3f s (checksum %.0f)\n", BestBare, Checksum);
  std::printf("rebuild_day: %.2f s, %.2fx bare read, %llu rows written\n", BestRebuild, BestRebuild / BestBare,
              static_cast<unsigned long long>(RowsWritten));
  return 0;
}
