/*
 * Drives one TCP connection to the workstation through its phases: connecting, the version
 * handshake, the start-API message, and readiness once the next-valid-id message arrives. Incoming
 * bytes go from the socket into buffer_, are cut into length-prefixed frames by NextFrame and
 * passed to HandleFrame, which decodes the version reply itself and hands every later frame to the
 * decoder, whose events reach the caller synchronously. generation_ is bumped whenever a
 * connection starts or ends, so code that called out into an event handler can tell afterwards
 * whether that handler tore the connection down. Requests are written only in the Ready phase.
 */
#include "sources/tws/TTwsClient.h"

#include <QTcpSocket>

#include "sources/tws/TwsProtocol.h"
#include "util/TimeSlice.h"
#include "util/Trace.h"

namespace qv::tws {

namespace {
// What the socket holds for us at most, and what one read takes: bounded memory however
// fast the workstation sends.
constexpr qint64 kSocketBuffer = 4 << 20;
// 4 << 20 is 4 MiB of socket buffer and 256 << 10 is 256 KiB per read; buffer_ grows by one chunk
// at a time, and only once every whole frame in it has been decoded.
constexpr qint64 kReadChunk = 256 << 10;
}  // namespace

TTwsClient::TTwsClient(ITwsEvents* events, QObject* parent) : QObject(parent), events_(events), decoder_(events) {
  // Single-shot: one deadline covers connecting and the handshake together, and it is stopped on
  // Ready or on shutdown.
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, &TTwsClient::OnTimeout);
}

TTwsClient::~TTwsClient() {
  if (socket_ != nullptr) {
    // Signals are cut before abort, so the abort cannot reach OnSocketGone while the client is
    // being destroyed.
    socket_->disconnect(this);
    socket_->abort();
    delete socket_;
  }
}

void TTwsClient::SetState(TIABConnection s) {
  // Repeats are suppressed, so OnConnectionState fires only on a real change.
  if (state_ == s) return;
  state_ = s;
  events_->OnConnectionState(s);
}

void TTwsClient::SetConnected(bool connect) {
  if (!connect) {
    // Only an active connection is shut down; disconnecting while idle does nothing.
    if (phase_ != Phase::Idle) Shutdown(twsClosed, "");
    return;
  }
  // A second connect while connecting or ready is ignored instead of opening another socket.
  if (phase_ != Phase::Idle) return;
  // A new generation, an empty buffer and no server version, so nothing from a previous connection
  // carries over.
  ++generation_;
  buffer_.clear();
  pos_ = 0;
  serverVersion_ = 0;
  socket_ = new QTcpSocket(this);
  socket_->setReadBufferSize(kSocketBuffer);
  QObject::connect(socket_, &QTcpSocket::connected, this, &TTwsClient::OnSocketConnected);
  QObject::connect(socket_, &QTcpSocket::readyRead, this, &TTwsClient::OnReadyRead);
  QObject::connect(socket_, &QTcpSocket::disconnected, this, &TTwsClient::OnSocketGone);
  // A socket error ends the connection the same way as a disconnect; once the first of the two has
  // shut down, OnSocketGone ignores the other.
  QObject::connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { OnSocketGone(); });
  phase_ = Phase::Connecting;
  timeout_.start(connectTimeoutMs_);
  const unsigned gen = generation_;
  SetState(twsConnecting);
  // The state handler may already have disconnected again.
  if (gen != generation_ || socket_ == nullptr) return;
  // TWSHostAddress and TWSPort are read here, so changing them after SetConnected(true) affects
  // only the next connection.
  socket_->connectToHost(QString::fromStdString(TWSHostAddress), static_cast<quint16>(TWSPort));
}

