/*
 * Encodes and decodes the workstation's wire format, where each message is a 4-byte big-endian
 * length followed by NUL-terminated text fields. MessageWriter builds a payload field by field and
 * Framed prefixes its length; FieldReader walks a payload's fields, parsing numbers strictly and
 * reading an empty numeric field as zero; NextFrame cuts one frame from a byte buffer and advances
 * the caller's position. The handshake is a fixed marker followed by one length-prefixed version
 * range.
 */
#include "sources/tws/TwsProtocol.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "TextCat.h"
#include "util/Text.h"

namespace qv::tws {

namespace {

// Big-endian: 300 is written as the bytes 0, 0, 1, 44.
void AppendLength(std::string& out, std::uint32_t n) {
  out.push_back(static_cast<char>((n >> 24) & 0xFF));
  out.push_back(static_cast<char>((n >> 16) & 0xFF));
  out.push_back(static_cast<char>((n >> 8) & 0xFF));
  out.push_back(static_cast<char>(n & 0xFF));
}

// to_chars without a format gives the shortest text that reads back as the same double, so 0.1 is
// sent as "0.1", not "0.10000000000000001".
std::string ShortestDouble(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

MessageWriter& MessageWriter::Add(std::string_view text) {
  // A NUL inside a field would shift every following field on the other side.
  for (char c : text) payload_.push_back(c == '\0' ? ' ' : c);
  payload_.push_back('\0');
  return *this;
}

MessageWriter& MessageWriter::Add(int value) { return Add(std::to_string(value)); }
MessageWriter& MessageWriter::Add(long long value) { return Add(std::to_string(value)); }
MessageWriter& MessageWriter::Add(double value) { return Add(ShortestDouble(value)); }
MessageWriter& MessageWriter::AddBool(bool value) { return Add(value ? std::string_view("1") : std::string_view("0")); }

std::string MessageWriter::Framed() const {
  std::string out;
  out.reserve(payload_.size() + 4);
  AppendLength(out, static_cast<std::uint32_t>(payload_.size()));
  out += payload_;
  return out;
}

std::string HandshakeBytes() {
  // With a minimum of 1 and a maximum of 9 the range is "v1..9".
  const std::string range = Cat("v", std::to_string(MinClientVersion), "..", std::to_string(MaxClientVersion));
  // The four-byte marker includes its NUL, so the string is built with an explicit length; a plain
  // literal would stop at the NUL.
  std::string out("API\0", 4);
  AppendLength(out, static_cast<std::uint32_t>(range.size()));
  out += range;
  return out;
}

std::optional<std::string_view> FieldReader::Text() {
  // Each field ends at the next NUL; without one the field is absent, which is how a short message
  // shows a missing field.
  const void* nul = std::memchr(rest_.data(), '\0', rest_.size());
  if (nul == nullptr) return std::nullopt;
  std::size_t n = static_cast<const char*>(nul) - rest_.data();
  std::string_view field = rest_.substr(0, n);
  rest_.remove_prefix(n + 1);
  return field;
}

std::optional<long long> FieldReader::Int() {
  auto t = Text();
  if (!t) return std::nullopt;
  // An empty field reads as 0, not as missing.
  if (t->empty()) return 0;
  return ParseInt(*t);
}

std::optional<int> FieldReader::Int32() {
  auto v = Int();
  // Values outside the int range are treated as missing, not truncated, so 3000000000 fails.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<double> FieldReader::Double() {
  auto t = Text();
  if (!t) return std::nullopt;
  if (t->empty()) return 0.0;
  return ParseDouble(*t);
}

FrameStatus NextFrame(const char* data, std::size_t size, std::size_t& pos, std::string_view& payload) {
  // Checked before the length is read, so a buffer holding fewer than 4 bytes past pos waits for
  // more.
  if (size - pos < 4) return FrameStatus::Incomplete;
  const auto* p = reinterpret_cast<const unsigned char*>(data + pos);
  std::uint32_t n = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
  // A zero length or one above MaxMessageLength cannot be a frame.
  if (n == 0 || n > MaxMessageLength) return FrameStatus::Malformed;
  if (size - pos - 4 < n) return FrameStatus::Incomplete;
  // Every payload ends with a NUL because its last field is NUL-terminated; any other last byte
  // means the framing is off.
  if (data[pos + 4 + n - 1] != '\0') return FrameStatus::Malformed;
  payload = std::string_view(data + pos + 4, n);
  pos += 4 + n;
  return FrameStatus::Frame;
}

std::optional<double> ParseDouble(std::string_view text) {
  // The whole text must be consumed and the value finite: "1.5x", "inf" and "nan" all fail.
  if (!SkipPlusSign(text) || text.empty()) return std::nullopt;
  const char* b = text.data();
  const char* e = b + text.size();
  double v = 0;
  auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> ParseInt(std::string_view text) {
  // Trailing characters fail too, so "12a" is refused, and a value beyond long long makes
  // from_chars report an error.
  if (!SkipPlusSign(text) || text.empty()) return std::nullopt;
  const char* b = text.data();
  const char* e = b + text.size();
  long long v = 0;
  auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
  return v;
}

}  // namespace qv::tws
