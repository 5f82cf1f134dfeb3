// The volume-at-price profile slots: closing them at the end of the history, sorting,
// the value area and the capture of the session open and close prices.

#include <algorithm>

#include "ChartStyleTable.h"
#include "EngineDates.h"
#include "TCalcClass.h"

namespace qv {

bool TCalcClass::UsesIsto5() const {
  const TStyleRow* row = FindStyleRow(ChartType);
  return row && row->Engine.FiveProfiles;
}

TArrIstOggiIeri* TCalcClass::CurrentProfileSlot() {
  if (IstoCurrent < 0) return nullptr;
  if (UsesIsto5()) return IstoCurrent < static_cast<std::int32_t>(Isto5.size()) ? &Isto5[IstoCurrent] : nullptr;
  return IstoCurrent < static_cast<std::int32_t>(Isto10.size()) ? &Isto10[IstoCurrent] : nullptr;
}

// Sort and statistics of every filled slot up to IstoCurrent; only the newest slot gets
// its volume below the last price.
void TCalcClass::CloseSlots(TArrIstOggiIeri* slots, std::int32_t slotCount) {
  if (IstoCurrent < 0) return;
  const std::int32_t last = std::min(IstoCurrent, slotCount - 1);
  TArrIstOggiIeri& newest = slots[last];
  for (std::int32_t i = 0; i <= last; ++i) {
    TArrIstOggiIeri& slot = slots[i];
    if (slot.Empty) continue;
    slot.SortLevels();
    slot.CalcStatistics();
    newest.CalcVolBelowLast(newest.LastPrice);
    CalcValueArea(slot);
  }
}

void TCalcClass::CloseIsto5() { CloseSlots(Isto5.data(), static_cast<std::int32_t>(Isto5.size())); }

void TCalcClass::CloseIsto10() { CloseSlots(Isto10.data(), static_cast<std::int32_t>(Isto10.size())); }

void TCalcClass::CalcValueArea(TArrIstOggiIeri& isto) { isto.CalcValueArea(); }

void TCalcClass::SortCurrentIsto5() {
  if (IstoCurrent >= 0 && IstoCurrent < static_cast<std::int32_t>(Isto5.size())) Isto5[IstoCurrent].SortLevels();
}

void TCalcClass::SortCurrentIsto10() {
  if (IstoCurrent >= 0 && IstoCurrent < static_cast<std::int32_t>(Isto10.size()))
    Isto10[IstoCurrent].SortLevels();
}

namespace {

// Time of day of t at or after the session time (times of day only, never dates).
bool AtOrAfter(DateTime t, DateTime sessionTime) {
  return calcdate::TimeOfDayMs(t) >= calcdate::TimeOfDayMs(sessionTime);
}

}  // namespace

void TCalcClass::CaptureSessionPriceDay(DateTime time, double price) {
  TArrIstOggiIeri* slot = CurrentProfileSlot();
  if (!slot) return;
  double* const fields[4] = {&slot->OP1, &slot->OP2, &slot->CL1, &slot->CL2};
  const DateTime times[4] = {OraOpen1, OraOpen2, OraClose1, OraClose2};
  for (int f = 0; f < 4; ++f) {
    if (*fields[f] != 0) continue;
    if (AtOrAfter(time, times[f])) *fields[f] = price;
    return;
  }
}

void TCalcClass::CaptureSessionPricePeriod(DateTime time, double price) {
  TArrIstOggiIeri* slot = CurrentProfileSlot();
  if (!slot) return;
  double* field = nullptr;
  DateTime sessionTime = 0;
  if (slot->OP1 == 0) {
    field = &slot->OP1;
    sessionTime = OraOpen1;
  } else if (slot->OP2 == 0) {
    field = &slot->OP2;
    sessionTime = OraOpen2;
  } else if (calcdate::DayNumber(time) == calcdate::DayNumber(slot->Data) && slot->CL1 != 0) {
    if (slot->CL2 != 0) return;
    field = &slot->CL2;
    sessionTime = OraClose2;
  } else {
    // On the later days of the period every trade after the first close overwrites CL1.
    field = &slot->CL1;
    sessionTime = OraClose1;
  }
  if (AtOrAfter(time, sessionTime)) *field = price;
}

}  // namespace qv
