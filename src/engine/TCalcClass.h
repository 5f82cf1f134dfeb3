#pragma once
// The calculation engine of one chart. The frame feeds it stored rows while its history
// loads and live records afterwards; the engine keeps its results in parallel arrays
// (one element per point, per constant-volume bar or per histogram level, element 0 the
// oldest) that the frame reads directly. No lock: one caller thread at a time.
//
// The families of the engine live in their own source files:
//   TCalcClass.cpp        creation, parameters, capacity and the shift of the point arrays
//   CalcLineIntake.cpp    trades and quotes to points
//   CalcPointStudies.cpp  acceleration, 10-second and 30-minute volume, book pressure,
//                         the line chart's time histograms
//   CalcProfiles.cpp      close, sort, value area and session prices of the profile slots
//   CalcBars.cpp, CalcBands.cpp, CalcSwings.cpp, CalcReadouts.cpp, CalcBidAsk.cpp,
//   CalcPeriodProfiles.cpp, ...  the other families

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "EngineInterfaces.h"
#include "EngineLimits.h"
#include "EngineMath.h"
#include "GStyle.h"
#include "MarketRecords.h"
#include "TAccWindow.h"
#include "TAlarmClass.h"
#include "TArrIstOggiIeri.h"
#include "TOverShootArray.h"
#include "TPeakMonitorState.h"
#include "TPercDailySin.h"
#include "TSinQorv.h"
#include "TVolumeTendenziale.h"
#include "TWeightedMean.h"

namespace qv {

// A time and its whole milliseconds (-1 when it lies off the millisecond); NaN: none yet.
struct TTimeMs {
  DateTime Time = std::numeric_limits<double>::quiet_NaN();
  std::int64_t Ms = -1;
};

// The last best bid or ask taken from a stored row.
struct TQuoteMemory {
  double Price = 0;
  double PrevPrice = 0;
  DateTime Time = 0;
  DateTime PrevTime = 0;

  void Take(double price, DateTime time) {
    PrevPrice = Price;
    Price = price;
    PrevTime = Time;
    Time = time;
  }
};

class TCalcClass {
 public:
  using Step = void (TCalcClass::*)();

  static constexpr std::int32_t DefaultCapacity = 35000;
  static constexpr std::int32_t DefaultShiftChunk = 10000;

  explicit TCalcClass(std::uint8_t chartType, const EngineServices& services = {});
  TCalcClass(const TCalcClass&) = delete;  // alarms point into the engine's fields
  TCalcClass& operator=(const TCalcClass&) = delete;

  // ---- creation, parameters, limits (TCalcClass.cpp) ----
  // Limits of the point arrays; a refused pair gives 35000 and 10000.
  void SetCapacity(std::int32_t capacity, std::int32_t shiftChunk);
  // CloseTime := the time of day in text ("15:30" or "15:30:00", "." also accepted).
  // Throws std::invalid_argument when text is no time of day.
  void SetCloseTime(std::string_view text);
  // The parameters the chart window copies from the instrument for this chart style.
  void SetSymbolParameters(const TRecSymbol& symbol);
  // The chart style uses BarSize (its constant-volume bars or line points need it).
  bool UsesBarSize() const;

  // ---- line intake (CalcLineIntake.cpp) ----
  void AddLineHistRow(const TBlockRT& row);
  void AddLineLiveTick(const TBlockRT& row);
  // Side of a stored trade from the last bid and ask of its day: 1 buyer-, 0
  // seller-initiated. Days are the instrument's trading days; tradeDay is the one the step
  // judged the trade's (0: that of its time).
  std::int32_t ClassifySide(DateTime time, double price, std::int64_t tradeDay = 0) const;
  // A trade's side where nothing tells it: a stored trade without a bid and an ask of its
  // day before it. It counts as neither a buy nor a sell.
  static constexpr std::int32_t SideUnknown = 2;
  // A live trade's side as its source tells it: 1 buyer-initiated, 0 otherwise.
  static std::int32_t LiveSide(const TBlockRT& row) { return row.Tipo == 1 ? 1 : 0; }
  // A bid and an ask of the trading day of `time` (or of tradeDay, when not 0) were read: the
  // side of a stored trade at that time can be told from them. Quotes of another day tell
  // nothing of it.
  bool QuotesOfDay(DateTime time, std::int64_t tradeDay = 0) const;
  // Buyers minus sellers at point k count only trades of known side.
  bool TabKnown(std::int32_t k) const { return SideKnownFrom >= 0 && k >= SideKnownFrom; }
  // The book pressure of point k reads only trades of known side.
  bool PressBookKnown(std::int32_t k) const { return PressBookKnownFrom >= 0 && k >= PressBookKnownFrom; }

