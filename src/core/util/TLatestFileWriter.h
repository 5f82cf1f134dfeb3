#pragma once
// Writes a file that is rewritten often (a status file other programs read) on a thread
// of its own, so the caller never waits for the disk: only the latest content waits, an
// older one not yet written is replaced. Each write is an atomic rename without a sync
// (WriteFileAtomicUnsynced). The destructor writes what still waits, then joins.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace qv {

class TLatestFileWriter {
 public:
  TLatestFileWriter() = default;
  ~TLatestFileWriter();
  TLatestFileWriter(const TLatestFileWriter&) = delete;
  TLatestFileWriter& operator=(const TLatestFileWriter&) = delete;

  // Queues path's new content, replacing what still waits; starts the thread on first use.
  void Write(std::string path, std::string content);
  // The path of the last write that failed since the previous call, if any; a path that
  // keeps failing is told once, until a write of it succeeds.
  std::optional<std::string> TakeFailure();
  // Returns when everything queued so far is on its way to the disk (tests).
  void Flush();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::optional<std::pair<std::string, std::string>> waiting_;
  std::optional<std::string> failed_;
  std::set<std::string> failing_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qv
