#pragma once
// What a chart keeps of a history reader it started: a way to cancel it. Copyable; used
// on the GUI thread only.

#include <cstddef>
#include <memory>

namespace qv {

class ReaderChannel;

class ReaderHandle {
 public:
  ReaderHandle() = default;
  explicit ReaderHandle(std::shared_ptr<ReaderChannel> channel) : channel_(std::move(channel)) {}
  // Nothing reaches the receiver after this call; the thread stops at its next row.
  void Cancel();
  // Started, not cancelled, and its end not yet delivered.
  bool Active() const;
  // Batches and end read and waiting for their delivery.
  std::size_t Waiting() const;

 private:
  std::shared_ptr<ReaderChannel> channel_;
};

}  // namespace qv
