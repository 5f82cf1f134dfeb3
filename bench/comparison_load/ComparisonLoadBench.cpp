// comparison_load: a daily percentage synoptic of 20 instruments and a benchmark with
// 5,400 stored daily rows each, from the start of its load chain to the drawn chart,
// against the floor of the same 21 reads one after another on one connection (a
// prepared statement, every row fetched into plain variables). Throwaway database on the
// test server (QV_TEST_DB_*, set by scripts/bench); offscreen.

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "BenchKit.h"
#include "BenchFrameContext.h"
#include "FrameServices.h"
#include "TCalcClass.h"
#include "TFrameStatusBar.h"
#include "TfraGDailyPercSinottico.h"
#include "TextCat.h"
#include "db/Connection.h"
#include "dispatch/SelectedGraph.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/TestDatabase.h"

namespace {

constexpr int Instruments = 20;
constexpr int DaysPerInstrument = 5400;
constexpr double FirstDay = 38000;  // 2004
constexpr const char* Columns = "CodIB, OP, HI, LO, CL, OP2, CL2, HI2, LO2, Data, Volume, vWap";

qvtest::TestDatabase* Db = nullptr;
double BestChartMs = 0, BestBareMs = 0, Checksum = 0;
long DrawnRows = 0;

// Yields C0 through C19 and then BENCH, 21 codes in all. Settings depends on BENCH coming last,
// and GenerateRows and BM_Bare both walk the whole list.
std::vector<std::string> Codes() {
  std::vector<std::string> out;
  for (int i = 0; i < Instruments; ++i) out.push_back(qv::Cat("C", std::to_string(i)));
  out.push_back("BENCH");
  return out;
}

void GenerateRows(qv::db::Connection& c) {
  // The statement holds 600 row groups, so each Execute binds all 3,600 parameters.
  // DaysPerInstrument must be a multiple of Chunk, because the inner loop always fills a whole
  // chunk; 5,400 is nine chunks.
  constexpr int Chunk = 600;
  std::string sql = "INSERT INTO barreD (CodIB,OP,HI,LO,CL,Data) VALUES (?,?,?,?,?,?)";
  for (int k = 1; k < Chunk; ++k) sql += ",(?,?,?,?,?,?)";
  qv::db::Statement st = c.Prepare(sql);
  // All 113,400 rows go in under a single transaction with one commit at the end.
  c.Execute("START TRANSACTION");
  int n = 0;
  for (const std::string& code : Codes()) {
    ++n;
    for (int start = 0; start < DaysPerInstrument; start += Chunk) {
      for (int k = start; k < start + Chunk; ++k) {
        // This is the first parameter index of the row within the chunk; for example, the third
        // row of a chunk starts at 12.
        const std::size_t p = static_cast<std::size_t>(k - start) * 6;
        // n counts from 1, so each code gets its own price level: C0 trades near 100 and BENCH
        // near 2100. For n = 1 and k = 98, close is 100 + 1 × 0.5 = 100.5. The open is close − 1,
        // the high close + 1 and the low close − 2.
        const double close = 100 * n + (k % 97) * 0.5;
        st.BindText(p, code).BindFloat(p + 1, close - 1).BindFloat(p + 2, close + 1);
        st.BindFloat(p + 3, close - 2).BindFloat(p + 4, close).BindFloat(p + 5, FirstDay + k);
      }
      st.Execute();
    }
  }
  c.Execute("COMMIT");
}

qv::TDailyPercInfo Settings() {
  qv::TDailyPercInfo i;
  auto codes = Codes();
  // The last code becomes the benchmark and is removed, so Titles and Analyses each list the 20
  // instruments.
  i.DP_Ben = codes.back();
  codes.pop_back();
  i.Titles = std::make_shared<std::vector<std::string>>(codes);
  i.Analyses = std::make_shared<std::vector<std::string>>(codes);
  i.DP_Caption = "Benchmark";
  i.DP_DTFrom = FirstDay;
  i.DP_DateTo = FirstDay + DaysPerInstrument;
  return i;
}

void BM_Chart(benchmark::State& state) {
  for (auto _ : state) {
    auto* f = qv::CreateFrame<qv::TfraGDailyPercSinottico>(nullptr, qv::DAILY_PERCSINOTTICO, qvbench::FrameContext());
    qv::TSelectedGraph r;
    r.Style = qv::DAILY_PERCSINOTTICO;
    r.Info.DailyPerc = Settings();
    f->SetSelectedGraph(r);
    f->resize(900, 500);
    f->show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    f->LoadHistory(qv::TRecSymbol{});
    // The load only counts as finished when the daily reader is inactive and the status bar's
    // field 1 is empty. Until then the loop pumps events in waits of up to 5 ms.
    while (f->DailyReader().Active() || !f->StatusBar()->Text(1).empty())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    const bool drawn = f->Entries().size() == Instruments + 1 && f->LastAligned() == DaysPerInstrument - 1 &&
                       f->Line(0)->dataCount() == DaysPerInstrument;
    // This is reset on every iteration, so the summary line reports the row count of the last
    // chart drawn.
    DrawnRows = 0;
    for (const auto& e : f->Entries()) DrawnRows += static_cast<long>(e.Dates.size());
    delete f;
    // Reader threads are cancelled and joined before the next benchmark starts, so none of them
    // keeps running into the next round's timing.
    qv::ReaderThreads::Instance().CancelAndJoinAll();
    if (!drawn) {
      state.SkipWithError("the chart did not show every day");
      return;
    }
    BestChartMs = BestChartMs == 0 ? ms : std::min(BestChartMs, ms);
  }
}

// The 21 reads on one connection.
void BM_Bare(benchmark::State& state) {
  const auto s = Db->Settings();
  for (auto _ : state) {
    QElapsedTimer clock;
    // The clock starts before the connect, so the connection cost is part of the floor.
    clock.start();
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), s.database.c_str(), s.port, nullptr,
                            0)) {
      state.SkipWithError(mysql_error(m));
      mysql_close(m);
      return;
    }
    long rows = 0;
    for (const std::string& code : Codes()) {
      qv::HistoryRequest r{qv::HistoryTable::BarreD, code, FirstDay, FirstDay + DaysPerInstrument,
                           qv::HistoryFilter::None, qv::HistoryOrder::Data};
      const qv::HistorySelect sel = qv::BuildHistorySelect(r, Columns);
      MYSQL_STMT* st = mysql_stmt_init(m);
      mysql_stmt_prepare(st, sel.sql.data(), sel.sql.size());
      MYSQL_BIND in[3];
      std::memset(in, 0, sizeof in);
      unsigned long len = sel.code.size();
      // at() throws if the built select carries fewer than two dates.
      double dates[2] = {sel.dates.at(0), sel.dates.at(1)};
      in[0].buffer_type = MYSQL_TYPE_STRING;
      in[0].buffer = const_cast<char*>(sel.code.data());
      in[0].buffer_length = len;
      in[0].length = &len;
      for (int k = 0; k < 2; ++k) {
        in[k + 1].buffer_type = MYSQL_TYPE_DOUBLE;
        in[k + 1].buffer = &dates[k];
      }
      mysql_stmt_bind_param(st, in);
      mysql_stmt_execute(st);
      char cod[64];
      unsigned long codLen = 0;
      // out[1] to out[9] take OP through Data in column order, so v[3] is CL. Volume and vWap get
      // their own types.
      double v[9] = {};
      long long volume = 0;
      double vwap = 0;
      MYSQL_BIND out[12];
      std::memset(out, 0, sizeof out);
      out[0].buffer_type = MYSQL_TYPE_STRING;
      out[0].buffer = cod;
      out[0].buffer_length = sizeof cod;
      out[0].length = &codLen;
      for (int k = 0; k < 9; ++k) {
        out[k + 1].buffer_type = MYSQL_TYPE_DOUBLE;
        out[k + 1].buffer = &v[k];
      }
      out[10].buffer_type = MYSQL_TYPE_LONGLONG;
      out[10].buffer = &volume;
      out[11].buffer_type = MYSQL_TYPE_DOUBLE;
      out[11].buffer = &vwap;
      mysql_stmt_bind_result(st, out);
      // Any non-zero return ends the loop, whether it means end of data or an error.
      while (mysql_stmt_fetch(st) == 0) {
        Checksum += v[3];
        ++rows;
      }
      mysql_stmt_close(st);
    }
    mysql_close(m);
    const double ms = clock.nsecsElapsed() / 1e6;
    state.SetIterationTime(ms / 1000);
    // The expected count is 21 × 5,400 = 113,400 rows.
    if (rows != (Instruments + 1) * DaysPerInstrument) {
      state.SkipWithError("the bare reads did not read every row");
      return;
    }
    BestBareMs = BestBareMs == 0 ? ms : std::min(BestBareMs, ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!qvbench::HasTestServer("comparison_load")) return 1;
  qvtest::TestDatabase db;
  Db = &db;
  GenerateRows(db.Admin());
  qvbench::OpenStore(db);
  qv::InstallEngineServices({});
  // Five rounds run in registration order: Bare then Chart, one iteration each, timed by hand. The
  // best of each is kept.
  for (int round = 0; round < 5; ++round) {
    benchmark::RegisterBenchmark("Bare", BM_Bare)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Chart", BM_Chart)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qvbench::DropStore();
  // A zero best means that every round of that kind was skipped.
  if (BestChartMs <= 0 || BestBareMs <= 0) return 1;
  std::fprintf(stderr, "comparison_load: checksum %.1f\n", Checksum);
  std::printf("comparison_load: %ld rows %.0f ms (%.2fx bare read)\n", DrawnRows, BestChartMs,
              BestChartMs / BestBareMs);
  return 0;
}
