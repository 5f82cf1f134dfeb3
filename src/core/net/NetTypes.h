#pragma once
// What the HTTP and FTP clients share: the limits of one transfer, the kinds of failure
// and the helpers that build safe URLs and error texts.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::net {

// Every transfer ends in a time or a size; the defaults are the program's, tests shorten them.
struct NetLimits {
  std::chrono::milliseconds connectTimeout{10000};  // connect, and for FTP the log-in too
  long lowSpeedBytesPerSecond = 1024;               // slower than this ...
  std::chrono::seconds lowSpeedTime{15};            // ... for this long ends the transfer;
                                                    // also how long an FTP reply may take
  std::int64_t maxBytes = 32LL << 20;               // body, file, listing or upload
};

enum class NetError {
  None,
  Cancelled,       // Cancel, or the receiver was destroyed: never delivered
  Refused,         // not sent: a bad URL, a protocol other than http/https, a bad name
  Connect,         // host not found, connection refused
  Timeout,         // connect time-out, too slow, no reply
  TooLarge,        // over NetLimits::maxBytes
  HttpStatus,      // the server answered with a status other than 2xx
  Cut,             // the body or file ended before its announced size
  ClosedByServer,  // the server closed the connection first
  Remote,          // the server refused: log-in, missing folder or file, no rights
  LocalFile,       // a local file could not be read or written
  Unreadable,      // came whole, but its reader refused it: the local file stays as it was
  Other,
};

// How a request ended; the replies of both clients start with it.
struct NetResult {
  NetError error = NetError::None;
  std::string errorText;  // for the user or the trace; never a credential
  bool Ok() const { return error == NetError::None; }
};

// "Timeout", "ClosedByServer", ... for traces and test output.
const char* ErrorName(NetError error);

// A path segment with everything but letters, digits and "-._~" percent-encoded, so that
// a name from a server list can go into a URL as one segment ("a/b" stays one segment).
std::string PercentEncodeSegment(std::string_view segment);

// Returns text with every "scheme://user:password@" reduced to "scheme://" and each given
// secret replaced by "***": error texts never carry a credential.
std::string Redacted(std::string text, std::initializer_list<std::string_view> secrets = {});

}  // namespace qv::net
