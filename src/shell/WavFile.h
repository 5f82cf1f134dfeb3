#pragma once
// What Qt's sample loader needs of a WAV file before it is handed over: a RIFF (or RIFX)
// WAVE file whose "fmt " chunk comes before a "data" chunk that is all there. A file cut
// short (an interrupted copy) would otherwise stay "loading" for good, and Qt's loader
// thread with it. Qt also skips an odd-length chunk without its pad byte, loses its place
// and stays loading as well: it is handed the format and the samples alone (PlainWav).
// At most MaxWavChunks chunks are looked at before the data.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int MaxWavChunks = 1000;

// The parts of a WAV file a player needs, views into the file's text.
struct TWavParts {
  std::string Problem;  // empty when the file is whole; otherwise why not, in Italian for the trace
  bool BigEndian = false;  // RIFX: its sizes and samples are big-endian
  std::string_view Format;  // the content of the "fmt " chunk
  std::string_view Data;    // the samples, as many as the "data" chunk says
};

TWavParts SplitWav(std::string_view file);

// A WAV file of the same format and samples and no other chunk, in the byte order of the
// parts; each chunk even in length, so that no pad byte is there to be missed.
std::string PlainWav(const TWavParts& parts);

}  // namespace qv
