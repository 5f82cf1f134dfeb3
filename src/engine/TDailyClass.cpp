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
};

// A record judged against the source's volume before it: the rise it makes, the rises
// before it that its fall gave back, and whether it is a print past one trade.
struct TJudged {
  Volume Rise = 0;
  Volume Back = 0;
  bool Refused = false;
};

enum class TSessionStep : std::uint8_t { None, Closed };

// The session takes a record at time of day t: the first trade at or after the open opens
// it (a print past one trade is no trade: it opens nothing), later ones with a higher
// cumulative volume add their volume; the first of those at or after the close closes it
// and the session takes nothing more.
TSessionStep SessionTrade(TSession s, std::int64_t t, double p, Volume c, const TJudged& j) {
  if (t < s.OpenMs) return TSessionStep::None;
  // LastCum holds every rise held since the session opened (it opened at the source's
  // volume, and a refused rise moves it): what the fall gave back leaves it, and a rise
  // refused moves it, so that the trades after it count from it, as in every other window.
  if (s.IsOpen) s.LastCum -= j.Back;
  if (j.Refused) {
    if (s.IsOpen) s.LastCum += j.Rise;
    return TSessionStep::None;
  }
  if (!s.IsOpen) {
    // The opening trade counts as one contract at its price: the rebuild gives no trade
    // size, so the average stays an average of traded prices.
    s.IsOpen = true;
    s.Open = s.High = s.Low = p;
    s.Vol = 1;
    s.LastCum = c;
    s.PriceVolume = p;
    s.VWAP = p;
  }
  const bool closing = t >= s.CloseMs;
  if (closing && s.Done) return TSessionStep::None;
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
  const double p = tick.Last;
  const Volume c = tick.CumVolume;
  // Every record, a session's or a day's first among them, is judged against the source's
  // volume at the record before, whatever its session or day (a trade before the open, in
  // the pause, the evening before): a fall gives back the refused rises it undoes (the feed
  // corrected a bad print), and a rise past one trade of the instrument is refused and held.
  TJudged j;
  if (hasLevel_) {
    j.Back = refused_.GiveBack(level_, c);
    j.Rise = c - level_;
    j.Refused = j.Rise > tradeBound_;
    if (j.Refused) refused_.Refuse(j.Rise);
  }
  level_ = c;
  hasLevel_ = true;
  // A print opens no day.
  if (j.Refused && !(DayCount > 0 && day <= dayNumber_)) return;
  DayFor(day);
  const std::size_t d = static_cast<std::size_t>(DayCount - 1);
  const std::int64_t t = ms - day * calcdate::MSecsPerDay;
  SessionTrade({open1Ms_, close1Ms_, Open1[d], High1[d], Low1[d], Close1[d], Volume1[d], VWAP1[d], PriceVolume1,
                Session1Open, Session1Done, LastCumVolume1},
               t, p, c, j);
  const TSessionStep second =
      SessionTrade({open2Ms_, close2Ms_, Open2[d], High2[d], Low2[d], Close2[d], Volume2[d], VWAP2[d], PriceVolume2,
                    Session2Open, Session2Done, LastCumVolume2},
                   t, p, c, j);
  if (second == TSessionStep::Closed) Session2Closed[d] = true;
  // A print past one trade is no price of the day either.
  if (!j.Refused) DayLastPrice[d] = p;
}

void TDailyClass::LevelBefore(Volume cumVolume) {
  if (!IsMarketVolume(cumVolume)) return;
  level_ = cumVolume;
  hasLevel_ = true;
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
