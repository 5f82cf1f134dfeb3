// The period-profile intake: stored "Isto" rows, stored trades of today and live trades
// fill the profile slots of the volume-profile charts. The members share the slot opening,
// the cumulative-volume checks and the live statistics; each keeps its own period key,
// its own way of merging stored rows, of taking session-price rows and of capturing the
// session prices from trades.

#include <algorithm>
#include <cmath>

#include "EngineDates.h"
#include "EngineLimits.h"
#include "TCalcClass.h"
#include "TradeVerdict.h"

namespace qv {

namespace {

enum class PeriodKey : std::uint8_t {
  ExactData,  // the row's Time equals the slot's Data (the five-day rows)
  Date,       // the same date
  Week,       // the same ISO 8601 week number, whatever the year
  Month,      // the same month number, whatever the year
  Hour,       // the same clock hour of the same day
};

// How a stored row of the same period joins the slot's levels.
enum class RowMerge : std::uint8_t {
  Append,             // a new level without searching (day rows are one price each)
  Search,             // added to the level of its price, else appended; LastPrice on append
  SearchKeepLastPrice // as Search, but an appended level leaves LastPrice alone
};

// How a session-price row (volume < 0) of the same period sets OP1, OP2, CL1, CL2.
enum class SessionRows : std::uint8_t {
  OverwriteWithData,  // every non-zero value, and Data := the row's Time (as at the opening)
  Overwrite,          // every non-zero value; the week keeps the values of its last day
  OpensFirstClosesLast,
};

enum class Capture : std::uint8_t { None, Day, Period };

struct PeriodKind {
  const char* Name;
  bool UsesIsto5;
  PeriodKey Key;
  RowMerge Merge;
  SessionRows Sessions;
  Capture Prices;
  bool ZeroDataStartsLevels;  // a slot opened by the server-file mode has Data 0
  bool Shifts;                // past the last slot the oldest is dropped
};

constexpr PeriodKind kDay5{"G5", true, PeriodKey::ExactData, RowMerge::Append, SessionRows::OverwriteWithData,
                           Capture::Day, false, false};
constexpr PeriodKind kIrregular{"Irregular", true, PeriodKey::Date, RowMerge::Search,
                                SessionRows::OverwriteWithData, Capture::Day, false, false};
constexpr PeriodKind kWeek5{"W5", true, PeriodKey::Week, RowMerge::Search, SessionRows::Overwrite, Capture::Day,
                            false, false};
constexpr PeriodKind kDay10{"G10", false, PeriodKey::Date, RowMerge::Append, SessionRows::OverwriteWithData,
                            Capture::Day, true, false};
constexpr PeriodKind kWeek10{"W10", false, PeriodKey::Week, RowMerge::SearchKeepLastPrice,
                             SessionRows::OpensFirstClosesLast, Capture::Period, false, false};
constexpr PeriodKind kMonth10{"M10", false, PeriodKey::Month, RowMerge::SearchKeepLastPrice,
                              SessionRows::OpensFirstClosesLast, Capture::Period, false, false};
constexpr PeriodKind kHour10{"H10", false, PeriodKey::Hour, RowMerge::Search, SessionRows::Overwrite, Capture::None,
                             false, true};
constexpr PeriodKind kSwing10{"Swing", false, PeriodKey::Date, RowMerge::Search, SessionRows::Overwrite,
                              Capture::None, false, true};

bool SamePeriod(PeriodKey key, DateTime data, DateTime t) {
  switch (key) {
    case PeriodKey::ExactData: return data == t;
    case PeriodKey::Date: return calcdate::DayNumber(data) == calcdate::DayNumber(t);
    case PeriodKey::Week: return calcdate::IsoWeek(data) == calcdate::IsoWeek(t);
    case PeriodKey::Month: return calcdate::DecodeDate(data).Month == calcdate::DecodeDate(t).Month;
    case PeriodKey::Hour:
      return FloorDiv(calcdate::ToMs(data), 3600000) == FloorDiv(calcdate::ToMs(t), 3600000);
  }
  return false;
}

// The time a trade is keyed by, and the Data of a slot it opens: its trading day as a date
// (the one the step judged, else that of its time: a session across midnight opens its day
// the evening before or ends it the morning after), for the hours and the shifting members
// its own time.
DateTime PeriodTime(const TCalcClass& e, const PeriodKind& kind, const TBlockRT& t) {
  return kind.Key == PeriodKey::Hour || kind.Shifts ? t.Time : static_cast<DateTime>(e.RecordDayOf(t));
}

// One level and the statistics of a one-level slot.
void StartLevels(TArrIstOggiIeri& s, double price, double volume) {
  s.Prezzi.assign(1, price);
  s.Volumi.assign(1, volume);
  s.LastPrice = price;
  s.LastVolume = volume;
  s.High = s.Low = price;
  s.MaxVolume = volume;
  s.POCIndex = 0;
  s.VolBelowPOC = s.VolAbovePOC = 0;
  s.Empty = false;
}

// Slot k takes the levels and figures of slot k + 1 with new arrays; the session prices
// and the peaks/valleys data are not carried.
void CopyShifted(TArrIstOggiIeri& to, const TArrIstOggiIeri& from) {
  TArrIstOggiIeri s;
  s.Prezzi = from.Prezzi;
  s.Volumi = from.Volumi;
  s.LastCumVolume = from.LastCumVolume;
  s.CumVolumeKnown = from.CumVolumeKnown;
  s.LastPrice = from.LastPrice;
  s.LastVolume = from.LastVolume;
  s.High = from.High;
  s.Low = from.Low;
  s.MaxVolume = from.MaxVolume;
  s.POCIndex = from.POCIndex;
  s.VolBelowPOC = from.VolBelowPOC;
  s.VolAbovePOC = from.VolAbovePOC;
  s.Data = from.Data;
  s.TotVolume = from.TotVolume;
  s.ValueAreaTarget = from.ValueAreaTarget;
  s.VolBelowLast = from.VolBelowLast;
  s.VALowIndex = from.VALowIndex;
  s.VAHighIndex = from.VAHighIndex;
  s.OpenPrice = from.OpenPrice;
  s.Empty = s.Prezzi.empty();  // a slot without levels stays empty
  to = std::move(s);
}

// Sort after one appended level. Levels in strict order before it: inserting the new one
// at its place is what the exchange sort gives, without its quadratic cost.
void SortAfterAppend(TArrIstOggiIeri& s) {
  const std::size_t n = s.Prezzi.size();
  if (n < 2) return;
  for (std::size_t i = 1; i + 1 < n; ++i)
    if (!(s.Prezzi[i - 1] < s.Prezzi[i])) {
      s.SortLevels();
      return;
    }
  const double p = s.Prezzi.back();
  const double v = s.Volumi.back();
  const auto at = static_cast<std::size_t>(std::upper_bound(s.Prezzi.begin(), s.Prezzi.end() - 1, p) - s.Prezzi.begin());
  if (at == n - 1) return;
  s.Prezzi.pop_back();
  s.Volumi.pop_back();
  s.Prezzi.insert(s.Prezzi.begin() + static_cast<std::ptrdiff_t>(at), p);
  s.Volumi.insert(s.Volumi.begin() + static_cast<std::ptrdiff_t>(at), v);
}

// The intake of one engine, for one member of the family.
class PeriodIntake {
 public:
  PeriodIntake(TCalcClass& e, const PeriodKind& kind) : e_(e), kind_(kind) {}

