#pragma once
// What the HTTP and FTP clients share: a worker thread of their own, requests that
// deliver their reply on the client's thread, and cancelling.
//
// A reply reaches its callback only while the request is neither cancelled nor its
// receiver destroyed; a destroyed receiver also stops its transfer. Destroying the
// client cancels everything and returns at once: sockets are shut, not waited on.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "net/NetTypes.h"
#include "net/NetWorker.h"
#include "util/QueuedCall.h"

namespace qv::net {

class NetClient : public QObject {
 public:
  ~NetClient() override;

  // For requests started afterwards.
  void SetLimits(const NetLimits& limits) { limits_ = limits; }
  const NetLimits& Limits() const { return limits_; }
  // Stops every transfer of this client; no reply of a request started before is delivered.
  void Cancel();
  // A request was started and its reply is neither delivered nor cancelled.
  bool Busy() const { return !pending_.empty(); }
  // Replies the worker has handed to this client's thread so far, delivered or not.
  unsigned Posted() const { return posted_.load(); }

 protected:
  explicit NetClient(QObject* parent);

  // Runs work on the worker thread and hands its reply to done on this object's thread.
  // receiver may be null (then only the client's own life counts).
  template <class Reply>
  void Start(QObject* receiver, std::function<void(const Reply&)> done,
             std::function<Reply(const std::atomic<bool>& cancelled)> work);

  NetWorker& Worker() { return worker_; }
  // Derived clients call this first in their destructor: their members stay valid until
  // the worker has stopped.
  void CloseWorker() { worker_.Close(); }

 private:
  struct Pending {
    QPointer<QObject> receiver;
    bool hasReceiver = false;
    CancelFlag flag;
    std::function<void(const void*)> done;
    QMetaObject::Connection receiverGone;
  };
  std::uint64_t Track(QObject* receiver, CancelFlag flag, std::function<void(const void*)> done);
  void Finish(std::uint64_t id, const void* reply);
  void CancelOne(std::uint64_t id);

  NetLimits limits_;
  NetWorker worker_;
  std::map<std::uint64_t, Pending> pending_;  // client's thread only
  std::uint64_t nextId_ = 1;
  std::atomic<unsigned> posted_{0};
};

template <class Reply>
void NetClient::Start(QObject* receiver, std::function<void(const Reply&)> done,
                      std::function<Reply(const std::atomic<bool>&)> work) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  const std::uint64_t id =
      Track(receiver, flag, [done = std::move(done)](const void* r) { done(*static_cast<const Reply*>(r)); });
  worker_.Post(flag, [this, id, flag, work = std::move(work)] {
    Reply reply = work(*flag);
    if (flag->load()) return;
    // The callbacks and receivers never leave this object's thread: only the reply travels.
    PostQueued(this, [this, id, reply = std::move(reply)] { Finish(id, &reply); });
    posted_.fetch_add(1);
  });
}

}  // namespace qv::net
