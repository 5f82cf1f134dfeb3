#include "WavFile.h"

namespace qv {

namespace {

std::uint32_t Number(const char* p, bool bigEndian) {
  const auto b = [p](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
  return bigEndian ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3) : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

void AppendNumber(std::string& out, std::uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
    out += static_cast<char>((v >> shift) & 0xFF);
  }
}

bool IsChunkId(std::string_view id) {
  if (id.size() < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (id[static_cast<std::size_t>(i)] < 0x20 || id[static_cast<std::size_t>(i)] > 0x7E) return false;
  return true;
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + " byte"; }

TWavParts Refused(std::string why) {
  TWavParts p;
  p.Problem = std::move(why);
  return p;
}

}  // namespace

TWavParts SplitWav(std::string_view file) {
  if (file.size() < 12) return Refused("file WAV tronco: intestazione incompleta");
  const bool riff = file.substr(0, 4) == "RIFF";
  if ((!riff && file.substr(0, 4) != "RIFX") || file.substr(8, 4) != "WAVE")
    return Refused("non è un file WAV (RIFF WAVE)");
  TWavParts parts;
  parts.BigEndian = !riff;
  std::size_t at = 12;
  bool format = false;
  for (int chunk = 0; chunk < MaxWavChunks; ++chunk) {
    if (file.size() - at < 8)
      return Refused(format ? "file WAV tronco: manca il blocco dei dati" : "file WAV tronco: manca il formato");
    const std::string_view id = file.substr(at, 4);
    const std::uint64_t length = Number(file.data() + at + 4, parts.BigEndian);
    at += 8;
    const std::uint64_t present = file.size() - at;
    if (id == "data") {
      if (!format) return Refused("file WAV senza formato prima dei dati");
      if (length > present)
        return Refused("file WAV tronco: dati di " + Bytes(length) + " secondo l'intestazione, presenti " + Bytes(present));
      parts.Data = file.substr(at, static_cast<std::size_t>(length));
      return parts;
    }
    if (id == "fmt " && length < 16) return Refused("file WAV con formato incompleto");
    if (length > present) return Refused("file WAV tronco: blocco di " + Bytes(length) + " incompleto");
    if (id == "fmt ") {
      parts.Format = file.substr(at, static_cast<std::size_t>(length));
      format = true;
    }
    at += static_cast<std::size_t>(length);
    // Chunks start at even offsets: an odd one is followed by a zero byte. A writer that
    // left it out put the next chunk's name there.
    if (length & 1) {
      if (at < file.size() && file[at] != '\0' && IsChunkId(file.substr(at, 4)))
        return Refused("file WAV malformato: il blocco \"" + std::string(id) + "\" di " + Bytes(length) +
                       " non ha il byte di riempimento");
      if (at < file.size()) ++at;
    }
  }
  return Refused("file WAV con più di " + std::to_string(MaxWavChunks) + " blocchi prima dei dati");
}

std::string PlainWav(const TWavParts& parts) {
  const std::size_t format = parts.Format.size() + (parts.Format.size() & 1);
  const std::size_t data = parts.Data.size() + (parts.Data.size() & 1);
  std::string out;
  out.reserve(12 + 8 + format + 8 + data);
  out += parts.BigEndian ? "RIFX" : "RIFF";
  AppendNumber(out, static_cast<std::uint32_t>(4 + 8 + format + 8 + data), parts.BigEndian);
  out += "WAVEfmt ";
  AppendNumber(out, static_cast<std::uint32_t>(format), parts.BigEndian);
  out += parts.Format;
  out.resize(out.size() + format - parts.Format.size(), '\0');
  out += "data";
  AppendNumber(out, static_cast<std::uint32_t>(parts.Data.size()), parts.BigEndian);
  out += parts.Data;
  out.resize(out.size() + data - parts.Data.size(), '\0');
  return out;
}

}  // namespace qv
