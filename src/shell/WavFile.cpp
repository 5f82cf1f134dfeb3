/*
 * Checks a WAV file held in memory and rewrites it in the one form Qt's loader plays. SplitWav
 * walks the chunks from offset 12, keeping views of the "fmt " chunk and of the first "data" chunk
 * after it, then has ReadFormat check the samples' layout and fill Channels, Rate and SampleBits;
 * any failure comes back as a TWavParts holding only Problem. PlainWav takes a successful result
 * and writes a fresh header plus the samples, widening 24-bit samples to 32. Numbers are read and
 * written through Number, Number16 and AppendNumber in the byte order SplitWav found.
 */
#include "WavFile.h"

namespace qv {

namespace {

// Four bytes as an unsigned number: bytes 10 00 00 00 are 16 little-endian and 268435456
// big-endian.
std::uint32_t Number(const char* p, bool bigEndian) {
  const auto b = [p](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
  return bigEndian ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3) : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

std::uint16_t Number16(const char* p, bool bigEndian) {
  const auto b = [p](int i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(p[i])); };
  return static_cast<std::uint16_t>(bigEndian ? b(0) << 8 | b(1) : b(1) << 8 | b(0));
}

// Writes the low bytes of v, most significant first when big-endian: v = 16 with bytes = 2 gives
// 10 00 little-endian, 00 10 big-endian.
void AppendNumber(std::string& out, std::uint32_t v, bool bigEndian, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
    out += static_cast<char>((v >> shift) & 0xFF);
  }
}

// Four printable ASCII characters, as a chunk name is; a shorter view at the file's end never
// counts.
bool IsChunkId(std::string_view id) {
  if (id.size() < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (id[static_cast<std::size_t>(i)] < 0x20 || id[static_cast<std::size_t>(i)] > 0x7E) return false;
  return true;
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + " byte"; }

// A result with only Problem set; SampleBits stays 0.
TWavParts Refused(std::string why) {
  TWavParts p;
  p.Problem = std::move(why);
  return p;
}

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
// The subformat GUID of an extensible header after its first field (the format's tag):
// xxxxxxxx-0000-0010-8000-00AA00389B71.
constexpr unsigned char GuidTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const char* const IntegerPcmOnly = "si riproducono solo campioni PCM interi";

// The samples' layout from the "fmt " chunk, or why Qt cannot play them.
std::string ReadFormat(TWavParts& parts) {
  // SplitWav calls this only with a "fmt " chunk of at least 16 bytes, so the fixed offsets below
  // (tag 0, channels 2, rate 4, block 12, bits 14) stay inside it.
  const char* f = parts.Format.data();
  const bool be = parts.BigEndian;
  std::uint32_t tag = Number16(f, be);
  const std::uint16_t channels = Number16(f + 2, be);
  const std::uint32_t rate = Number(f + 4, be);
  const std::uint16_t block = Number16(f + 12, be);
  const std::uint16_t bits = Number16(f + 14, be);
  if (tag == FormatExtensible) {
    // The extensible fields used reach byte 40: the subformat's first four bytes at 24 hold the
    // real format tag, and bytes 28 to 39 must match the rest of the GUID.
    if (parts.Format.size() < 40)
      return "file WAV in formato esteso incompleto (blocco \"fmt \" di " + Bytes(parts.Format.size()) + ")";
    if (Number16(f + 28, be) != 0 || Number16(f + 30, be) != 0x10 ||
        parts.Format.substr(32, 8) != std::string_view(reinterpret_cast<const char*>(GuidTail), 8))
      return "file WAV in formato esteso di tipo sconosciuto";
    tag = Number(f + 24, be);
  }
  if (tag == FormatFloat) return "file WAV in virgola mobile (" + std::to_string(bits) + " bit): " + IntegerPcmOnly;
  if (tag != FormatPcm) return "file WAV compresso (formato " + std::to_string(tag) + "): " + IntegerPcmOnly;
  // The zero checks keep the division below from dividing by zero, and block % channels keeps each
  // channel's share of a block a whole number of bytes.
  if (channels == 0 || rate == 0 || block == 0 || block % channels != 0)
    return "file WAV con formato non valido (" + std::to_string(channels) + " canali, " + std::to_string(rate) +
           " Hz, " + std::to_string(block) + " byte per blocco)";
  // What a sample takes in the data: 20 valid bits stand in 24, 24 in 32.
  const int container = 8 * (block / channels);
  // Block 6 with 2 channels gives 3 bytes each, a 24-bit container, so bits 1 to 24 pass;
  // SampleBits takes the container, so 20 valid bits play as 24-bit samples.
  if ((container != 8 && container != 16 && container != 24 && container != 32) || bits == 0 || bits > container)
    return "file WAV PCM a " + std::to_string(bits) + " bit su " + std::to_string(container) +
           ": si riproducono campioni di 8, 16, 24 o 32 bit";
  parts.Channels = channels;
  parts.Rate = rate;
  parts.SampleBits = static_cast<std::uint16_t>(container);
  return {};
}

}  // namespace

TWavParts SplitWav(std::string_view file) {
  // The 12 bytes hold the RIFF or RIFX tag, the total size (not read here) and WAVE.
  if (file.size() < 12) return Refused("file WAV tronco: intestazione incompleta");
  const bool riff = file.substr(0, 4) == "RIFF";
  if ((!riff && file.substr(0, 4) != "RIFX") || file.substr(8, 4) != "WAVE")
    return Refused("non è un file WAV (RIFF WAVE)");
  TWavParts parts;
  // RIFX makes every later length and sample big-endian.
  parts.BigEndian = !riff;
  std::size_t at = 12;
  bool format = false;
  // at never passes file.size(): a chunk is skipped only after its length fit in what is present,
  // and the pad byte only when one exists, so the subtraction below cannot wrap.
  for (int chunk = 0; chunk < MaxWavChunks; ++chunk) {
    if (file.size() - at < 8)
      return Refused(format ? "file WAV tronco: manca il blocco dei dati" : "file WAV tronco: manca il formato");
    const std::string_view id = file.substr(at, 4);
    const std::uint64_t length = Number(file.data() + at + 4, parts.BigEndian);
    at += 8;
    const std::uint64_t present = file.size() - at;
    if (id == "data") {
      // A data chunk before any format is refused, not searched past; the first data chunk after
      // the format ends the walk, and nothing after it is read.
      if (!format) return Refused("file WAV senza formato prima dei dati");
      // A cut-short data chunk is refused, not played in part: a copy stopped halfway leaves
      // length larger than present.
      if (length > present)
        return Refused("file WAV tronco: dati di " + Bytes(length) + " secondo l'intestazione, presenti " + Bytes(present));
      parts.Data = file.substr(at, static_cast<std::size_t>(length));
      if (std::string why = ReadFormat(parts); !why.empty()) return Refused(std::move(why));
      return parts;
    }
    if (id == "fmt " && length < 16) return Refused("file WAV con formato incompleto");
    if (length > present) return Refused("file WAV tronco: blocco di " + Bytes(length) + " incompleto");
    // A later "fmt " chunk replaces an earlier one.
    if (id == "fmt ") {
      parts.Format = file.substr(at, static_cast<std::size_t>(length));
      format = true;
    }
    at += static_cast<std::size_t>(length);
    // Chunks start at even offsets: an odd one is followed by a zero byte. A writer that
    // left it out put the next chunk's name there.
    if (length & 1) {
      // A nonzero byte that reads as a chunk name means the pad is missing; any other byte is
      // skipped as the pad. At the file's end nothing is skipped, and the next pass reports a
      // truncation.
      if (at < file.size() && file[at] != '\0' && IsChunkId(file.substr(at, 4)))
        return Refused("file WAV malformato: il blocco \"" + std::string(id) + "\" di " + Bytes(length) +
                       " non ha il byte di riempimento");
      if (at < file.size()) ++at;
    }
  }
  return Refused("file WAV con più di " + std::to_string(MaxWavChunks) + " blocchi prima dei dati");
}

std::string PlainWav(const TWavParts& parts) {
  // Parts that failed, or that never went through ReadFormat, give an empty string.
  if (!parts.Problem.empty() || parts.SampleBits == 0) return {};
  const bool be = parts.BigEndian;
  // Qt reads 24-bit samples as 16-bit ones: they go as 32-bit samples, the same sound.
  const bool widen = parts.SampleBits == 24;
  const std::uint16_t bits = widen ? 32 : parts.SampleBits;
  // Widening makes each 3 bytes 4: 9 data bytes become 12, and a trailing 1 or 2 bytes that make
  // no whole sample are dropped by the loop below.
  const std::size_t data = widen ? parts.Data.size() / 3 * 4 : parts.Data.size();
  // The pad keeps the chunk boundary even; it counts in the RIFF size but not in the data chunk's
  // length.
  const std::size_t pad = data & 1;
  std::string out;
  out.reserve(12 + 8 + 16 + 8 + data + pad);
  out += be ? "RIFX" : "RIFF";
  // The RIFF size counts everything after its own field: WAVE (4), the fmt header and body (8 +
  // 16), the data header (8), the samples and the pad; 1000 sample bytes give 1036.
  AppendNumber(out, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data + pad), be);
  out += "WAVEfmt ";
  AppendNumber(out, 16, be);
  // Block align comes from the written bits: 2 channels of widened 24-bit samples give 8, and at
  // 44100 Hz the byte rate is 352800, computed in 64 bits before the cast.
  const std::uint32_t block = static_cast<std::uint32_t>(parts.Channels) * bits / 8;
  // The tag is always plain PCM, which is how an extensible header reaches Qt as a plain one.
  AppendNumber(out, FormatPcm, be, 2);
  AppendNumber(out, parts.Channels, be, 2);
  AppendNumber(out, parts.Rate, be);
  AppendNumber(out, static_cast<std::uint32_t>(std::uint64_t{parts.Rate} * block), be);
  AppendNumber(out, block, be, 2);
  AppendNumber(out, bits, be, 2);
  out += "data";
  AppendNumber(out, static_cast<std::uint32_t>(data), be);
  if (widen) {
    // The three bytes become the high ones of four: the low byte is zero.
    for (std::size_t at = 0; at + 3 <= parts.Data.size(); at += 3) {
      // Little-endian bytes a b c become 0 a b c, big-endian a b c become a b c 0: either way the
      // sample's value times 256.
      if (!be) out += '\0';
      out.append(parts.Data.substr(at, 3));
      if (be) out += '\0';
    }
  } else {
    out += parts.Data;
  }
  out.resize(out.size() + pad, '\0');
  return out;
}

}  // namespace qv
