// Constant-volume bars and weighted moving averages.

#include "TCalcClass.h"

namespace qv {

// The bar family's steps that the line intake calls and Create chooses; empty bodies
// until that family is in place.
void TCalcClass::CalcolaNewBarLinea() {}
void TCalcClass::CalcolaMM() {}
void TCalcClass::CalcolaMMBar() {}
void TCalcClass::CalcolaMM_Custom() {}

}  // namespace qv