  // (A) one stored "Isto" row.
  void IstoRow(const TBlockRT& row) {
    if (!IsUsableLevelRow(row)) return Bad("AddIstoRow");
    if (e_.IstoCurrent == -1) {
      EmptyAll();
      e_.IstoCurrent = 0;
      OpenSlot(Slot(0), row);
      return;
    }
    if (e_.IstoCurrent > LastSlot()) return;
    TArrIstOggiIeri& s = Slot(e_.IstoCurrent);
    if (kind_.ZeroDataStartsLevels && s.Data == 0) {
      OpenSlot(s, row);
      return;
    }
    if (!SamePeriod(kind_.Key, s.Data, row.Time)) {
      if (e_.IstoCurrent >= LastSlot()) return;  // a period past the last slot is ignored
      e_.IstoCurrent += 1;
      OpenSlot(Slot(e_.IstoCurrent), row);
      return;
    }
    RowOfSlot(s, row);
  }

  // (A) of the irregular ranges: the caller names the slot.
  void IstoRowInSlot(const TBlockRT& row, std::int32_t slot) {
    if (slot < 0 || slot > 4) return;
    if (!IsUsableLevelRow(row)) return Bad("AddIstoRow");
    e_.IstoCurrent = slot;
    RowOfSlot(Slot(slot), row);  // no clearing and no period test
  }

