// Line intake: stored rows and live trades become points.

#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"
#include "TradeVerdict.h"

namespace qv {

namespace {

// A quote within this margin (about 10.4 ms) of the trade does not decide its side.
constexpr double QuoteTimeMargin = 1.2e-7;

}  // namespace

void TCalcClass::AddLineHistRow(const TBlockRT& row) {
  BlockTradeFlag = false;
  const bool quote = row.Tipo == 0 || row.Tipo == 1;
  if (!(quote ? IsUsableRecord(row) : IsUsableTrade(row))) {
    TraceOnce(TraceOnceKind::BadRecord,
              "TCalcClass.AddLineHistRow : row without a valid price, time or volume skipped");
    return;
  }
  if (quote) {
    (row.Tipo == 0 ? LastBid : LastAsk).Take(row.Last, row.Time);
    return;
  }
  TakeLineTrade(row, false);
}

void TCalcClass::AddLineLiveTick(const TBlockRT& row) {
  BlockTradeFlag = false;
  if (!IsUsableTrade(row)) {
    TraceOnce(TraceOnceKind::BadRecord,
              "TCalcClass.AddLineLiveTick : trade without a valid price, time or volume skipped");
    return;
  }
  TakeLineTrade(row, true);
}

// The cumulative-volume checks of a record as the step that judged it concluded: the move
// to where its rise starts is no trade, a fall, a block jump outside a band or a rise that
// would open too many bars is no point.
void TCalcClass::TakeLineTrade(const TBlockRT& row, bool live) {
  const std::int32_t i = PointCount - 1;
  // Today is the instrument's trading day: a session across midnight opens its day the
  // evening before or ends it the morning after. Whole dates are compared, not only the day
  // of the year.
  if (i < 0) {
    firstPointDate_ = RecordDayOf(row);
    FirstPointDay = static_cast<std::int16_t>(calcdate::DayOfYear(static_cast<DateTime>(firstPointDate_)));
    if (firstPointDate_ == TradingDayOf(Now())) TodayFirstPoint = 0;
    AppendPoint(row, live);
    return;
  }
  if (TodayFirstPoint == -1 && RecordDayOf(row) != firstPointDate_) TodayFirstPoint = PointCount;

  const TRecordRise step = RiseOf(row, ArTotVolume[i]);
  if (step.Moved != 0) {
    AddToVolumeTotal(step.Moved < 0 ? VolumeDropTotal : VolumeSkipTotal, step.Moved < 0 ? -step.Moved : step.Moved);
    MoveNewestCum(i, ArTotVolume[i] + step.Moved);
  }
  const Volume d = step.Rise;
  if (d < 0) {
    AddToVolumeTotal(VolumeDropTotal, -d);
    MoveNewestCum(i, row.CumVolume);
  } else if (!(d < BlockTrade || row.InBand != 0)) {
    AddToVolumeTotal(VolumeSkipTotal, d);
    MoveNewestCum(i, row.CumVolume);
    BlockTradeVolume = d;
    BlockTradeFlag = true;
  } else if (OpensTooManyBars(row.CumVolume, live ? "AddLineLiveTick" : "AddLineHistRow")) {
    AddToVolumeTotal(VolumeSkipTotal, d);
    lineLeftOut_.Add(d);
    MoveNewestCum(i, row.CumVolume);
  } else {
    AppendPoint(row, live);
  }
}

void TCalcClass::MoveNewestCum(std::int32_t i, Volume cum) {
  ArTotVolume[i] = cum;
  studyCum_[i] = cum - lineLeftOut_.Under(cum);
}

void TCalcClass::AppendPoint(const TBlockRT& row, bool live) {
  MakeRoom();
  const std::int32_t k = PointCount - 1;
  PointIndex[k] = PointCount;
  ArTotVolume[k] = row.CumVolume;
  studyCum_[k] = row.CumVolume - lineLeftOut_.Under(row.CumVolume);
  PointPrice[k] = row.Last;
  PointTime[k] = row.Time;
  LastPrice = row.Last;
  LastTime = row.Time;
  if (live) {
    if (IsMarketPrice(row.High)) LastHigh = row.High;
    if (IsMarketPrice(row.Low)) LastLow = row.Low;
  }
  SetPointVolumeAndBPV(k);
  PointBVPRT[k] = PointBPV[k];
  PointBVPRT2[k] = PointBPV[k];
  PointVolume[k] = TickVolume;
  const std::int64_t day = live ? 0 : RecordDayOf(row);
  const bool sideKnown = live || QuotesOfDay(row.Time, day);
  LastSide = !sideKnown ? SideUnknown : live ? LiveSide(row) : ClassifySide(row.Time, row.Last, day);
  PointSide[k] = static_cast<std::uint8_t>(LastSide);
  if (SideKnownFrom < 0 && sideKnown) SideKnownFrom = k;
  if (!sideKnown) unknownSideAt_ = k;
  PointFromHistory = !live;

  CalcAccelerazione();
  CalcSomma30Minuti();
  CalcPressBook();
  CalcolaNewBarLinea();
  if (bvpRealtimeOn_[0]) CalcBVPRT();
  if (bvpRealtimeOn_[1]) CalcBVPRT2();
  ColourPoint(k);
  TrackDifMM(k);
  if (!Slim) AddPointToLineHistograms();
}

void TCalcClass::SetPointVolumeAndBPV(std::int32_t k) {
  if (k == 0) {
    if (BarSize > 0) {
      BarVolumeBase = ArTotVolume[0] / BarSize * BarSize;
    } else if (UsesBarSize()) {
      TraceOnce(TraceOnceKind::BarSize, "TCalcClass.AppendPoint : BarSize 0, bars start at volume 0");
    }
    TickVolume = ArTotVolume[0] - BarVolumeBase;
    PointBPV[0] = LastPrice;
    return;
  }
  TickVolume = ArTotVolume[k] - ArTotVolume[k - 1];
  if (BPVTodayStarted || TodayFirstPoint < 0) {
    // Weighed by the volume the studies count: a refused rise that persists in the source's
    // cumulative volume would otherwise outweigh every later trade.
    const double bpv = (static_cast<double>(studyCum_[k - 1]) * PointBPV[k - 1] +
                        static_cast<double>(StudyV(k)) * LastPrice) /
                       static_cast<double>(studyCum_[k]);
    // A cumulative volume of 0 gives no average: the previous one stands.
    PointBPV[k] = std::isfinite(bpv) ? bpv : PointBPV[k - 1];
  } else {
    BPVTodayStarted = true;
    PointBPV[k] = LastPrice;
  }
}

void TCalcClass::ColourPoint(std::int32_t k) {
  if (PointPrice[k] > PointMM[k])
    PointColour[k] = clLime;
  else if (PointPrice[k] == PointMM[k])
    PointColour[k] = clWhite;
  else
    PointColour[k] = clRed;
}

void TCalcClass::TrackDifMM(std::int32_t k) {
  if (PointMMToday[k] == 0) return;
  const double dif = PointPrice[k] - PointMMToday[k];
  if (dif > DifMMHigh) DifMMHigh = dif;
  if (dif < DifMMLow) DifMMLow = dif;
  HasDifMM = true;
}

// Days are trading days: quotes of the evening before count for a trade after midnight of
// the same trading day. A quote row carries no day of its own; its time tells it.
bool TCalcClass::QuotesOfDay(DateTime time, std::int64_t tradeDay) const {
  if (!(LastBid.Time > 0 && LastAsk.Time > 0)) return false;
  const std::int64_t day = tradeDay != 0 ? tradeDay : TradingDayOf(time);
  return TradingDayOf(LastBid.Time) == day && TradingDayOf(LastAsk.Time) == day;
}

// The quotes before the last ones count only when of the trade's day: those of an earlier
// day are as none, so that a day's trades take the sides they take when it is read alone.
std::int32_t TCalcClass::ClassifySide(DateTime time, double price, std::int64_t tradeDay) const {
  if (FloatLE(price, LastBid.Price) && time > LastBid.Time + QuoteTimeMargin) return 0;
  if (FloatGE(price, LastAsk.Price) && time > LastAsk.Time + QuoteTimeMargin) return 1;
  const std::int64_t day = tradeDay != 0 ? tradeDay : TradingDayOf(time);
  const auto ofDay = [this, day](DateTime t) { return t > 0 && TradingDayOf(t) == day; };
  const bool bidOfDay = ofDay(LastBid.PrevTime), askOfDay = ofDay(LastAsk.PrevTime);
  const double prevBid = bidOfDay ? LastBid.PrevPrice : 0, prevBidTime = bidOfDay ? LastBid.PrevTime : 0;
  const double prevAsk = askOfDay ? LastAsk.PrevPrice : 0, prevAskTime = askOfDay ? LastAsk.PrevTime : 0;
  if ((FloatGE(prevBidTime, prevAskTime) || FloatNE(prevBid, prevAsk)) && FloatLE(price, prevBid)) return 0;
  if ((FloatGE(prevAskTime, prevBidTime) || FloatNE(prevAsk, prevBid)) && FloatGE(price, prevAsk)) return 1;
  return 0;
}

}  // namespace qv
