#pragma once
// Number and date texts of the engine's exchange lines. Written to files, so they use
// one fixed form whatever the locale: "." decimals, dates "dd/mm/yyyy hh:nn:ss".

#include <string>
#include <string_view>

#include "MarketRecords.h"

namespace qv::calcfmt {

// The value in a picture format of "0", "#", "," and one ".": "0" "0.00" "0.####"
// "#,##0.00". Rounded half away from zero on 15 significant digits. A picture with
// other characters gives the shortest text of the value.
std::string FormatFloat(std::string_view format, double value);

// The general form of a number: up to 15 significant digits, "." decimals.
std::string FloatToStr(double value);

// "dd/mm/yyyy hh:nn:ss", or only the date when the time of day is midnight.
std::string DateTimeToStr(DateTime t);

// What a study of the trades' sides shows where the sides are not known.
inline constexpr std::string_view SideNotKnownText = "n.d.";

}  // namespace qv::calcfmt
