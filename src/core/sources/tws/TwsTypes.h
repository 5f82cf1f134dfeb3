#pragma once
// Records and codes of the workstation connection, named as the adapter knows them.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::tws {

enum TIABConnection : int { twsClosed = 0, twsConnecting = 1, twsReady = 2, twsFailed = 3 };

// Tick types the adapter reads; the others pass through as plain numbers.
enum TIABTickType : int {
  ttBidSize = 0,
  ttBid = 1,
  ttAsk = 2,
  ttAskSize = 3,
  ttLast = 4,
  ttLastSize = 5,
  ttHigh = 6,
  ttLow = 7,
  ttRtVolume = 48,
};

// Security types in the platform's order; the master record's SecIB byte holds one.
enum TIABSecurityType : std::uint8_t {
  stStock, stOption, stFuture, stIndex, stFutOpt, stCash, stBag, stBond, stIOp, stCFD,
  stFund, stCmdty, stCrypto, stConFut, stFutConFut, stWar, stNews, stAll
};
// The wire text of a security type; unknown values give "".
std::string_view SecurityTypeText(std::uint8_t type);

// The bar sizes a history request can name, by index 0..15.
std::string_view BarSizeText(std::uint8_t index);

// The contract of a request, kept like the platform's default order.
struct TTwsOrder {
  std::string Symbol;
  std::string LocalSymbol;
  std::string Exchange;
  std::string Expiry;
  std::string Currency;
  std::string Multiplier;
  std::string Right;
  double Strike = 0;
  std::uint8_t SecurityType = stStock;
  double AuxPrice = 0;
  double Price = 0;
  std::int32_t Quantity = 0;
};

// One historical bar; the closing call of a request carries "finished-<start>-<end>" as Date.
struct TIABHistoricalChartData {
  std::string Date;
  double Open = 0, High = 0, Low = 0, Close = 0;
  double WAP = 0;
  double Volume = 0;
  std::int32_t BarCount = 0;
  bool HasGaps = false;
};

}  // namespace qv::tws
