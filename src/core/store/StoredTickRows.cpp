#include "store/StoredTickRows.h"

#include <cmath>
#include <string>

#include "IntakeBounds.h"
#include "app/Globals.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Result.h"
#include "dispatch/SymbolMaster.h"
#include "util/Trace.h"

namespace qv {

namespace {

constexpr int HasVolPrima = 1, HasPrimo = 2, HasGiorno = 4, HasAll = HasVolPrima | HasPrimo | HasGiorno;

// Which of the verdict columns REALTIME has.
int TickVerdictColumns(db::Connection& c) {
  // Table names are stored in lower case on the servers the program works with.
  db::Statement st = c.Prepare(
      "SELECT LOWER(COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
      "AND LOWER(TABLE_NAME) = 'realtime' AND LOWER(COLUMN_NAME) IN ('volprima', 'primo', 'giorno')");
  db::Result r = st.Query();
  int has = 0;
  while (r.Next()) has |= r.Text(0) == "volprima" ? HasVolPrima : r.Text(0) == "primo" ? HasPrimo : HasGiorno;
  return has;
}

}  // namespace

TTickVerdicts TickVerdictsOf(db::Connection& c) {
  const int has = TickVerdictColumns(c);
  return {(has & HasVolPrima) != 0 && (has & HasPrimo) != 0, (has & HasGiorno) != 0};
}

bool IsStepDayOf(std::int64_t day, DateTime time) {
  if (day <= 0 || !IsMarketTime(time)) return false;
  const auto date = static_cast<std::int64_t>(std::floor(time));
  return day >= date - StepDayBeforeTime && day <= date + StepDayAfterTime;
}

bool AddTickVerdicts(db::Connection& c) {
  try {
    const int has = TickVerdictColumns(c);
    if (has == HasAll) return true;
    // Only the missing ones, in the form MySQL speaks too (it has no "IF NOT EXISTS" here).
    std::string alter;
    const auto add = [&](int column, const char* definition) {
      if (has & column) return;
      alter += alter.empty() ? "ALTER TABLE REALTIME" : ",";
      alter += std::string(" ADD COLUMN ") + definition;
    };
    add(HasVolPrima, "VolPrima BIGINT NULL");
    add(HasPrimo, "Primo TINYINT NULL");
    add(HasGiorno, "Giorno INT NULL");
    c.Execute(alter);
    return TickVerdictsOf(c).All();
  } catch (const db::DbError& e) {
    // What the rows written from here on lose, by the columns there are.
    bool verdict = false;
    try {
      verdict = TickVerdictsOf(c).Verdict;
    } catch (const db::DbError&) {
    }
    WriteTrace(std::string("TQVDatabase.Connect : ") +
               (verdict ? "colonna Giorno non aggiunta" : "colonne VolPrima, Primo e Giorno non aggiunte") +
               " a REALTIME (" + e.what() + "): " +
               (verdict ? "i nuovi scambi si leggeranno nel giorno della loro ora"
                        : "i nuovi scambi si leggeranno come quelli delle versioni precedenti"));
    return false;
  }
}

std::string TickColumns(TTickVerdicts verdicts) {
  std::string columns = "Tipo, Volume, Data, Prezzo";
  if (verdicts.Verdict) columns += ", VolPrima, Primo";
  if (verdicts.Day) columns += ", Giorno";
  return columns;
}

TTickColumns::TTickColumns(const db::Result& r)
    : tipo_(r.Require("Tipo")),
      volume_(r.Require("Volume")),
      data_(r.Require("Data")),
      prezzo_(r.Require("Prezzo")),
      volPrima_(r.IndexOf("VolPrima")),
      primo_(r.IndexOf("Primo")),
      giorno_(r.IndexOf("Giorno")) {}

void TTickColumns::Read(const db::Result& r, TBlockRT& row) const {
  row.Tipo = static_cast<std::uint8_t>(r.Int(tipo_));
  row.CumVolume = r.Int(volume_);
  row.Time = r.Float(data_);
  row.Last = r.Float(prezzo_);
  // As the live record has it: without the flag a jump inside a block-trade band would read
  // as a block trade the live chart never saw.
  row.InBand = InBlockTradeBand(row.Time) ? 1 : 0;
  row.RiseFrom = NotJudged;
  row.Start = 0;
  row.Day = 0;
  if (giorno_ >= 0 && !r.IsNull(giorno_) && IsStepDayOf(r.Int(giorno_), row.Time)) row.Day = r.Int(giorno_);
  if (volPrima_ < 0 || r.IsNull(volPrima_)) return;
  const Volume from = r.Int(volPrima_);
  // A verdict no step writes (a volume no market has, a rise from above the row) is none.
  if (!IsMarketVolume(from) || from > row.CumVolume) return;
  row.RiseFrom = from;
  row.Start = primo_ >= 0 && !r.IsNull(primo_) && r.Int(primo_) == 1 ? 1 : 0;
}

Volume TradeBoundOf(std::string_view code) {
  const std::int32_t i = FindSymbolIndex(code);
  return i >= 0 ? OneTradeBound(SymbolMaster[static_cast<std::size_t>(i)]) : MaxTradeVolume;
}

}  // namespace qv