  // ---- point studies and line histograms (CalcPointStudies.cpp) ----
  void CalcAccelerazione();
  void CalcSomma30Minuti();
  void CalcPressBook();
  void AddPointToLineHistograms();

  // ---- volume-at-price profile slots (CalcProfiles.cpp) ----
  void CloseIsto5();
  void CloseIsto10();
  void CalcValueArea(TArrIstOggiIeri& isto);
  void SortCurrentIsto5();
  void SortCurrentIsto10();
  // The session prices of slot IstoCurrent from a trade: its place in its trading day
  // against the session times. tradeDay: the trading day the step judged the trade's (0: that
  // of its time).
  void CaptureSessionPriceDay(DateTime time, double price, std::int64_t tradeDay = 0);
  void CaptureSessionPricePeriod(DateTime time, double price, std::int64_t tradeDay = 0);
  // Slot IstoCurrent of the array this chart style uses (Isto5 for the five-slot charts,
  // else Isto10); null while there is no slot.
  TArrIstOggiIeri* CurrentProfileSlot();
  bool UsesIsto5() const;

  // ---- constant-volume bars and moving averages (CalcBars.cpp) ----
  void AddBarRow(const TBlockRT& row);
  void AddBarTick(const TBlockRT& row);
  void ClearBars();
  // Every bar array of the bar charts to BarCount elements.
  void SizeChartBars();
  void CalcolaNewBarLinea();
  void CalcolaNewBar();
  void CalcolaMM();
  void CalcolaMM_TbT();
  void CalcolaMMBar();
  void CalcolaMM_Custom();
  // One VSI step of the open bar: a trade above the previous bar's high adds its volume to
  // VSIUp, one below its low to VSIDown; returns the open bar's VSI from the previous one.
  double CalcVSIStep(double volume, double prevVSI, double prevLow, double prevHigh, double price);
  // The overshoot value of the newest point (overshoot distribution).
  void StoreOverShootValue();

  // ---- daily and weekly bars (CalcDailyBars.cpp) ----
  // Stored daily rows oldest first (the daily-bar reader's rows), then live trades. The
  // weekly chart merges the rows of one ISO week into one bar, and its live trades go into
  // the bar of their ISO week.
  void AddDailyBarRow(const TBlockRT& row);
  void AddWeeklyBarRow(const TBlockRT& row);
  void AddDailyLiveTick(const TBlockRT& trade);
  void AddWeeklyLiveTick(const TBlockRT& trade);

  // ---- daily comparison of several instruments (CalcPercDaily.cpp) ----
  // Rows of one instrument together, oldest first, then the next instrument's; a row whose
  // code differs from the current entry's opens a new entry (the caller marks a
  // benchmark's code with "@B"). AlignPercDaily keeps in every entry the days that all
  // entries have, as days of entry 0, and their change in percent from the first of them;
  // false when there is no entry.
  void AddPercDailyRow(const TBlockRT& row, std::uint8_t isBenchmark);
  void ClearPercDaily();
  bool AlignPercDaily();

  // ---- bands, overshooting, Bollinger (CalcBands.cpp) ----
  void CheckOverShootingLine();
  void CheckOverShootingBar();
  void CalcolaBollingerBar();
  void SetBarBandWidth(double value);
  void SetLineBandWidth(double value);

  // ---- swings (CalcSwings.cpp) ----
  void SwingDetector1();
  void SwingDetector2();
  void CalcForzaResSup(std::int32_t fromBar, std::int32_t toBar, std::vector<std::string>& lines,
                       const std::string& format);

