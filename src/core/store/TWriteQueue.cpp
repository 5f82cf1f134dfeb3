/*
 * Carries rows from any pushing thread to one writer thread. Push appends under the mutex and
 * wakes the thread; Run takes up to MaxBatch rows at a time and retries each batch until it is
 * written or, once stopping, until the drain deadline passes. busy_ marks a batch that was taken
 * but not yet settled, so Pending and WaitIdle count it. Stop sets the deadline once, waits for
 * Run to report ended_, and breaks the writer's link if Run has not ended by then.
 */
#include "store/TWriteQueue.h"

#include <algorithm>
#include <string>

#include "db/DbThreadScope.h"
#include "util/Trace.h"

namespace qv {

TWriteQueue::TWriteQueue(db::ConnectionSettings settings, Options options)
    : options_(std::move(options)),
      writer_(std::make_unique<TRecordWriter>(std::move(settings), options_.Hook, options_.LinkTimeout,
                                               options_.ColumnsCheck)),
      thread_([this] { Run(); }) {}

TWriteQueue::~TWriteQueue() { Stop(); }

void TWriteQueue::Push(TRecordRow row) {
  {
    std::lock_guard lk(mutex_);
    // Once stopping, the writer may already have left its loop, so the row is only counted in
    // unwritten_.
    if (stopping_) {
      unwritten_.fetch_add(1);
      WriteTrace("TWriteQueue.Push : a row came after shut-down and is not written");
      return;
    }
    queue_.push_back(std::move(row));
  }
  wake_.notify_one();
}

void TWriteQueue::Push(std::vector<TRecordRow>& rows) {
  if (rows.empty()) return;
  {
    std::lock_guard lk(mutex_);
    if (stopping_) {
      unwritten_.fetch_add(rows.size());
      WriteTrace("TWriteQueue.Push : rows came after shut-down and are not written");
      rows.clear();
      return;
    }
    for (TRecordRow& r : rows) queue_.push_back(std::move(r));
  }
  rows.clear();
  wake_.notify_one();
}

std::size_t TWriteQueue::Pending() const {
  std::lock_guard lk(mutex_);
  return queue_.size() + (busy_ ? 1 : 0);
}

bool TWriteQueue::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lk(mutex_);
  return idle_.wait_for(lk, timeout, [&] { return queue_.empty() && !busy_; });
}

void TWriteQueue::Stop() {
  {
    std::lock_guard lk(mutex_);
    if (!stopping_) {
      stopping_ = true;
      drainDeadline_ = std::chrono::steady_clock::now() + options_.DrainLimit;
    }
  }
  wake_.notify_all();
  // A second Stop finds the thread no longer joinable, and a thread cannot join itself, so both
  // only signal.
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  bool ended = false;
  {
    std::unique_lock lk(mutex_);
    ended = endedCv_.wait_until(lk, drainDeadline_, [&] { return ended_; });
  }
  // Breaking the link lets a write that is blocked on the server return, so the join below can
  // finish.
  if (!ended) writer_->Abort();
  thread_.join();
}

void TWriteQueue::Run() {
  guarded("TWriteQueue.Run", [&] {
    db::DbThreadScope scope;
    std::vector<TRecordRow> batch;
    batch.reserve(options_.MaxBatch);
    while (TakeBatch(batch)) {
      const bool settled = WriteUntilSettled(batch);
      batch.clear();
      Settled();
      if (!settled) break;
    }
    writer_->Disconnect();
  });
  // busy_ is cleared again here, so it does not stay set if the guarded block left in the middle
  // of a batch.
  Settled();
  {
    std::lock_guard lk(mutex_);
    ended_ = true;
  }
  endedCv_.notify_all();
}

bool TWriteQueue::TakeBatch(std::vector<TRecordRow>& batch) {
  std::unique_lock lk(mutex_);
  wake_.wait(lk, [&] { return stopping_ || !queue_.empty(); });
  // This is false only when stopping with an empty queue, so rows already queued are drained
  // before Run ends.
  if (queue_.empty()) return false;
  // With the default MaxBatch, 12000 queued rows go out as batches of 5000, 5000 and 2000.
  const std::size_t n = std::min(options_.MaxBatch, queue_.size());
  for (std::size_t i = 0; i < n; ++i) {
    batch.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  busy_ = true;
  return true;
}

bool TWriteQueue::WriteUntilSettled(const std::vector<TRecordRow>& batch) {
  auto pause = options_.FirstRetry;
  for (;;) {
    bool ok = false;
    guarded("TWriteQueue.WriteBatch", [&] { ok = writer_->WriteBatch(batch); });
    written_.store(writer_->Written());
    skipped_.store(writer_->Skipped());
    if (ok) return true;

    std::unique_lock lk(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Only at shut-down past the deadline is the batch given up, together with everything still
    // queued.
    if (stopping_ && now >= drainDeadline_) {
      const std::size_t lost = batch.size() + queue_.size();
      unwritten_.fetch_add(lost);
      queue_.clear();
      WriteTrace("TWriteQueue.Stop : the server could not be reached at shut-down; " + std::to_string(lost) +
                 " rows are not written");
      return false;
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pause);
    // Caps the pause so a last try happens at the deadline rather than after it.
    if (stopping_) wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(drainDeadline_ - now));
    // Woken early only by a stop request (which sets the drain deadline).
    const bool wasStopping = stopping_;
    // The predicate ignores Push's notify_one, so new rows do not shorten the pause.
    wake_.wait_for(lk, wait, [&] { return stopping_ != wasStopping; });
    // With the defaults the pauses are 50, 100, 200, 400, 800, 1600 ms, then 2000 ms each time.
    pause = std::min(pause * 2, options_.LastRetry);
  }
}

void TWriteQueue::Settled() {
  {
    std::lock_guard lk(mutex_);
    busy_ = false;
  }
  idle_.notify_all();
}

}  // namespace qv
