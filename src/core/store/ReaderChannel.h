#pragma once
// The hand-over between one history reader thread and its receiver on the GUI thread.
// The worker pushes batches and one end (done or error); the GUI thread delivers them
// in order, one per turn of its event loop. After Cancel, or once the receiver object is destroyed, nothing more reaches
// the receiver. All state shared by the two threads sits behind the mutex.

#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Dispatchers.h"

namespace qv {

namespace db {
class Connection;
}

class ReaderChannel {
 public:
  // Pending batches beyond this make the worker wait: memory stays bounded when the
  // receiver is slower than the database.
  static constexpr std::size_t MaxPendingBatches = 4;

  // GUI thread. notify is called from the worker whenever there is something new to
  // deliver and nothing was pending before, and from Deliver while more is pending.
  ReaderChannel(HRealtimeDispatcher& receiver, QObject& receiverObject, std::function<void()> notify);

  // Worker side.
  bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  // False when the reader was cancelled (while waiting for room or before).
  bool PushBatch(std::vector<TBlockRT>&& rows);
  void PushDone();
  // showStatus: also show the text as a red status message when it is delivered.
  void PushError(const std::string& text, bool showStatus);
  // The worker's last call: it touches the channel no more.
  void PushFinished();
  bool Delivered() const { return pushedRows_; }  // a batch has been handed over
  // The worker's open connection, which Cancel breaks so that a reader waiting on the
  // server stops at once. Detach before the connection closes.
  void AttachConnection(db::Connection* connection);
  void DetachConnection() { AttachConnection(nullptr); }

  // GUI side.
  void Cancel();
  // Hands the next pending batch, or the end, to the receiver, and asks through notify
  // for another call while more is pending; drops everything once the receiver is gone.
  // True once the worker has finished and everything was delivered or dropped.
  bool Deliver();
  bool Active() const;  // neither ended nor cancelled
  std::size_t Waiting() const;  // batches and end not yet delivered

 private:
  enum class Kind { Batch, Done, Error, Finished };
  struct Item {
    Kind kind;
    std::vector<TBlockRT> rows;
    std::string text;
    bool showStatus = false;
  };
  void Push(Item item);
  bool ReceiverGone() const;

  HRealtimeDispatcher* receiver_;
  QPointer<QObject> receiverObject_;  // GUI thread only
  std::function<void()> notify_;
  std::atomic<bool> cancelled_{false};
  bool pushedRows_ = false;  // worker thread only
  bool ended_ = false;       // GUI thread only: Done or Error delivered

  mutable std::mutex mutex_;
  std::condition_variable roomForBatch_;
  std::deque<Item> pending_;
  db::Connection* connection_ = nullptr;
  std::size_t pendingBatches_ = 0;
  bool finished_ = false;
};

}  // namespace qv