  // ---- read-outs and anchored averages (CalcReadouts.cpp) ----
  // A picked range is put in order and clamped to the points (bars) held; false when
  // there is nothing to read or the figure would need a division by 0 (traced once).
  bool CalcRegressionLine(std::int32_t fromIndex, std::int32_t toIndex, double& slope,
                          double& intercept, double& stdDev);
  bool CalcRegressionBars(std::int32_t fromIndex, std::int32_t toIndex, double& slope,
                          double& intercept, double& stdDev);
  bool CalcRangeBPV(std::int32_t fromIndex, std::int32_t toIndex, std::string& text);
  bool RangeInfoText(std::int32_t fromIndex, std::int32_t toIndex, std::string& text);
  // The range and the from-point histograms of the line chart; the engine makes them, the
  // chart reads them. A pick makes the range one anew; the from-point one is made once and
  // then grows as the mode below says.
  bool CalcIstoRange(std::int32_t fromIndex, std::int32_t toIndex);
  void CalcIstoFromPoint(std::int32_t index);
  const TArrIstOggiIeri& IstoRange() const { return istoRange_; }
  const TArrIstOggiIeri& IstoFromPoint() const { return istoFromPoint_; }
  // Emptied, until a pick makes them again.
  void ClearIstoRange() { istoRange_.Clear(); }
  void ClearIstoFromPoint() { istoFromPoint_.Clear(); }
  void CalcBVPRT();
  void CalcBVPRT2();
  // The two anchored BVP lines by slot (0 'BVP RT', 1 'BVP RT2'): switched on or off, a
  // line waits for its anchor to be computed again; anchored at a point, it is computed
  // from there, and every new point computes it again from the anchor (or, without
  // recomputeEachPoint, extends it by that point alone).
  void SetBVPRealtime(std::size_t slot, bool on);
  void AnchorBVPRealtime(std::size_t slot, std::int32_t start, bool recomputeEachPoint = true);
  // The point a line is anchored at (0: none; a shift of the points moves it with its point,
  // and one that falls out is none), and whether the line has been computed since it was
  // switched.
  std::int32_t BVPAnchor(std::size_t slot) const { return bvp_[slot == 0 ? 0 : 1].Start; }
  bool BVPDone(std::size_t slot) const { return bvp_[slot == 0 ? 0 : 1].Done; }
  // The moving-average file: while on, a point that moves the average rewrites file
  // (EsportaMM30 writes it at any time).
  void SetMM30Export(bool on, std::string file);
  void EsportaMM30();
  // The line chart's histogram mode, as its histogram part sets it: the kind (0 day
  // histograms, 1 range, 2 from a picked point, 3 time) and whether the from-point histogram
  // grows; while the kind is 2 and it grows, every new point joins it.
  void SetIstoMode(std::uint8_t kind, bool fromPointGrows) {
    istoKind_ = kind;
    istoFromPointGrows_ = fromPointGrows;
  }

  // ---- bid/ask volumes and Heikin-Ashi (CalcBidAsk.cpp) ----
  void AddBidAskHistRow(const TBlockRT& row);
  void AddBidAskLiveTick(const TBlockRT& row);
  void CalcHeikinAshi(std::int32_t index, bool openBar);

  // ---- period profiles (CalcPeriodProfiles.cpp) ----
  void AddIstoRowG5(const TBlockRT& row);
  void AddTickRowG5(const TBlockRT& trade);
  void AddLiveTickG5(const TBlockRT& trade);
  void AddIstoRowIrregular(const TBlockRT& row, std::int32_t slot);
  void AddIstoRowW5(const TBlockRT& row);
  void AddTickRowW5(const TBlockRT& trade);
  void AddLiveTickW5(const TBlockRT& trade);
  void AddIstoRowG10(const TBlockRT& row);
  void AddTickRowG10(const TBlockRT& trade);
  void AddLiveTickG10(const TBlockRT& trade);
  void AddIstoRowW10(const TBlockRT& row);
  void AddTickRowW10(const TBlockRT& trade);
  void AddLiveTickW10(const TBlockRT& trade);
  void AddIstoRowM10(const TBlockRT& row);
  void AddTickRowM10(const TBlockRT& trade);
  void AddLiveTickM10(const TBlockRT& trade);
  void AddTickH10(const TBlockRT& trade);
  void AddSwingLevel(const TBlockRT& level, bool newSwing, bool reset);
  void ClearIsto5();

  // ---- peaks/valleys test and the ten-session server file (CalcPeaks.cpp) ----
  // Replaces Spezzata and Flessi of the profile; a profile of one level or none only
  // loses its Spezzata.
  void FindPeaksValleys(TArrIstOggiIeri& isto, std::int32_t iterations, std::string_view priceFormat);
  void ClearIsto10();
  // One session price of the server file: the first non-zero argument is taken; OP1
  // opens the next slot.
  void SetIstoOpenClose10(double op1, double op2, double cl1, double cl2);

  // ---- overshoot distribution (CalcOverShoot.cpp) ----
  // One stored trade, in time order. A day's trades fill the point arrays of that day
  // only; see the point arrays below.
  void AddOverShootTick(const TBlockRT& row);
  void AddOverShootPoint(const TBlockRT& row);
  void CalcOverShootBars();

