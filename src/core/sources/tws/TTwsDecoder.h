#pragma once
// Turns one message payload into calls of ITwsEvents. Plain C++, no I/O: the client
// feeds it the frames it reads, the benchmark and the tests feed it bytes directly.

#include <string>
#include <string_view>

#include "sources/tws/ITwsEvents.h"
#include "sources/tws/TwsProtocol.h"

namespace qv::tws {

class TTwsDecoder {
 public:
  enum class Status { Ok, Malformed };

  explicit TTwsDecoder(ITwsEvents* events) : events_(events) {}

  void SetServerVersion(int version) { serverVersion_ = version; }
  int ServerVersion() const { return serverVersion_; }

  // Decodes one message. Unknown message ids are skipped; a known message with missing
  // or non-numeric fields is Malformed and LastError() says why. LastMsgId() is the id
  // of the message just decoded (0 when even that was unreadable).
  Status Decode(std::string_view payload);
  int LastMsgId() const { return lastMsgId_; }
  long long NextValidId() const { return nextValidId_; }
  const std::string& LastError() const { return error_; }

  // The first message of a connection: server version and connection time.
  static bool DecodeServerVersion(std::string_view payload, int& version, std::string& connTime);

 private:
  Status TickPrice(FieldReader& r);
  Status TickSize(FieldReader& r);
  Status TickString(FieldReader& r);
  Status Error(FieldReader& r);
  Status NextId(FieldReader& r);
  Status HistoricalData(FieldReader& r);
  Status Fail(const char* what);

  ITwsEvents* events_;
  int serverVersion_ = MaxClientVersion;
  int lastMsgId_ = 0;
  long long nextValidId_ = 0;
  std::string error_;
  TIABHistoricalChartData bar_;

};

}  // namespace qv::tws
