#pragma once
// A chart picture saved as a real GIF (giflib): 256 colours at most, the exact colours
// when the picture has no more, else a fixed colour cube. Written to a temporary name
// and renamed, so that an image viewer never opens half a file.

#include <filesystem>

class QImage;

namespace qv {

// Throws std::runtime_error when the file cannot be written.
void SaveGif(const QImage& image, const std::filesystem::path& file);

}  // namespace qv
