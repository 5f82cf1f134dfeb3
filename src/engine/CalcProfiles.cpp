// The volume-at-price profile slots: closing them at the end of the history, sorting,
// the value area and the capture of the session open and close prices.

#include <algorithm>
#include <array>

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

// The four session times in the order of the fields OP1, OP2, CL1, CL2, as positions in
// their trading day (TradingDay.h): an evening opening lies before the midnight that begins
// the day, a close after midnight past its end. Where no session crosses midnight they are
// the times of day, and an unset time (0) is midnight either way.
std::array<std::int64_t, 4> SessionPositions(const TRecSymbol& s) {
  const TSessionMs ms =
      SessionMs(s, calcdate::TimeOfDayMs(s.OraOpen1), calcdate::TimeOfDayMs(s.OraClose1),
                calcdate::TimeOfDayMs(s.OraOpen2), calcdate::TimeOfDayMs(s.OraClose2));
  return {ms.Open1, ms.Open2, ms.Close1, ms.Close2};
}

}  // namespace

// A trade's place in its trading day against the session times: the time of day where no
// session crosses midnight, never the full date and time.
void TCalcClass::CaptureSessionPriceDay(DateTime time, double price, std::int64_t tradeDay) {
  TArrIstOggiIeri* slot = CurrentProfileSlot();
  if (!slot) return;
  const TRecSymbol& sessions = Sessions();
  const std::int64_t at = calcdate::DayPositionMs(sessions, time, tradeDay != 0 ? tradeDay : TradingDayOf(time));
  const std::array<std::int64_t, 4> times = SessionPositions(sessions);
  double* const fields[4] = {&slot->OP1, &slot->OP2, &slot->CL1, &slot->CL2};
  for (int f = 0; f < 4; ++f) {
    if (*fields[f] != 0) continue;
    if (at >= times[f]) *fields[f] = price;
    return;
  }
}

void TCalcClass::CaptureSessionPricePeriod(DateTime time, double price, std::int64_t tradeDay) {
  TArrIstOggiIeri* slot = CurrentProfileSlot();
  if (!slot) return;
  const TRecSymbol& sessions = Sessions();
  const std::int64_t day = tradeDay != 0 ? tradeDay : TradingDayOf(time);
  const std::array<std::int64_t, 4> times = SessionPositions(sessions);
  double* field = nullptr;
  std::int64_t sessionTime = 0;
  if (slot->OP1 == 0) {
    field = &slot->OP1;
    sessionTime = times[0];
  } else if (slot->OP2 == 0) {
    field = &slot->OP2;
    sessionTime = times[1];
  } else if (day == calcdate::DayNumber(slot->Data) && slot->CL1 != 0) {
    // The period's first trading day: Data is its date.
    if (slot->CL2 != 0) return;
    field = &slot->CL2;
    sessionTime = times[3];
  } else {
    // On the later days of the period every trade after the first close overwrites CL1.
    field = &slot->CL1;
    sessionTime = times[2];
  }
  if (calcdate::DayPositionMs(sessions, time, day) >= sessionTime) *field = price;
}

}  // namespace qv
