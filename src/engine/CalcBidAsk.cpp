// Volumes traded at the ask and at the bid, and the Heikin-Ashi candle of a bar.

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"
#include "TradeVerdict.h"

namespace qv {

namespace {

// A trade of unknown side lifts neither.
void AddSideVolume(TCalcClass& e, Volume tradeSize) {
  if (e.LastSide == TCalcClass::SideUnknown) return;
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
  // Without a bid and an ask of its day nothing tells the side.
  const std::int64_t day = RecordDayOf(row);
  LastSide = QuotesOfDay(row.Time, day) ? ClassifySide(row.Time, row.Last, day) : SideUnknown;
  AddSideVolume(*this, StoredTradeSize(row));
}

// A stored trade's size is its own rise as the tick reader concluded it (a row of an earlier
// version: its rise from the row before, the tick reader having cleared the prints): a fall
// restarts the count, a block jump outside a band is 0, and a day's first trade of an
// earlier version 1 (its rise tells nothing of the day). A row that carries its size keeps
// it.
Volume TCalcClass::StoredTradeSize(const TBlockRT& row) {
  // A volume no market reaches leaves the count as it was.
  if (!IsMarketVolume(row.CumVolume)) return IsMarketTrade(row.TradeSize) ? row.TradeSize : 0;
  const TRecordRise step = RiseOf(row, bidAskPrevCum_ >= 0 ? bidAskPrevCum_ : row.CumVolume);
  bidAskPrevCum_ = row.CumVolume;
  const std::int64_t day = RecordDayOf(row);
  const bool dayFirst = day != bidAskDay_;
  bidAskDay_ = day;
  if (row.TradeSize > 0) return IsMarketTrade(row.TradeSize) ? row.TradeSize : 0;
  if (dayFirst && row.RiseFrom < 0) return 1;
  return step.Rise >= 0 && IsOrdinaryTrade(step.Rise, BlockTrade, row.InBand != 0, MaxTradeVolume) ? step.Rise : 0;
}

// A live trade's size is the one the source step gave it (a block trade none). A replayed
// row, which the tick reader judged, carries the rise it concluded instead.
Volume TCalcClass::LiveTradeSize(const TBlockRT& row) {
  if (row.IsBlockTrade != 0) return 0;
  if (row.TradeSize > 0 || row.RiseFrom < 0) return IsMarketTrade(row.TradeSize) ? row.TradeSize : 0;
  const Volume own = row.CumVolume - row.RiseFrom;
  return own >= 0 && IsOrdinaryTrade(own, BlockTrade, row.InBand != 0, MaxTradeVolume) ? own : 0;
}

void TCalcClass::AddBidAskLiveTick(const TBlockRT& row) {
  LastSide = LiveSide(row);
  AddSideVolume(*this, LiveTradeSize(row));
}

void TCalcClass::CalcHeikinAshi(std::int32_t i, bool openBar) {
  HAOpen[i] = i <= 1 ? BarOpen[i] : (HAOpen[i - 1] + HAClose[i - 1]) / 2;
  HAClose[i] = openBar ? BarClose[i] : (BarOpen[i] + BarHigh[i] + BarLow[i] + BarClose[i]) / 4;
  HAHigh[i] = std::max({BarHigh[i], HAOpen[i], HAClose[i]});
  HALow[i] = std::min({HAOpen[i], HAClose[i], BarLow[i]});
}

}  // namespace qv
