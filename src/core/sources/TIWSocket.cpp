#include "sources/TIWSocket.h"

#include <QMetaObject>

#include "sources/TIWClass.h"
#include "util/QueuedCall.h"
#include "util/TimeSlice.h"
#include "util/Trace.h"

namespace qv {

TIWSocket::TIWSocket(std::string host, int port, std::string item, TIWClass* owner, bool isTest)
    : host_(std::move(host)), port_(port), item_(std::move(item)), owner_(owner), isTest_(isTest) {}

TIWSocket::~TIWSocket() { Disconnect(); }

void TIWSocket::Connect() {
  if (Reading()) return;
  if (reader_) reader_->Stop();
  // The reader posts to this object: events still queued when it is destroyed are dropped
  // with it, and the destructor joins the reader before anything else goes.
  TCsReadThread::Events events;
  events.Connected = [this] { PostQueued(this, [this] { ClientConnected(); }); };
  events.Disconnected = [this](const std::string& why, bool wasConnected) {
    PostQueued(this, [this, why, wasConnected] { ClientDisconnected(why, wasConnected); });
  };
  events.LinesReady = [this] { PostQueued(this, [this] { ApplyLines(); }); };
  reader_ = std::make_unique<TCsReadThread>(host_, port_, item_, isTest_, owner_->ReaderSettings, owner_->Clock(),
                                            owner_->LastDataTime, std::move(events));
  reader_->Start();
}

void TIWSocket::Disconnect() {
  if (reader_) reader_->Stop();
  active_ = false;
}

void TIWSocket::ClientConnected() {
  // News from a reader that was stopped since is stale: the socket is closed or retired.
  if (!reader_ || !reader_->Running()) return;
  guarded("TIWSocket.ClientConnected", [&] {
    active_ = true;
    owner_->SocketConnected(*this);
  });
}

void TIWSocket::ClientDisconnected(const std::string& why, bool wasConnected) {
  if (!reader_ || !reader_->Running()) return;
  guarded("TIWSocket.ClientDisconnected", [&] {
    active_ = false;
    owner_->SocketDisconnected(*this, why, wasConnected);
  });
}

void TIWSocket::ApplyLines() {
  if (reader_) owner_->LinesWaiting(*this);
}

TIWSocket::TSliceEnd TIWSocket::ApplySlice(const TTimeSlice& slice, std::size_t maxLines) {
  if (!reader_) return TSliceEnd::Drained;
  TCsReadThread* const reader = reader_.get();
  // Lines of a replaced reader went with it.
  if (takenFrom_ != reader->Id()) {
    taken_.clear();
    next_ = 0;
    takenFrom_ = reader->Id();
  }
  std::size_t applied = 0;  // since the last report to the reader
  std::size_t done = 0;     // in this call
  for (std::size_t n = 0; n < maxLines && !slice.OverAfter(n + 1); ++n) {
    // A subscriber may close the source during the fan-out: this socket then stops.
    if (reader_.get() != reader || !reader->Running()) return TSliceEnd::Drained;
    if (next_ >= taken_.size()) {
      reader->LinesApplied(applied);
      applied = 0;
      // The lines that come meanwhile are taken together after the pause: one wake-up
      // of the GUI thread for many lines.
      if (done > 0) return TSliceEnd::Pause;
      // Taking an empty queue tells the reader to announce its next lines itself.
      reader->TakeLines(taken_);
      next_ = 0;
      if (taken_.empty()) return TSliceEnd::Drained;
    }
    guarded("TIWClass.DispatchLine", [&] { owner_->ApplyUpdate(taken_[next_]); });
    ++next_;
    ++applied;
    ++done;
  }
  if (reader_.get() != reader || !reader->Running()) return TSliceEnd::Drained;
  reader->LinesApplied(applied);
  return TSliceEnd::More;
}

}  // namespace qv
