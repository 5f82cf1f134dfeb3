#include "tradestep/TradeStep.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "IntakeBounds.h"
#include "TradingDay.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Adds v to one of the running sums that shift the bar boundaries (falls, block jumps).
// The boundaries read only their difference, so before a sum would pass its bound both
// give up what they share; a sum that still would is held at the bound (a thousand days of
// the largest volume going one way), and the cumulative volume goes on either way.
void AddToRunningSum(Volume& sum, Volume& other, Volume v) {
  if (sum > MaxRunningVolume - v) {
    const Volume shared = std::min(sum, other);
    sum -= shared;
    other -= shared;
  }
  sum = std::min(sum + v, MaxRunningVolume);
}

// The base of each bar series at a first trade. On fresh records it is the volume rounded
// down to a multiple of the bar size; when the source's volume starts again from 0 (the
// records still hold the recorder's bars) it is set so that the open bar goes on and ends
// at the next multiple above the volume, with the falls and block jumps before it gone.
void SetVolumeBases(TBlockRT& rt, Volume n) {
  rt.VolumeCorrection = 0;
  rt.BlockVolume = 0;
  for (TBarState& bar : rt.Bars) {
    // A series without a bar size has no bar boundaries: its base is the volume itself.
    if (bar.BarSize <= 0 || bar.BarSize > MaxMarketVolume) {
      bar.VolumeBase = n;
      continue;
    }
    __extension__ typedef __int128 Wide;
    const Wide opened = std::max<std::int32_t>(bar.BarCount, 1) - 1;
    const Wide base = Wide{n / bar.BarSize * bar.BarSize} - opened * bar.BarSize;
    bar.VolumeBase = static_cast<Volume>(std::max<Wide>(base, -Wide{MaxRunningVolume}));
  }
}

// The size of a first trade's own trade: the record's last size where that is one trade of
// the instrument, else one contract (a missing or impossible one), never past the day's volume.
Volume OwnSize(Volume lastSize, Volume bound, Volume day) {
  const Volume size = lastSize > 0 && IsOneTrade(lastSize, bound) ? lastSize : 1;
  return std::clamp<Volume>(size, 0, std::max<Volume>(day, 0));
}

// The rises the step holds under a first trade at n: after a start, those it remembers that
// n does not undo (a volume below them started again below them: none); after the volume
// started again from 0, none.
TRefusedRises UnderFirst(const TStepLevel& level, Volume n) {
  if (!level.Resumed || level.Refused.Held == 0) return {};
  TRefusedRises held = level.Refused;
  Volume source = level.Source;
  held.GiveBack(source, n);
  return n < held.Held ? TRefusedRises{} : held;
}

// The day's volume a first trade at n makes, nothing changed.
Volume FirstLevel(const TStepLevel& level, Volume n) { return n - UnderFirst(level, n).Held; }

// Where the source's level stands for a record at n once n undoes the held rises it falls
// back from, nothing given back yet; nullopt where n would leave the day's volume below 0
// under the rises still held: no reading of a feed does that.
std::optional<Volume> LevelUnder(const TStepLevel& level, Volume n) {
  Volume from = level.Source;
  const std::size_t kept = level.Refused.KeptAfterFall(from, n);
  if (n < from && n < level.Refused.Listed(kept)) return std::nullopt;
  return from;
}

enum class TRawVerdict : std::uint8_t { Level, Print, BelowZero };

// The record at n against the source's volume and the rises it holds. A fall gives back the
// rises it undoes (the feed corrected its prints); a rise past one trade of the instrument
// from where the volume then stands is held (a print), but for a start's first record, whose
// rise is what was traded meanwhile. A record that would leave the day's volume below 0,
// under the rises still held, changes nothing.
TRawVerdict JudgeRaw(TStepLevel& level, Volume n, Volume bound) {
  const std::optional<Volume> from = LevelUnder(level, n);
  if (!from) return TRawVerdict::BelowZero;
  Volume source = level.Source;
  level.Refused.GiveBack(source, n);
  level.Source = n;
  if (n - *from > bound && !level.Resumed) {
    level.Refused.Refuse(n - *from);
    return TRawVerdict::Print;
  }
  return TRawVerdict::Level;
}

