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

#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"

// Every heap allocation of the program is counted, so that a dispatch that allocates
// shows up in the allocations-per-record figure.
namespace {
std::atomic<long long> allocations{0};
}

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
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
  state.counters["allocs/record"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

__attribute__((noinline)) void PlainLoop(qv::IDispatcher* const* targets, int n, qv::TBlockRT& rec) {
  for (int i = 0; i < n; ++i) targets[i]->DispatchData(rec);
}

void BM_Floor(benchmark::State& state) {
  std::vector<qv::IDispatcher*> targets;
  for (Subscriber& s : subs) targets.push_back(&s);
  qv::IDispatcher* const* data = targets.data();
  benchmark::DoNotOptimize(data);
  qv::TBlockRT rec;
  for (auto _ : state) {
    Trade(rec);
    PlainLoop(data, Subscribers, rec);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_Dispatch)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kNanosecond);

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, benchmark::BenchmarkReporter::Run> runs;
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) runs[r.benchmark_name()] = r;
  }
};

}  // namespace

int main(int argc, char** argv) {
  Setup();
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto d = reporter.runs.find("BM_Dispatch");
  auto f = reporter.runs.find("BM_Floor");
  if (d == reporter.runs.end() || f == reporter.runs.end()) return 1;
  const double ns = d->second.GetAdjustedRealTime();
  const double floorNs = f->second.GetAdjustedRealTime();
  const double allocs = d->second.counters.count("allocs/record") ? double(d->second.counters.at("allocs/record")) : -1;
  std::printf("dispatch allocations per record: %g\n", allocs);
  std::printf("dispatch: %.1f ns/record, %.2fx floor\n", ns, ns / floorNs);
  benchmark::Shutdown();
  return 0;
}
