#pragma once
// What Qt's sample loader needs of a WAV file before it is handed over: a RIFF (or RIFX)
// WAVE file whose "fmt " chunk comes before a "data" chunk that is all there. A file cut
// short (an interrupted copy) would otherwise stay "loading" for good, and Qt's loader
// thread with it. Qt also skips an odd-length chunk without its pad byte, loses its place
// and stays loading as well: it is handed the format and the samples alone (PlainWav).
// At most MaxWavChunks chunks are looked at before the data.
//
// Qt plays integer PCM of 8, 16 and 32 bits in the plain header. It refuses the extensible
// header (WAVE_FORMAT_EXTENSIBLE, the usual form of 24-bit files) and floating-point
// samples, and takes 24-bit samples for 16-bit ones (noise). So an extensible header of
// PCM samples reaches it as a plain one, 24-bit samples as 32-bit ones; what no plain PCM
// header can carry (floating point, compressed formats) is refused with its cause.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int MaxWavChunks = 1000;

// The parts of a WAV file a player needs, views into the file's text.
struct TWavParts {
  std::string Problem;  // empty when the file can sound; otherwise why not, in Italian
  bool BigEndian = false;  // RIFX: its sizes and samples are big-endian
  std::string_view Format;  // the content of the "fmt " chunk
  std::string_view Data;    // the samples, as many as the "data" chunk says
  // The samples' layout read from Format: integer PCM of SampleBits (8, 16, 24 or 32).
  std::uint16_t Channels = 0;
  std::uint32_t Rate = 0;
  std::uint16_t SampleBits = 0;
};

TWavParts SplitWav(std::string_view file);

// A WAV file of the same sound and no other chunk, in the byte order of the parts, as Qt
// plays it: a plain 16-byte PCM header and the samples, 24-bit ones widened to 32 bits.
// Every chunk's length is its content's; an odd data chunk is followed by its pad byte.
std::string PlainWav(const TWavParts& parts);

}  // namespace qv