// A first trade a later record may still show a print: it stands past half the bound.
bool MayBeAPrint(Volume day, Volume bound) { return day > bound / 2; }

bool IsDispatched(TradeOutcome outcome) {
  return outcome == TradeOutcome::Trade || outcome == TradeOutcome::BlockTrade || outcome == TradeOutcome::FirstTrade;
}

// Program-wide: a bad feed is traced once per interval whichever instrument it hits.
struct TStepTraces {
  TTraceLimit refused, print, belowZero, firstPrint;
  bool heldFull = false;  // an instrument held more refused rises than TRefusedRises keeps
};

TStepTraces& StepTraces() {
  static TStepTraces traces;
  return traces;
}

std::string Count(const TTraceLimit& limit) { return ", " + std::to_string(limit.Total()) + " in tutto"; }

// The record the adapter set in the slot, held as it came.
THeldTrade Holding(const TBlockRT& rt, Volume n, const TStepRecord& record) {
  THeldTrade h;
  h.Time = rt.Time;
  h.Last = rt.Last;
  h.Open = rt.Open;
  h.High = rt.High;
  h.Low = rt.Low;
  h.LastSize = rt.LastSize;
  h.Cum = n;
  h.SourceInBand = record.SourceInBand;
  h.Tipo = record.Tipo;
  return h;
}

// One record's judgement: the step, the slot's record, the instrument and where trades go.
class TJudge {
 public:
  TJudge(TTradeStep& st, TBlockRT& rt, const TRecSymbol& symbol, const TStepRecord& record, ITradeStepOutput& out)
      : st_(st),
        rt_(rt),
        symbol_(symbol),
        record_(record),
        out_(out),
        bound_(OneTradeBound(symbol)),
        today_(TradingDay(symbol, record.Now)) {}

  TradeOutcome Run();
  bool ReleaseIntoItsDay();

 private:
  // The day the record is judged in: its trading day, but never one ahead of the clock.
  std::int64_t RecordDay() const;
  TradeOutcome Step(Volume n);

  TradeOutcome StartDay(Volume source, Volume day, Volume rise = MaxRunningVolume);
  TradeOutcome FirstTrade(Volume n);
  TradeOutcome ResumeDay(Volume source, Volume day);
  TradeOutcome AccountDayVolume(Volume day, bool sourceInBand);
  TradeOutcome AccountVolume(Volume n, bool sourceInBand);
  void Trace(TradeOutcome outcome, Volume n, Volume before) const;
  void TraceFirstPrint(Volume first, Volume n) const;
  void Emit(std::uint8_t tipo);
  TradeOutcome StepAndEmit(Volume n, bool sourceInBand, std::uint8_t tipo);

  void StateBefore(const THeldFirst& held);
  void EmitPlaced(const std::vector<THeldTrade>& placed);
  void StartWithPlaced(const std::vector<THeldTrade>& placed, Volume n);
  void Release();
  void HoldFirst(THeldFirst held, Volume n, Volume day);
  bool RisesPastOneTrade(Volume n) const;
  Volume FallFromHeld(Volume n) const;
  bool TakeBack(Volume n, TradeOutcome& outcome);
  bool TakeWhileHeld(Volume n, TradeOutcome& outcome);
  bool SettleEarlierDay();

  TTradeStep& st_;
  TBlockRT& rt_;
  const TRecSymbol& symbol_;
  const TStepRecord& record_;
  ITradeStepOutput& out_;
  const Volume bound_;
  const std::int64_t today_;
  std::int64_t emitDay_ = 0;  // the trading day the records emitted now belong to
  bool alive_ = true;         // the slot is still the output's
};

std::int64_t TJudge::RecordDay() const {
  const std::int64_t day = TradingDay(symbol_, rt_.Time);
  if (day <= today_) return day;
  return st_.Day != 0 && st_.Day <= today_ ? st_.Day : today_;
}