  // ---- volume trend and its synoptic (CalcTrend.cpp) ----
  void AddTendenzialeRow(const TBlockRT& row);
  void AddTendenzialeLiveTick(const TBlockRT& row);
  void CalcolaVolumeTendenziale();
  // One entry per symbol, in order; a symbol without a bar size keeps its entry's.
  void SetSinSymbolList(const std::vector<TSinSymbol>& symbols);
  void AddSinTendenzialeRow(const TBlockRT& row);
  void AddSinTendenzialeLiveTick(const TBlockRT& row);
  // Traces an error and shows it as a red status message; the entries after it get no
  // point in that run.
  void CalcolaSinVolumeTendenziale();

  // ---- the instrument's trading day (TCalcClass.cpp) ----
  // The trading day of a time by the engine's session times (OraOpen1 .. OraClose2), and a
  // record's: the one the step judged, else that of its time. Where no session crosses
  // midnight, the calendar day.
  std::int64_t TradingDayOf(DateTime t) const;
  std::int64_t RecordDayOf(const TBlockRT& r) const;
  // The engine's session times as an instrument (only those fields are set).
  const TRecSymbol& Sessions() const;

  // ---- services ----
  DateTime Now() const;
  void Trace(std::string_view text) const;
  // Traces a condition once per engine: a parameter that would be divided by is 0, or
  // a record with a price or time that is no finite number was skipped.
  enum class TraceOnceKind : std::uint8_t {
    BarSize, SecIndVolumi, PressBook, BadRecord,
    MMWeights,        // the weights of a moving average add up to 0
    Bollinger,        // a Bollinger period below 1, or a volatility over an average of 0
    Readout,          // a range read-out over no volume or a single index
    AnchoredAverage,  // an anchored average over no volume
    PercDaily,        // a daily comparison whose first common close is 0
    BarFlood,         // a rise that would open more than MaxBarsPerTrade bars was no trade
    Count
  };
  void TraceOnce(TraceOnceKind which, std::string_view text);
  const EngineServices& Services() const { return services_; }

  // Runs fn(vector) for every point array, in the order of the data model.
  template <class F>
  void ForEachPointArray(F&& fn);
  // Runs fn(vector) for every bar array and for the running sums of the average.
  template <class F>
  void ForEachBarArray(F&& fn);

  // ================= data model =================
  std::uint8_t ChartType = LINEARE;

  TQuoteMemory LastBid;
  TQuoteMemory LastAsk;
  Volume TickVolume = 0;        // volume of the trade being processed
  Volume VolumeDropTotal = 0;   // falls of the source's cumulative volume (no trades)
  Volume VolumeSkipTotal = 0;   // block jumps outside a band (no trades)
  std::vector<std::uint8_t> PointSide;  // 1 buyer-initiated, 0 seller-initiated, SideUnknown
  // The first point whose side is known (-1: none yet): a live trade carries its side, a
  // stored one is classified from its day's quotes, which the history of earlier days
  // lacks. Points after it may still be of unknown side (a stored day without quotes).
  std::int32_t SideKnownFrom = -1;
  std::int16_t FirstPointDay = 0;       // day of the year of the first point
  std::int32_t Capacity = DefaultCapacity;
  std::int32_t ShiftChunk = DefaultShiftChunk;
  std::int32_t FreePoints = 0;
  bool NoShift = false;  // the point arrays grow without limit
  DateTime LastAccTime = 0;  // wall-clock time of the last full acceleration
  bool Slim = false;         // LINEARE_SLIM: points skip the line histograms
  bool PointFromHistory = false;
  std::uint8_t IstoDayCount = 5;  // slots of Isto5 in use
  double LastPrice = 0;
  DateTime LastTime = 0;
  std::int32_t LastSide = 0;  // side of the last trade, as PointSide
  bool Shifted = false;  // the last append dropped the oldest points
  std::int32_t PointCount = 0;    // points (on bar charts: trades fed)
  std::int32_t TickBarCount = 0;  // constant-volume bars built from trades
  std::int32_t BarCount = 0;      // bars in the bar arrays
  Volume BarSize = 0;
  Volume BlockTrade = 0;
  Volume BarVolumeBase = 0;  // cumulative volume at which the first bar starts
  // The most constant-volume bars one trade may open; a larger rise is no trade (a rise
  // of millions of bars would freeze the chart and fill the memory).
  std::int32_t MaxBarsPerTrade = MaxBarsOfOneTrade;
  double Overshooting = 0;
  bool InOverShooting = false;
  double LastHigh = 0, LastLow = 0;
  double StartVSI = 0;
  double DecayMM = 0;
  double DecayPress = 0;
  double BarreMM = 0;
  std::int32_t SecIndVolumi = 0;  // seconds of the acceleration window
  double PressDecayRate = 0;      // DecayPress / SecIndVolumi
  TColor StateColour = 0;
  double AskVolume = 0, BidVolume = 0;