  // (B) a stored trade of today, (C) a live trade; the hours take both as live.
  void Trade(const TBlockRT& t, bool live) {
    if (!IsUsableTrade(t)) return Bad("AddTick");
    if (e_.IstoCurrent == -1) {
      EmptyAll();
      e_.IstoCurrent = 0;
      TArrIstOggiIeri& s = Slot(0);
      // Without a stored profile the whole day volume so far sits on the first price.
      StartLevels(s, t.Last, static_cast<double>(t.CumVolume));
      s.LastCumVolume = static_cast<double>(t.CumVolume);
      s.CumVolumeKnown = true;
      s.Data = PeriodTime(e_, kind_, t);
      s.OpenPrice = t.Last;
      CaptureSessionPrice(t);
      return;
    }
    if (e_.IstoCurrent > LastSlot()) return;
    // The exact test is for stored rows; a trade's time falls on the period's date.
    const PeriodKey key = kind_.Key == PeriodKey::ExactData ? PeriodKey::Date : kind_.Key;
    if (!SamePeriod(key, Slot(e_.IstoCurrent).Data, PeriodTime(e_, kind_, t))) {
      // A period past the last slot adds nothing to the last one, but the source's volume
      // goes on: the last slot follows it, so that a trade of its period again (the same week
      // or month number a year on) is judged against the source's level, not a year-old one.
      if (e_.IstoCurrent >= LastSlot() && !kind_.Shifts) return FollowTheSource(Slot(e_.IstoCurrent), t);
      NextSlot();
      OpenPeriodWithTrade(t);
      return;
    }
    SamePeriodTrade(Slot(e_.IstoCurrent), t, live);
  }

  // The swing member: the chart says when a swing starts.
  void SwingLevel(const TBlockRT& level, bool newSwing, bool reset) {
    if (!IsUsableTrade(level)) return Bad("AddSwingLevel");
    const bool rebuild = reset && e_.IstoCurrent >= 0;
    if (rebuild) {
      // The newest swing is rebuilt in its own slot (slot 9 once all are in use).
      Slot(e_.IstoCurrent).Clear();
      e_.IstoCurrent -= 1;
    }
    // The very first level takes the whole volume; a rebuilt first swing opens as a new one.
    if (e_.IstoCurrent == -1 && !(rebuild && newSwing)) {
      EmptyAll();
      e_.IstoCurrent = 0;
      TArrIstOggiIeri& s = Slot(0);
      StartLevels(s, level.Last, static_cast<double>(level.CumVolume));
      s.LastCumVolume = static_cast<double>(level.CumVolume);
      s.Data = level.Time;
      s.OpenPrice = level.Last;
      return;
    }
    if (newSwing) {
      NextSlot();
      TArrIstOggiIeri& s = Slot(e_.IstoCurrent);
      s.Clear();
      StartLevels(s, level.Last, 1);
      s.LastCumVolume = static_cast<double>(level.CumVolume);
      s.Data = level.Time;
      return;
    }
    SamePeriodTrade(Slot(e_.IstoCurrent), level, true);
  }

 private:
  TArrIstOggiIeri& Slot(std::int32_t i) { return kind_.UsesIsto5 ? e_.Isto5[i] : e_.Isto10[i]; }

  std::int32_t LastSlot() const {
    if (!kind_.UsesIsto5) return static_cast<std::int32_t>(e_.Isto10.size()) - 1;
    return std::clamp<std::int32_t>(e_.IstoDayCount, 1, static_cast<std::int32_t>(e_.Isto5.size())) - 1;
  }

  void EmptyAll() {
    if (kind_.UsesIsto5)
      for (TArrIstOggiIeri& s : e_.Isto5) s.Clear();
    else
      for (TArrIstOggiIeri& s : e_.Isto10) s.Clear();
  }

