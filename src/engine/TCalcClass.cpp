#include "TCalcClass.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "EngineDates.h"
#include "EngineLimits.h"

namespace qv {

namespace {

bool IsBarStyle(std::uint8_t style) {
  switch (style) {
    case CVBARS_A:
    case CVBARS_B:
    case CVBARS_TT:
    case VOL_TEND:
    case SIN_QORVEND:
    case CVBARS_B_FULL:
    case IST_10SWING:
    case CVBARS_DAILY:
    case CVBARS_WEEKLY:
    case CVBARS_A_ACCCUM:
    case BARRE_A_PIU_LIVELLI:
    case BARRE_B_PIU_LIVELLI:
      return true;
    default:
      return false;
  }
}

std::int32_t LookBackOf(std::uint8_t style) {
  switch (style) {
    case CVBARS_A:
    case CVBARS_A_ACCCUM:
    case BARRE_A_PIU_LIVELLI:
    case BARRE_B_PIU_LIVELLI:
      return 10;
    case CVBARS_B:
    case CVBARS_DAILY:
    case CVBARS_WEEKLY:
      return 5;
    case CVBARS_TT:
      return 50;
    default:
      return 0;
  }
}

bool IsLineStyle(std::uint8_t style) { return style == LINEARE || style == LINEARE_SLIM; }

}  // namespace

TCalcClass::TCalcClass(std::uint8_t chartType, const EngineServices& services)
    : ChartType(chartType), services_(services) {
  Alarms.Player = services_.Sound;
  TodayFirstPoint = -1;
  OverShootDayIndex = -1;
  IstoDays = 2;
  for (TArrIstOggiIeri* h :
       {&IstoOggi, &IstoIeri, &IstoRange, &IstoFromPoint, &IstoSessione, &IstoDopoChiusura})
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

  if (IsBarStyle(chartType)) {
    MMProc = &TCalcClass::CalcolaMMBar;
    SwingProc1 = &TCalcClass::SwingDetector1;
    SwingProc2 = &TCalcClass::SwingDetector2;
    AccLookBack = LookBackOf(chartType);
  } else if (chartType == IST_OVERSHOOTING) {
    MMProc = &TCalcClass::CalcolaMM_Custom;
  } else {
    MMProc = &TCalcClass::CalcolaMM;
  }

  IstoDayCount = chartType == IST_2DAYS ? 2 : 5;
  SetCapacity(DefaultCapacity, 5000);
  SetCloseTime("15:30:00");
  NoShift = false;
  Shifted = false;
  BPVTodayStarted = false;
  LastAccTime = Now();
  Slim = chartType == LINEARE_SLIM;
  PeakMonitorState.PMOn = false;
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
  switch (ChartType) {
    case CVBARS_DAILY:  // one bar per day or week, whatever its volume
    case CVBARS_WEEKLY:
      return false;
    case LINEARE:
    case CVBARS_A:
    case VOL_TEND:
    case IST_OVERSHOOTING:
    case LINEARE_SLIM:
    case CVBARS_A_ACCCUM:
    case CVBARS_B:
    case CVBARS_B_FULL:
    case IST_10SWING:
    case CVBARS_TT:
      return true;
    default:
      return IsBarStyle(ChartType);
  }
}

void TCalcClass::SetSymbolParameters(const TRecSymbol& s) {
  // Master values no market has never reach the studies (EngineLimits.h).
  BlockTrade = MasterVolume(s.BlockTrade);
  switch (ChartType) {
    case LINEARE:
    case CVBARS_A:
    case VOL_TEND:
    case IST_OVERSHOOTING:
    case LINEARE_SLIM:
    case CVBARS_A_ACCCUM:
      BarSize = MasterVolume(s.BarreA);
      break;
    case CVBARS_B:
    case CVBARS_B_FULL:
    case IST_10SWING:
      BarSize = MasterVolume(s.BarreB);
      break;
    case CVBARS_TT:
      BarSize = MasterVolume(s.BarreTT);
      break;
    default:
      BarSize = 0;
      break;
  }
  double width = s.Overshooting;
  switch (ChartType) {
    case CVBARS_B:
    case CVBARS_B_FULL:
    case CVBARS_DAILY:
    case CVBARS_WEEKLY:
      width = s.OvershootingB;
      break;
    default:
      break;
  }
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
    pointArraysReserved_ = true;
  }
  PointCount += 1;
  FreePoints = Capacity - PointCount;
  if (PointCount > Capacity && !NoShift) {
    ShiftPoints();
  } else {
    Shifted = false;
  }
  ForEachPointArray([](auto& a) { a.emplace_back(); });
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
  PointCount = keep + 1;
  FreePoints = Capacity - PointCount;

  auto moveBack = [drop](std::int32_t& index) { index = std::max(0, index - drop); };
  if (TodayFirstPoint >= 0) moveBack(TodayFirstPoint);
  moveBack(Start30);
  moveBack(BVPRTStart);  // an anchor that falls out becomes 0, no anchor
  moveBack(BVPRT2Start);
  moveBack(PeakMonitorState.PMScanStart);
  moveBack(PeakMonitorState.Peak120Index);
  moveBack(PeakMonitorState.Peak10Index);
}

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
