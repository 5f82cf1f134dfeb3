#include "storeengine/IstoDayBuilder.h"

#include <cmath>

#include "EngineDates.h"
#include "FloatCompare.h"
#include "IntakeBounds.h"
#include "TradeVerdict.h"
#include "TradingDay.h"

namespace qv {

namespace {

// x rounded to the nearest 1/10000, halves to even as the exchange files have it.
double Round4(double x) { return std::nearbyint(x * 10000) / 10000; }

}  // namespace

namespace {

// The markers' session times from the midnight that begins the trading day.
std::array<std::int64_t, 4> MarkerMs(const TRecSymbol& symbol) {
  const TSessionMs s =
      SessionMs(symbol, calcdate::TimeOfDayMs(symbol.OraOpen1), calcdate::TimeOfDayMs(symbol.OraClose1),
                calcdate::TimeOfDayMs(symbol.OraOpen2), calcdate::TimeOfDayMs(symbol.OraClose2));
  return {s.Open1, s.Open2, s.Close1, s.Close2};
}

}  // namespace

TIstoDayBuilder::TIstoDayBuilder(const TRecSymbol& symbol)
    : symbol_(symbol), blockTrade_(MasterVolume(symbol.BlockTrade)), markerMs_(MarkerMs(symbol)) {}

void TIstoDayBuilder::AddTrade(const TBlockRT& trade) {
  // A stored row with a time, price or volume no market has is no trade.
  if (!IsUsableTrade(trade)) return;
  // The trade's own rise as the tick reader concluded it; a row of an earlier version rises
  // from the row before.
  const Volume delta = hasLevel_ ? RiseOf(trade, prevVolume_).Rise : 0;
  prevVolume_ = trade.CumVolume;
  hasLevel_ = true;
  TakePrice(trade);
  if (!hasTrade_) {
    hasTrade_ = true;
    AddVolume(trade.Last, OpeningVolume(trade));
    return;
  }
  // A fall adds nothing; neither does a jump of BlockTrade or more outside a band.
  if (delta > 0 && IsOrdinaryTrade(delta, blockTrade_, trade.InBand != 0, MaxTradeVolume)) AddVolume(trade.Last, delta);
}

void TIstoDayBuilder::TakePrice(const TBlockRT& trade) {
  CheckMarkers(trade);
  lastPrice_ = trade.Last;
}

void TIstoDayBuilder::CheckMarkers(const TBlockRT& trade) {
  // Where the trade stands in its trading day: the evening before below 0, the morning after
  // past a day, where a session crosses midnight.
  std::int64_t t = calcdate::TimeOfDayMs(trade.Time);
  if (CrossesMidnight(symbol_)) {
    const std::int64_t day = trade.Day != 0 ? trade.Day : TradingDay(symbol_, trade.Time);
    t = calcdate::ToMs(trade.Time) - day * calcdate::MSecsPerDay;
  }
  for (std::size_t m = 0; m < markerMs_.size(); ++m) {
    if (markerDone_[m] || t < markerMs_[m]) continue;
    AddMarker(static_cast<MarkerColumn>(m), trade.Last);
  }
}

void TIstoDayBuilder::AddMarker(MarkerColumn column, double price) {
  markerDone_[static_cast<std::size_t>(column)] = true;
  Markers.push_back(Marker{column, Round4(price)});
}

void TIstoDayBuilder::Finish() {
  if (!hasTrade_) return;
  for (MarkerColumn m : {MarkerColumn::CL1, MarkerColumn::CL2})
    if (!markerDone_[static_cast<std::size_t>(m)]) AddMarker(m, lastPrice_);
}

void TIstoDayBuilder::AddVolume(double price, Volume v) {
  // Levels lie more than the tolerance apart, so at most two are near a price; the
  // older one takes it, as a walk in order of appearance would find it.
  std::size_t best = Levels.size();
  for (auto it = levelOf_.lower_bound(price - 2 * FloatTolerance);
       it != levelOf_.end() && it->first <= price + 2 * FloatTolerance; ++it)
    if (FloatEQ(it->first, price) && it->second < best) best = it->second;
  if (best < Levels.size()) {
    Levels[best].Vol += v;
    return;
  }
  levelOf_.emplace(price, Levels.size());
  Levels.push_back(Level{price, v});
}

}  // namespace qv