  void Bad(const char* routine) {
    e_.TraceOnce(TCalcClass::TraceOnceKind::BadRecord,
                 std::string("TCalcClass.") + routine + kind_.Name +
                     " : row without a valid price, time or volume skipped");
  }

  // Moves to the slot of a new period: the members that shift drop their oldest slot at
  // the last one, the others refuse the period there.
  bool NextSlot() {
    if (e_.IstoCurrent < LastSlot()) {
      e_.IstoCurrent += 1;
      return true;
    }
    if (!kind_.Shifts) return false;
    for (std::int32_t k = 0; k < LastSlot(); ++k) CopyShifted(Slot(k), Slot(k + 1));
    Slot(LastSlot()).Clear();
    e_.IstoCurrent = LastSlot();
    return true;
  }

  // The first trade of a period counts its own volume where the step that judged it told
  // it, else 1 (a stored row of an earlier version tells no size); it becomes the base of the
  // next trade.
  void OpenPeriodWithTrade(const TBlockRT& t) {
    TArrIstOggiIeri& s = Slot(e_.IstoCurrent);
    StartLevels(s, t.Last, static_cast<double>(OpeningVolume(t)));
    s.LastCumVolume = static_cast<double>(t.CumVolume);
    s.CumVolumeKnown = true;
    s.Data = PeriodTime(e_, kind_, t);
    if (kind_.Key == PeriodKey::Hour) s.OpenPrice = t.Last;
    CaptureSessionPrice(t);
  }

  // The rise of a trade as the step that judged it concluded, from the source's volume at the
  // slot's last trade, which it becomes. A fall, or a jump of BlockTrade or more outside a
  // band, only moves the base. False: the trade adds no volume.
  bool JudgeRise(TArrIstOggiIeri& s, const TBlockRT& t, Volume& rise) {
    // The base is a trade's cumulative volume, whole within a double.
    rise = RiseOf(t, static_cast<Volume>(s.LastCumVolume)).Rise;
    s.LastCumVolume = static_cast<double>(t.CumVolume);
    s.CumVolumeKnown = true;
    if (rise < 0) return false;
    return rise < e_.BlockTrade || t.InBand != 0;
  }

  // A trade of a period past the last slot: only the source's level is kept.
  void FollowTheSource(TArrIstOggiIeri& s, const TBlockRT& t) {
    s.LastCumVolume = static_cast<double>(t.CumVolume);
    s.CumVolumeKnown = true;
  }

  void SamePeriodTrade(TArrIstOggiIeri& s, const TBlockRT& t, bool live) {
    Volume rise = 0;
    if (!JudgeRise(s, t, rise)) return;
    const bool appended = s.AddTrade(t.Last, static_cast<double>(rise));
    if (live) {
      if (appended) SortAfterAppend(s);
      s.CalcStatistics();
      s.CalcVolBelowLast(s.LastPrice);
      e_.CalcValueArea(s);
    }
    CaptureSessionPrice(t);
  }

  void CaptureSessionPrice(const TBlockRT& t) {
    if (kind_.Prices == Capture::Day)
      e_.CaptureSessionPriceDay(t.Time, t.Last, e_.RecordDayOf(t));
    else if (kind_.Prices == Capture::Period)
      e_.CaptureSessionPricePeriod(t.Time, t.Last, e_.RecordDayOf(t));
  }

  // Opening a slot with a stored row: session prices, or the start of the level list.
  void OpenSlot(TArrIstOggiIeri& s, const TBlockRT& row) {
    if (row.CumVolume < 0) {
      s.Data = row.Time;
      SetSessionPrices(s, row, true);
      return;
    }
    StartLevels(s, row.Last, static_cast<double>(row.CumVolume));
    s.Data = row.Time;
  }

