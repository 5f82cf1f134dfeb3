#pragma once
// WAV files of any sample format as writers lay them out, generated for the sound tests:
// the plain header, the header with an extension (odd ones padded), the extensible header.

#include <cstdint>
#include <cstring>
#include <string>

namespace qvtest {

inline constexpr std::uint16_t WavPcm = 1;
inline constexpr std::uint16_t WavFloat = 3;
inline constexpr std::uint16_t WavALaw = 6;
inline constexpr std::uint16_t WavExtensible = 0xFFFE;

// The sample bytes of a WAV file: a pattern that no two neighbouring bytes share.
inline std::string WavSamples(std::uint16_t bits, std::uint16_t channels, std::uint32_t frames) {
  const std::size_t n = std::size_t{frames} * channels * bits / 8;
  std::string s;
  s.reserve(n);
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 37 + 11) % 251);
  return s;
}

// 24-bit samples as 32-bit ones: each three bytes the high ones of four.
inline std::string Widened24(const std::string& samples) {
  std::string out;
  for (std::size_t at = 0; at + 3 <= samples.size(); at += 3) out += '\0' + samples.substr(at, 3);
  return out;
}

struct TWavFormat {
  std::uint16_t tag = WavPcm;
  std::uint16_t bits = 16;  // per sample, as stored
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  // The "fmt " chunk's length: 16 (plain), 18 (an empty extension), 40 (extensible, of
  // subTag), or any other (an extension of that many bytes after 18, padded when odd).
  std::uint32_t fmtBytes = 16;
  std::uint16_t subTag = WavPcm;
  const char* guidTail = "\x80\x00\x00\xAA\x00\x38\x9B\x71";  // the subformat GUID's last 8 bytes
};

// A WAV file of that format and these samples.
inline std::string MakeWav(const TWavFormat& f, const std::string& samples) {
  std::string out;
  auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const auto block = static_cast<std::uint16_t>(f.channels * f.bits / 8);
  out += "RIFF";
  u32(0);  // set below
  out += "WAVEfmt ";
  u32(f.fmtBytes);
  u16(f.tag);
  u16(f.channels);
  u32(f.rate);
  u32(f.rate * block);
  u16(block);
  u16(f.bits);
  if (f.fmtBytes >= 18) u16(static_cast<std::uint16_t>(f.fmtBytes - 18));
  if (f.fmtBytes == 40) {
    u16(f.bits);
    u32(f.channels == 2 ? 3u : 4u);
    u32(f.subTag);
    u16(0);
    u16(0x10);
    out.append(f.guidTail, 8);
  } else {
    for (std::uint32_t k = 18; k < f.fmtBytes; ++k) out += 'e';
  }
  if (f.fmtBytes & 1) out += '\0';
  out += "data";
  u32(static_cast<std::uint32_t>(samples.size()));
  out += samples;
  if (samples.size() & 1) out += '\0';
  const auto riff = static_cast<std::uint32_t>(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

inline std::string MakeWav(const TWavFormat& f, std::uint32_t frames) {
  return MakeWav(f, WavSamples(f.bits, f.channels, frames));
}

}  // namespace qvtest
