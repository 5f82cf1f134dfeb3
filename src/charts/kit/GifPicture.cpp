/*
 * Writes a QImage as a single-frame 8-bit GIF through giflib. Index turns the RGB32 image into a
 * 256-entry palette plus one index byte per pixel, exact when at most 256 distinct colours appear,
 * otherwise quantised to a 6×7×6 colour cube. SaveGif writes the screen descriptor, the image
 * descriptor and every row to a ".tmp" file, then renames it onto the target; on any failure it
 * removes the temporary file and throws.
 */
#include "GifPicture.h"

#include <QImage>

#include <gif_lib.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qv {

namespace {

constexpr int PaletteSize = 256;

// Levels of the colour cube used when a picture has more than 256 colours.
constexpr int CubeR = 6, CubeG = 7, CubeB = 6;

struct TIndexedPicture {
  std::vector<GifColorType> palette;
  std::vector<GifByteType> pixels;
};

TIndexedPicture Index(const QImage& image) {
  TIndexedPicture out;
  out.pixels.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
  std::map<QRgb, GifByteType> exact;
  bool fits = true;
  for (int y = 0; y < image.height() && fits; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Alpha is masked off, so pixels differing only in alpha share one palette entry.
      const QRgb c = line[x] & 0xFFFFFF;
      auto it = exact.find(c);
      if (it == exact.end()) {
        // Meeting a 257th distinct colour ends the exact pass; fits also stops the outer loop.
        if (exact.size() == PaletteSize) {
          fits = false;
          break;
        }
        // The new index is the map size before insertion, so entries are numbered 0 to 255 in
        // order of first appearance, matching the palette's push order.
        it = exact.emplace(c, static_cast<GifByteType>(exact.size())).first;
        out.palette.push_back({static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                               static_cast<GifByteType>(qBlue(c))});
      }
      out.pixels[static_cast<std::size_t>(y) * image.width() + x] = it->second;
    }
  }
  if (!fits) {
    // The cube replaces the partial exact palette, and every pixel is recomputed below, so the
    // earlier indices are discarded.
    out.palette.clear();
    for (int r = 0; r < CubeR; ++r)
      for (int g = 0; g < CubeG; ++g)
        for (int b = 0; b < CubeB; ++b)
          out.palette.push_back({static_cast<GifByteType>(r * 255 / (CubeR - 1)),
                                 static_cast<GifByteType>(g * 255 / (CubeG - 1)),
                                 static_cast<GifByteType>(b * 255 / (CubeB - 1))});
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // Rounds each channel to its nearest level: red 200 with CubeR 6 gives (1000+127)/255 = 4,
        // the palette level 4×255/5 = 204.
        const int r = (qRed(line[x]) * (CubeR - 1) + 127) / 255;
        const int g = (qGreen(line[x]) * (CubeG - 1) + 127) / 255;
        const int b = (qBlue(line[x]) * (CubeB - 1) + 127) / 255;
        // (r×7+g)×6+b follows the r, g, b nesting of the palette loops; the largest index is
        // (5×7+6)×6+5 = 251.
        out.pixels[static_cast<std::size_t>(y) * image.width() + x] =
            static_cast<GifByteType>((r * CubeG + g) * CubeB + b);
      }
    }
  }
  out.palette.resize(PaletteSize, GifColorType{0, 0, 0});  // giflib wants a power of two
  return out;
}

[[noreturn]] void Fail(const std::filesystem::path& file, int error) {
  const char* text = GifErrorString(error);
  throw std::runtime_error("GIF non scritto " + file.string() + ": " + (text ? text : "errore"));
}

}  // namespace

void SaveGif(const QImage& source, const std::filesystem::path& file) {
  // RGB32 makes every scanline a row of 32-bit QRgb values, which the casts in Index rely on.
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) throw std::runtime_error("GIF non scritto " + file.string() + ": immagine vuota");
  TIndexedPicture picture = Index(image);
  const std::filesystem::path temp = file.string() + ".tmp";
  int error = 0;
  // With TestExistence false, a leftover temporary file is overwritten rather than refused.
  GifFileType* gif = EGifOpenFileName(temp.c_str(), false, &error);
  if (!gif) Fail(file, error);
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(PaletteSize, picture.palette.data()),
                                                                 GifFreeMapObject);
  // Colour resolution 8 and background index 0; the image is not interlaced and has no local map,
  // so the global palette applies.
  bool ok = map && EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map.get()) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < image.height(); ++y)
    ok = EGifPutLine(gif, picture.pixels.data() + static_cast<std::size_t>(y) * image.width(), image.width()) == GIF_OK;
  // The error is read before EGifCloseFile frees gif; the close error replaces it only when
  // writing had succeeded.
  error = gif->Error;
  int closeError = 0;
  if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
    ok = false;
    error = closeError;
  }
  std::error_code ec;
  // The target is replaced only after a successful close, so a failed write leaves any existing
  // file at that name in place.
  if (ok) std::filesystem::rename(temp, file, ec);
  if (!ok || ec) {
    std::filesystem::remove(temp, ec);
    Fail(file, error);
  }
}

}  // namespace qv
