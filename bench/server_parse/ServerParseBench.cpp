// Hostile analysis-server answers through their chart frames, offscreen, from the
// scripted HTTP server (run in a child process, so that its copies of the bodies do not
// count): a 31 MiB percentile file, a cumulative profile of 100,000 labelled levels and an
// 8 MiB last-price file of bad lines. For each: the longest time the GUI thread was busy
// in one go while the answer was fetched, read and shown (and the chart repainted once
// more), and the growth of the process's peak memory; for the bad lines the growth of
// the trace file. Each is run three times and the worst is printed (the machine is
// shared):
// "server_parse: percentile 31 MiB stall <ms> +<MB> MB, profile 100000 levels stall <ms>
// +<MB> MB, bad lines 8 MiB stall <ms> trace +<KB> KB".

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "BenchMemory.h"
#include "BenchFrameContext.h"
#include "TChart.h"
#include "TServerDownload.h"
#include "TfraGAccCumulate8gg.h"
#include "TfraGPercentili.h"
#include "app/Globals.h"
#include "app/ServerLists.h"
#include "dispatch/SelectedGraph.h"
#include "peers/http/HttpTestServer.h"
#include "support/EventLoop.h"
#include "util/Trace.h"

namespace {

constexpr std::size_t PercentBytes = 31u << 20;
constexpr int ProfileLevels = 100000;
constexpr std::size_t BadBytes = 8u << 20;
constexpr int Runs = 3;

std::string PercentFile() {
  std::string t;
  t.reserve(PercentBytes + 64);
  for (long i = 0; t.size() < PercentBytes; ++i) {
    char line[96];
    const long m = i % (24 * 60);
    const int n = std::snprintf(line, sizeof line, "%02ld/12/2026|%02ld:%02ld|%.2f|%ld|%ld|%ld|%ld|%ld\r\n",
                                1 + (i / 1440) % 28, m / 60, m % 60, 5000 + (i % 4000) * 0.25, i % 101,
                                (i * 7) % 101, (i * 13) % 101, (i * 17) % 101, i % 60);
    t.append(line, static_cast<std::size_t>(n));
  }
  t.resize(PercentBytes - 2);
  t += "\r\n";
  return t;
}

std::string ProfileFile() {
  std::string t;
  for (int i = 0; i < ProfileLevels; ++i)
    t += std::to_string(10000 + i) + "|x|" + std::to_string(1 + i % 500) + (i % 3 == 0 ? "|L|Livello" : "|") + "\r\n";
  return t + "Aggiornato alle 10:00\r\nProfilo FDAX\r\n";
}

std::string BadFile() {
  std::string t;
  for (long i = 0; t.size() < BadBytes; ++i)
    t += i % 2 ? "FDAX|x|nan\r\n" : "riga senza prezzo " + std::string(100, static_cast<char>('a' + i % 26)) + "\r\n";
  return t;
}

// The analysis server in a child process; its port.
int StartServer() {
  int portPipe[2];
  if (pipe(portPipe) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child > 0) {
    close(portPipe[1]);
    int port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port) std::abort();
    return port;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int argc = 1;
  char name[] = "server_parse_peer";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  auto* http = new qvtest::HttpTestServer;
  const auto answer = [](std::string body) {
    qvtest::HttpRoute route;
    route.body = std::move(body);
    return route;
  };
  http->Serve("/Analisi1minuto/FDAX_acc30.txt", answer(PercentFile()));
  http->Serve("/ita/AccCum/1_acc9.txt", answer(ProfileFile()));
  http->Serve("/ita/AccCum/LastServerUpdate.txt", answer(BadFile()));
  const int port = http->Port();
  if (write(portPipe[1], &port, sizeof port) != sizeof port) std::abort();
  for (;;) pause();
}

struct Measure {
  double stallMs = 0;
  double growthMb = 0;
};

// Runs start until the step reports, then one more repaint: the longest GUI pause and the
// growth of the peak memory over the memory before.
Measure Run(qv::TServerDownload& step, qv::TfraGBase& frame, const std::function<void()>& start) {
  QApplication::processEvents();
  const long before = qv::bench::RssKiB();
  qv::bench::ResetPeakRss();
  bool ended = false;
  auto c = QObject::connect(&step, &qv::TServerDownload::RunFinished, [&](bool) { ended = true; });
  Measure m;
  {
    qvtest::LongestPause pause;
    start();
    if (!qvtest::RunUntil([&] { return ended; }, 120000)) std::fprintf(stderr, "server_parse: a run did not end\n");
    frame.Chart()->replot();
    qvtest::RunUntil([] { return false; }, 50);
    m.stallMs = static_cast<double>(pause.Ms());
  }
  QObject::disconnect(c);
  m.growthMb = std::max(0L, qv::bench::PeakRssKiB() - before) / 1024.0;
  return m;
}

std::uintmax_t TraceBytes() {
  std::error_code ec;
  const auto n = std::filesystem::file_size(qv::TraceFilePath(), ec);
  return ec ? 0 : n;
}

template <class Frame>
std::unique_ptr<Frame> NewFrame(qv::GStyle style, std::int32_t kind = 0) {
  qv::SelectedGraph = {};
  std::unique_ptr<Frame> f(qv::CreateFrame<Frame>(nullptr, style, qvbench::FrameContext()));
  qv::TSelectedGraph request;
  request.Style = style;
  request.Symbol.CodDB = "FDAX";
  request.Info.AccCumulatID = kind;
  f->SetSelectedGraph(request);
  f->resize(1200, 700);
  f->show();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int port = StartServer();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::string dir = (std::filesystem::temp_directory_path() / "qvserverparse.XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  qv::SetDefVar(qv::TProgramMode::Client, dir + "/");
  std::filesystem::create_directories(qv::DownloadDir);
  qv::OpenTrace(qv::TraceDir, 1);
  qv::CurProfile.BaseUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
  qv::TRecSymbol symbol;
  symbol.CodDB = "FDAX";

  Measure percentile, profile;
  double badStall = 0;
  double traceKb = 0;
  for (int run = 0; run < Runs; ++run) {
    {
      auto f = NewFrame<qv::TfraGPercentili>(qv::PERCENTILI);
      const Measure m = Run(*f->Download(), *f, [&] { f->LoadHistory(symbol); });
      percentile.stallMs = std::max(percentile.stallMs, m.stallMs);
      percentile.growthMb = std::max(percentile.growthMb, m.growthMb);
    }
    qv::AccumulateList = {{"acc9", "Nove prodotti"}};
    qv::AccProductList = {{"FDAX", 1}};
    auto f = NewFrame<qv::TfraGAccCumulate8gg>(qv::ACCCUM_8GG, 0);
    const Measure m = Run(*f->ProfileDownload(), *f, [&] { f->LoadHistory(symbol); });
    profile.stallMs = std::max(profile.stallMs, m.stallMs);
    profile.growthMb = std::max(profile.growthMb, m.growthMb);
    f->LastPriceDownload()->Stop();
    const std::uintmax_t traceBefore = TraceBytes();
    const Measure bad = Run(*f->LastPriceDownload(), *f, [&] { f->ReadLastServerUpdate(); });
    badStall = std::max(badStall, bad.stallMs);
    traceKb = std::max(traceKb, static_cast<double>(TraceBytes() - traceBefore) / 1024.0);
  }
  std::printf(
      "server_parse: percentile 31 MiB stall %.0f ms +%.0f MB, profile %d levels stall %.0f ms +%.0f MB, bad lines 8 "
      "MiB stall %.0f ms trace +%.1f KB\n",
      percentile.stallMs, percentile.growthMb, ProfileLevels, profile.stallMs, profile.growthMb, badStall, traceKb);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  benchmark::Shutdown();
  return 0;
}
