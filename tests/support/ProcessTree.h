#pragma once
// Ending what a test started outside its own process. A program the code under test starts
// detached (the workstation through its start script) outlives the test otherwise, and
// while it holds the test's output open CTest waits for it to end.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace qvtest {

// The parent of pid from /proc, 0 when it is gone.
inline std::int64_t ParentProcess(std::int64_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 4 > line.size()) return 0;
  return std::strtoll(line.c_str() + close + 4, nullptr, 10);
}

// root and every process below it.
inline std::set<std::int64_t> ProcessTree(std::int64_t root) {
  std::set<std::int64_t> tree;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::int64_t pid = std::strtoll(name.c_str(), nullptr, 10);
    const std::int64_t start = pid;
    for (int depth = 0; depth < 64 && pid > 1; ++depth, pid = ParentProcess(pid))
      if (pid == root) {
        tree.insert(start);
        break;
      }
  }
  return tree;
}

// Kills root and every process below it. They are stopped first, until no new one shows,
// so that none starts another or leaves the tree (its parent killed) meanwhile.
inline void EndProcessTree(std::int64_t root) {
  if (root <= 1) return;
  std::set<std::int64_t> stopped;
  for (int round = 0; round < 20; ++round) {
    bool more = false;
    for (std::int64_t pid : ProcessTree(root))
      if (stopped.insert(pid).second) {
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
        more = true;
      }
    if (!more) break;
  }
  for (std::int64_t pid : stopped) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// Ends the tree of the process root() names when the scope ends, however the test ends.
class TProcessTreeEnd {
 public:
  explicit TProcessTreeEnd(std::function<std::int64_t()> root) : root_(std::move(root)) {}
  ~TProcessTreeEnd() { EndProcessTree(root_()); }
  TProcessTreeEnd(const TProcessTreeEnd&) = delete;
  TProcessTreeEnd& operator=(const TProcessTreeEnd&) = delete;

 private:
  std::function<std::int64_t()> root_;
};

}  // namespace qvtest