// A first trade at the day's volume `day` (the source at `source`): the day's volume starts
// here, taken whole; the trade's own size is its last size, within `rise` where the volume
// before it is known (a start's first record: what was traded meanwhile).
TradeOutcome TJudge::StartDay(Volume source, Volume day, Volume rise) {
  st_.Level.Resumed = false;
  st_.Level.Source = source;
  st_.DayVolume = day;
  rt_.IsBlockTrade = 0;
  SetVolumeBases(rt_, day);
  rt_.TradeSize = std::min(OwnSize(rt_.LastSize, bound_, day), rise);
  rt_.RiseFrom = day - rt_.TradeSize;
  rt_.Start = 1;
  return TradeOutcome::FirstTrade;
}

// A first trade: the day's volume starts here.
TradeOutcome TJudge::FirstTrade(Volume n) {
  st_.Level.Refused = UnderFirst(st_.Level, n);
  return StartDay(n, n - st_.Level.Refused.Held);
}

// A start's first record on the day's volume the step remembers, at the day's volume `day`:
// a rise since is the volume traded while nobody listened, taken whole and never a trade at
// one price (its own trade is its last size, within the rise); a fall is a fall. The bar
// series start from here either way, as at a first trade.
TradeOutcome TJudge::ResumeDay(Volume source, Volume day) {
  const Volume before = st_.DayVolume;
  if (day >= before) return StartDay(source, day, day - before);
  st_.Level.Resumed = false;
  st_.Level.Source = source;
  st_.DayVolume = day;
  rt_.Start = 0;
  SetVolumeBases(rt_, day);
  return TradeOutcome::Correction;
}

// An ordinary record on the day's volume `day`: a fall ends the step without a dispatch; a
// rise is an ordinary or a block trade.
TradeOutcome TJudge::AccountDayVolume(Volume day, bool sourceInBand) {
  const Volume before = st_.DayVolume;
  st_.DayVolume = day;
  rt_.Start = 0;
  if (day < before) {
    AddToRunningSum(rt_.VolumeCorrection, rt_.BlockVolume, before - day);
    return TradeOutcome::Correction;
  }
  const Volume jump = day - before;
  rt_.RiseFrom = before;
  if (!IsMarketTrade(jump) || (jump >= symbol_.BlockTrade && !sourceInBand)) {
    AddToRunningSum(rt_.BlockVolume, rt_.VolumeCorrection, jump);
    rt_.IsBlockTrade = 1;
    rt_.TradeSize = 0;
    return TradeOutcome::BlockTrade;
  }
  rt_.IsBlockTrade = 0;
  rt_.TradeSize = jump;
  return TradeOutcome::Trade;
}

// The record's volumes. A volume no market reaches is refused and changes nothing.
TradeOutcome TJudge::AccountVolume(Volume n, bool sourceInBand) {
  if (!IsMarketVolume(n) || !IsMarketVolume(st_.Level.Source)) return TradeOutcome::Refused;
  if (st_.DayVolume <= 0) return FirstTrade(n);
  switch (JudgeRaw(st_.Level, n, bound_)) {
    case TRawVerdict::BelowZero: return TradeOutcome::Refused;
    case TRawVerdict::Print: return TradeOutcome::Print;
    case TRawVerdict::Level: break;
  }
  const Volume day = st_.Level.Source - st_.Level.Refused.Held;
  if (st_.Level.Resumed) return ResumeDay(st_.Level.Source, day);
  return AccountDayVolume(day, sourceInBand);
}

