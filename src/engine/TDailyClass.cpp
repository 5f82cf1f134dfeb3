#include "TDailyClass.h"

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"

namespace qv {

namespace {

// One session of the newest day, as references into the builder.
struct TSession {
  std::int64_t OpenMs, CloseMs;
  double &Open, &High, &Low, &Close;
  Volume& Vol;
  double& VWAP;
  double& PriceVolume;
  bool &IsOpen, &Done;
  Volume& LastCum;  // the highest volume counted, past which a trade counts
  Volume& Level;    // the source's volume at the last trade, which the next one is judged from
  TRefusedRises& Refused;  // rises past one trade in Level and LastCum since the session opened
};

enum class TSessionStep : std::uint8_t { None, Closed, Refused };

// The session takes a trade at time of day t: the first one at or after the open opens
// it, later ones with a higher cumulative volume (by at most one trade of the instrument) add
// their volume; the first of those at or after the close closes it and the session takes
// nothing more.
TSessionStep SessionTrade(TSession s, std::int64_t t, double p, Volume c, Volume tradeBound) {
  if (t < s.OpenMs) return TSessionStep::None;
  if (!s.IsOpen) {
    // The opening trade counts as one contract at its price: the rebuild gives no trade
    // size, so the average stays an average of traded prices.
    s.IsOpen = true;
    s.Open = s.High = s.Low = p;
    s.Vol = 1;
    s.LastCum = s.Level = c;
    s.Refused = {};
    s.PriceVolume = p;
    s.VWAP = p;
  }
  const bool closing = t >= s.CloseMs;
  if (closing && s.Done) return TSessionStep::None;
  // A fall gives back the refused rises it undoes (the feed corrected a bad print), and the
  // trade is judged against the volume before them. A rise no trade of the instrument makes
  // is left out whole and moves the base, so that the trades after it count from it, as in
  // every other window.
  s.LastCum -= s.Refused.GiveBack(s.Level, c);
  const Volume rise = c - s.Level;
  s.Level = c;
  if (rise > tradeBound) {
    s.Refused.Refuse(rise);
    s.LastCum += rise;
    return TSessionStep::Refused;
  }
  // A fall, and a rise up to the highest volume counted, add nothing.
  if (c <= s.LastCum) return TSessionStep::None;
  if (closing) {
    s.Done = true;
    s.Close = p;
  }
  s.High = std::max(s.High, p);
  s.Low = std::min(s.Low, p);
  s.Vol += c - s.LastCum;
  s.PriceVolume += static_cast<double>(c - s.LastCum) * p;
  s.LastCum = c;
  s.VWAP = s.PriceVolume / static_cast<double>(s.Vol);
  return closing ? TSessionStep::Closed : TSessionStep::None;
}

template <class... V>
void GrowAll(std::size_t n, V&... v) {
  (v.resize(n), ...);
}

}  // namespace

TDailyClass::TDailyClass(const TRecSymbol& symbol)
    : Symbol(symbol),
      open1Ms_(calcdate::TimeOfDayMs(symbol.OraOpen1)),
      close1Ms_(calcdate::TimeOfDayMs(symbol.OraClose1)),
      open2Ms_(calcdate::TimeOfDayMs(symbol.OraOpen2)),
      close2Ms_(calcdate::TimeOfDayMs(symbol.OraClose2)),
      tradeBound_(OneTradeBound(symbol)) {}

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
  const std::int64_t day = calcdate::DayOfMs(ms);
  DayFor(day);
  const std::size_t d = static_cast<std::size_t>(DayCount - 1);
  const double p = tick.Last;
  const Volume c = tick.CumVolume;
  const std::int64_t t = ms - day * calcdate::MSecsPerDay;
  const TSessionStep first =
      SessionTrade({open1Ms_, close1Ms_, Open1[d], High1[d], Low1[d], Close1[d], Volume1[d], VWAP1[d], PriceVolume1,
                    Session1Open, Session1Done, LastCumVolume1, level1_, refused1_},
                   t, p, c, tradeBound_);
  const TSessionStep second =
      SessionTrade({open2Ms_, close2Ms_, Open2[d], High2[d], Low2[d], Close2[d], Volume2[d], VWAP2[d], PriceVolume2,
                    Session2Open, Session2Done, LastCumVolume2, level2_, refused2_},
                   t, p, c, tradeBound_);
  if (second == TSessionStep::Closed) Session2Closed[d] = true;
  // A print past one trade is no price of the day either.
  if (first != TSessionStep::Refused && second != TSessionStep::Refused) DayLastPrice[d] = p;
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
