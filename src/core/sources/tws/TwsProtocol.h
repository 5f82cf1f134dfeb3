#pragma once
// The workstation's public socket protocol: every message is a 4-byte big-endian length
// followed by that many bytes of NUL-terminated text fields. Plain C++, no I/O.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::tws {

// The official clients refuse anything longer; a longer length means a broken stream.
inline constexpr std::uint32_t MaxMessageLength = 0xFFFFFF;

// Server versions this client speaks. 124 and later send bars without a version field.
inline constexpr int MinClientVersion = 100;
inline constexpr int MaxClientVersion = 151;
inline constexpr int VersionNoHistVersionField = 124;
// From this server version on a market-data request carries the regulatory-snapshot flag.
inline constexpr int VersionRegulatorySnapshot = 114;

// Incoming message ids.
enum InMsg : int {
  InTickPrice = 1,
  InTickSize = 2,
  InErrMsg = 4,
  InNextValidId = 9,
  InManagedAccounts = 15,
  InHistoricalData = 17,
  InTickGeneric = 45,
  InTickString = 46,
};

// Outgoing message ids.
enum OutMsg : int {
  OutReqMktData = 1,
  OutCancelMktData = 2,
  OutReqHistoricalData = 20,
  OutStartApi = 71,
};

// Builds one message: fields appended in order, framed on Take().
class MessageWriter {
 public:
  MessageWriter& Add(std::string_view text);
  MessageWriter& Add(int value);
  MessageWriter& Add(long long value);
  MessageWriter& Add(double value);
  MessageWriter& AddBool(bool value);
  // The length prefix and the fields.
  std::string Framed() const;
  const std::string& Payload() const { return payload_; }

 private:
  std::string payload_;
};

// "API\0" and the framed version range: the first bytes a client sends.
std::string HandshakeBytes();

// Reads the NUL-terminated fields of one payload; every read fails once a field is
// missing, so a decoder checks the result and treats nullopt as a malformed message.
class FieldReader {
 public:
  explicit FieldReader(std::string_view payload) : rest_(payload) {}
  std::optional<std::string_view> Text();
  std::optional<long long> Int();     // empty field reads as 0, as the workstation sends it
  std::optional<int> Int32();         // the same, nullopt when it does not fit an int
  std::optional<double> Double();     // empty field reads as 0
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

enum class FrameStatus { Incomplete, Frame, Malformed };

// Takes the next frame starting at pos of [data, data + size). On Frame, payload views
// into data and pos moves past it; on Incomplete nothing moves; Malformed when the length
// is 0 or above MaxMessageLength, or the payload does not end with a NUL.
FrameStatus NextFrame(const char* data, std::size_t size, std::size_t& pos, std::string_view& payload);

// Number texts of the workstation ("1.5", "-3", "+2", "1e-05"); nullopt for anything
// else, a number that does not fit included.
std::optional<double> ParseDouble(std::string_view text);
std::optional<long long> ParseInt(std::string_view text);

}  // namespace qv::tws
