// Workstation tick messages per second, decoded and turned into trades and quotes by the
// Interactive Brokers adapter, against the bare framing loop over the same bytes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>

#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TDispatchData.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TIBClass.h"
#include "sources/tws/TTwsDecoder.h"
#include "sources/tws/TwsProtocol.h"

using namespace qv;

namespace {

// Setup builds Rounds × Symbols × 3 frames, here 5,000 × 4 × 3 = 60,000, which is the count
// gMessages ends with and the item count of both benchmarks.
constexpr int Symbols = 4;
constexpr int Rounds = 5000;  // each round: a last price, a size and a real-time volume per symbol

// Trades are summed by trade size rather than counted per call, and every quote call counts once;
// main fails if either total is still zero after the runs.
struct Counter final : IDispatcher {
  long long trades = 0, quotes = 0;
  void DispatchData(TBlockRT& r) override { trades += r.TradeSize; }
  void DispatchBidAsk(TBlockBA) override { ++quotes; }
  void DispatchOfflineData(TBlockRT) override {}
};

// Setup builds these bytes once, and both benchmarks read them, so decoding and bare framing cover
// the same frames.
std::string gBytes;
long long gMessages = 0;
Counter gCounter;
TIBClass* gIB = nullptr;

std::string Frame(std::initializer_list<std::string> fields) {
  tws::MessageWriter w;
  for (const auto& f : fields) w.Add(f);
  return w.Framed();
}

void Setup() {
  for (int s = 0; s < Symbols; ++s) {
    TRecSymbol r;
    r.CodDB = r.LinkIB = "SYM" + std::to_string(s);
    r.BlockTrade = 1000000;
    r.BarreTT = r.BarreA = r.BarreB = 100;
    SymbolMaster.push_back(r);
  }
  ResetRTItems();
  for (int s = 0; s < Symbols; ++s) {
    SubscribeSymbol(s);
    std::string token;
    AddSubscriber(RTItems.DispatcherAt(s), &gCounter, token);
  }
  // Each symbol's running total of sizes goes into the real-time volume field, so that field rises
  // from round to round.
  long long volume[Symbols] = {};
  for (int k = 0; k < Rounds; ++k) {
    for (int s = 0; s < Symbols; ++s) {
      const std::string id = std::to_string(s);
      // The price cycles through 40 steps of 0.25; round 41 gives 4500.25 again, like round 1.
      const double price = 4500 + (k % 40) * 0.25;
      // Sizes stay between 1 and 9; for k = 2 and s = 1, (14 + 1) % 9 + 1 gives 7.
      const int size = 1 + (k * 7 + s) % 9;
      volume[s] += size;
      char rt[128];
      std::snprintf(rt, sizeof rt, "%.2f;%d;%lld;%lld;%.4f;false", price, size, 1765540000000LL + k, volume[s],
                    price - 0.1);
      gBytes += Frame({"1", "6", id, k % 3 == 0 ? "1" : "4", std::to_string(price), std::to_string(size), "0"});
      gBytes += Frame({"2", "6", id, "5", std::to_string(size)});
      gBytes += Frame({"46", "6", id, "48", rt});
      gMessages += 3;
    }
  }
}

// Every pass replays volumes that start low again, so zeroing CumVolume and PrevCumVolume before
// each pass puts every pass in the same starting state as the first.
void RestartDay() {
  for (int s = 0; s < Symbols; ++s) {
    TBlockRT& r = RTItems.BlockRT[s];
    r.CumVolume = r.PrevCumVolume = 0;
    r.Last = 4500;
  }
}

void BM_Decode(benchmark::State& state) {
  tws::TTwsDecoder decoder(gIB);
  for (auto _ : state) {
    RestartDay();
    std::size_t pos = 0;
    std::string_view payload;
    // NextFrame moves pos forward, and the loop stops at the first status other than Frame. A
    // malformed message marks the run as an error, but decoding goes on through the rest of the
    // bytes.
    while (tws::NextFrame(gBytes.data(), gBytes.size(), pos, payload) == tws::FrameStatus::Frame)
      if (decoder.Decode(payload) != tws::TTwsDecoder::Status::Ok) state.SkipWithError("malformed");
  }
  benchmark::DoNotOptimize(gCounter.trades);
  state.SetItemsProcessed(state.iterations() * gMessages);
}

void BM_Framing(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t pos = 0, bytes = 0;
    std::string_view payload;
    while (tws::NextFrame(gBytes.data(), gBytes.size(), pos, payload) == tws::FrameStatus::Frame)
      bytes += payload.size();
    benchmark::DoNotOptimize(bytes);
  }
  // Counting messages as items makes the reported rate messages per second, the same unit as
  // BM_Decode.
  state.SetItemsProcessed(state.iterations() * gMessages);
}

// The machine is shared: the best of a few repetitions of each is compared.
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_Framing)->Unit(benchmark::kMicrosecond)->Repetitions(5);

class Collect : public benchmark::ConsoleReporter {
 public:
  Collect() : ConsoleReporter(OO_Tabular) {}  // no colour codes before the summary line
  std::map<std::string, double> bestNs;  // per pass over the bytes, by function name
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
      // Only per-repetition runs are counted, so the aggregate rows cannot become the best.
      if (r.run_type != Run::RT_Iteration) continue;
      const double ns = r.GetAdjustedRealTime() * 1000.0;  // reported in microseconds
      auto it = bestNs.find(r.run_name.function_name);
      if (it == bestNs.end() || ns < it->second) bestNs[r.run_name.function_name] = ns;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ProgramMode = TProgramMode::Client;
  TIBClass ib;
  // gIB must be set before the benchmarks run, because BM_Decode hands it to its decoder.
  gIB = &ib;
  Setup();
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.bestNs.count("BM_Decode") || !reporter.bestNs.count("BM_Framing")) return 1;
  // For example, 60,000 messages in a best pass of 1,200,000 ns give 5e7 messages per second.
  const double decodeRate = gMessages / (reporter.bestNs["BM_Decode"] * 1e-9);
  const double framingRate = gMessages / (reporter.bestNs["BM_Framing"] * 1e-9);
  // The counters add up over every iteration and repetition, so they are only checked after all
  // runs have finished.
  if (gCounter.trades == 0 || gCounter.quotes == 0) return 1;  // the ticks must have become trades and quotes
  std::printf("tws_decode: %.0f msgs/s, %.3f of bare framing\n", decodeRate, decodeRate / framingRate);
  benchmark::Shutdown();
  return 0;
}