  // A stored row of the slot's own period.
  void RowOfSlot(TArrIstOggiIeri& s, const TBlockRT& row) {
    if (row.CumVolume < 0) {
      switch (kind_.Sessions) {
        case SessionRows::OverwriteWithData:
          s.Data = row.Time;
          SetSessionPrices(s, row, true);
          break;
        case SessionRows::Overwrite: SetSessionPrices(s, row, true); break;
        case SessionRows::OpensFirstClosesLast: SetSessionPrices(s, row, false); break;
      }
      return;
    }
    if (s.Empty) {
      StartLevels(s, row.Last, static_cast<double>(row.CumVolume));
      s.Data = row.Time;
      return;
    }
    const double p = row.Last;
    const double v = static_cast<double>(row.CumVolume);
    s.High = std::max(s.High, p);
    s.Low = std::min(s.Low, p);
    const std::int32_t j = kind_.Merge == RowMerge::Append ? -1 : s.FindLevel(p);
    if (j >= 0) {
      s.Volumi[j] += v;
      s.LastVolume = s.Volumi[j];
      return;
    }
    s.Prezzi.push_back(p);
    s.Volumi.push_back(v);
    s.LastVolume = v;
    if (kind_.Merge != RowMerge::SearchKeepLastPrice) s.LastPrice = p;
  }

  // overwriteOpens false: the first non-zero open of the period stays.
  static void SetSessionPrices(TArrIstOggiIeri& s, const TBlockRT& row, bool overwriteOpens) {
    auto take = [](double& field, double value, bool overwrite) {
      if (value != 0 && IsMarketPrice(value) && (overwrite || field == 0)) field = value;
    };
    take(s.OP1, row.OpenEx, overwriteOpens);
    take(s.OP2, row.OpenEx2, overwriteOpens);
    take(s.CL1, row.CloseEx, true);
    take(s.CL2, row.CloseEx2, true);
  }

  TCalcClass& e_;
  const PeriodKind& kind_;
};

}  // namespace

void TCalcClass::AddIstoRowG5(const TBlockRT& row) { PeriodIntake(*this, kDay5).IstoRow(row); }
void TCalcClass::AddTickRowG5(const TBlockRT& trade) { PeriodIntake(*this, kDay5).Trade(trade, false); }
void TCalcClass::AddLiveTickG5(const TBlockRT& trade) { PeriodIntake(*this, kDay5).Trade(trade, true); }

void TCalcClass::AddIstoRowIrregular(const TBlockRT& row, std::int32_t slot) {
  PeriodIntake(*this, kIrregular).IstoRowInSlot(row, slot);
}

void TCalcClass::AddIstoRowW5(const TBlockRT& row) { PeriodIntake(*this, kWeek5).IstoRow(row); }
void TCalcClass::AddTickRowW5(const TBlockRT& trade) { PeriodIntake(*this, kWeek5).Trade(trade, false); }
void TCalcClass::AddLiveTickW5(const TBlockRT& trade) { PeriodIntake(*this, kWeek5).Trade(trade, true); }

void TCalcClass::AddIstoRowG10(const TBlockRT& row) { PeriodIntake(*this, kDay10).IstoRow(row); }
void TCalcClass::AddTickRowG10(const TBlockRT& trade) { PeriodIntake(*this, kDay10).Trade(trade, false); }
void TCalcClass::AddLiveTickG10(const TBlockRT& trade) { PeriodIntake(*this, kDay10).Trade(trade, true); }

void TCalcClass::AddIstoRowW10(const TBlockRT& row) { PeriodIntake(*this, kWeek10).IstoRow(row); }
void TCalcClass::AddTickRowW10(const TBlockRT& trade) { PeriodIntake(*this, kWeek10).Trade(trade, false); }
void TCalcClass::AddLiveTickW10(const TBlockRT& trade) { PeriodIntake(*this, kWeek10).Trade(trade, true); }

void TCalcClass::AddIstoRowM10(const TBlockRT& row) { PeriodIntake(*this, kMonth10).IstoRow(row); }
void TCalcClass::AddTickRowM10(const TBlockRT& trade) { PeriodIntake(*this, kMonth10).Trade(trade, false); }
void TCalcClass::AddLiveTickM10(const TBlockRT& trade) { PeriodIntake(*this, kMonth10).Trade(trade, true); }

// Stored and live trades alike get the live statistics.
void TCalcClass::AddTickH10(const TBlockRT& trade) { PeriodIntake(*this, kHour10).Trade(trade, true); }

void TCalcClass::AddSwingLevel(const TBlockRT& level, bool newSwing, bool reset) {
  PeriodIntake(*this, kSwing10).SwingLevel(level, newSwing, reset);
}

void TCalcClass::ClearIsto5() {
  for (TArrIstOggiIeri& s : Isto5) s.Clear();
}

}  // namespace qv
