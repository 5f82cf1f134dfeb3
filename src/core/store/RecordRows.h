#pragma once
// The rows the recorder writes: ticks and quotes to REALTIME, closed and filler bars to
// barrett, barreA and barreB. Built on the dispatching thread from the shared records,
// written later by the writer thread.

#include <cstdint>
#include <string>

#include "MarketRecords.h"

namespace qv {

enum class RecTable : std::uint8_t { Realtime, Barrett, BarreA, BarreB };
inline constexpr int RecTableCount = 4;

struct TRecordRow {
  RecTable Table = RecTable::Realtime;
  std::string CodIB;
  DateTime Data = 0;
  // REALTIME
  std::int32_t Tipo = 0;
  double Prezzo = 0;
  std::int64_t Volume = 0;
  // A trade's verdict (TBlockRT::RiseFrom and Start): -1 for a quote, NULL in the table.
  std::int64_t VolPrima = -1;
  std::int32_t Primo = 0;
  // The trade's trading day (TBlockRT::Day); 0, NULL in the table, where it has none.
  std::int64_t Giorno = 0;
  // bars
  double OP = 0, HI = 0, LO = 0, CL = 0;
};

// The table name as the insert statements write it.
const char* TableName(RecTable table);
// The bar table of series 1, 2, 3.
RecTable BarTable(int series);

// A trade: Tipo 2, its time, price, the day's cumulative volume after it and the verdict
// of the step that dispatched it.
TRecordRow TickRow(const TBlockRT& block);
// A quote change: Tipo 1 ask or 0 bid, its time and price, volume 0.
TRecordRow QuoteRow(const TBlockBA& quote);
// The closed bar of the series as the state holds it.
TRecordRow ClosedBarRow(const TBlockRT& block, int series);
// A one-trade bar, flat at the state's StartPrice and StartTime.
TRecordRow FillerBarRow(const TBlockRT& block, int series);

}  // namespace qv
