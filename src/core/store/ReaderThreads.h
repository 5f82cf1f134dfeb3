#pragma once
// The threads of the history readers, and the delivery of what they read on the GUI
// thread. One instance, created on the GUI thread by the first reader started; every
// thread is joined here, none is left detached.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Dispatchers.h"
#include "store/ReaderHandle.h"

namespace qv {

class ReaderChannel;

class ReaderThreads : public QObject {
  Q_OBJECT

 public:
  // The instance; the first call must come from the GUI thread.
  static ReaderThreads& Instance();

  // Runs body(channel) on a new thread; the channel delivers to receiver on this
  // object's thread. GUI thread only.
  ReaderHandle Start(HRealtimeDispatcher& receiver, QObject& receiverObject,
                     std::function<void(ReaderChannel&)> body);

  // Readers whose thread has not ended yet.
  int Running() const;
  // Cancels every reader and waits for all threads (program end, tests). GUI thread only.
  void CancelAndJoinAll();

 public slots:
  void DeliverPending();

 private:
  ReaderThreads() = default;
  struct Worker {
    std::shared_ptr<ReaderChannel> channel;
    std::shared_ptr<std::atomic<bool>> exited;
    std::thread thread;
    bool complete = false;  // everything delivered
  };
  void JoinExited();
  void Notify();

  std::vector<Worker> workers_;
  bool delivering_ = false;
  // A delivery is posted and has not started: one at a time, however many channels
  // have something new.
  std::atomic<bool> posted_{false};
};

}  // namespace qv