  // Point arrays: one element per point, all of length PointCount. The overshoot
  // distribution grows only PointIndex, PointPrice, ArTotVolume, PointTime and PointMM,
  // without the capacity limit: no point of a day is dropped, so that the day's Times,
  // Volumes and Values stay parallel to them.
  std::vector<double> PointIndex;  // 1-based position, the x value of the line chart
  std::vector<double> PointPrice;
  std::vector<TColor> PointColour;
  std::vector<Volume> ArTotVolume;  // source's cumulative day volume at the trade
  std::vector<Volume> PointVolume;  // TickVolume of the point
  std::vector<DateTime> PointTime;
  std::vector<double> PointTAB;
  std::vector<double> PointMM;
  std::vector<double> PointMMToday;

  double DifMMHigh = -999999999999.0;
  double DifMMLow = 999999999999.0;
  bool HasDifMM = false;

  std::vector<double> PointBollUP;
  std::vector<double> PointBollDOWN;
  std::vector<double> PointBPV;  // running volume-weighted average price
  std::vector<double> PointBVPRT;
  std::vector<double> PointBVPRT2;
  double RangeBPV = 0;

  // Bar arrays: line charts size them by TickBarCount, bar charts by BarCount.
  std::vector<double> LineBuyVolume;
  std::vector<double> LineSellVolume;
  std::vector<double> LineDelta;
  std::vector<double> LineCumDelta;
  std::vector<double> LineTotVolume;
  std::vector<double> BarOpen, BarHigh, BarLow, BarClose;
  std::vector<double> BarOpen2, BarClose2, BarHigh2, BarLow2;  // second session (daily)
  std::vector<double> HAOpen, HAHigh, HALow, HAClose;
  std::vector<double> BarVWap;
  std::vector<double> BarVolume;
  std::vector<double> BarCumVolume;
  std::vector<DateTime> BarTime;
  std::vector<double> CloseMM;
  std::vector<double> CloseMMToday;
  std::vector<double> BoolUP, BoolDOWN;
  std::vector<double> RealBollingerM, RealBollingerUP, RealBollingerDOWN;
  std::vector<double> Volatility;
  std::vector<double> AccelerazioneBarre;
  std::int32_t BollingerPeriod = 20;

  Volume LastCumVolume = 0, PrevCumVolume = 0;  // bar charts' last and previous trade
  std::int32_t NewBarCount = 0;
  bool BarClosed = false;
  std::int32_t TodayFirstPoint = -1;  // first point of today, -1 until known

  TArrIstOggiIeri IstoOggi;  // the line chart's today
  TArrIstOggiIeri IstoIeri;  // every point before today's first point
  TArrIstOggiIeri IstoSessione;      // today up to CloseTime
  TArrIstOggiIeri IstoDopoChiusura;  // today after CloseTime
  std::int32_t IstoCurrent = -1;     // slot being filled, -1 none
  std::array<TArrIstOggiIeri, 5> Isto5;
  std::array<TArrIstOggiIeri, 10> Isto10;

  DateTime OraOpen1 = 0, OraOpen2 = 0, OraClose1 = 0, OraClose2 = 0;  // times of day
  DateTime SessionStart = 0, SessionEnd = 0;
  DateTime CloseTime = 0;  // time of day splitting the session histograms
  std::int32_t LevelIndex = -1;  // level of the last tick in the line histogram, -1 none

  std::vector<double> PointAccelerazione;
  std::vector<TColor> PointAccColour;
  std::vector<double> PointSommaVol10;
  std::vector<TColor> PointSommaVol10Colour;
  std::vector<double> PointSomma30Minuti;
  std::vector<double> PointPressBook;  // buyer-initiated share, 0..1
  // The first point whose book-pressure window holds no trade of unknown side (-1: none
  // yet); before it the share says nothing.
  std::int32_t PressBookKnownFrom = -1;
  std::int32_t Start30 = 0;            // first point of the 30-minute window
  std::int32_t AccPointCount = 0;
  Volume PressBook = 0;  // contracts of the book-pressure window

  TVolumeTendenziale Tendenziale;
  TSinQorv SinTendenziale;

  double VSIUp = 0, VSIDown = 0;
  std::vector<double> BarVSI;

  std::vector<TOverShootArray> OverShootDays;
  std::int32_t OverShootDayIndex = -1;
  DateTime OverShootDay = 0;
  double OverShootTickVolume = 0;

