#include "TCalcClass.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "EngineDates.h"
#include "ChartStyleTable.h"
#include "EngineLimits.h"
#include "PagePrefault.h"

namespace qv {

namespace {

// Points whose room is mapped at once, ahead of the appends.
constexpr std::size_t PrefaultPoints = 4096;

// What the engine computes for a chart type; nothing special for a value that is no style.
TEngineFacts FactsOf(std::uint8_t chartType) {
  const TStyleRow* row = FindStyleRow(chartType);
  return row ? row->Engine : TEngineFacts{};
}

}  // namespace

TCalcClass::TCalcClass(std::uint8_t chartType, const EngineServices& services)
    : ChartType(chartType), services_(services) {
  Alarms.Player = services_.Sound;
  TodayFirstPoint = -1;
  OverShootDayIndex = -1;
  for (TArrIstOggiIeri* h :
       {&IstoOggi, &IstoIeri, &istoRange_, &istoFromPoint_, &IstoSessione, &IstoDopoChiusura})
    h->Clear();
  DifMMHigh = -999999999999.0;
  DifMMLow = 999999999999.0;
  HasDifMM = false;
  IstoCurrent = -1;
  BollingerPeriod = 20;
  for (TArrIstOggiIeri& s : Isto5) s.Clear();
  for (TArrIstOggiIeri& s : Isto10) s.Clear();
  SwingDir1 = SwingDir2 = SwingDir3 = false;
  SwingIdx1 = SwingIdx2 = SwingIdx3 = -1;
  SwingHighCount = SwingLowCount = 0;
  LevelIndex = -1;

  const TEngineFacts facts = FactsOf(chartType);
  if (facts.BarStudies) {
    MMProc = &TCalcClass::CalcolaMMBar;
    SwingProc1 = &TCalcClass::SwingDetector1;
    SwingProc2 = &TCalcClass::SwingDetector2;
    AccLookBack = facts.AccLookBack;
  } else if (facts.CustomMovingAverage) {
    MMProc = &TCalcClass::CalcolaMM_Custom;
  } else {
    MMProc = &TCalcClass::CalcolaMM;
  }

  IstoDayCount = facts.ProfileDays;
  SetCapacity(DefaultCapacity, 5000);
  SetCloseTime("15:30:00");
  NoShift = false;
  Shifted = false;
  BPVTodayStarted = false;
  LastAccTime = Now();
  const TStyleRow* row = FindStyleRow(chartType);
  Slim = row && row->Profile == ControlProfile::SlimLine;
}

void TCalcClass::SetCapacity(std::int32_t capacity, std::int32_t shiftChunk) {
  // A chunk below 1 would never make room; such a pair is refused like the others.
  if (shiftChunk < capacity && capacity > 0 && shiftChunk >= 1) {
    Capacity = capacity;
    ShiftChunk = shiftChunk;
  } else {
    Capacity = DefaultCapacity;
    ShiftChunk = DefaultShiftChunk;
  }
  pointArraysReserved_ = false;
}

void TCalcClass::SetCloseTime(std::string_view text) {
  const auto t = calcdate::ParseTimeOfDay(text);
  if (!t) throw std::invalid_argument("'" + std::string(text) + "' is not a valid time");
  CloseTime = *t;
}

bool TCalcClass::UsesBarSize() const {
  return FactsOf(ChartType).UsesBarSize;
}

void TCalcClass::SetSymbolParameters(const TRecSymbol& s) {
  // Master values no market has never reach the studies (EngineLimits.h).
  BlockTrade = MasterVolume(s.BlockTrade);
  const TEngineFacts facts = FactsOf(ChartType);
  switch (facts.BarSize) {
    case BarSizeSource::BarreA:
      BarSize = MasterVolume(s.BarreA);
      break;
    case BarSizeSource::BarreB:
      BarSize = MasterVolume(s.BarreB);
      break;
    case BarSizeSource::BarreTT:
      BarSize = MasterVolume(s.BarreTT);
      break;
    case BarSizeSource::None:
      BarSize = 0;
      break;
  }
  const double width = facts.OvershootingB ? s.OvershootingB : s.Overshooting;
  // A width that is no number, or no price distance, would put NaN or infinity into every
  // band; the band-width setters refuse it too.
  if (IsMasterPriceDistance(width)) Overshooting = width;
  DecayMM = MasterDecay(s.DecayMM);
  DecayPress = MasterFactor(s.DecayPress);
  SecIndVolumi = s.SecIndVolumi;
  PressBook = MasterVolume(s.PressBook);
  BarreMM = static_cast<double>(s.BarreMM);
  PressDecayRate = 0;
  if (DecayPress != 0) {
    if (SecIndVolumi != 0) {
      PressDecayRate = DecayPress / SecIndVolumi;
    } else if (IsLineStyle(ChartType)) {
      TraceOnce(TraceOnceKind::SecIndVolumi,
                           "TCalcClass.SetSymbolParameters : SecIndVolumi 0, acceleration without decay");
    }
  }
  OraOpen1 = s.OraOpen1;
  OraOpen2 = s.OraOpen2;
  OraClose1 = s.OraClose1;
  OraClose2 = s.OraClose2;
  SessionStart = std::max(OraOpen1, OraOpen2);
  SessionEnd = std::min(OraClose1, OraClose2);
}

// One new element at the end of every point array; past Capacity the oldest ShiftChunk
// points are dropped first.
void TCalcClass::MakeRoom() {
  if (!pointArraysReserved_) {
    ForEachPointArray([this](auto& a) { a.reserve(static_cast<std::size_t>(Capacity) + 1); });
    studyCum_.reserve(static_cast<std::size_t>(Capacity) + 1);
    pointArraysReserved_ = true;
  }
  PointCount += 1;
  FreePoints = Capacity - PointCount;
  if (PointCount > Capacity && !NoShift) {
    ShiftPoints();
  } else {
    Shifted = false;
  }
  // The room of the next block of points mapped at once, not a page fault at a time.
  if (PointIndex.size() % PrefaultPoints == 0)
    ForEachPointArray([](const auto& a) { PrefaultAhead(a, PrefaultPoints); });
  ForEachPointArray([](auto& a) { a.emplace_back(); });
  studyCum_.emplace_back();
}

namespace {

// Bar-array elements written ahead at once. The first write to a page costs far more than
// the write itself (in a virtual machine some tens of microseconds a page, whether or not
// the system mapped the page beforehand); in blocks, spread over the records, a record
// pays for one block at most.
constexpr std::size_t RoomBlock = 2048;

struct TRoomScan {
  bool Stepped = false;  // this record's step is taken
  std::size_t Slack;     // bars until an array needs a step
};

// One array's upkeep: `next` is the larger room it moves into, `touched` how far its
// present room is written. At most one step per record; the others wait for a later one.
template <class T>
void KeepRoom(std::vector<T>& a, std::vector<T>& next, const void*& data, std::size_t& touched, TRoomScan& scan) {
  const std::size_t n = a.size(), cap = a.capacity();
  if (n == 0) {  // an array this chart does not fill, or bars emptied
    if (next.capacity() != 0) std::vector<T>().swap(next);
    return;
  }
  if (data != a.data()) {  // a room of its own growth: written up to its elements
    data = a.data();
    touched = n;
  }
  auto step = [&scan] {
    if (scan.Stepped) {
      scan.Slack = 0;
      return false;
    }
    scan.Stepped = true;
    scan.Slack = 0;
    return true;
  };
  if (n > cap / 2) {
    // Past half its room: the next room is written block by block, then the elements move.
    if (!step()) return;
    if (next.capacity() < 2 * cap) {
      std::vector<T>().swap(next);
      next.reserve(2 * cap);
    }
    if (next.size() < std::min(n + RoomBlock, next.capacity())) {
      next.resize(std::min(next.size() + RoomBlock, next.capacity()));
      return;
    }
    touched = next.size();
    std::copy(a.begin(), a.end(), next.begin());
    next.resize(n);
    a.swap(next);  // the old room goes at a later record's step
    data = a.data();
    return;
  }
  if (next.capacity() != 0) {  // the old room, or a next one the array outgrew by itself
    if (step()) std::vector<T>().swap(next);
    return;
  }
  if (touched < std::min(cap, n + RoomBlock / 2)) {
    if (!step()) return;
    touched = std::min(cap, n + RoomBlock);
    a.resize(touched);  // written, then given back: the room stays
    a.resize(n);
    return;
  }
  const std::size_t toHalf = cap / 2 - n + 1;
  scan.Slack = std::min({scan.Slack, toHalf, touched >= cap ? toHalf : touched - n - RoomBlock / 2 + 1});
}

}  // namespace

// A vector that runs out of room copies all its elements into a new allocation at once;
// over the thirty-odd bar arrays of a chart of a hundred thousand bars that stalled the
// trade crossing the doubling for tenths of a second, most of it in first writes to fresh
// pages. So each array gets its room ahead of need, a step per record: past half its room
// it moves into twice the room, written block by block before the move, and its present
// room is written a block ahead of its bars. A record that opens more bars than the room
// ahead still grows the arrays it fills, as a vector does.
void TCalcClass::KeepBarRoom() {
  const std::size_t bars = BarTime.size();
  if (bars >= barRoomSeen_ && bars < barRoomScanAt_) return;
  barRoomSeen_ = bars;
  // A scan at least every 1,024 bars also finds an array that a study has started to fill.
  TRoomScan scan{false, 1024};
  std::size_t i = 0;
  ForEachBarArray([&](auto& a) {
    TBarRoom& room = barRoom_[i];
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::vector<double>>) {
      KeepRoom(a, barRoomNext_[i], room.Data, room.Touched, scan);
    } else {
      KeepRoom(a, runningRoomNext_, room.Data, room.Touched, scan);
    }
    ++i;
  });
  barRoomScanAt_ = bars + scan.Slack;
}

