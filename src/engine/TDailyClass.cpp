#include "TDailyClass.h"

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TradingDay.h"

namespace qv {

namespace {

// One session of the newest day, as references into the builder.
struct TSession {
  std::int64_t OpenMs, CloseMs;
  double &Open, &High, &Low, &Close;
  Volume& Vol;
  double& VWAP;
  double& PriceVolume;
  Volume& Priced;  // the volume whose price is known, over which VWAP averages
  bool &IsOpen, &Done;
  Volume& LastCum;  // the day's volume the session has counted up to
};

enum class TSessionStep : std::uint8_t { None, Closed };

// What a record adds to a session's volume. A record the step judged adds its own trade,
// and a first trade taken whole the day's volume since the session's level as well (traded
// while nobody listened, at no known price). A row of an earlier version adds its rise past
// the highest volume counted (a fall, and a rise back to it, add nothing).
struct TSessionAdd {
  Volume Priced = 0, Whole = 0;
};
TSessionAdd AddOf(const TBlockRT& r, Volume lastCum) {
  const Volume c = r.CumVolume;
  if (r.RiseFrom < 0) return {std::max<Volume>(c - lastCum, 0), 0};
  const Volume own = std::max<Volume>(c - r.RiseFrom, 0);
  return {own, r.Start ? std::max<Volume>(r.RiseFrom - lastCum, 0) : 0};
}

// The session takes a record at time of day t: the first trade at or after the open opens
// it, later ones add their volume; the first of those at or after the close closes it and
// the session takes nothing more. dayLevel: the day's volume before the record as the
// builder counted it (0 for the day's first record).
TSessionStep SessionTrade(TSession s, std::int64_t t, const TBlockRT& r, Volume dayLevel) {
  if (t < s.OpenMs) return TSessionStep::None;
  const double p = r.Last;
  if (!s.IsOpen) {
    // A row of an earlier version tells no trade size: its opening trade counts as one
    // contract at its price. A judged one counts its own trade, and a first trade taken
    // whole the day's volume before it as well.
    const TSessionAdd add =
        r.RiseFrom < 0 ? TSessionAdd{1, 0} : AddOf(r, r.Start ? std::min(dayLevel, r.RiseFrom) : r.RiseFrom);
    s.IsOpen = true;
    s.Open = s.High = s.Low = p;
    s.Vol = add.Priced + add.Whole;
    s.Priced = add.Priced;
    s.PriceVolume = static_cast<double>(add.Priced) * p;
    s.VWAP = p;
    s.LastCum = r.CumVolume;
    return TSessionStep::None;
  }
  const bool closing = t >= s.CloseMs;
  if (closing && s.Done) return TSessionStep::None;
  const TSessionAdd add = AddOf(r, s.LastCum);
  if (add.Priced + add.Whole <= 0) return TSessionStep::None;
  if (closing) {
    s.Done = true;
    s.Close = p;
  }
  s.High = std::max(s.High, p);
  s.Low = std::min(s.Low, p);
  s.Vol += add.Priced + add.Whole;
  s.Priced += add.Priced;
  s.PriceVolume += static_cast<double>(add.Priced) * p;
  s.LastCum = r.RiseFrom < 0 ? std::max(s.LastCum, r.CumVolume) : r.CumVolume;
  if (s.Priced > 0) s.VWAP = s.PriceVolume / static_cast<double>(s.Priced);
  return closing ? TSessionStep::Closed : TSessionStep::None;
}

template <class... V>
void GrowAll(std::size_t n, V&... v) {
  (v.resize(n), ...);
}

}  // namespace

TDailyClass::TDailyClass(const TRecSymbol& symbol)
    : Symbol(symbol),
      sessions_(SessionMs(symbol, calcdate::TimeOfDayMs(symbol.OraOpen1), calcdate::TimeOfDayMs(symbol.OraClose1),
                          calcdate::TimeOfDayMs(symbol.OraOpen2), calcdate::TimeOfDayMs(symbol.OraClose2))),
      acrossMidnight_(CrossesMidnight(symbol)) {}

void TDailyClass::NewDay(std::int64_t day) {
  DayCount += 1;
  GrowAll(static_cast<std::size_t>(DayCount), Dates, Open1, High1, Low1, Close1, Open2, High2, Low2, Close2, Volume1,
          Volume2, VWAP1, VWAP2, DayLastPrice, Session2Closed);
  Dates.back() = static_cast<DateTime>(day);
  dayNumber_ = day;
  Session1Open = Session1Done = Session2Open = Session2Done = false;
}

bool TDailyClass::DayFor(std::int64_t day) {
  if (DayCount > 0 && day <= dayNumber_) return false;
  NewDay(day);
  return true;
}

void TDailyClass::AddTick(const TBlockRT& tick) {
  // Rows come from the database, where no NaN can be stored; a NaN never enters the arrays.
  if (!IsUsableTrade(tick)) return;
  const std::int64_t ms = calcdate::ToMs(tick.Time);
  // The trading day the step judged the trade's; a row without one reckons it from its time.
  const std::int64_t day = tick.Day != 0       ? tick.Day
                           : acrossMidnight_ ? TradingDay(Symbol, tick.Time)
                                             : calcdate::DayOfMs(ms);
  const Volume dayLevel = DayFor(day) ? 0 : dayLevel_;
  dayLevel_ = tick.CumVolume;
  const std::size_t d = static_cast<std::size_t>(DayCount - 1);
  // From the midnight that begins the trading day: below 0 the evening before, past a day the
  // morning after, as the session times are taken.
  const std::int64_t t = ms - day * calcdate::MSecsPerDay;
  SessionTrade({sessions_.Open1, sessions_.Close1, Open1[d], High1[d], Low1[d], Close1[d], Volume1[d], VWAP1[d], PriceVolume1,
                PricedVolume1, Session1Open, Session1Done, LastCumVolume1},
               t, tick, dayLevel);
  const TSessionStep second =
      SessionTrade({sessions_.Open2, sessions_.Close2, Open2[d], High2[d], Low2[d], Close2[d], Volume2[d], VWAP2[d], PriceVolume2,
                    PricedVolume2, Session2Open, Session2Done, LastCumVolume2},
                   t, tick, dayLevel);
  if (second == TSessionStep::Closed) Session2Closed[d] = true;
  DayLastPrice[d] = tick.Last;
}

void TDailyClass::AddIstoRow(const TBlockRT& row) {
  if (!IsUsableRecord(row) || !IsMarketPrice(row.OpenEx) || !IsMarketPrice(row.CloseEx) ||
      !IsMarketPrice(row.OpenEx2) || !IsMarketPrice(row.CloseEx2) ||
      !(row.CumVolume == -1 || IsMarketVolume(row.CumVolume)))
    return;
  const bool opened = DayFor(calcdate::DayNumber(row.Time));
  if (opened) PriceVolume1 = 0;
  const std::size_t d = static_cast<std::size_t>(DayCount - 1);
  const double p = row.Last;
  DayLastPrice[d] = p;

  if (row.CumVolume == -1) {
    // A row of session prices: its one value (the first that is not 0) goes to its place.
    const struct {
      double Value;
      std::vector<double>& Into;
    } marks[] = {{row.OpenEx, Open1}, {row.CloseEx, Close1}, {row.OpenEx2, Open2}, {row.CloseEx2, Close2}};
    for (const auto& m : marks) {
      if (m.Value == 0) continue;
      m.Into[d] = m.Value;
      if (opened) High1[d] = Low1[d] = Close1[d] = m.Value;
      break;
    }
    return;
  }

  // Price levels all go to session 1. A high or low of 0 is one not seen yet: a day
  // without session prices starts from its first level.
  const Volume v = row.CumVolume;
  High1[d] = High1[d] == 0 ? p : std::max(High1[d], p);
  Low1[d] = Low1[d] == 0 ? p : std::min(Low1[d], p);
  AddToVolumeTotal(Volume1[d], v);
  PriceVolume1 += static_cast<double>(v) * p;
  // A level of volume 0 before any other leaves no average to take: the previous stays.
  if (Volume1[d] != 0) VWAP1[d] = PriceVolume1 / static_cast<double>(Volume1[d]);
}

}  // namespace qv