void TJudge::Trace(TradeOutcome outcome, Volume n, Volume before) const {
  TStepTraces& t = StepTraces();
  // Built only for a line written: this runs on every record.
  const auto head = [this] { return "ApplyTradeVolume : " + rt_.CodDB + " : "; };
  if (outcome == TradeOutcome::Refused && !IsMarketVolume(n) && t.refused.Count())
    WriteTrace(head() + "volume " + std::to_string(n) + " rifiutato (oltre i limiti di mercato)" + Count(t.refused));
  if (outcome == TradeOutcome::Refused && IsMarketVolume(n) && t.belowZero.Count())
    WriteTrace(head() + "volume " + std::to_string(n) +
               " rifiutato (il volume del giorno senza i salti rifiutati scenderebbe sotto 0)" + Count(t.belowZero));
  if (outcome == TradeOutcome::Print && t.print.Count())
    WriteTrace(head() + "salto del volume da " + std::to_string(before) + " a " + std::to_string(n) +
               " rifiutato (oltre il volume di uno scambio)" + Count(t.print));
  if (st_.Level.Refused.Full && !t.heldFull) {
    t.heldFull = true;
    WriteTrace(head() + "oltre " + std::to_string(TRefusedRises::Depth) +
               " salti rifiutati tenuti, il più vecchio escluso per sempre");
  }
}

void TJudge::TraceFirstPrint(Volume first, Volume n) const {
  TTraceLimit& limit = StepTraces().firstPrint;
  if (limit.Count())
    WriteTrace("ApplyTradeVolume : " + rt_.CodDB + " : primo scambio a " + std::to_string(first) +
               " preso come stampa (il volume torna a " + std::to_string(n) + ")" + Count(limit));
}

// The record in the slot goes out with its verdict and its trading day.
void TJudge::Emit(std::uint8_t tipo) {
  rt_.CumVolume = st_.DayVolume;
  rt_.Day = emitDay_;
  alive_ = out_.Emit(rt_, tipo);
}

// The record's judgement and, for a trade, its emission.
TradeOutcome TJudge::StepAndEmit(Volume n, bool sourceInBand, std::uint8_t tipo) {
  const Volume before = st_.Level.Source;
  const TradeOutcome outcome = AccountVolume(n, sourceInBand);
  Trace(outcome, n, before);
  if (IsDispatched(outcome)) Emit(tipo);
  return outcome;
}

// The state the hold began from: the level it stood on and the day's volume before it.
void TJudge::StateBefore(const THeldFirst& held) {
  st_.Level = held.Before;
  st_.DayVolume = held.DayBefore;
}

// The trades placed under a first trade, at their day's volumes: the first starts the day,
// or, on a day the step went on from after a start, rises from it as what was traded
// meanwhile.
void TJudge::EmitPlaced(const std::vector<THeldTrade>& placed) {
  for (std::size_t k = 0; k < placed.size() && alive_; ++k) {
    const THeldTrade& p = placed[k];
    PutBack(rt_, p);
    const Volume source = p.Cum + st_.Level.Refused.Held;
    TradeOutcome outcome = TradeOutcome::FirstTrade;
    if (k == 0 && st_.DayVolume <= 0) {
      StartDay(source, p.Cum);
    } else if (k == 0 || p.Whole) {
      outcome = ResumeDay(source, p.Cum);
    } else {
      st_.Level.Source = source;
      outcome = AccountDayVolume(p.Cum, p.SourceInBand);
    }
    if (IsDispatched(outcome)) Emit(p.Tipo);
  }
}

// The trades placed under the first trade at n, emitted: the rises refused under n are under
// them too.
void TJudge::StartWithPlaced(const std::vector<THeldTrade>& placed, Volume n) {
  st_.Level.Refused = UnderFirst(st_.Level, n);
  st_.Level.Resumed = false;
  EmitPlaced(placed);
}

// The held records emitted as they came: the placed trades, then the first trade taken whole
// and the records on top of it, judged anew from the state before the hold (a start's first
// record among them taken whole again).
void TJudge::Release() {
  const TSlotFields slot(rt_);
  const THeldFirst held = std::exchange(st_.Held, {});
  StateBefore(held);
  if (!held.Placed.empty()) StartWithPlaced(held.Placed, held.Records.front().Cum);
  for (std::size_t k = 0; k < held.Records.size() && alive_; ++k) {
    const THeldTrade& h = held.Records[k];
    PutBack(rt_, h);
    if (h.Whole) st_.Level.Resumed = true;
    StepAndEmit(h.Cum, h.SourceInBand, h.Tipo);
  }
  if (alive_) slot.PutBackInto(rt_);
}

