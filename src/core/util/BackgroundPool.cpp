#include "BackgroundPool.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

struct TPool {
  QThreadPool Threads;
  std::mutex Lock;
  std::condition_variable Wake;
  std::map<std::uint64_t, Clock::time_point> Running;  // start of each running job
  std::uint64_t NextId = 0;

  TPool() {
    Threads.setMaxThreadCount(BackgroundBaseThreads);
    // Watches the running jobs while there are any: a job that waits behind stuck ones
    // gets its thread without waiting for the next start.
    std::thread([this] {
      std::unique_lock hold(Lock);
      for (;;) {
        if (Running.empty())
          Wake.wait(hold);
        else
          Wake.wait_for(hold, BackgroundStuckAfter / 4);
        Fit();
      }
    }).detach();
  }

  // Under Lock.
  void Fit() {
    const Clock::time_point now = Clock::now();
    const auto stuck = std::count_if(Running.begin(), Running.end(),
                                     [&](const auto& r) { return now - r.second > BackgroundStuckAfter; });
    const int want = std::min(BackgroundBaseThreads + static_cast<int>(stuck), BackgroundMaxThreads);
    if (Threads.maxThreadCount() != want) Threads.setMaxThreadCount(want);
  }
};

// Never destroyed: a thread that blocks for good must not hold the program's exit.
TPool& Pool() {
  static TPool* pool = new TPool;
  return *pool;
}

}  // namespace

void StartInBackground(std::function<void()> job) {
  TPool& p = Pool();
  std::lock_guard hold(p.Lock);
  p.Fit();
  // The job is handed over under Lock and read only after the thread took Lock: a hand-over
  // the thread checker sees (Qt's own queue is not instrumented).
  p.Threads.start([job = std::move(job)] {
    TPool& p = Pool();
    std::uint64_t id = 0;
    {
      std::lock_guard started(p.Lock);
      id = ++p.NextId;
      p.Running[id] = Clock::now();
      p.Wake.notify_one();
    }
    job();
    std::lock_guard ended(p.Lock);
    p.Running.erase(id);
  });
}

int BackgroundPoolThreads() {
  TPool& p = Pool();
  std::lock_guard hold(p.Lock);
  return p.Threads.maxThreadCount();
}

}  // namespace qv
