/*
 * Maps the numeric security-type and bar-size codes to the text the workstation protocol expects,
 * by table lookup.
 */
#include "sources/tws/TwsTypes.h"

#include <array>

namespace qv::tws {

std::string_view SecurityTypeText(std::uint8_t type) {
  static constexpr std::array<std::string_view, 18> texts = {
      "STK", "OPT", "FUT", "IND", "FOP", "CASH", "BAG", "BOND", "IOPT", "CFD",
      "FUND", "CMDTY", "CRYPTO", "CONTFUT", "FUT+CONTFUT", "WAR", "NEWS", ""};
  // Out-of-range codes give an empty view instead of reading past the table; stAll (17) has its
  // own empty entry.
  return type < texts.size() ? texts[type] : std::string_view();
}

std::string_view BarSizeText(std::uint8_t index) {
  static constexpr std::array<std::string_view, 16> texts = {
      "1 secs", "5 secs", "15 secs", "30 secs", "1 min", "2 mins", "3 mins", "5 mins",
      "15 mins", "30 mins", "1 hour", "1 day", "1 week", "1 month", "3 months", "1 year"};
  return index < texts.size() ? texts[index] : std::string_view();
}

}  // namespace qv::tws
