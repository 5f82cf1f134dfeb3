#include "store/ReaderThreads.h"

#include <QMetaObject>

#include "db/DbThreadScope.h"
#include "store/ReaderChannel.h"
#include "util/Trace.h"

namespace qv {

void ReaderHandle::Cancel() {
  if (channel_) channel_->Cancel();
}

bool ReaderHandle::Active() const { return channel_ && channel_->Active(); }

std::size_t ReaderHandle::Waiting() const { return channel_ ? channel_->Waiting() : 0; }

ReaderThreads& ReaderThreads::Instance() {
  // Never destroyed: threads are joined explicitly by CancelAndJoinAll.
  static ReaderThreads* instance = new ReaderThreads();
  return *instance;
}

void ReaderThreads::Notify() {
  // By name and without arguments: nothing but the call itself crosses the thread
  // boundary through the event queue; the data travel through the channel's mutex.
  if (posted_.exchange(true)) return;
  QMetaObject::invokeMethod(this, "DeliverPending", Qt::QueuedConnection);
}

ReaderHandle ReaderThreads::Start(HRealtimeDispatcher& receiver, QObject& receiverObject,
                                  std::function<void(ReaderChannel&)> body) {
  JoinExited();
  auto channel = std::make_shared<ReaderChannel>(receiver, receiverObject, [this] { Notify(); });
  auto exited = std::make_shared<std::atomic<bool>>(false);
  Worker w;
  w.channel = channel;
  w.exited = exited;
  w.thread = std::thread([channel, exited, body = std::move(body)] {
    {
      db::DbThreadScope scope;
      guarded("TDBReaderThread.Execute", [&] { body(*channel); });
    }
    // Marked before the finish is posted: the delivery that completes the worker must
    // find it joinable, or nothing would join it until the next reader starts.
    exited->store(true, std::memory_order_release);
    channel->PushFinished();
  });
  workers_.push_back(std::move(w));
  // A receiver destroyed without cancelling its reader: stop the thread at its next row.
  std::weak_ptr<ReaderChannel> weak = channel;
  connect(&receiverObject, &QObject::destroyed, this, [weak] {
    if (auto c = weak.lock()) c->Cancel();
  });
  return ReaderHandle(channel);
}

void ReaderThreads::DeliverPending() {
  // The receivers may start readers from inside their calls: walk by index over a list
  // that can grow meanwhile. Cleared first: what arrives from now on posts again.
  posted_.store(false);
  delivering_ = true;
  for (std::size_t k = 0; k < workers_.size(); ++k) {
    if (workers_[k].complete) continue;
    std::shared_ptr<ReaderChannel> channel = workers_[k].channel;
    if (channel->Deliver()) workers_[k].complete = true;
  }
  delivering_ = false;
  JoinExited();
}

void ReaderThreads::JoinExited() {
  if (delivering_) return;  // indexes into workers_ are in use
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->complete && it->exited->load(std::memory_order_acquire)) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

int ReaderThreads::Running() const {
  int n = 0;
  for (const Worker& w : workers_)
    if (!w.exited->load(std::memory_order_acquire)) ++n;
  return n;
}

void ReaderThreads::CancelAndJoinAll() {
  for (Worker& w : workers_) w.channel->Cancel();
  for (Worker& w : workers_)
    if (w.thread.joinable()) w.thread.join();
  for (Worker& w : workers_) w.channel->Deliver();  // drops what is left: all cancelled
  workers_.clear();
}

}  // namespace qv
