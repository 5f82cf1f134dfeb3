#pragma once
// The program's 0x00BBGGRR colour numbers as Qt colours.

#include <QColor>
#include <cstdint>

#include "Colors.h"

namespace qv {

inline QColor ColorFromRef(std::uint32_t c) {
  c = ResolveColor(c);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

inline std::uint32_t RefFromColor(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
         static_cast<std::uint32_t>(c.blue()) << 16;
}

}  // namespace qv