// Holds the record at n, the first trade of the day's volume `day`, on top of the state
// `held` began from, with the trades placed under it.
void TJudge::HoldFirst(THeldFirst held, Volume n, Volume day) {
  StateBefore(held);
  st_.Level.Refused = UnderFirst(st_.Level, n);
  // The records on top are judged as any: a rise past one trade there is a print.
  st_.Level.Resumed = false;
  st_.Level.Source = n;
  THeldTrade first = Holding(rt_, n, record_);
  first.Day = day;
  held.Records.assign(1, first);
  st_.Held = std::move(held);
}

// A record at n rises past one trade from where the source stands, once it gave back the
// rises it undoes.
bool TJudge::RisesPastOneTrade(Volume n) const {
  const std::optional<Volume> from = LevelUnder(st_.Level, n);
  return from && n - *from > bound_;
}

// How far a record at n falls back from the held first trade: the prints refused on top of it
// that n undoes given back, newest first, but none refused under it (a start's first record
// on a day with a refusal standing): the held first trade is the newest rise there, which a
// fall undoes before any older one, as a running program undoes the newest print first.
Volume TJudge::FallFromHeld(Volume n) const {
  const THeldFirst& held = st_.Held;
  const std::vector<Volume>& rises = st_.Level.Refused.Rises;
  const std::size_t under = std::min(UnderFirst(held.Before, held.Records.front().Cum).Rises.size(), rises.size());
  TRefusedRises onTop;
  onTop.Rises.assign(rises.begin() + static_cast<std::ptrdiff_t>(under), rises.end());
  Volume from = st_.Level.Source;
  onTop.KeptAfterFall(from, n);
  return from - n;
}

// A record at n fell back from the held first trade by more than half the bound: that first
// trade was a print, and so were the rises past one trade on top of it. The records on top
// that were none are the trades the feed went on with: they stand under n, after the trades
// placed before, each its own rise after the one before and the last n's own trade below n.
// On a day's first trade n is the first trade anew, held in turn where a later record may
// still show it a print; after a start on a day the step knows, n and the trades under it are
// judged against that day, as a running program judges a correction. True: n goes on as any
// record, nothing held any more.
bool TJudge::TakeBack(Volume n, TradeOutcome& outcome) {
  THeldFirst held = std::exchange(st_.Held, {});
  TraceFirstPrint(held.Records.front().Cum, n);
  std::vector<THeldTrade> placed = std::move(held.Placed);
  const Volume firstDay = held.Records.front().Day;
  const Volume offset = placed.empty() ? -firstDay : placed.back().Cum - firstDay;
  for (std::size_t k = 1; k < held.Records.size(); ++k)
    if (!held.Records[k].Print) {
      THeldTrade t = held.Records[k];
      t.Cum = t.Day + offset;
      placed.push_back(t);
    }
  // A broken feed that shows one first trade after another a print places no more than a
  // hold keeps: the oldest go.
  if (placed.size() > MaxHeldRecords / 2)
    placed.erase(placed.begin(), placed.end() - static_cast<std::ptrdiff_t>(MaxHeldRecords / 2));
  StateBefore(held);
  const bool dayKnown = held.DayBefore > 0;
  // The day's volume n makes: a first trade's, or one judged on the day the step went on from.
  // n is held in turn where it may be a print too: a first trade past half of one trade, or
  // on the day the step went on from, a rise past one trade (volume traded meanwhile, or a
  // print on it).
  Volume day = FirstLevel(st_.Level, n);
  bool holdAgain = MayBeAPrint(day, bound_);
  if (dayKnown) {
    holdAgain = RisesPastOneTrade(n);
    TStepLevel level = st_.Level;
    if (JudgeRaw(level, n, bound_) == TRawVerdict::Level)
      day = level.Source - level.Refused.Held;
    else if (placed.empty())
      return true;  // judged as any record
  }
  if (!placed.empty()) {
    const Volume shift = day - OwnSize(rt_.LastSize, bound_, day) - placed.back().Cum;
    for (THeldTrade& t : placed) t.Cum += shift;
    // Trades that would start below the day's volume the hold began from were none.
    std::size_t none = 0;
    while (none < placed.size() &&
           placed[none].Cum - OwnSize(placed[none].LastSize, bound_, MaxMarketVolume) < held.DayBefore)
      ++none;
    placed.erase(placed.begin(), placed.begin() + static_cast<std::ptrdiff_t>(none));
  }
  if (holdAgain) {
    held.Placed = std::move(placed);
    HoldFirst(std::move(held), n, day);
    outcome = TradeOutcome::Unjudged;
    return false;
  }
  if (placed.empty()) return true;  // n is the day's first trade, or the start's first record
  const TSlotFields slot(rt_);
  StartWithPlaced(placed, n);
  if (!alive_) {
    outcome = TradeOutcome::NoSlot;
    return false;
  }
  slot.PutBackInto(rt_);
  return true;  // n is the trade on top of the placed ones
}

