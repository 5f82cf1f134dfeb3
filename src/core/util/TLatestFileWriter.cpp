#include "util/TLatestFileWriter.h"

#include <utility>

#include "util/SafeNames.h"

namespace qv {

TLatestFileWriter::~TLatestFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TLatestFileWriter::Write(std::string path, std::string content) {
  {
    std::lock_guard lock(mutex_);
    waiting_.emplace(std::move(path), std::move(content));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

std::optional<std::string> TLatestFileWriter::TakeFailure() {
  std::lock_guard lock(mutex_);
  return std::exchange(failed_, std::nullopt);
}

void TLatestFileWriter::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !waiting_ && !busy_; });
}

void TLatestFileWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return waiting_ || stopping_; });
    // What waits is written even when stopping: nothing queued is lost.
    if (!waiting_) break;
    auto [path, content] = std::move(*waiting_);
    waiting_.reset();
    busy_ = true;
    lock.unlock();
    const bool ok = WriteFileAtomicUnsynced(path, content);
    lock.lock();
    busy_ = false;
    // A file that keeps failing (its folder gone, a full disk) is reported once, and again
    // only after a write of it succeeded.
    if (ok) {
      failing_.erase(path);
    } else if (failing_.insert(path).second) {
      failed_ = path;
    }
    idle_.notify_all();
  }
}

}  // namespace qv
