// One trade record fanned out to 20 subscribers, against the floor of the same 20
// virtual calls in a plain loop. Prints "dispatch: <ns>/record, <ratio>x floor".
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "PlainLoop.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"

// Every heap allocation of the program is counted, so that a dispatch that allocates
// shows up in the allocations-per-record figure.
namespace {
// Relaxed ordering is enough here, because only the total is read.
std::atomic<long long> allocations{0};
}

// A zero size is allocated as one byte so that every call gets a distinct pointer. A failed malloc
// throws, as the standard operator does.
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The array and nothrow forms call the counting ones, so every allocation is counted exactly once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Deletes only free memory and are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int Subscribers = 20;

// What a light subscriber does with a trade: take its size and price.
struct Subscriber final : qv::IDispatcher {
  qv::Volume volume = 0;
  double last = 0;
  void DispatchData(qv::TBlockRT& rec) override {
    volume += rec.TradeSize;
    last = rec.Last;
  }
  void DispatchBidAsk(qv::TBlockBA) override {}
  void DispatchOfflineData(qv::TBlockRT) override {}
};

std::vector<Subscriber> subs(Subscribers);

// Must run before the benchmarks. It registers a single symbol at index 0 and attaches all 20
// subscribers to its dispatcher.
void Setup() {
  qv::ClearSymbolMaster();
  qv::TRecSymbol s;
  s.CodDB = "FDAX";
  qv::SymbolMaster.push_back(s);
  qv::ResetRTItems();
  qv::SubscribeSymbol(0);
  std::string token;
  for (Subscriber& sub : subs) qv::AddSubscriber(qv::RTItems.DispatcherAt(0), &sub, token);
}

void Trade(qv::TBlockRT& rec) {
  // The size cycles through 1 to 8, for example 7 → 8 and 8 → 1. Changing the record on every
  // iteration gives each call fresh values.
  rec.TradeSize = 1 + (rec.TradeSize & 7);
  rec.Last += 0.25;
}

void BM_Dispatch(benchmark::State& state) {
  qv::TBlockRT& rec = qv::RTItems.BlockRT[0];
  qv::TDispatchData* list = qv::RTItems.DispatcherAt(0);
  const long long before = allocations.load();
  for (auto _ : state) {
    Trade(rec);
    qv::DispatchBlockRT(list, rec);
  }
  // The counter is the allocation difference over the timed loop divided by the iteration count.
  state.counters["allocs/record"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_Floor(benchmark::State& state) {
  std::vector<qv::IDispatcher*> targets;
  for (Subscriber& s : subs) targets.push_back(&s);
  qv::IDispatcher* const* data = targets.data();
  // This hides the target pointers from the optimizer, and ClobberMemory forces the subscribers'
  // writes to happen.
  benchmark::DoNotOptimize(data);
  qv::TBlockRT rec;
  for (auto _ : state) {
    Trade(rec);
    PlainLoop(data, Subscribers, rec);
    benchmark::ClobberMemory();
  }
}

// The machine is shared: the best of a few repetitions of each is compared.
BENCHMARK(BM_Dispatch)->Unit(benchmark::kNanosecond)->Repetitions(5);
BENCHMARK(BM_Floor)->Unit(benchmark::kNanosecond)->Repetitions(5);

struct Best {
  double ns = 0;
  double allocsPerRecord = 0;
  bool seen = false;
};

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Best> best;  // by function name
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
      if (r.run_type != Run::RT_Iteration) continue;
      Best& b = best[r.run_name.function_name];
      const double ns = r.GetAdjustedRealTime();
      // Keeps the lowest time across the repetitions.
      if (!b.seen || ns < b.ns) b.ns = ns;
      auto c = r.counters.find("allocs/record");
      // Keeps the highest allocation count, so that one repetition that allocates still shows up.
      if (c != r.counters.end() && double(c->second) > b.allocsPerRecord) b.allocsPerRecord = double(c->second);
      b.seen = true;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // operator[] inserts an entry with seen false when a run is missing, which the check below
  // catches.
  const Best& d = reporter.best["BM_Dispatch"];
  const Best& f = reporter.best["BM_Floor"];
  if (!d.seen || !f.seen) return 1;
  const double ns = d.ns;
  const double floorNs = f.ns;
  std::printf("dispatch allocations per record: %g\n", d.allocsPerRecord);
  std::printf("dispatch: %.1f ns/record, %.2fx floor\n", ns, ns / floorNs);
  benchmark::Shutdown();
  return 0;
}
