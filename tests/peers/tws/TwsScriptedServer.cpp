/*
 * Plays the server side of a protocol of frames, each a 4-byte big-endian length and
 * NUL-terminated fields, on a QTcpServer on a free localhost port, driven by the Qt event loop. It
 * keeps one client at a time; a new connection replaces the old one and resets buffer_ and stage_.
 * OnReadyRead takes the client through stages: a 4-byte "API\0" prefix, a version frame answered
 * with the server version and a fixed time text, a "71" start message giving the client id, then
 * running, where each frame is split into fields, stored, passed to OnMessage and signalled. The
 * Send helpers build frames with Frame.
 */
#include "peers/tws/TwsScriptedServer.h"

#include <QHostAddress>
#include <cstdio>

namespace qvtest {

TwsScriptedServer::TwsScriptedServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &TwsScriptedServer::OnNewConnection);
  // Port 0 picks a free port; port_ keeps it for ListenAgain.
  server_.listen(QHostAddress::LocalHost, 0);
  port_ = server_.serverPort();
}

TwsScriptedServer::~TwsScriptedServer() {
  if (client_) {
    // Cutting the socket's connections to this first keeps abort from emitting clientGone.
    client_->disconnect(this);
    client_->abort();
  }
}

std::string TwsScriptedServer::Number(double v) {
  char buf[64];
  // Up to ten significant digits without trailing zeros: 1.5 gives "1.5", 100 gives "100".
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// {"1", "ab"} gives the body "1\0ab\0" of 5 bytes, so the frame starts with the bytes 0, 0, 0, 5.
std::string TwsScriptedServer::Frame(const Fields& fields) {
  std::string body;
  for (const auto& f : fields) {
    body += f;
    body.push_back('\0');
  }
  const std::size_t n = body.size();
  std::string out;
  out.push_back(char((n >> 24) & 0xFF));
  out.push_back(char((n >> 16) & 0xFF));
  out.push_back(char((n >> 8) & 0xFF));
  out.push_back(char(n & 0xFF));
  return out + body;
}

std::vector<Fields> TwsScriptedServer::ReceivedWithId(int msgId) const {
  std::vector<Fields> out;
  for (const auto& f : received_)
    if (!f.empty() && f[0] == std::to_string(msgId)) out.push_back(f);
  return out;
}

void TwsScriptedServer::OnNewConnection() {
  while (QTcpSocket* s = server_.nextPendingConnection()) {
    // Only one client is served: the previous one is aborted, cut off from this object and deleted
    // later.
    if (client_) {
      client_->disconnect(this);
      client_->abort();
      client_->deleteLater();
    }
    client_ = s;
    buffer_.clear();
    stage_ = Stage::Prefix;
    ++connections_;
    connect(s, &QTcpSocket::readyRead, this, &TwsScriptedServer::OnReadyRead);
    // The check keeps a replaced socket's disconnect from signalling about the current client.
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
      if (client_ == s) emit clientGone();
    });
    emit clientConnected();
  }
}

bool TwsScriptedServer::TakeFrame(std::string& payload) {
  if (buffer_.size() < 4) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data());
  // The length is big-endian; an incomplete frame returns false and leaves the buffer for more
  // data.
  std::size_t n = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
  if (buffer_.size() < 4 + n) return false;
  payload = buffer_.substr(4, n);
  buffer_.erase(0, 4 + n);
  return true;
}

void TwsScriptedServer::OnReadyRead() {
  if (!client_) return;
  const QByteArray chunk = client_->readAll();
  buffer_.append(chunk.constData(), std::size_t(chunk.size()));
  for (;;) {
    if (stage_ == Stage::Prefix) {
      if (buffer_.size() < 4) return;
      // Any other prefix drops the client at once.
      if (buffer_.compare(0, 4, std::string("API\0", 4)) != 0) {
        DropClient();
        return;
      }
      buffer_.erase(0, 4);
      stage_ = Stage::Version;
      continue;
    }
    std::string payload;
    if (!TakeFrame(payload)) return;
    if (stage_ == Stage::Version) {
      versionRange_ = payload;
      // Without the handshake answer the start stage is skipped too, so a "71" message is recorded
      // like any other.
      if (!AnswerHandshake) {
        stage_ = Stage::Running;
        continue;
      }
      // ServerVersionText, when set, replaces the number in this answer only; HistoricalData still
      // uses ServerVersion.
      SendFields({ServerVersionText.empty() ? std::to_string(ServerVersion) : ServerVersionText,
                  "20261212 14:00:00 CET"});
      stage_ = Stage::StartApi;
      continue;
    }
    HandlePayload(payload);
    // OnMessage or a signal handler may have dropped the client; the remaining buffer is then left
    // alone.
    if (!client_) return;
  }
}

