#pragma once
// Colours as the settings files and the charts name them: 0x00BBGGRR, or a system
// colour with the top byte set (resolved to RGB where it is painted).

#include <cstdint>

namespace qv {

using TColor = std::uint32_t;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBtnFace = 0xFF00000F;  // the system colour of buttons and bars
inline constexpr TColor clGrayText = 0xFF000011;  // the system colour of grey text

// The RGB value of a colour: system colours to the program's fixed palette.
inline constexpr TColor ResolveColor(TColor c) {
  if ((c & 0xFF000000u) == 0) return c;
  switch (c & 0xFFu) {
    case 0x0F: return 0xF0F0F0;  // button face
    case 0x05: return 0xFFFFFF;  // window
    case 0x08: return 0x000000;  // window text
    case 0x11: return 0x6D6D6D;  // grey text
    default: return c & 0xFFFFFFu;
  }
}

}  // namespace qv
