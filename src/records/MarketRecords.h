#pragma once
// Plain market-data records shared by core, engine and charts. No behaviour, no Qt.
// Volumes and volume sums are 64-bit everywhere: a busy future's cumulative day volume
// overflows 32 bits within weeks of summing.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

using DateTime = double;  // days since 1899-12-30, time of day as the fraction
using Volume = std::int64_t;

// TBlockRT::RiseFrom of a record no step judged.
inline constexpr Volume NotJudged = -1;

// Contract lists; also the security type handed to the workstation.
enum class ContrType : std::uint8_t {
  Stocks,
  Options,
  Futures,
  EOD_Commodities,
  EOD_Forex,
  EOD_AzionariEU,
  EOD_Azionari_Asia,
  EOD_Azionari_Nord_Sud_America,
  EOD_Azionari_USA,
  EOD_Indici_MSCI,
  EOD_Bonds,
  EOD_future,
  EOD_azionari_ITA,
  All
};

// One instrument of the master table Anagrafica.
struct TRecSymbol {
  std::string CodDB;
  std::string Descr;
  std::string LinkIB;
  std::uint8_t ReqToIB = 0;
  std::string MercIB;
  std::uint8_t SecIB = 0;  // a ContrType value
  std::string CurIB;
  std::string ScadIB;
  std::string LinkVisualTrader;
  std::string LinkWeBank;
  Volume BlockTrade = 0;
  Volume BarreTT = 0;
  Volume BarreA = 0;
  Volume BarreB = 0;
  double Overshooting = 0;
  double OvershootingB = 0;
  double DecayMM = 0;
  double DecayPress = 0;
  std::int32_t BarreMM = 0;
  std::uint8_t Subscribed = 0;
  std::int32_t SecIndVolumi = 0;
  std::int32_t NumDecimali = 0;
  Volume PressBook = 0;
  DateTime OraOpen1 = 0, OraOpen2 = 0;
  DateTime OraClose1 = 0, OraClose2 = 0;
  DateTime SessionOpen = 0;   // min(OraOpen1, OraOpen2)
  DateTime SessionClose = 0;  // max(OraClose1, OraClose2)
  double Tick = 0;
  std::string Multiplier;
};

// Running state of one constant-volume bar series.
struct TBarState {
  std::int32_t BarCount = 0;
  Volume Carry = 0;
  Volume BarSize = 0;
  Volume VolumeBase = 0;
  std::int32_t NewBars = 0;
  std::int32_t PrevNewBars = 0;
  double Open = 0, High = 0, Low = 0, Close = 0;
  DateTime Time = 0;
  double StartPrice = 0;
  DateTime StartTime = 0;
};

// One trade (live, updated in place) or one stored row (history, a fresh copy).
struct TBlockRT {
  std::string CodDB;
  std::string LinkIB;
  DateTime Time = 0;
  double Open = 0;
  double High = 0;
  double Low = 0;
  double Last = 0;
  double VSI = 0;
  std::uint8_t Tipo = 0;  // live: 1 buyer-initiated, 0 otherwise; stored tick: 0 bid, 1 ask, 2 trade
  Volume LastSize = 0;
  Volume CumVolume = 0;
  Volume VolumeCorrection = 0;
  Volume BlockVolume = 0;
  Volume TradeSize = 0;
  std::uint8_t IsBlockTrade = 0;
  Volume PrevCumVolume = 0;
  // What the step that judged the record concluded, for every intake after it: the source
  // step for a live trade, the store's tick reader for a stored one. RiseFrom is the day's
  // volume the record's own rise starts from (a block trade's too, which carries no size);
  // an intake that stands elsewhere moves there first, and that move is no trade (down: a
  // fall the step did not dispatch; up: volume taken whole, traded while nobody listened).
  // NotJudged: the record rises from the intake's own level (a row of an earlier version,
  // which the tick reader cleared of its prints). Start: the day's or the start's first
  // trade, taken whole: the day's volume was RiseFrom before it, whatever an intake counted.
  Volume RiseFrom = NotJudged;
  std::uint8_t Start = 0;
  // The record's trading day as a serial day (TradingDay.h), as the step judged it; 0: not
  // judged, its time's day.
  std::int64_t Day = 0;
  TBarState Bars[3];  // series 1, 2, 3: BarreTT, BarreA, BarreB
  double OpenEx = 0;
  double OpenEx2 = 0;
  double CloseEx = 0;
  double CloseEx2 = 0;
  double HighEx = 0;
  double LowEx = 0;
  std::uint8_t InBand = 0;
  double VWap = 0;
};

// Best bid and ask of one instrument.
struct TBlockBA {
  std::string CodDB;
  double Ask = 0, PrevAsk = 0;
  double Bid = 0, PrevBid = 0;
  DateTime AskTime = 0, PrevAskTime = 0;
  DateTime BidTime = 0, PrevBidTime = 0;
  Volume AskSize = 0, BidSize = 0;
  std::uint8_t LastTradeAtAsk = 0;
  std::uint8_t LastQuoteIsAsk = 0;
  DateTime LastQuoteTime = 0;
  double LastQuotePrice = 0;
};

}  // namespace qv
