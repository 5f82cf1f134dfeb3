// Volumes traded at the ask and at the bid, and the Heikin-Ashi candle of a bar.

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"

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
  // Before a bid and an ask nothing tells the side.
  LastSide = QuotesSeen() ? ClassifySide(row.Time, row.Last) : SideUnknown;
  AddSideVolume(*this, StoredTradeSize(row));
}

// Stored rows carry the day's cumulative volume only: a trade's size is its rise, by the
// live intake's rules (a day's first trade 1, a fall restarts the count, a block jump
// outside a band or a rise past one trade of the instrument 0; a fall gives back first the
// refused rises it undoes). A day's first row is judged too, against the trade before it:
// a source that carries its volume over the night makes a print there a rise like any
// other, and the day's first trade is the first row after it. A row that carries its size
// keeps it.
Volume TCalcClass::StoredTradeSize(const TBlockRT& row) {
  // A volume no market reaches leaves the count as it was.
  if (!IsMarketVolume(row.CumVolume)) return IsOneTrade(row.TradeSize, TradeBound) ? row.TradeSize : 0;
  Volume level = bidAskPrevCum_;
  bidAskPrevCum_ = row.CumVolume;
  Volume jump = 0;
  bool refused = false;
  if (level >= 0) {
    bidAskRefused_.GiveBack(level, row.CumVolume);
    jump = row.CumVolume - level;
    refused = jump > TradeBound;
    if (refused) HoldRefused(bidAskRefused_, jump, "AddBidAskHistRow");
  }
  const std::int64_t day = calcdate::DayNumber(row.Time);
  if (row.TradeSize > 0) {
    bidAskDay_ = day;
    return IsOneTrade(row.TradeSize, TradeBound) ? row.TradeSize : 0;
  }
  if (refused) return 0;
  if (day != bidAskDay_) {
    bidAskDay_ = day;
    return 1;
  }
  if (jump < 0) return 0;
  return IsOrdinaryTrade(jump, BlockTrade, row.InBand != 0, TradeBound) ? jump : 0;
}

// The source's trade size: a size past one trade of the instrument, or a block jump past it,
// counts nothing and is held; a fall of the source's volume before a later trade gives back
// what it undoes (the feed corrected the print). The source step dispatches the record that
// corrects a print as the trade it reports, so a trade counts its own size.
Volume TCalcClass::LiveTradeSize(const TBlockRT& row) {
  const Volume prev = bidAskLiveCum_;
  bidAskLiveCum_ = IsMarketVolume(row.CumVolume) ? row.CumVolume : -1;
  if (prev < 0 || bidAskLiveCum_ < 0) {
    bidAskLiveRefused_ = {};
    return IsOneTrade(row.TradeSize, TradeBound) ? row.TradeSize : 0;
  }
  Volume level = prev;
  if (row.IsBlockTrade != 0) {
    bidAskLiveRefused_.GiveBack(level, row.CumVolume);
    if (row.CumVolume - level > TradeBound) HoldRefused(bidAskLiveRefused_, row.CumVolume - level, "AddBidAskLiveTick");
    return 0;
  }
  const Volume size = row.TradeSize;
  if (!IsMarketVolume(size)) return 0;  // no size a trade has
  // The source's volume before this trade lies below the last one seen: it fell meanwhile.
  const Volume before = row.CumVolume - row.TradeSize;
  if (before < prev) bidAskLiveRefused_.GiveBack(level, before);
  if (IsOneTrade(size, TradeBound)) return size;
  if (size > TradeBound) HoldRefused(bidAskLiveRefused_, size, "AddBidAskLiveTick");
  return 0;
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