// A record while a first trade is held. Returns true when the step goes on with the record
// as with any other: the held records released, or found no trades. Only a record the step
// takes judges them: a print on top of them is held with them, a bad record changes nothing.
bool TJudge::TakeWhileHeld(Volume n, TradeOutcome& outcome) {
  const Volume before = st_.Level.Source;
  const std::optional<Volume> from = IsMarketVolume(n) ? LevelUnder(st_.Level, n) : std::nullopt;
  if (!from) {
    outcome = TradeOutcome::Refused;
    Trace(outcome, n, before);
    return false;
  }
  if (FallFromHeld(n) > (bound_ + 1) / 2) return TakeBack(n, outcome);
  // A start's first record that rises past one trade is no record on top: the volume traded
  // while the program was down, or a print on it, which the records after it tell.
  const bool resumed = st_.Level.Resumed;
  const bool gap = resumed && n - *from > bound_;
  const THeldFirst& held = st_.Held;
  const auto onTop = std::count_if(held.Records.begin() + 1, held.Records.end(), [](const THeldTrade& h) { return !h.Print; });
  if (gap || static_cast<std::size_t>(onTop) >= UnjudgedRecordsOnTop ||
      held.Records.size() + held.Placed.size() >= MaxHeldRecords) {
    // A gap after a start, or one more than are held: the first trade was the day's volume.
    Release();
    if (!alive_) {
      outcome = TradeOutcome::NoSlot;
      return false;
    }
    // A start's first record goes on as one, judged against what was released.
    if (resumed) st_.Level.Resumed = true;
    return true;
  }
  THeldTrade current = Holding(rt_, n, record_);
  current.Whole = std::exchange(st_.Level.Resumed, false);
  current.Print = JudgeRaw(st_.Level, n, bound_) == TRawVerdict::Print;
  current.Day = n - st_.Level.Refused.Held;
  if (current.Print) Trace(TradeOutcome::Print, n, before);
  st_.Held.Records.push_back(current);
  outcome = TradeOutcome::Unjudged;
  return false;
}

// A record of a later trading day than the step judged: what the earlier day held is
// released into that day, what it refused goes with it, and the record is the new day's
// first trade, taken whole, whether or not the volume started again from 0. False when a
// subscriber took the slot away meanwhile.
bool TJudge::SettleEarlierDay() {
  if (!st_.Held.empty()) {
    Release();
    if (!alive_) return false;
  }
  st_.Level = TStepLevel{};
  st_.DayVolume = 0;
  return true;
}

