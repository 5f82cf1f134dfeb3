/*
 * Case-blind code look-up. SetSymbols stores the codes and maps each to its first case-blind
 * equal; Find checks the last hit before scanning.
 */
#include "TSinQorv.h"

#include <cctype>
#include <utility>

namespace qv {

namespace {

bool SameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

void TSinQorv::SetSymbols(std::vector<std::string> codes) {
  Symbols = std::move(codes);
  firstOf_.assign(Symbols.size(), 0);
  for (std::size_t i = 0; i < Symbols.size(); ++i) {
    // Stops at i at the latest, since a code equals itself: codes {"ab","AB"} give firstOf_ {0,0}.
    std::size_t j = 0;
    while (!SameCode(Symbols[j], Symbols[i])) ++j;
    firstOf_[i] = static_cast<std::int32_t>(j);
  }
  hint_ = -1;
}

std::int32_t TSinQorv::Find(std::string_view code) {
  const auto n = static_cast<std::int32_t>(Symbols.size());
  // A hit on the hint returns firstOf_, so a duplicate still yields the first equal code, as the
  // scan would.
  if (hint_ >= 0 && hint_ < n && hint_ < static_cast<std::int32_t>(firstOf_.size()) &&
      SameCode(Symbols[hint_], code)) return firstOf_[hint_];
  for (std::int32_t i = 0; i < n; ++i)
    if (SameCode(Symbols[i], code)) {
      hint_ = i;
      return i;
    }
  return -1;
}

}  // namespace qv
