#pragma once
// The error guard of the engine's moving-average, Bollinger and export routines: they
// catch their own errors and write them to the trace instead of passing them on.

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TCalcClass.h"

namespace qv::genmath {

// A division the class library would have refused. Raised instead of letting an
// infinity or a NaN into an array; traced once per engine and kind, as it repeats with
// every trade until the cause goes away.
class MathError : public std::runtime_error {
 public:
  MathError(TCalcClass::TraceOnceKind kind, const char* message) : std::runtime_error(message), Kind(kind) {}
  TCalcClass::TraceOnceKind Kind;
};

inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kInvalidOperation = "Invalid floating point operation";

// q = num / den, raising what the class library raises for a zero or non-finite result.
inline double Divide(TCalcClass::TraceOnceKind kind, double num, double den) {
  if (den == 0) throw MathError(kind, num == 0 ? kInvalidOperation : kDivisionByZero);
  const double q = num / den;
  if (!std::isfinite(q)) throw MathError(kind, kInvalidOperation);
  return q;
}

// Runs fn; an error is written as "GenMath -- Procedure : <routine> -- <message>".
template <class F>
void Guard(TCalcClass& engine, std::string_view routine, F&& fn) {
  try {
    fn();
  } catch (const MathError& e) {
    engine.TraceOnce(e.Kind, "GenMath -- Procedure : " + std::string(routine) + " -- " + e.what());
  } catch (const std::exception& e) {
    engine.Trace("GenMath -- Procedure : " + std::string(routine) + " -- " + e.what());
  }
}

}  // namespace qv::genmath
