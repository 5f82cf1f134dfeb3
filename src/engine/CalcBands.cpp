// Fixed bands around the moving average, the over-shooting state and the Bollinger band
// of the bar charts.

#include <algorithm>
#include <cmath>

#include "CalcBarSteps.h"
#include "CalcGenMath.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

namespace qv {

namespace {

// Colour and over-shooting state of price p against average m and its bands; all
// comparisons exact. Back inside the bands a new over-shooting episode may start.
void CheckOverShooting(TCalcClass& e, double p, double m, double up, double down) {
  if (p > m) {
    e.StateColour = clLime;
    if (p > up) {
      e.InOverShooting = true;
      e.StateColour = clYellow;
      return;
    }
  } else if (p == m) {
    e.StateColour = clBtnFace;
  } else {
    e.StateColour = clRed;
    if (p < down) {
      e.InOverShooting = true;
      e.StateColour = clYellow;
      return;
    }
  }
  e.InOverShooting = false;
  e.Alarms.ResetFormulaAlarms();
}

}  // namespace

void TCalcClass::CheckOverShootingLine() {
  const std::int32_t k = PointCount - 1;
  if (k < 0) return;
  CheckOverShooting(*this, PointPrice[k], PointMM[k], PointBollUP[k], PointBollDOWN[k]);
}

void TCalcClass::CheckOverShootingBar() {
  const std::int32_t j = BarCount - 1;
  if (BarCount < 2) return;
  // The average and its bands of the newest bar may not exist yet (a failed average).
  const auto n = static_cast<std::size_t>(BarCount);
  if (CloseMM.size() < n || BoolUP.size() < n || BoolDOWN.size() < n) return;
  CheckOverShooting(*this, BarClose[j], CloseMM[j], BoolUP[j], BoolDOWN[j]);
}

void TCalcClass::CalcolaBollingerBar() {
  genmath::Guard(*this, "CalcolaNewBar[CalcolaBollingerBar]", [&] {
    const std::int32_t j = BarCount - 1;
    if (j < 0) return;
    calcbars::ResizeAll(BarCount, RealBollingerM, RealBollingerUP, RealBollingerDOWN, Volatility);
    const std::int32_t period = BollingerPeriod;
    if (period < 1) throw genmath::MathError(TraceOnceKind::Bollinger, genmath::kInvalidOperation);
    if (BarCount >= period) {
      double sum = 0;
      for (std::int32_t i = j - period + 1; i <= j; ++i) sum += BarClose[i];
      const double mean = sum / period;
      double sq = 0;
      for (std::int32_t i = j - period + 1; i <= j; ++i) sq += (BarClose[i] - mean) * (BarClose[i] - mean);
      double s = std::sqrt(sq / period);
      if (!std::isfinite(s)) s = 0;  // an error while computing the deviation gives 0
      RealBollingerM[j] = mean;
      RealBollingerUP[j] = mean + 2 * s;
      RealBollingerDOWN[j] = mean - 2 * s;
    } else {
      RealBollingerM[j] = RealBollingerUP[j] = RealBollingerDOWN[j] = BarClose[j];
    }
    Volatility[j] = genmath::Divide(TraceOnceKind::Bollinger, RealBollingerUP[j] - RealBollingerDOWN[j],
                                    RealBollingerM[j]) *
                    100;
  });
}

void TCalcClass::SetBarBandWidth(double value) {
  if (!IsMasterPriceDistance(value)) return;
  Overshooting = value;
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(BarCount, 0)), CloseMM.size(), BoolUP.size(),
                                  BoolDOWN.size()});
  for (std::size_t i = 0; i < n; ++i) {
    BoolUP[i] = CloseMM[i] + value;
    BoolDOWN[i] = CloseMM[i] - value;
  }
}

void TCalcClass::SetLineBandWidth(double value) {
  if (!IsMasterPriceDistance(value)) return;
  Overshooting = value;
  // Only line styles size the point bands; other engines hold fewer or none.
  const std::size_t n = std::min({static_cast<std::size_t>(std::max(PointCount, 0)), PointMM.size(),
                                  PointBollUP.size(), PointBollDOWN.size()});
  for (std::size_t i = 0; i < n; ++i) {
    PointBollUP[i] = PointMM[i] + value;
    PointBollDOWN[i] = PointMM[i] - value;
  }
}

}  // namespace qv
