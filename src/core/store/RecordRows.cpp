/*
 * Turns the shared market records into TRecordRow values for the recorder's four tables. Trades
 * and quote changes become REALTIME rows that differ by Tipo. The bar state of series 1 to 3, read
 * through BarOf, becomes a row of that series' bar table.
 */
#include "store/RecordRows.h"

#include "store/BarSteps.h"

namespace qv {

// The last return covers a value outside the four enumerators, which the switch has no case for.
const char* TableName(RecTable table) {
  switch (table) {
    case RecTable::Realtime: return "REALTIME";
    case RecTable::Barrett: return "barrett";
    case RecTable::BarreA: return "barreA";
    case RecTable::BarreB: return "barreB";
  }
  return "REALTIME";
}

// Series 1 maps to Barrett and 2 to BarreA; any other value, 0 or 4 included, maps to BarreB, so
// callers check the range first.
RecTable BarTable(int series) {
  return series == 1 ? RecTable::Barrett : series == 2 ? RecTable::BarreA : RecTable::BarreB;
}

TRecordRow TickRow(const TBlockRT& block) {
  TRecordRow r;
  r.Table = RecTable::Realtime;
  r.CodIB = block.CodDB;
  r.Tipo = 2;
  r.Data = block.Time;
  r.Prezzo = block.Last;
  r.Volume = block.CumVolume;
  r.VolPrima = block.RiseFrom;
  r.Primo = block.Start;
  r.Giorno = block.Day;
  return r;
}

TRecordRow QuoteRow(const TBlockBA& quote) {
  TRecordRow r;
  r.Table = RecTable::Realtime;
  r.CodIB = quote.CodDB;
  // An ask gives Tipo 1 and a bid 0. VolPrima keeps its default -1 and Giorno 0, so a quote row
  // stores NULL in both.
  r.Tipo = quote.LastQuoteIsAsk ? 1 : 0;
  r.Data = quote.LastQuoteTime;
  r.Prezzo = quote.LastQuotePrice;
  r.Volume = 0;
  return r;
}

TRecordRow ClosedBarRow(const TBlockRT& block, int series) {
  const TBarState& b = BarOf(block, series);
  TRecordRow r;
  r.Table = BarTable(series);
  r.CodIB = block.CodDB;
  r.OP = b.Open;
  r.HI = b.High;
  r.LO = b.Low;
  r.CL = b.Close;
  r.Data = b.Time;
  return r;
}

TRecordRow FillerBarRow(const TBlockRT& block, int series) {
  const TBarState& b = BarOf(block, series);
  TRecordRow r;
  r.Table = BarTable(series);
  r.CodIB = block.CodDB;
  // A filler bar has all four prices equal to StartPrice, e.g. OP = HI = LO = CL = 12.5.
  r.OP = r.HI = r.LO = r.CL = b.StartPrice;
  r.Data = b.StartTime;
  return r;
}

}  // namespace qv
