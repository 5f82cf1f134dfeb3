#include "store/ReaderChannel.h"

#include <span>

#include "db/Connection.h"
#include "util/Reports.h"

namespace qv {

ReaderChannel::ReaderChannel(HRealtimeDispatcher& receiver, QObject& receiverObject, std::function<void()> notify)
    : receiver_(&receiver), receiverObject_(&receiverObject), notify_(std::move(notify)) {}

void ReaderChannel::Push(Item item) {
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    wasEmpty = pending_.empty();
    if (item.kind == Kind::Batch) ++pendingBatches_;
    if (item.kind == Kind::Finished) finished_ = true;
    pending_.push_back(std::move(item));
  }
  if (wasEmpty) notify_();
}

bool ReaderChannel::PushBatch(std::vector<TBlockRT>&& rows) {
  {
    std::unique_lock lock(mutex_);
    roomForBatch_.wait(lock, [&] { return pendingBatches_ < MaxPendingBatches || Cancelled(); });
  }
  if (Cancelled()) return false;
  pushedRows_ = true;
  Push({Kind::Batch, std::move(rows), {}, false});
  return true;
}

void ReaderChannel::PushDone() { Push({Kind::Done, {}, {}, false}); }

void ReaderChannel::PushError(const std::string& text, bool showStatus) {
  Push({Kind::Error, {}, text, showStatus});
}

void ReaderChannel::PushFinished() { Push({Kind::Finished, {}, {}, false}); }

void ReaderChannel::AttachConnection(db::Connection* connection) {
  std::lock_guard lock(mutex_);
  connection_ = connection;
  if (connection_ && Cancelled()) connection_->Abort();
}

void ReaderChannel::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_.store(true);
    if (connection_) connection_->Abort();
  }
  roomForBatch_.notify_all();
}

bool ReaderChannel::ReceiverGone() const { return Cancelled() || receiverObject_.isNull() || ended_; }

bool ReaderChannel::Active() const { return !ReceiverGone(); }

std::size_t ReaderChannel::Waiting() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const Item& item : pending_)
    if (item.kind != Kind::Finished) ++n;
  return n;
}

bool ReaderChannel::Deliver() {
  // One batch, or the end, per call: the receiver's work on one turn of the event loop
  // stays that of one batch, and timers and paints run between batches. What is left is
  // posted again behind the events waiting meanwhile.
  std::deque<Item> items;
  bool finished = false, more = false;
  {
    std::lock_guard lock(mutex_);
    auto dropFinishedMarks = [&] {
      while (!pending_.empty() && pending_.front().kind == Kind::Finished) pending_.pop_front();
    };
    dropFinishedMarks();
    if (ReceiverGone()) {
      items.swap(pending_);  // dropped below, all at once
    } else if (!pending_.empty()) {
      items.push_back(std::move(pending_.front()));
      pending_.pop_front();
      dropFinishedMarks();
    }
    pendingBatches_ = 0;
    for (const Item& item : pending_)
      if (item.kind == Kind::Batch) ++pendingBatches_;
    more = !pending_.empty();
    finished = finished_ && !more;
  }
  roomForBatch_.notify_all();
  if (more) notify_();
  // The receiver may cancel, start other readers or be destroyed from inside its calls:
  // check before each item.
  for (Item& item : items) {
    if (ReceiverGone()) continue;
    switch (item.kind) {
      case Kind::Batch:
        receiver_->SendDataBatch(std::span<const TBlockRT>(item.rows));
        break;
      case Kind::Done:
        ended_ = true;
        receiver_->SendDataDone();
        break;
      case Kind::Error:
        ended_ = true;
        if (item.showStatus) ShowStatusMessage(0, item.text);
        receiver_->SendDataError(item.text);
        break;
      case Kind::Finished:
        break;
    }
  }
  return finished;
}

}  // namespace qv
