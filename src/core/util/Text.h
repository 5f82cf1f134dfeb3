#pragma once
// Text splitters, float comparisons, locale-independent number texts and a byte digest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FloatCompare.h"

namespace qv {

std::vector<std::string> SplitString(char separator, std::string_view text);
// Clears list and fills it with the pieces; n separators give n + 1 pieces.
void SplitToList(std::vector<std::string>& list, std::string_view text, std::string_view separator);


// Numbers written to files and SQL use "." whatever the locale; readers of files that
// other programs wrote accept "." and ",".
std::string FloatToText(double v);
std::optional<double> TextToFloat(std::string_view text);
std::optional<long long> TextToInt(std::string_view text);
// Drops one leading "+" from text; false when another sign follows it ("+-1" is no
// number).
bool SkipPlusSign(std::string_view& text);

// The view without leading and trailing white space.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
std::string ToUpper(std::string_view text);
bool SameText(std::string_view a, std::string_view b);  // case-insensitive ASCII

// FNV-1a, 64 bits, fed a byte at a time: hash keys, and telling one file's bytes from another's.
struct TFnv1a {
  std::uint64_t Value = 14695981039346656037ull;
  void Add(unsigned char byte) { Value = (Value ^ byte) * 1099511628211ull; }
};

}  // namespace qv
