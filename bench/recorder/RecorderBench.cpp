// Ticks per second the recorder stores: through the write queue (batches in transactions,
// multi-row inserts) against the plain way, one execution of the tick insert per tick.
// Needs the QV_TEST_DB_* server; prints "recorder: <ticks/s>, <ratio>x row-by-row".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "db/Connection.h"
#include "store/TRecorder.h"
#include "support/TestDatabase.h"

namespace {

using namespace std::chrono;
using qvtest::TestDatabase;

// The row-by-row loop stores a twentieth as many ticks; both results are ticks per second, so the
// counts need not match.
constexpr int BatchedTicks = 200000;
constexpr int RowByRowTicks = 10000;

// Feeds ticks through DispatchData and stops the clock only once the write queue is idle, so the
// rate covers storing, not just queueing.
double BatchedRate(const TestDatabase& db) {
  qv::TRecorder rec(db.Settings());
  qv::TBlockRT b;
  b.CodDB = "FIB";
  b.Bars[0].BarSize = 500;
  b.Bars[1].BarSize = 2000;
  b.Bars[2].BarSize = 5000;
  const auto start = steady_clock::now();
  for (int i = 1; i <= BatchedTicks; ++i) {
    // Each tick adds 1 to 5 contracts (1 + i % 5), e.g. i = 4 adds 5; TradeSize is that step.
    b.CumVolume = b.PrevCumVolume + 1 + i % 5;
    b.TradeSize = b.CumVolume - b.PrevCumVolume;
    b.Last = 20000 + (i % 40) * 5;
    // One tick every 1/8640000 of a day, i.e. 10 ms, so 200,000 ticks span about 33 minutes.
    b.Time = 46000.375 + i / 8640000.0;
    rec.DispatchData(b);
    b.PrevCumVolume = b.CumVolume;
  }
  const double fed = duration<double>(steady_clock::now() - start).count();
  // On a timeout the message is printed but the rate is still computed from the elapsed time.
  if (!rec.Queue().WaitIdle(minutes(10))) std::fprintf(stderr, "recorder: the queue did not drain\n");
  const double s = duration<double>(steady_clock::now() - start).count();
  rec.Shutdown();
  std::fprintf(stderr, "fed in %.3f s, stored in %.3f s\n", fed, s);
  return BatchedTicks / s;
}

double RowByRowRate(const TestDatabase& db) {
  qv::db::Connection c;
  c.Open(db.Settings());
  qv::db::Statement st = c.Prepare("INSERT INTO REALTIME (CodIB,Tipo,Data,Prezzo,Volume) VALUES ( :COD, :TIP, :DT, :PR, :QV)");
  const auto start = steady_clock::now();
  for (int i = 1; i <= RowByRowTicks; ++i) {
    st.BindText(0, "FIB").BindInt(1, 2).BindFloat(2, 46000.375 + i / 8640000.0).BindFloat(3, 20000 + (i % 40) * 5);
    st.BindInt(4, i * 3);
    st.Execute();
  }
  return RowByRowTicks / duration<double>(steady_clock::now() - start).count();
}

}  // namespace

// Any exception from the database setup or a run is printed and turns into exit status 1.
int main() try {
  if (!qvtest::TestServer()) {
    std::printf("recorder: skipped, QV_TEST_DB_HOST is not set\n");
    return 0;
  }
  auto db = std::make_unique<TestDatabase>();
  std::vector<double> batched, plain;
  for (int run = 0; run < 3; ++run) {
    batched.push_back(BatchedRate(*db));
    plain.push_back(RowByRowRate(*db));
    std::printf("run %d: batched %.0f ticks/s, row by row %.0f ticks/s\n", run + 1, batched.back(), plain.back());
  }
  std::sort(batched.begin(), batched.end());
  std::sort(plain.begin(), plain.end());
  // With three sorted runs, index 1 is the median.
  const double b = batched[1], p = plain[1];  // medians
  std::printf("recorder: %.0f ticks/s, %.1fx row-by-row\n", b, b / p);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "recorder: %s\n", e.what());
  return 1;
}