void TCalcClass::ShiftPoints() {
  Shifted = true;
  const std::int32_t keep = Capacity - ShiftChunk;
  const std::int32_t held = static_cast<std::int32_t>(PointPrice.size());
  // Normally held == Capacity and drop == ShiftChunk; a capacity lowered later still
  // keeps the newest points.
  const std::int32_t drop = std::max(0, held - keep);
  ForEachPointArray([&](auto& a) {
    if (&a == static_cast<void*>(&PointIndex)) {
      a.resize(static_cast<std::size_t>(keep));  // still 1 .. keep
    } else {
      a.erase(a.begin(), a.begin() + drop);
    }
  });
  studyCum_.erase(studyCum_.begin(), studyCum_.begin() + drop);
  PointCount = keep + 1;
  FreePoints = Capacity - PointCount;

  auto moveBack = [drop](std::int32_t& index) { index = std::max(0, index - drop); };
  if (TodayFirstPoint >= 0) moveBack(TodayFirstPoint);
  if (SideKnownFrom >= 0) moveBack(SideKnownFrom);
  if (PressBookKnownFrom >= 0) moveBack(PressBookKnownFrom);
  unknownSideAt_ = unknownSideAt_ >= drop ? unknownSideAt_ - drop : -1;
  moveBack(Start30);
  for (TBvpAnchor& a : bvp_) moveBack(a.Start);  // an anchor that falls out becomes 0, no anchor
  moveBack(PeakMonitorState.PMScanStart);
  moveBack(PeakMonitorState.Peak120Index);
  moveBack(PeakMonitorState.Peak10Index);
}

