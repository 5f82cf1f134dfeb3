// profile_restore: a profile of 20 line-chart windows over the demo instruments (the
// database filled as scripts/run fills it: the schema and the demo generator's SQL in
// QV_DEMO_SQL), restored on the offscreen platform with DelayDB 5000. Measures the
// seconds from LoadProfile to the last end of load and the milliseconds of SaveProfile.
// The timer floor is the restore's own waits: 500 ms from StartGraph to the load and
// 100 ms from the end of load to the next window, per window. The windows are real line
// charts; a build whose style table lacks the line frame falls back to the chart
// window's test frame (it reads the same ticks and feeds the same engine).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "ChartStyles.h"
#include "DemoStore.h"
#include "FrameServices.h"
#include "ProfileLayout.h"
#include "ProfileOperations.h"
#include "TTestFrame.h"
#include "TfrmContainer.h"
#include "TextCat.h"
#include "app/Globals.h"
#include "dispatch/TSubscribeItems.h"
#include "store/ReaderThreads.h"
#include "store/TQVDatabase.h"
#include "support/GuiApp.h"
#include "support/TestDatabase.h"
#include "util/DateTimeSerial.h"
#include "util/SafeNames.h"

namespace {

constexpr int Windows = 20;
constexpr int DelayDB = 5000;
constexpr double FloorSeconds = Windows * (qv::TfrmContainer::StartDelayMs + qv::TfraGBase::NotifyEndIntervalMs) / 1000.0;

double BestRestore = 0, BestSave = 0;

void WriteProfile() {
  const std::string dir = qv::CurProfile.ProfileDir + "/";
  std::string info, active;
  static const char* codes[] = {"FDAX", "FESX", "FIB"};
  for (int i = 0; i < Windows; ++i) {
    const std::string key = qv::Cat("1", std::to_string(1000 + i));
    info += qv::Cat("[", key, "]\r\nType=0\r\nDBCode=", codes[i % 3], "\r\nLeft=", std::to_string(20 * i),
                    "\r\nTop=", std::to_string(15 * i), "\r\nWidth=600\r\nHeight=350\r\nNBTicks=1000\r\n");
    active += key + "\r\n";
  }
  std::filesystem::create_directories(dir);
  qv::WriteFileAtomic(dir + qv::WindowsInfoName, info);
  qv::WriteFileAtomic(dir + qv::ActiveWindowsName, active);
}

void CloseAll() {
  qv::ProfileOperations().CloseAllGraphs();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qv::ReaderThreads::Instance().CancelAndJoinAll();
}

void BM_ProfileRestore(benchmark::State& state) {
  for (auto _ : state) {
    WriteProfile();
    int ends = 0;
    qint64 lastEnd = 0;
    QElapsedTimer clock;
    qv::SetLoadEndHook([&] {
      ++ends;
      lastEnd = clock.elapsed();
      if (qv::ProfileRestoreTimer) qv::ProfileRestoreTimer->RestoreNext(qv::ProfileRestoreTimer);
    });
    clock.start();
    qv::ProfileOperations().LoadProfile();
    while (ends < Windows && clock.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (ends < Windows) state.SkipWithError("not every window ended its load");
    const double restore = lastEnd / 1000.0;
    state.SetIterationTime(restore);
    QElapsedTimer save;
    save.start();
    qv::ProfileOperations().SaveProfile();
    const double saveMs = save.nsecsElapsed() / 1e6;
    if (BestRestore == 0 || restore < BestRestore) BestRestore = restore;
    if (BestSave == 0 || saveMs < BestSave) BestSave = saveMs;
    state.counters["save_ms"] = saveMs;
    qv::SetLoadEndHook(nullptr);
    CloseAll();
  }
}

BENCHMARK(BM_ProfileRestore)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvtest::GuiApp();
  auto db = qvbench::DemoDatabase("profile_restore");
  if (!db) return 1;

  std::string root = (std::filesystem::temp_directory_path() / "qvrestore.XXXXXX").string();
  if (!mkdtemp(root.data())) return 1;
  qv::SetDefVar(qv::TProgramMode::Client, root + "/");
  qv::WriteFileAtomic(qv::CliProfilesIni, "[Profiles]\r\nBench=\r\n[Bench]\r\nDelayDB=5000\r\n");
  qv::CurProfile.Nome = "Bench";
  qv::CurProfile.ProfileDir = qv::ProfilesDir + "Bench";
  qv::CurProfile.DelayDB = DelayDB;
  if (!qvbench::OpenDemoStore(*db)) return 1;
  if (!qv::FindChartStyle(qv::LINEARE)->Enabled())
    qv::OverrideFrameFactories(qv::LINEARE, &qv::FrameFactoryOf<qvtest::TTestFrame>, nullptr);
  qv::CreateTimerClass();

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete qv::Store;
  qv::Store = nullptr;
  db.reset();
  std::filesystem::remove_all(root);
  if (BestRestore <= 0) return 1;
  std::printf("profile_restore: restore %.1f s (%.1f s timer floor), save %.1f ms\n", BestRestore, FloorSeconds,
              BestSave);
  return 0;
}
