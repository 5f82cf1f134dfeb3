// What a kill can take with it of the trade step's memory: the time from a record that
// changes what the step holds (a print refused) to the rename that puts a file holding it in
// place. 500 instruments trade (500 records a second), the watchdog hands their steps to the
// memory every second, a print comes every 50 ms, and the process runs on two cores that two
// busy threads of its own keep loaded. The same for the first change after a start in a folder
// without a file. The program folder lies beside the benchmark, on a disk.
// Prints "step_memory: <median> ms, 99 in 100 within <p99> ms; after a start <median> ms, <p99> ms".
#include <sched.h>
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TextCat.h"
#include "app/Globals.h"
#include "dispatch/SymbolMaster.h"
#include "dispatch/TSubscribeItems.h"
#include "sources/TradeIntake.h"
#include "tradestep/TradeStepMemory.h"
#include "util/DateTimeSerial.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int Instruments = 500;
constexpr Volume OneTrade = 1'000'000;  // BarreA 200
constexpr auto Run = std::chrono::seconds(20);
constexpr int Starts = 50;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Two busy threads on the two cores the process is kept to.
class BusyCores {
 public:
  BusyCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < 2; ++c)
      if (CPU_ISSET(c, &allowed)) {
        CPU_SET(c, &two);
        ++n;
      }
    sched_setaffinity(0, sizeof two, &two);  // threads made from here on inherit it
    for (int i = 0; i < 2; ++i)
      spinners_.emplace_back([this] {
        volatile unsigned long x = 0;
        while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (std::thread& t : spinners_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

// Renames of the memory's file into place: each one read, and the prints it holds timed.
class RenameWatch {
 public:
  explicit RenameWatch(const fs::path& folder) : file_(folder / "QVTradeStep.ini") {
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
  }
  ~RenameWatch() { ::close(fd_); }
  // Blocks up to timeout for the next rename of the file; its time, or none.
  bool Next(std::chrono::milliseconds timeout, Clock::time_point& at) {
    const auto until = Clock::now() + timeout;
    for (;;) {
      alignas(inotify_event) char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      for (ssize_t k = 0; k < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + k);
        if (e->len > 0 && std::string(e->name) == file_.filename().string()) {
          at = Clock::now();
          return true;
        }
        k += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
  }
  std::string Text() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  fs::path file_;
  int fd_ = -1;
};

void Subscribe(int instruments) {
  ClearSymbolMaster();
  for (int i = 0; i < instruments; ++i) {
    TRecSymbol s;
    s.CodDB = Cat("I", std::to_string(i));
    s.ReqToIB = 1;
    s.BarreA = 200;
    s.BlockTrade = 1'000'000'000;
    SymbolMaster.push_back(s);
  }
  ActiveSource = TActiveSource::None;
  ResetRTItems();
  RebuildSubscriptions();
}

void Record(int i, DateTime t, Volume cum) {
  TBlockRT& rt = RTItems.BlockRT[static_cast<std::size_t>(i)];
  rt.Time = t;
  rt.Last = 100;
  rt.LastSize = 10;
  ApplyTradeVolume(RTItems, i, cum, false);
}

// 500 instruments trading, a print every 50 ms: the time from each print to the first file in
// place that holds it.
std::vector<double> Running(const fs::path& folder) {
  AppPath = Cat(folder.string(), "/");
  Subscribe(Instruments);
  std::vector<Volume> cum(Instruments, 1000);
  const DateTime day = std::floor(Now());
  DateTime t = day + 10.0 / 24;
  for (int i = 0; i < Instruments; ++i) Record(i, t, cum[static_cast<std::size_t>(i)]);
  FlushTradeSteps(RTItems);
  WaitTradeStepMemory();

  std::mutex mutex;
  std::map<std::string, Clock::time_point> pending;  // the rise of each print not in the file yet
  std::vector<double> windows;
  std::atomic<bool> stop{false};
  std::thread watcher([&] {
    RenameWatch watch(folder / "QVSettings");
    while (!stop) {
      Clock::time_point at;
      if (!watch.Next(std::chrono::milliseconds(100), at)) continue;
      const std::string text = watch.Text();
      std::lock_guard lock(mutex);
      for (auto it = pending.begin(); it != pending.end();) {
        // Listed among the rises the instrument refused.
        if (text.find(Cat("=", it->first, "\r\n")) == std::string::npos &&
            text.find(Cat(",", it->first, "\r\n")) == std::string::npos) {
          ++it;
          continue;
        }
        windows.push_back(Ms(at - it->second));
        it = pending.erase(it);
      }
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = Clock::now();
  auto flush = start + std::chrono::seconds(1), print = start + std::chrono::milliseconds(50);
  int next = 0, k = 0;
  std::vector<bool> uncorrected(Instruments, false);
  while (Clock::now() - start < Run) {
    t += 0.002 / 86400;
    const auto now = Clock::now();
    if (now >= print) {
      print += std::chrono::milliseconds(50);
      // The print on one instrument: a rise of one trade and more, unique, refused.
      // On an instrument whose last print its trades corrected since.
      int printed = (next * 7 + 3) % Instruments;
      while (uncorrected[static_cast<std::size_t>(printed)]) printed = (printed + 1) % Instruments;
      uncorrected[static_cast<std::size_t>(printed)] = true;
      const Volume rise = OneTrade + 1 + ++k;
      {
        std::lock_guard lock(mutex);
        pending[std::to_string(rise)] = Clock::now();
      }
      Record(printed, t, cum[static_cast<std::size_t>(printed)] + rise);
    } else {
      // A trade of 10 on each instrument in turn: on one that printed, it corrects the print.
      const int i = next++ % Instruments;
      uncorrected[static_cast<std::size_t>(i)] = false;
      cum[static_cast<std::size_t>(i)] += 10;
      Record(i, t, cum[static_cast<std::size_t>(i)]);
    }
    if (now >= flush) {
      flush += std::chrono::seconds(1);
      FlushTradeSteps(RTItems);
    }
    std::this_thread::sleep_until(now + std::chrono::milliseconds(2));
  }
  FlushTradeSteps(RTItems);
  WaitTradeStepMemory();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stop = true;
  watcher.join();
  if (!pending.empty()) std::fprintf(stderr, "%zu prints never reached the file\n", pending.size());
  ResetRTItems();
  ResetTradeStepMemory();
  return windows;
}

// A start in a folder without a file, then at once a first trade and a print.
std::vector<double> AfterAStart(const fs::path& base) {
  std::vector<double> windows;
  for (int s = 0; s < Starts; ++s) {
    const fs::path folder = base / Cat("start", std::to_string(s));
    fs::remove_all(folder);
    AppPath = Cat(folder.string(), "/");
    ResetTradeStepMemory();
    Subscribe(1);  // the memory read at the subscription: its lock, its writer
    RenameWatch watch(folder / "QVSettings");
    const DateTime t = std::floor(Now()) + 10.0 / 24;
    Record(0, t, 1000);
    const auto printed = Clock::now();
    Record(0, t + 1.0 / 86400, 1000 + OneTrade + 1);
    Clock::time_point at;
    if (watch.Next(std::chrono::seconds(10), at)) windows.push_back(Ms(at - printed));
    ResetRTItems();
    ResetTradeStepMemory();
    fs::remove_all(folder);
  }
  return windows;
}

}  // namespace

int main() try {
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "step_memory_run";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<double> running, started;
  {
    BusyCores busy;
    running = Running(folder / "running");
    started = AfterAStart(folder);
  }
  fs::remove_all(folder);
  std::printf("%zu prints while running, %zu after a start\n", running.size(), started.size());
  std::printf("step_memory: %.1f ms, 99 in 100 within %.1f ms; after a start %.1f ms, %.1f ms\n",
              Quantile(running, 0.5), Quantile(running, 0.99), Quantile(started, 0.5), Quantile(started, 0.99));
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "step_memory: %s\n", e.what());
  return 1;
}
