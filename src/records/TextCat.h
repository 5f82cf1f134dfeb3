#pragma once
// A text made of pieces appended one after another, sized once. Used in place of a sum that
// starts with a literal ("x" + text): GCC 12's optimiser takes the insert such a sum makes
// for an overlapping copy of an impossible size and warns (false -Wrestrict and
// -Wstringop-overflow at -O2 and -O3, GCC bugs 105329 and 105651).

#include <string>
#include <string_view>

namespace qv {

template <class... Pieces>
std::string Cat(const Pieces&... pieces) {
  std::string out;
  out.reserve((std::string_view(pieces).size() + ...));
  (out.append(std::string_view(pieces)), ...);
  return out;
}

}  // namespace qv
