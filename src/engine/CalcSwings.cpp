// Swings and resistance/support levels of the bar charts.

#include "TCalcClass.h"

namespace qv {

// Chosen by Create for the bar styles; empty bodies until the swing family is in place.
void TCalcClass::SwingDetector1() {}
void TCalcClass::SwingDetector2() {}

}  // namespace qv
