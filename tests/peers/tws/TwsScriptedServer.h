#pragma once
// A scripted trading workstation for tests: listens on 127.0.0.1 (free port), answers the
// API handshake like the workstation does, records every message a client sends and
// sends whatever the test scripts. Runs on the thread that created it (tests drive the
// event loop). Its framing is written apart from the client's on purpose.

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

using Fields = std::vector<std::string>;

struct TwsBar {
  std::string Date;
  double Open = 0, High = 0, Low = 0, Close = 0, Volume = 0, WAP = 0;
  int BarCount = 0;
};

class TwsScriptedServer : public QObject {
  Q_OBJECT

 public:
  explicit TwsScriptedServer(QObject* parent = nullptr);
  ~TwsScriptedServer() override;

  quint16 Port() const { return port_; }

  // Handshake behaviour.
  int ServerVersion = 151;
  std::string ServerVersionText;   // sent instead of ServerVersion when not empty
  bool AnswerHandshake = true;     // false: stay silent after the version range
  bool SendNextValidId = true;     // false: never become ready
  std::string Accounts = "DU1234567";

  // Called for every message received after the handshake (fields without the frame).
  std::function<void(const Fields&)> OnMessage;

  // Messages received after the handshake, all connections, in order.
  const std::vector<Fields>& Received() const { return received_; }
  std::vector<Fields> ReceivedWithId(int msgId) const;
  int Connections() const { return connections_; }
  bool HasClient() const { return client_ != nullptr && client_->state() == QAbstractSocket::ConnectedState; }
  std::string ClientVersionRange() const { return versionRange_; }
  int ClientIdSeen() const { return clientId_; }

  // Sending to the current client.
  void SendFields(const Fields& fields);
  void SendRaw(const std::string& bytes);
  void TickPrice(int dataId, int tickType, double price, double size = 0);
  void TickSize(int dataId, int tickType, double size);
  void TickString(int dataId, int tickType, const std::string& value);
  void Error(int id, int code, const std::string& text);
  void HistoricalData(int reqId, const std::string& start, const std::string& end, const std::vector<TwsBar>& bars);
  // Closes the client's connection from the server side.
  void DropClient();
  // Stops listening (new connections are refused) / listens again on the same port.
  void StopListening();
  bool ListenAgain();

  // One framed message of NUL-terminated fields.
  static std::string Frame(const Fields& fields);
  static std::string Number(double v);

 signals:
  void clientConnected();
  void clientReady();
  void messageReceived(int msgId);
  void clientGone();

 private:
  void OnNewConnection();
  void OnReadyRead();
  bool TakeFrame(std::string& payload);
  void HandlePayload(const std::string& payload);

  QTcpServer server_;
  QPointer<QTcpSocket> client_;
  std::string buffer_;
  enum class Stage { Prefix, Version, StartApi, Running } stage_ = Stage::Prefix;
  std::vector<Fields> received_;
  std::string versionRange_;
  int clientId_ = -1;
  int connections_ = 0;
  quint16 port_ = 0;
};

}  // namespace qvtest
