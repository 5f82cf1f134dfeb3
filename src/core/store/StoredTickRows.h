#pragma once
// How a reader of stored ticks reads a row: the columns it asks for, and the verdict the
// source step stored with each trade (REALTIME's VolPrima, the day's volume the trade rose
// from, Primo, 1 for the day's or the start's first trade taken whole, and Giorno, the
// trading day the step judged the trade's: across midnight not the calendar's). Rows written
// before the step judged what it stored hold NULL there, as does every row of a table made
// before the columns were added; the store adds them when it opens (AddTickVerdicts). Each
// reader then runs its rows through the one reading of stored trades (StoredTicks.h).

#include <string>
#include <string_view>

#include "MarketRecords.h"

namespace qv {

namespace db {
class Connection;
class Result;
}  // namespace db

// Which verdict columns REALTIME has. A store of the previous version has VolPrima and Primo
// without Giorno, and a user without the ALTER right cannot add it there: the verdicts go into
// the columns there are, and a row without its day takes the trading day of its time.
struct TTickVerdicts {
  bool Verdict = false;  // VolPrima and Primo
  bool Day = false;      // Giorno
  bool All() const { return Verdict && Day; }
  bool operator==(const TTickVerdicts&) const = default;
};
TTickVerdicts TickVerdictsOf(db::Connection& c);
// Adds the verdict columns where they are missing (the store calls it once as it opens);
// false (traced, with what the missing ones lose) when the server refuses: the store goes on
// with the columns it has.
bool AddTickVerdicts(db::Connection& c);
// "Tipo, Volume, Data, Prezzo" and those of the verdict columns there are (", VolPrima, Primo",
// ", Giorno").
std::string TickColumns(TTickVerdicts verdicts);

// Where a tick row's columns stand in a result, the verdict columns where there are some.
class TTickColumns {
 public:
  explicit TTickColumns(const db::Result& result);
  // Tipo, CumVolume, Time, Last, InBand (as the live record has it), RiseFrom, Start and Day
  // (0 where the row holds none).
  void Read(const db::Result& result, TBlockRT& row) const;

 private:
  int tipo_, volume_, data_, prezzo_, volPrima_, primo_, giorno_;
};

// How far from its time's date a stored trading day may lie and still be the step's: a
// record stamped ahead of the machine's clock by a wrong clock is judged in the step's day,
// which may lie days before its time (up to a week of them is read as the step's); a record
// stamped just before the day the step stands in began is judged in that day, the one after
// its own time's trading day (at most two dates on). A day beyond these, or no date at all
// (0 and below), is no day the step stores: the row reckons its time's trading day as a row
// of an earlier version does. A reader of one trading day looks for its rows that far
// around its span.
inline constexpr std::int64_t StepDayBeforeTime = 7;
inline constexpr std::int64_t StepDayAfterTime = 2;
bool IsStepDayOf(std::int64_t day, DateTime time);

// A trade row, not a quote (Tipo 0 bid, 1 ask).
inline bool IsTradeRow(const TBlockRT& row) { return row.Tipo != 0 && row.Tipo != 1; }

// The one-trade bound (OneTradeBound) of the instrument with that code in the master; the
// largest of any trade for a code it lacks.
Volume TradeBoundOf(std::string_view code);

}  // namespace qv
