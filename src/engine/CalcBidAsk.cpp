// Volumes traded at the ask and at the bid, and the Heikin-Ashi candle of a bar.

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

namespace qv {

namespace {

void AddSideVolume(TCalcClass& e, Volume tradeSize) {
  (e.LastSide == 1 ? e.AskVolume : e.BidVolume) += static_cast<double>(tradeSize);
}

}  // namespace

void TCalcClass::AddBidAskHistRow(const TBlockRT& row) {
  if (!IsUsableRecord(row)) {
    TraceOnce(TraceOnceKind::BadRecord, "TCalcClass.AddBidAskHistRow : row without a valid price or time skipped");
    return;
  }
  if (row.Tipo == 0 || row.Tipo == 1) {
    (row.Tipo == 0 ? LastBid : LastAsk).Take(row.Last, row.Time);
    return;
  }
  LastSide = ClassifySide(row.Time, row.Last);
  AddSideVolume(*this, StoredTradeSize(row));
}

// Stored rows carry the day's cumulative volume only: a trade's size is its rise, by the
// live intake's rules (a day's first trade 1, a fall restarts the count, a block jump
// outside a band or a rise past one trade of the instrument 0). A row that carries its size
// keeps it.
Volume TCalcClass::StoredTradeSize(const TBlockRT& row) {
  // A volume no market reaches leaves the count as it was.
  if (!IsMarketVolume(row.CumVolume)) return IsOneTrade(row.TradeSize, TradeBound) ? row.TradeSize : 0;
  const std::int64_t day = calcdate::DayNumber(row.Time);
  const Volume prev = bidAskPrevCum_;
  const bool firstOfDay = day != bidAskPrevDay_;
  bidAskPrevDay_ = day;
  bidAskPrevCum_ = row.CumVolume;
  if (row.TradeSize > 0) return IsOneTrade(row.TradeSize, TradeBound) ? row.TradeSize : 0;
  if (firstOfDay) return 1;
  const Volume jump = row.CumVolume - prev;
  if (jump < 0) return 0;
  return IsOrdinaryTrade(jump, BlockTrade, row.InBand != 0, TradeBound) ? jump : 0;
}

// The source's trade size; a size no trade of the instrument has counts nothing.
void TCalcClass::AddBidAskLiveTick(const TBlockRT& row) {
  LastSide = row.Tipo;
  AddSideVolume(*this, IsOneTrade(row.TradeSize, TradeBound) ? row.TradeSize : 0);
}

void TCalcClass::CalcHeikinAshi(std::int32_t i, bool openBar) {
  HAOpen[i] = i <= 1 ? BarOpen[i] : (HAOpen[i - 1] + HAClose[i - 1]) / 2;
  HAClose[i] = openBar ? BarClose[i] : (BarOpen[i] + BarHigh[i] + BarLow[i] + BarClose[i]) / 4;
  HAHigh[i] = std::max({BarHigh[i], HAOpen[i], HAClose[i]});
  HALow[i] = std::min({HAOpen[i], HAClose[i], BarLow[i]});
}

}  // namespace qv
