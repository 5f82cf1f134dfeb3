#pragma once
// What a window test reads off a painted widget: the grabbed picture, the colour that
// fills a region (its background) and the pixels that stand out from it (text, lines).

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace qvtest {

// The widget as it paints now, one pixel per logical pixel.
inline QImage Grabbed(QWidget& w) {
  QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  return image;
}

// Sum of the channel differences: 0 for one colour, 765 for black against white.
inline int ColourDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The commonest colour of the region (clipped to the picture): its background.
inline QColor DominantColour(const QImage& image, QRect region) {
  region &= image.rect();
  std::map<QRgb, int> counts;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
  QRgb best = 0;
  int most = -1;
  for (const auto& [rgb, n] : counts)
    if (n > most) {
      most = n;
      best = rgb;
    }
  return QColor::fromRgb(best);
}

// Pixels of the region (clipped to the picture) within `tolerance` of the colour.
inline int PixelsNear(const QImage& image, QRect region, QColor colour, int tolerance) {
  region &= image.rect();
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (ColourDistance(QColor::fromRgb(image.pixel(x, y)), colour) <= tolerance) ++n;
  return n;
}

// Pixels of the region (clipped to the picture) at least `distance` away from the colour:
// what stands out from a background of that colour.
inline int PixelsUnlike(const QImage& image, QRect region, QColor background, int distance) {
  region &= image.rect();
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if (ColourDistance(QColor::fromRgb(image.pixel(x, y)), background) >= distance) ++n;
  return n;
}

// Whether each line of a box's frame is painted along the whole side: at the side's pixel
// or the next (a line between two pixels shares them), the pixels that `line` takes for the
// frame's colour. Its left, top, right and bottom lines.
struct TFrameLines {
  bool left = false, top = false, right = false, bottom = false;
};
template <class IsLine>
TFrameLines FrameLinesPainted(const QImage& image, const QRectF& box, IsLine line) {
  auto at = [&](int x, int y) { return image.rect().contains(x, y) && line(QColor::fromRgb(image.pixel(x, y))); };
  const int left = static_cast<int>(box.left()), right = static_cast<int>(box.right());
  const int top = static_cast<int>(box.top()), bottom = static_cast<int>(box.bottom());
  auto column = [&](int x) {
    for (int y = top + 2; y <= bottom - 2; ++y)
      if (!at(x, y) && !at(x + 1, y)) return false;
    return true;
  };
  auto row = [&](int y) {
    for (int x = left + 2; x <= right - 2; ++x)
      if (!at(x, y) && !at(x, y + 1)) return false;
    return true;
  };
  return {column(left), row(top), column(right), row(bottom)};
}

// A pixel of a red line, also where it shares the pixel with its neighbour's colour.
inline bool Reddish(QColor c) { return c.red() - std::max(c.green(), c.blue()) >= 100; }

// A text is readable where enough pixels of it differ clearly from the region's background.
inline constexpr int kReadableDistance = 150;
inline constexpr int kTextPixels = 12;

// Pixels inside the widget's frame that stand out from its own background: a text it
// shows (the frame's bevel lines are left out).
inline int TextPixels(QWidget& w) {
  QImage image = w.grab(w.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  return PixelsUnlike(image, image.rect(), DominantColour(image, image.rect()), kReadableDistance);
}

}  // namespace qvtest