void TTwsClient::Shutdown(TIABConnection endState, const std::string& reason) {
  if (!reason.empty()) WriteTrace("TTwsClient : " + reason);
  // Bumping the generation first lets DecodeSlice and HandleFrame, which may be below this call on
  // the stack, see that their buffer is gone.
  ++generation_;
  timeout_.stop();
  if (socket_ != nullptr) {
    // The socket is detached from socket_ and from its signals before abort, and deleted later,
    // because Shutdown may run inside one of that socket's own signal handlers.
    QTcpSocket* s = socket_;
    socket_ = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
  buffer_.clear();
  pos_ = 0;
  phase_ = Phase::Idle;
  // The state is reported last, so a handler that reconnects from OnConnectionState finds the
  // client already idle and can start afresh.
  SetState(endState);
}

void TTwsClient::OnSocketConnected() {
  guarded("TTwsClient.OnSocketConnected", [&] {
    // The server answers the handshake with its version, so the next frame is taken as the version
    // reply.
    phase_ = Phase::AwaitVersion;
    Send(HandshakeBytes());
  });
}

void TTwsClient::OnSocketGone() {
  guarded("TTwsClient.OnSocketGone", [&] {
    if (phase_ == Phase::Idle) return;
    // The error text is read before Shutdown, which nulls socket_.
    std::string why = socket_ != nullptr ? socket_->errorString().toStdString() : std::string();
    // A loss after Ready is a normal close; any earlier loss means the connection never came up,
    // so it counts as a failure.
    Shutdown(phase_ == Phase::Ready ? twsClosed : twsFailed, "connection ended: " + why);
  });
}

void TTwsClient::OnTimeout() {
  guarded("TTwsClient.OnTimeout", [&] {
    // A time-out while idle has nothing to end, and once Ready the deadline no longer applies.
    if (phase_ != Phase::Ready && phase_ != Phase::Idle) Shutdown(twsFailed, "no answer from the workstation");
  });
}

void TTwsClient::OnReadyRead() {
  // While a slice is posted, new bytes wait for it: it reads the socket when it gets there.
  if (resumePosted_) return;
  guarded("TTwsClient.OnReadyRead", [&] { DecodeSlice(); });
}

void TTwsClient::DecodeSlice() {
  // A posted resume may run after a Shutdown, when there is no socket left to read.
  if (socket_ == nullptr) return;
  const unsigned gen = generation_;
  const TTimeSlice slice;
  // frames counts the frames handled in this slice and is handed to the slice's check after each
  // one.
  for (std::size_t frames = 1;; ++frames) {
    std::string_view payload;
    const FrameStatus st = NextFrame(buffer_.data(), buffer_.size(), pos_, payload);
    if (st == FrameStatus::Incomplete) {
      // Every whole frame read so far is decoded: only now is more taken from the socket,
      // whose bounded buffer then makes a flooding workstation wait.
      buffer_.erase(0, pos_);
      pos_ = 0;
      // No bytes left: the partial frame, if any, waits for the next readyRead.
      if (socket_->bytesAvailable() <= 0) return;
      const QByteArray chunk = socket_->read(kReadChunk);
      buffer_.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
      continue;
    }
    if (st == FrameStatus::Malformed) {
      // A framing error leaves no way to find where the next frame starts, so the whole connection
      // is dropped.
      Shutdown(phase_ == Phase::Ready ? twsClosed : twsFailed, "malformed frame from the workstation");
      return;
    }
    // HandleFrame returns false only after the connection has been shut down, by it or by an event
    // handler.
    if (!HandleFrame(payload)) return;
    // A handler closed (and maybe reopened) the connection: this buffer is gone.
    if (gen != generation_) return;
    if (slice.OverAfter(frames)) {
      // The rest waits behind the events queued meanwhile, in its order.
      resumePosted_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            resumePosted_ = false;
            guarded("TTwsClient.OnReadyRead", [&] { DecodeSlice(); });
          },
          Qt::QueuedConnection);
      return;
    }
  }
}

