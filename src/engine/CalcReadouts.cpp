// Line and bar read-outs, the from-point histogram and the anchored averages.

#include "TCalcClass.h"

namespace qv {

// Called after every point by the line intake; empty bodies until the read-out family
// is in place.
void TCalcClass::CalcIstoFromPoint(std::int32_t) {}
void TCalcClass::CalcBVPRT() {}
void TCalcClass::CalcBVPRT2() {}

}  // namespace qv
