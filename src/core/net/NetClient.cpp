/*
 * Keeps the requests whose reply is awaited, keyed by an increasing id, on the client's thread.
 * Track adds one, Finish delivers and drops it, and CancelOne and Cancel drop it and set the flag
 * the worker job shares; Wake then lets a running transfer see that flag.
 */
#include "net/NetClient.h"

namespace qv::net {

NetClient::NetClient(QObject* parent) : QObject(parent) {}

NetClient::~NetClient() {
  worker_.Close();
  Cancel();
}

std::uint64_t NetClient::Track(QObject* receiver, CancelFlag flag, std::function<void(const void*)> done) {
  const std::uint64_t id = nextId_++;
  Pending p;
  p.receiver = receiver;
  p.hasReceiver = receiver != nullptr;
  p.flag = std::move(flag);
  p.done = std::move(done);
  if (receiver && receiver != this)
    p.receiverGone = connect(receiver, &QObject::destroyed, this, [this, id] { CancelOne(id); });
  pending_.emplace(id, std::move(p));
  return id;
}

void NetClient::Finish(std::uint64_t id, const void* reply) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;  // cancelled meanwhile
  Pending p = std::move(it->second);
  pending_.erase(it);
  disconnect(p.receiverGone);
  // hasReceiver tells a request started without a receiver apart from one whose receiver is gone.
  if (p.flag->load() || (p.hasReceiver && p.receiver.isNull())) return;
  p.done(reply);
}

void NetClient::CancelOne(std::uint64_t id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  it->second.flag->store(true);
  disconnect(it->second.receiverGone);
  pending_.erase(it);
  worker_.Wake();
}

void NetClient::Cancel() {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [id, p] : pending) {
    p.flag->store(true);
    disconnect(p.receiverGone);
  }
  worker_.Wake();
}

}  // namespace qv::net
