// Daily comparison of several instruments: their daily rows, loaded one instrument after
// the other, aligned on the days that all of them traded, and each instrument's change in
// percent from the first of those days.

#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

namespace qv {

namespace {

void ClearAligned(TPercDailySin& s) {
  s.Aligned.assign(s.Dates.size(), false);
  s.AlignedDates.clear();
  s.AlignedCloses.clear();
  s.AlignedOpens.clear();
  s.PercChange.clear();
  s.AlignCursor = 0;
}

}  // namespace

void TCalcClass::AddPercDailyRow(const TBlockRT& row, std::uint8_t isBenchmark) {
  if (!IsUsableRecord(row) || !IsMarketPrice(row.Open)) {
    TraceOnce(TraceOnceKind::BadRecord, "TCalcClass.AddPercDailyRow : daily row without valid prices or time skipped");
    return;
  }
  // A code that comes back after another instrument opens an entry of its own.
  if (PercDailyCurrent < 0 || row.CodDB != PercDaily[static_cast<std::size_t>(PercDailyCurrent)].Code) {
    PercDaily.emplace_back();
    PercDailyCurrent = static_cast<std::int32_t>(PercDaily.size()) - 1;
    PercDaily.back().Code = row.CodDB;
    PercDaily.back().IsBenchmark = isBenchmark != 0;
  }
  TPercDailySin& s = PercDaily[static_cast<std::size_t>(PercDailyCurrent)];
  s.Dates.push_back(row.Time);
  s.Closes.push_back(row.Last);
  s.Aligned.push_back(false);
  s.Opens.push_back(row.Open);
  s.LastRow += 1;
}

void TCalcClass::ClearPercDaily() {
  PercDaily.clear();
  PercDailyCurrent = -1;
}

bool TCalcClass::AlignPercDaily() {
  if (PercDaily.empty()) return false;
  // Every run starts over, so that a second one gives the same days instead of more.
  for (TPercDailySin& s : PercDaily) ClearAligned(s);

  auto append = [this](TPercDailySin& s, std::size_t row) {
    s.Aligned[row] = true;
    s.AlignedDates.push_back(s.Dates[row]);
    s.AlignedCloses.push_back(s.Closes[row]);
    s.AlignedOpens.push_back(s.Opens[row]);
    const double base = s.AlignedCloses.front();
    double change = 0;
    if (s.AlignedCloses.size() > 1) {
      if (base != 0) {
        change = (s.AlignedCloses.back() - base) / base * 100;
      } else {
        TraceOnce(TraceOnceKind::PercDaily,
                  "TCalcClass.AlignPercDaily : first common close of " + s.Code + " is 0, no change in percent");
      }
    }
    s.PercChange.push_back(change);
  };

  TPercDailySin& ref = PercDaily.front();
  const std::size_t others = PercDaily.size() - 1;
  for (std::size_t i = 0; i < ref.Dates.size(); ++i) {
    const std::int64_t day = calcdate::DayNumber(ref.Dates[i]);
    std::size_t found = 0;
    for (std::size_t k = 1; k <= others; ++k) {
      TPercDailySin& s = PercDaily[k];
      auto cursor = static_cast<std::size_t>(s.AlignCursor);
      while (cursor < s.Dates.size() && calcdate::DayNumber(s.Dates[cursor]) < day) ++cursor;
      if (cursor < s.Dates.size() && calcdate::DayNumber(s.Dates[cursor]) == day) {
        found += 1;
        ++cursor;
      }
      s.AlignCursor = static_cast<std::int32_t>(cursor);
    }
    if (found != others) continue;
    append(ref, i);
    for (std::size_t k = 1; k <= others; ++k)
      append(PercDaily[k], static_cast<std::size_t>(PercDaily[k].AlignCursor) - 1);
  }
  return true;
}

}  // namespace qv
