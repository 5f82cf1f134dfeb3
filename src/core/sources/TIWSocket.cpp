#include "sources/TIWSocket.h"

#include <QMetaObject>

#include "sources/TIWClass.h"
#include "util/QueuedCall.h"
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
  if (!reader_) return;
  // The reader that queued the lines may have been replaced since: its lines went with it.
  reader_->TakeLines(taken_);
  TCsReadThread* const reader = reader_.get();
  for (const T3LineUpdate& u : taken_) {
    // A subscriber may close the source during the fan-out: this socket then stops.
    if (reader_.get() != reader || !reader->Running()) break;
    guarded("TIWClass.DispatchLine", [&] { owner_->ApplyUpdate(u); });
  }
  if (reader_.get() == reader) reader->LinesApplied(taken_.size());
  taken_.clear();
}

}  // namespace qv