void TwsScriptedServer::HandlePayload(const std::string& payload) {
  Fields fields;
  std::string cur;
  // Each NUL ends a field; bytes after the last NUL are dropped, so "a\0b" gives {"a"}.
  for (char c : payload) {
    if (c == '\0') {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (stage_ == Stage::StartApi) {
    // Before the start message arrives, other messages are ignored and not recorded.
    if (fields.size() >= 3 && fields[0] == "71") {
      clientId_ = std::stoi(fields[2]);
      stage_ = Stage::Running;
      if (SendNextValidId) {
        // Sends two fixed messages, with ids 15 and 9, before clientReady.
        SendFields({"15", "1", Accounts});
        SendFields({"9", "1", "1"});
      }
      emit clientReady();
    }
    return;
  }
  received_.push_back(fields);
  // An empty message or a non-numeric first field gives id 0.
  const int id = fields.empty() ? 0 : std::atoi(fields[0].c_str());
  if (OnMessage) OnMessage(fields);
  emit messageReceived(id);
}

void TwsScriptedServer::SendRaw(const std::string& bytes) {
  if (!client_) return;
  client_->write(bytes.data(), qint64(bytes.size()));
  client_->flush();
}

void TwsScriptedServer::SendFields(const Fields& fields) { SendRaw(Frame(fields)); }

void TwsScriptedServer::TickPrice(int dataId, int tickType, double price, double size) {
  SendFields({"1", "6", std::to_string(dataId), std::to_string(tickType), Number(price), Number(size), "0"});
}

void TwsScriptedServer::TickSize(int dataId, int tickType, double size) {
  SendFields({"2", "6", std::to_string(dataId), std::to_string(tickType), Number(size)});
}

void TwsScriptedServer::TickString(int dataId, int tickType, const std::string& value) {
  SendFields({"46", "6", std::to_string(dataId), std::to_string(tickType), value});
}

void TwsScriptedServer::Error(int id, int code, const std::string& text) {
  SendFields({"4", "2", std::to_string(id), std::to_string(code), text});
}

void TwsScriptedServer::HistoricalData(int reqId, const std::string& start, const std::string& end,
                                       const std::vector<TwsBar>& bars) {
  Fields f;
  // Below version 124 a "3" field follows the message id and each bar gets an extra "false" field.
  const bool legacy = ServerVersion < 124;
  f.push_back("17");
  if (legacy) f.push_back("3");
  f.push_back(std::to_string(reqId));
  f.push_back(start);
  f.push_back(end);
  f.push_back(std::to_string(bars.size()));
  for (const auto& b : bars) {
    f.push_back(b.Date);
    f.push_back(Number(b.Open));
    f.push_back(Number(b.High));
    f.push_back(Number(b.Low));
    f.push_back(Number(b.Close));
    f.push_back(Number(b.Volume));
    f.push_back(Number(b.WAP));
    if (legacy) f.push_back("false");
    f.push_back(std::to_string(b.BarCount));
  }
  SendFields(f);
}

void TwsScriptedServer::DropClient() {
  if (!client_) return;
  QTcpSocket* s = client_;
  // client_ is cleared first so handlers see no client; deleteLater because this can run inside
  // the socket's readyRead.
  client_ = nullptr;
  s->disconnect(this);
  s->disconnectFromHost();
  s->deleteLater();
}

void TwsScriptedServer::StopListening() { server_.close(); }

// Reuses the first port; false when it can't be bound again.
bool TwsScriptedServer::ListenAgain() { return server_.listen(QHostAddress::LocalHost, port_); }

}  // namespace qvtest
