#pragma once
// The ISTO rows of one day rebuilt from its stored trades: the volume traded at each
// price, in order of first appearance, and the marker rows that carry the sessions' open
// and close prices. Plain C++: the rebuild writes what it holds.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "IntakeBounds.h"
#include "MarketRecords.h"

namespace qv {

class TIstoDayBuilder {
 public:
  // The marker columns, in the order they are checked.
  enum class MarkerColumn : std::uint8_t { OP1, OP2, CL1, CL2 };
  struct Marker {
    MarkerColumn Column;
    double Price;  // rounded to 4 decimals
  };
  struct Level {
    double Price;
    Volume Vol;
  };

  explicit TIstoDayBuilder(const TRecSymbol& symbol);

  // One trade of the day, oldest first, as the store's tick reader gives it: Time, Last,
  // CumVolume (the day's cumulative volume), InBand (its time lies in a block-trade band)
  // and its verdict (RiseFrom, Start).
  void AddTrade(const TBlockRT& trade);
  // After the last trade: the closing markers not reached take the last trade's price.
  void Finish();

  bool HasTrade() const { return hasTrade_; }
  std::vector<Marker> Markers;  // in the order they were reached
  std::vector<Level> Levels;

 private:
  // The markers the trade reaches, and the price the closing markers not reached take.
  void TakePrice(const TBlockRT& trade);
  void CheckMarkers(const TBlockRT& trade);
  void AddMarker(MarkerColumn column, double price);
  void AddVolume(double price, Volume v);

  TRecSymbol symbol_;
  Volume blockTrade_;
  // OraOpen1, OraOpen2, OraClose1, OraClose2, ms from the midnight that begins the trading day
  std::array<std::int64_t, 4> markerMs_;
  std::array<bool, 4> markerDone_{};
  std::map<double, std::size_t> levelOf_;  // price -> index in Levels
  bool hasTrade_ = false;
  Volume prevVolume_ = 0;  // the day's volume at the trade before (hasLevel_)
  bool hasLevel_ = false;
  double lastPrice_ = 0;
};

}  // namespace qv