  std::vector<double> ResLev1, SupLev1, ResLev2, SupLev2, ResLev3, SupLev3;
  bool SwingDir1 = false, SwingDir2 = false, SwingDir3 = false;
  std::int32_t SwingIdx1 = -1, SwingIdx2 = -1, SwingIdx3 = -1;
  std::int32_t SwingHighCount = 0, SwingLowCount = 0;

  TAlarmClass Alarms;
  double AlarmAcc = 0, AlarmPBA = 0, AlarmAcc10 = 0;  // values the alarms watch
  bool AlarmPBAKnown = false;  // AlarmPBA reads only trades of known side

  TPeakMonitorState PeakMonitorState;

  bool BlockTradeFlag = false;  // the last record was a block trade
  Volume BlockTradeVolume = 0;

  Step MMProc = nullptr;
  Step SwingProc1 = nullptr;
  Step SwingProc2 = nullptr;
  std::int32_t AccLookBack = 0;

  std::vector<TPercDailySin> PercDaily;
  std::int32_t PercDailyCurrent = -1;

  bool BPVTodayStarted = false;  // today's running average has restarted

  // The cumulative volume of point i that the studies difference against: the source's,
  // less the rises refused as beyond one trade before it.
  Volume StudyCum(std::int32_t i) const { return studyCum_[static_cast<std::size_t>(i)]; }

  // Points the rebuilds of the acceleration window sums, and the walks where the sums
  // cannot serve, have visited so far.
  std::int64_t AccWindowSteps() const { return accWindowSteps_; }

 private:
  // The modes the line chart's parts own, as they set them.
  std::array<bool, 2> bvpRealtimeOn_{};  // by slot
  bool exportMM30_ = false;
  std::string exportMM30File_;
  std::uint8_t istoKind_ = 0;
  bool istoFromPointGrows_ = false;
  TArrIstOggiIeri istoRange_;
  TArrIstOggiIeri istoFromPoint_;
  // An anchored BVP line (by slot): its anchor point (0 none), whether each new point
  // computes it again from there, whether it is computed, and the cumulative volume at
  // the anchor.
  struct TBvpAnchor {
    std::int32_t Start = 0;
    bool Recompute = false;
    bool Done = false;
    double Base = 0;
  };
  std::array<TBvpAnchor, 2> bvp_{};
  void CalcAnchoredAverage(std::size_t slot);

  // Line intake steps.
  void TakeLineTrade(const TBlockRT& row, bool live);
  // A trade up to cumVolume would open more than MaxBarsPerTrade bars; traced once
  // (CalcBars.cpp).
  bool OpensTooManyBars(Volume cumVolume, const char* routine);
  void AppendPoint(const TBlockRT& row, bool live);
  // A stored trade's size from the rise of the cumulative volume, and a live trade's as the
  // other windows count it (CalcBidAsk.cpp).
  Volume StoredTradeSize(const TBlockRT& row);
  Volume LiveTradeSize(const TBlockRT& row);
  void MakeRoom();
  void ShiftPoints();
  // Room of the bar arrays ahead of their bars; once per record that may open bars
  // (TCalcClass.cpp).
  void KeepBarRoom();
  static constexpr std::size_t BarArrayCount = 38;
  struct TBarRoom {
    const void* Data = nullptr;  // the allocation written up to Touched
    std::size_t Touched = 0;     // elements
  };
  std::array<TBarRoom, BarArrayCount> barRoom_{};
  // The larger room each bar array moves into, written ahead of the move.
  std::array<std::vector<double>, BarArrayCount - 1> barRoomNext_;
  std::vector<TWeightedMean::TRunning> runningRoomNext_;
  std::size_t barRoomScanAt_ = 0, barRoomSeen_ = 0;  // bar counts (BarTime elements)
  void SetPointVolumeAndBPV(std::int32_t k);
  void ColourPoint(std::int32_t k);
  void TrackDifMM(std::int32_t k);
  // Level-3 swings: the walk back over the level-1 marks depends only on the marks and
  // the level-3 state, so a walk that found nothing is not repeated until one changes.
  void MarkLevelOneChanged() { ++levelOneChanges_; }
  bool LevelThreeWalkNeeded() const;
  void LevelThreeWalkFoundNothing();
  std::uint64_t levelOneChanges_ = 0;
  struct TLevelThreeMiss {
    std::uint64_t Changes = ~std::uint64_t{0};
    bool Dir = false;
    std::int32_t Idx = -1;
  } levelThreeMiss_;
  // Line histograms.
  void AddToDayHistogram(TArrIstOggiIeri& isto, double p, double v);
  void AddToSessionHistogram(TArrIstOggiIeri& isto, double p, double v, std::int32_t& levelHint);
  std::int32_t FindDayLevel(const TArrIstOggiIeri& isto, double p) const;
  void CloseSlots(TArrIstOggiIeri* slots, std::int32_t slotCount);
  bool PointCounts(std::int32_t i) const;
  // Brings the acceleration and 10-second window sums to point k; false when they cannot
  // describe it exactly (the study then walks the windows).
  bool UpdateAccWindow(std::int32_t k);
  bool RebuildAccWindow(std::int32_t k, std::int64_t tk);
  // Bar charts: the closing steps of a stored bar (acceleration, cumulative volume,
  // average, Bollinger, swings); the cumulative-volume checks of a trade, false when it is
  // no trade (a fall or an unexplained jump).
  void CloseStoredBar();
  bool TakeBarTrade(const TBlockRT& row);
  // A live trade into the bar of its day, or of its ISO week (CalcDailyBars.cpp).
  void TakeLivePeriodTrade(const TBlockRT& trade, bool weekly);
  // Weighted moving average of BarClose[0 .. last] (CalcBars.cpp); raises a MathError when
  // the weights add up to 0 or the average is no finite number.
  double WeightedMM(std::int32_t last);
  // Weighted average of the line chart's closed bars; the closed bars of a line chart never
  // change, so it is computed once per bar count (CalcBars.cpp).
  double LineMM() {
    if (lineMM_.Bars == TickBarCount && lineMM_.DecayMM == DecayMM && lineMM_.BarreMM == BarreMM)
      return lineMM_.Value;
    return NewLineMM();
  }
  double NewLineMM();
  // The volume of point i that the studies count: the trades this engine left out
  // (studyCum_) excluded.
  Volume StudyV(std::int32_t i) const { return studyCum_[i] - studyCum_[i - 1]; }
  // The newest point i takes the cumulative volume cum after a record that made no point:
  // a fall, a block jump or volume taken whole moves the studies' base with it, a trade left
  // out as opening too many bars does not.
  void MoveNewestCum(std::int32_t i, Volume cum);