TradeOutcome TJudge::Step(Volume n) {
  const bool market = IsMarketVolume(n);
  // What an earlier day releases goes out in that day, one stamped ahead included.
  emitDay_ = st_.Day != 0 ? st_.Day : today_;
  if (market) {
    const std::int64_t day = RecordDay();
    // A later day, or any other than a step's day that lies ahead of the clock (the clock came
    // back, or a file said so): the day of the record is the step's from here.
    const bool newDay = st_.Day != 0 && (day > st_.Day || (st_.Day > today_ && day != st_.Day));
    if (newDay && !SettleEarlierDay()) return TradeOutcome::NoSlot;
    if (newDay || st_.Day == 0) st_.Day = day;
    emitDay_ = st_.Day;
    // A new day that starts from 0 has no trade yet: its next record is its first.
    if (newDay && n == 0) return TradeOutcome::Correction;
  }
  TradeOutcome outcome = TradeOutcome::Unjudged;
  if (!st_.Held.empty() && !TakeWhileHeld(n, outcome)) return outcome;
  // A first trade a later record may show a print, or a start's first record that rises past
  // one trade (the volume traded meanwhile, or a print on it): the next records tell what it
  // was, as they tell a running program.
  if (market && (st_.DayVolume <= 0 ? MayBeAPrint(FirstLevel(st_.Level, n), bound_)
                                    : st_.Level.Resumed && RisesPastOneTrade(n))) {
    THeldFirst held;
    held.Before = st_.Level;
    if (!st_.Level.Resumed) held.Before.Refused = {};
    held.DayBefore = std::max<Volume>(st_.DayVolume, 0);
    HoldFirst(std::move(held), n, FirstLevel(st_.Level, n));
    return TradeOutcome::Unjudged;
  }
  return StepAndEmit(n, record_.SourceInBand, record_.Tipo);
}

TradeOutcome TJudge::Run() {
  const TradeOutcome outcome = Step(record_.Cum);
  if (alive_) rt_.CumVolume = st_.DayVolume;
  return outcome;
}

bool TJudge::ReleaseIntoItsDay() {
  emitDay_ = st_.Day != 0 ? st_.Day : today_;
  if (!st_.Held.empty()) Release();
  if (alive_) rt_.CumVolume = st_.DayVolume;
  return alive_;
}

}  // namespace

void PutBack(TBlockRT& rt, const THeldTrade& h) {
  rt.Time = h.Time;
  rt.Last = h.Last;
  rt.Open = h.Open;
  rt.High = h.High;
  rt.Low = h.Low;
  rt.LastSize = h.LastSize;
}

TradeOutcome JudgeTrade(TTradeStep& st, TBlockRT& rt, const TRecSymbol& symbol, const TStepRecord& record,
                        ITradeStepOutput& out) {
  return TJudge(st, rt, symbol, record, out).Run();
}

bool ReleaseHeldRecords(TTradeStep& st, TBlockRT& rt, const TRecSymbol& symbol, DateTime now, ITradeStepOutput& out) {
  TStepRecord record;
  record.Now = now;
  return TJudge(st, rt, symbol, record, out).ReleaseIntoItsDay();
}

void DropHeldRecords(TTradeStep& st) {
  if (st.Held.empty()) return;
  st.Level = std::exchange(st.Held, {}).Before;
  st.Level.Resumed = true;
  st.DayVolume = 0;
}

Volume OwnTradeSize(const TTradeStep& st, Volume cum) {
  if (!st.Waiting.empty()) {
    const Volume before = st.Waiting.back().Record.Cum;
    return !st.Level.Resumed && cum >= before ? cum - before : 0;
  }
  const bool seen = (st.Day != 0 || !st.Held.empty()) && !st.Level.Resumed;
  return seen && cum >= st.Level.Source ? cum - st.Level.Source : 0;
}

void ResetTradeStepTraces() { StepTraces() = TStepTraces(); }

std::uint64_t TradeStepTracesCounted() {
  const TStepTraces& t = StepTraces();
  return t.refused.Total() + t.print.Total() + t.belowZero.Total() + t.firstPrint.Total() + (t.heldFull ? 1 : 0);
}

}  // namespace qv
