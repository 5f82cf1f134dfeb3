#pragma once
// Our client of the workstation's socket API. Lives on the GUI thread: it reads on
// readyRead into a buffer, cuts frames and decodes them in place, so every event reaches
// ITwsEvents on the GUI thread, one at a time, without a nested event loop. A burst is
// decoded in slices of a few milliseconds, the rest posted, so the window stays live.
//
// Connection: twsConnecting on SetConnected(true); socket connected -> handshake and
// start of the API; twsReady once the workstation hands out the next order id. A refused
// connection, a time-out or a broken handshake ends in twsFailed; losing a ready
// connection, a malformed message or SetConnected(false) in twsClosed. Every end closes
// the socket cleanly, so the next SetConnected(true) starts afresh.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <string_view>

#include "sources/tws/ITwsEvents.h"
#include "sources/tws/TTwsDecoder.h"
#include "sources/tws/TwsTypes.h"

class QTcpSocket;

namespace qv::tws {

class TTwsClient : public QObject {
  Q_OBJECT

 public:
  explicit TTwsClient(ITwsEvents* events, QObject* parent = nullptr);
  ~TTwsClient() override;

  // True while connecting or ready.
  bool Connected() const { return state_ == twsConnecting || state_ == twsReady; }
  void SetConnected(bool connect);
  TIABConnection State() const { return state_; }
  int ServerVersion() const { return serverVersion_; }

  std::int32_t ClientID = 0;
  std::string TWSHostAddress = "127.0.0.1";
  int TWSPort = 7496;
  TTwsOrder DefOrder;

  // Connecting and handshake together must finish within this many milliseconds.
  void SetConnectTimeout(int ms) { connectTimeoutMs_ = ms; }

  // Requests; without a ready connection they report error 504 "Not connected".
  void RequestMarketData(int dataId, const TTwsOrder& contract, std::string_view genericTicks, bool snapshot);
  void CancelMarketData(int dataId);
  void RequestHistoricalData(int reqId, const TTwsOrder& contract, bool includeExpired,
                             std::string_view endDateTime, std::string_view duration, std::uint8_t barSize,
                             std::string_view whatToShow, bool regularHoursOnly, int formatDate);

 private:
  enum class Phase { Idle, Connecting, AwaitVersion, AwaitReady, Ready };

  void OnSocketConnected();
  void OnReadyRead();
  // Decodes frames for one slice of time, reading the socket as the buffer empties, and
  // posts itself for the rest.
  void DecodeSlice();
  void OnSocketGone();
  void OnTimeout();
  bool HandleFrame(std::string_view payload);
  void Shutdown(TIABConnection endState, const std::string& reason);
  void SetState(TIABConnection s);
  bool Send(const std::string& bytes);
  bool NotReady(int id);

  ITwsEvents* events_;
  TTwsDecoder decoder_;
  QTcpSocket* socket_ = nullptr;
  QTimer timeout_;
  std::string buffer_;
  std::size_t pos_ = 0;  // start of the first frame of buffer_ not yet decoded
  bool resumePosted_ = false;
  Phase phase_ = Phase::Idle;
  TIABConnection state_ = twsClosed;
  int serverVersion_ = 0;
  int connectTimeoutMs_ = 10000;
  unsigned generation_ = 0;  // changes whenever a connection ends or starts
};

}  // namespace qv::tws