  EngineServices services_;
  mutable TRecSymbol sessions_;  // Sessions(): the session times, taken at each call
  mutable bool crossesMidnight_ = false;  // a session of sessions_ crosses midnight
  mutable std::uint32_t sessionsVersion_ = 1;  // counts the changes of sessions_
  // A figure of a time in its trading day, kept with the time and the session times it was
  // worked out from.
  struct TDayMemo {
    DateTime Key = std::numeric_limits<double>::quiet_NaN();
    std::uint32_t Version = 0;
    std::int64_t Value = 0;
  };
  TDayMemo closeMark_;
  template <class F>
  std::int64_t Memo(TDayMemo& m, DateTime t, F compute) {
    Sessions();  // the chart window may have set other session times
    if (!(t == m.Key) || m.Version != sessionsVersion_) m = {t, sessionsVersion_, compute()};
    return m.Value;
  }
  std::int64_t firstPointDate_ = 0;  // trading day of the first point
  // The stored trade before: its cumulative day volume (-1: none yet); the day of the newest
  // day's first trade (-1: none yet).
  Volume bidAskPrevCum_ = -1;
  std::int64_t bidAskDay_ = -1;
  // The daily and weekly charts: the trading day of the newest trade taken, and that of the
  // newest bar (a stored bar's date, a live bar's newest trade's day).
  std::int64_t periodTradeDay_ = 0;
  std::int64_t periodBarDay_ = 0;
  bool pointArraysReserved_ = false;
  std::array<bool, static_cast<std::size_t>(TraceOnceKind::Count)> tracedOnce_{};
  // Trades this engine alone leaves out (they would open too many of its bars), for good:
  // the studies count without them until the volume falls below them (it started again).
  struct TLeftOut {
    Volume Held = 0;
    void Add(Volume v) { Held = std::min(Held + std::clamp<Volume>(v, 0, MaxRunningVolume), MaxRunningVolume); }
    Volume Under(Volume cum) {
      if (cum < Held) Held = 0;
      return Held;
    }
  };
  // Per point, the cumulative volume less the trades left out before it (lineLeftOut_):
  // the base the studies difference against. Sized and shifted with the point arrays.
  std::vector<Volume> studyCum_;
  TLeftOut lineLeftOut_;
  TAccWindow accWindow_;
  // Where the last rebuild of the window sums failed (a point a day back past the one gap
  // of whole days the sums take, where the walk goes on; off the millisecond or out of
  // order) and the time of the point after it: while a window still reaches that point,
  // every rebuild fails there again, so none is walked.
  std::int32_t accBlockedAt_ = -1;
  std::int64_t accBlockedNextMs_ = 0, accBlockedNewestMs_ = 0;
  bool accBlockedDayBack_ = false;  // ... at a point a day or more back
  bool WalkStopsAtDayBack(std::int32_t i, std::int64_t tk, std::int64_t ti, bool acc, bool ten) const;
  std::int64_t accWindowSteps_ = 0;
  // Book-pressure window of the newest point: the point where the walk back stops, and
  // the contracts and the buyer-initiated contracts after it.
  struct TPressWindow {
    bool Valid = false;
    std::int32_t Newest = -1;
    Volume NewestCum = 0;  // the newest point's cumulative volume when it was taken
    Volume PressBook = 0, BlockTrade = 0;
    std::int32_t Stop = 0;
    Volume Acc = 0, Buy = 0;
  } pressWindow_;
  void WalkPressBook(std::int32_t k);
  // The newest point of unknown side (-1: none held): a window that reaches it reads no
  // side.
  std::int32_t unknownSideAt_ = -1;
  // LastTime converted once, kept with the value it was converted from (NaN: none yet).
  DateTime lastTimeKey_ = std::numeric_limits<double>::quiet_NaN();
  std::int64_t lastTimeExactMs_ = -1;  // -1: LastTime lies off the millisecond
  // Whole milliseconds of the 30-minute window start and of the point after it, each with
  // the time it was converted from.
  TTimeMs s30Start_, s30Next_;
  void ConvertLastTime();
  // The trading day of t, whose whole milliseconds are ms (-1: t lies off them): where no
  // session crosses midnight the calendar day, from the milliseconds already at hand.
  std::int64_t DayOf(std::int64_t ms, DateTime t);
  std::int64_t LastTimeExactMs() {
    if (!(LastTime == lastTimeKey_)) ConvertLastTime();
    return lastTimeExactMs_;
  }
  // Whole milliseconds of the points from the start of the window sums on, by point index.
  std::vector<std::int64_t> pointMs_;
  // Levels of the last trade in IstoSessione and IstoDopoChiusura; only hints, checked.
  std::int32_t sessionLevel_ = -1, afterCloseLevel_ = -1;
  struct {
    std::int32_t Bars = -1;
    double DecayMM = 0, BarreMM = 0, Value = 0;
  } lineMM_;
  TWeightedMean closeMean_;  // running sums of the closed bars' closes
  // A time of trading day `day` within SessionStart .. SessionEnd, both taken in the order
  // of the trading day (CalcOverShoot.cpp).
  bool InSession(DateTime time, std::int64_t day);
  struct {
    DateTime Start = std::numeric_limits<double>::quiet_NaN(), End = std::numeric_limits<double>::quiet_NaN();
    std::array<DateTime, 4> Sessions{};
    std::int64_t StartMs = 0, EndMs = 0;
  } sessionMs_;  // SessionStart and SessionEnd, with the times they were converted from
};

template <class F>
void TCalcClass::ForEachPointArray(F&& fn) {
  fn(PointIndex);
  fn(PointPrice);
  fn(PointColour);
  fn(ArTotVolume);
  fn(PointVolume);
  fn(PointTime);
  fn(PointSide);
  fn(PointTAB);
  fn(PointMM);
  fn(PointMMToday);
  fn(PointBollUP);
  fn(PointBollDOWN);
  fn(PointBPV);
  fn(PointBVPRT);
  fn(PointBVPRT2);
  fn(PointAccelerazione);
  fn(PointAccColour);
  fn(PointSommaVol10);
  fn(PointSommaVol10Colour);
  fn(PointSomma30Minuti);
  fn(PointPressBook);
}

template <class F>
void TCalcClass::ForEachBarArray(F&& fn) {
  for (auto* a : {&LineBuyVolume, &LineSellVolume, &LineDelta, &LineCumDelta, &LineTotVolume, &BarOpen, &BarHigh,
                  &BarLow, &BarClose, &BarOpen2, &BarClose2, &BarHigh2, &BarLow2, &HAOpen, &HAHigh, &HALow, &HAClose,
                  &BarVWap, &BarVolume, &BarCumVolume, &BarTime, &CloseMM, &CloseMMToday, &BoolUP, &BoolDOWN,
                  &RealBollingerM, &RealBollingerUP, &RealBollingerDOWN, &Volatility, &AccelerazioneBarre, &BarVSI,
                  &ResLev1, &SupLev1, &ResLev2, &SupLev2, &ResLev3, &SupLev3})
    fn(*a);
  fn(closeMean_.Running());
}

}  // namespace qv
