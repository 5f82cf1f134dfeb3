#include "WavFile.h"

#include <array>
#include <cstring>
#include <exception>

#include "util/CheckedFile.h"

namespace qv {

namespace {

// Exactly n bytes, or false at the end of the file.
bool ReadExactly(TCheckedFile& in, char* into, std::size_t n) {
  while (n > 0) {
    const std::size_t got = in.Read(into, n);
    if (got == 0) return false;
    into += got;
    n -= got;
  }
  return true;
}

bool Skip(TCheckedFile& in, std::uint64_t n) {
  std::array<char, 4096> sink{};
  while (n > 0) {
    const std::size_t part = n < sink.size() ? static_cast<std::size_t>(n) : sink.size();
    if (!ReadExactly(in, sink.data(), part)) return false;
    n -= part;
  }
  return true;
}

std::uint32_t Number(const char* p, bool bigEndian) {
  const auto b = [p](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])); };
  return bigEndian ? b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3) : b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + " byte"; }

}  // namespace

std::string WavFileProblem(const std::string& path, std::uintmax_t maxBytes) {
  try {
    TCheckedFile in;
    const TFileCheck check = in.Open(path, maxBytes);
    if (check == TFileCheck::Missing) return "file mancante";
    if (check != TFileCheck::Ok) return in.Problem();
    const std::uint64_t size = in.Size();
    char head[12];
    if (!ReadExactly(in, head, sizeof head)) return "file WAV tronco: intestazione incompleta";
    const bool riff = std::memcmp(head, "RIFF", 4) == 0;
    if ((!riff && std::memcmp(head, "RIFX", 4) != 0) || std::memcmp(head + 8, "WAVE", 4) != 0)
      return "non è un file WAV (RIFF WAVE)";
    std::uint64_t at = sizeof head;
    bool format = false;
    for (int chunk = 0; chunk < MaxWavChunks; ++chunk) {
      char header[8];
      if (!ReadExactly(in, header, sizeof header))
        return format ? "file WAV tronco: manca il blocco dei dati" : "file WAV tronco: manca il formato";
      at += sizeof header;
      const std::uint64_t length = Number(header + 4, !riff);
      const std::uint64_t present = size - at;
      if (std::memcmp(header, "data", 4) == 0) {
        if (!format) return "file WAV senza formato prima dei dati";
        if (length > present)
          return "file WAV tronco: dati di " + Bytes(length) + " secondo l'intestazione, presenti " + Bytes(present);
        return {};
      }
      if (std::memcmp(header, "fmt ", 4) == 0) {
        if (length < 16) return "file WAV con formato incompleto";
        format = true;
      }
      const std::uint64_t padded = length + (length & 1);  // chunks start at even offsets
      if (padded > present || !Skip(in, padded)) return "file WAV tronco: blocco di " + Bytes(length) + " incompleto";
      at += padded;
    }
    return "file WAV con più di " + std::to_string(MaxWavChunks) + " blocchi prima dei dati";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace qv
