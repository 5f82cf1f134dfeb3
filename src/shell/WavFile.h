#pragma once
// What Qt's sample loader needs of a WAV file before it is handed over: a RIFF (or RIFX)
// WAVE file whose "fmt " chunk comes before a "data" chunk that is all there. A file cut
// short (an interrupted copy) would otherwise stay "loading" for good, and Qt's loader
// thread with it. Only the chunk headers before the data are read, at most MaxWavChunks.

#include <cstdint>
#include <string>

namespace qv {

inline constexpr int MaxWavChunks = 1000;

// Empty when the file's structure is whole; otherwise why not, in Italian for the trace.
// maxBytes: the largest file looked into.
std::string WavFileProblem(const std::string& path, std::uintmax_t maxBytes);

}  // namespace qv
