#include "store/StoredTickRows.h"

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

constexpr int HasVolPrima = 1, HasPrimo = 2;

// Which of the two verdict columns REALTIME has.
int TickVerdictColumns(db::Connection& c) {
  // Table names are stored in lower case on the servers the program works with.
  db::Statement st = c.Prepare(
      "SELECT LOWER(COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
      "AND LOWER(TABLE_NAME) = 'realtime' AND LOWER(COLUMN_NAME) IN ('volprima', 'primo')");
  db::Result r = st.Query();
  int has = 0;
  while (r.Next()) has |= r.Text(0) == "volprima" ? HasVolPrima : HasPrimo;
  return has;
}

}  // namespace

bool HasTickVerdicts(db::Connection& c) { return TickVerdictColumns(c) == (HasVolPrima | HasPrimo); }

bool AddTickVerdicts(db::Connection& c) {
  try {
    const int has = TickVerdictColumns(c);
    if (has == (HasVolPrima | HasPrimo)) return true;
    // Only the missing ones, in the form MySQL speaks too (it has no "IF NOT EXISTS" here).
    std::string alter = "ALTER TABLE REALTIME";
    if (!(has & HasVolPrima)) alter += " ADD COLUMN VolPrima BIGINT NULL";
    if (!(has & HasPrimo)) alter += std::string(has & HasVolPrima ? "" : ",") + " ADD COLUMN Primo TINYINT NULL";
    c.Execute(alter);
    return HasTickVerdicts(c);
  } catch (const db::DbError& e) {
    WriteTrace(std::string("TQVDatabase.Connect : colonne VolPrima e Primo non aggiunte a REALTIME (") + e.what() +
               "): i nuovi scambi si leggeranno come quelli delle versioni precedenti");
    return false;
  }
}

std::string TickColumns(bool verdicts) {
  return verdicts ? "Tipo, Volume, Data, Prezzo, VolPrima, Primo" : "Tipo, Volume, Data, Prezzo";
}

TTickColumns::TTickColumns(const db::Result& r)
    : tipo_(r.Require("Tipo")),
      volume_(r.Require("Volume")),
      data_(r.Require("Data")),
      prezzo_(r.Require("Prezzo")),
      volPrima_(r.IndexOf("VolPrima")),
      primo_(r.IndexOf("Primo")) {}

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
