// The overshoot distribution of the IST_OVERSHOOTING chart.

#include "TCalcClass.h"

namespace qv {

// Called by CalcolaMM_Custom; empty until the overshoot distribution is in place.
void TCalcClass::StoreOverShootValue() {}

}  // namespace qv