const TRecSymbol& TCalcClass::Sessions() const {
  // The chart window may set the session times directly: they are read at every call.
  TRecSymbol& s = sessions_;
  if (!(s.OraOpen1 == OraOpen1 && s.OraClose1 == OraClose1 && s.OraOpen2 == OraOpen2 && s.OraClose2 == OraClose2)) {
    s.OraOpen1 = OraOpen1;
    s.OraClose1 = OraClose1;
    s.OraOpen2 = OraOpen2;
    s.OraClose2 = OraClose2;
    crossesMidnight_ = CrossesMidnight(s);
    ++sessionsVersion_;
  }
  return s;
}

// Once per trade and more: where no session crosses midnight the calendar day, at once.
std::int64_t TCalcClass::TradingDayOf(DateTime t) const {
  const TRecSymbol& s = Sessions();
  return crossesMidnight_ ? TradingDay(s, t) : calcdate::DayNumber(t);
}

std::int64_t TCalcClass::RecordDayOf(const TBlockRT& r) const { return r.Day != 0 ? r.Day : TradingDayOf(r.Time); }

DateTime TCalcClass::Now() const { return services_.Clock ? services_.Clock->Now() : 0.0; }

void TCalcClass::Trace(std::string_view text) const {
  if (services_.Trace) services_.Trace->WriteTrace(text);
}

void TCalcClass::TraceOnce(TraceOnceKind which, std::string_view text) {
  auto& done = tracedOnce_[static_cast<std::size_t>(which)];
  if (done) return;
  done = true;
  Trace(text);
}

}  // namespace qv
