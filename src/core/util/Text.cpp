/*
 * Splits text, trims it, changes its case and turns numbers into text and back without the locale,
 * using std::to_chars and std::from_chars. TextToFloat and TextToInt both trim first and pass
 * through SkipPlusSign, because from_chars takes no leading "+". TextToFloat also screens the text
 * with LooksNumeric, so that only plain decimal forms reach from_chars.
 */
#include "util/Text.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace qv {

// A separator at either end, or two in a row, gives an empty piece: ",a," gives "", "a", "". Empty
// text gives one empty piece.
std::vector<std::string> SplitString(char separator, std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == separator) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

void SplitToList(std::vector<std::string>& list, std::string_view text, std::string_view separator) {
  list.clear();
  // An empty separator would match at every position, so the whole text becomes the single piece.
  if (separator.empty()) {
    list.emplace_back(text);
    return;
  }
  // The whole separator is skipped, so that a longer separator cannot leak into the pieces.
  for (;;) {
    const size_t at = text.find(separator);
    if (at == std::string_view::npos) {
      list.emplace_back(text);
      return;
    }
    list.emplace_back(text.substr(0, at));
    text.remove_prefix(at + separator.size());
  }
}


std::string FloatToText(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[64];
  // Without a format, to_chars writes the shortest text that reads back as the same double; 64
  // bytes hold any such text.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string_view TrimView(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

namespace {

// Only a plain decimal number with an optional exponent: no "nan", "inf" or hex.
bool LooksNumeric(std::string_view t) {
  if (t.empty()) return false;
  size_t i = 0;
  // Only "-" is taken here, since SkipPlusSign has already dropped a "+". Digits may stand before
  // the dot, after it or both: "5.", ".5" and "-.5" pass, while "." and "-" do not.
  if (t[i] == '-') ++i;
  bool digits = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, digits = true;
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool expDigits = false;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, expDigits = true;
    // "1e" and "1e+" fail, because an exponent needs at least one digit.
    if (!expDigits) return false;
  }
  // Anything left over fails: "1.2.3" stops at the second dot.
  return i == t.size();
}

}  // namespace

bool SkipPlusSign(std::string_view& text) {
  if (text.empty() || text.front() != '+') return true;
  text.remove_prefix(1);
  // A "+" alone returns true with the text now empty, and the caller refuses the empty text. "++1"
  // and "+-1" return false.
  return text.empty() || (text.front() != '-' && text.front() != '+');
}

std::optional<double> TextToFloat(std::string_view text) {
  text = TrimView(text);
  if (!SkipPlusSign(text)) return std::nullopt;
  std::string t(text);
  const size_t dot = t.find('.');
  const size_t comma = t.find(',');
  // "1,5" becomes "1.5" and gives 1.5. "1,234.5" and "1,2,3" are refused rather than guessed.
  if (comma != std::string::npos) {
    // A comma is the decimal separator only when it is the only separator in the text.
    if (dot != std::string::npos || t.find(',', comma + 1) != std::string::npos) return std::nullopt;
    t[comma] = '.';
  }
  if (!LooksNumeric(t)) return std::nullopt;
  double v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // An overflowing text such as "1e400" comes back with result_out_of_range, and a short ptr means
  // text was left over; both give nullopt.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> TextToInt(std::string_view text) {
  text = TrimView(text);
  // Text that is empty after the "+" is refused, and so is "-+".
  if (!SkipPlusSign(text) || text.empty() || (text.front() == '-' && text.size() > 1 && text[1] == '+'))
    return std::nullopt;
  long long v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // A value beyond long long gives result_out_of_range; "12a" or "1.5" leaves ptr short of the
  // end. Both give nullopt.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string ToUpper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Each byte is cast to unsigned char before tolower, so a byte above 127 never reaches it as a
    // negative value.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace qv