bool TTwsClient::HandleFrame(std::string_view payload) {
  // The first frame after the handshake carries only the server version and connection time,
  // outside the decoder's message ids.
  if (phase_ == Phase::AwaitVersion) {
    std::string connTime;
    int v = 0;
    // A version outside the range offered in the handshake is refused.
    if (!TTwsDecoder::DecodeServerVersion(payload, v, connTime) || v < MinClientVersion || v > MaxClientVersion) {
      Shutdown(twsFailed, "bad handshake from the workstation");
      return false;
    }
    serverVersion_ = v;
    decoder_.SetServerVersion(v);
    phase_ = Phase::AwaitReady;
    MessageWriter w;
    // The start-API message: its id, version 2, the client id and an empty last field.
    w.Add(static_cast<int>(OutStartApi)).Add(2).Add(static_cast<int>(ClientID)).Add(std::string_view());
    Send(w.Framed());
    return true;
  }
  const unsigned gen = generation_;
  // gen is taken before decoding because the decoder's events may shut the connection down; if a
  // handler already did, a second Shutdown would overwrite the end state it chose.
  if (decoder_.Decode(payload) == TTwsDecoder::Status::Malformed) {
    if (gen == generation_) Shutdown(phase_ == Phase::Ready ? twsClosed : twsFailed, decoder_.LastError());
    return false;
  }
  if (gen != generation_) return false;
  // The next-valid-id message marks the API as started: only now are requests allowed and the
  // deadline dropped.
  if (phase_ == Phase::AwaitReady && decoder_.LastMsgId() == InNextValidId) {
    phase_ = Phase::Ready;
    timeout_.stop();
    SetState(twsReady);
  }
  return true;
}

bool TTwsClient::Send(const std::string& bytes) {
  if (socket_ == nullptr) return false;
  // True only if the whole message was queued on the socket; the callers here do not check it.
  return socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

bool TTwsClient::NotReady(int id) {
  if (phase_ == Phase::Ready) return false;
  // The request's own id goes with the error, so the caller can match it to the request it just
  // made.
  events_->OnError(id, 504, "Not connected");
  return true;
}

void TTwsClient::RequestMarketData(int dataId, const TTwsOrder& c, std::string_view genericTicks, bool snapshot) {
  if (NotReady(dataId)) return;
  MessageWriter w;
  // Message id, version 11, the request id and a zero contract id, then the contract fields in a
  // fixed order.
  w.Add(static_cast<int>(OutReqMktData)).Add(11).Add(dataId).Add(0);
  w.Add(c.Symbol).Add(SecurityTypeText(c.SecurityType)).Add(c.Expiry).Add(c.Strike).Add(c.Right);
  w.Add(c.Multiplier).Add(c.Exchange).Add(std::string_view()).Add(c.Currency).Add(c.LocalSymbol);
  w.Add(std::string_view());  // trading class
  w.AddBool(false);           // no delta-neutral contract
  w.Add(genericTicks).AddBool(snapshot);
  // This flag is sent only from that server version on; to an older server it would shift every
  // later field.
  if (serverVersion_ >= VersionRegulatorySnapshot) w.AddBool(false);
  w.Add(std::string_view());  // market-data options
  Send(w.Framed());
}

void TTwsClient::CancelMarketData(int dataId) {
  if (NotReady(dataId)) return;
  MessageWriter w;
  w.Add(static_cast<int>(OutCancelMktData)).Add(2).Add(dataId);
  Send(w.Framed());
}

void TTwsClient::RequestHistoricalData(int reqId, const TTwsOrder& c, bool includeExpired,
                                       std::string_view endDateTime, std::string_view duration,
                                       std::uint8_t barSize, std::string_view whatToShow, bool regularHoursOnly,
                                       int formatDate) {
  if (NotReady(reqId)) return;
  MessageWriter w;
  w.Add(static_cast<int>(OutReqHistoricalData));
  // From VersionNoHistVersionField on the server takes no version field here, but a flag at the
  // end instead.
  if (serverVersion_ < VersionNoHistVersionField) w.Add(6);
  w.Add(reqId).Add(0);
  w.Add(c.Symbol).Add(SecurityTypeText(c.SecurityType)).Add(c.Expiry).Add(c.Strike).Add(c.Right);
  w.Add(c.Multiplier).Add(c.Exchange).Add(std::string_view()).Add(c.Currency).Add(c.LocalSymbol);
  w.Add(std::string_view());  // trading class
  // The order is end time, then bar size before duration.
  w.AddBool(includeExpired).Add(endDateTime).Add(BarSizeText(barSize)).Add(duration);
  w.AddBool(regularHoursOnly).Add(whatToShow).Add(formatDate);
  if (serverVersion_ >= VersionNoHistVersionField) w.AddBool(false);  // no streaming updates
  w.Add(std::string_view());                                            // chart options
  Send(w.Framed());
}

}  // namespace qv::tws
