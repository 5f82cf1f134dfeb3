#pragma once
// The recorder's write queue: the dispatching thread pushes rows, one writer thread with
// its own connection takes whatever is waiting (up to a batch) and writes it in one
// transaction. While the server cannot be reached the batch is kept and tried again,
// with a growing pause; the queue keeps growing meanwhile, nothing is dropped.
// Stop drains the queue and joins the thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store/TRecordWriter.h"

namespace qv {

class TWriteQueue {
 public:
  struct Options {
    std::size_t MaxBatch = 5000;
    // At shut-down, how long a server that cannot be reached is waited for.
    std::chrono::milliseconds DrainLimit{30000};
    std::chrono::milliseconds FirstRetry{50};
    std::chrono::milliseconds LastRetry{2000};
    // Read and write time-out of the writer's connection.
    std::chrono::seconds LinkTimeout{30};
    // How often a store without some verdict column is looked at again (TRecordWriter).
    std::chrono::seconds ColumnsCheck{60};
    TRecordWriter::StageHook Hook;  // test seam, see TRecordWriter
  };

  // Starts the writer thread.
  explicit TWriteQueue(db::ConnectionSettings settings, Options options);
  explicit TWriteQueue(db::ConnectionSettings settings) : TWriteQueue(std::move(settings), Options{}) {}
  ~TWriteQueue();  // Stop()
  TWriteQueue(const TWriteQueue&) = delete;
  TWriteQueue& operator=(const TWriteQueue&) = delete;

  // Any thread. Rows pushed after Stop are not written (traced).
  void Push(TRecordRow row);
  void Push(std::vector<TRecordRow>& rows);  // moves them out, one lock, one wake-up

  // Waits until every row pushed so far is settled; false on time-out.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // Writes what is queued (waiting at most DrainLimit for the server), then ends the
  // writer thread; past DrainLimit the writer's link is broken, so that a server that
  // stopped answering in the middle of a write does not hold the caller. Idempotent.
  void Stop();

  std::size_t Pending() const;
  std::uint64_t Written() const { return written_.load(); }
  std::uint64_t Skipped() const { return skipped_.load(); }
  std::uint64_t Unwritten() const { return unwritten_.load(); }  // given up at shut-down

 private:
  void Run();
  bool TakeBatch(std::vector<TRecordRow>& batch);
  bool WriteUntilSettled(const std::vector<TRecordRow>& batch);
  void Settled();

  Options options_;
  std::unique_ptr<TRecordWriter> writer_;  // writer thread only
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<TRecordRow> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  bool ended_ = false;  // Run has returned
  std::condition_variable endedCv_;
  std::chrono::steady_clock::time_point drainDeadline_{};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> skipped_{0};
  std::atomic<std::uint64_t> unwritten_{0};
  std::thread thread_;
};

}  // namespace qv
