#pragma once
// The text of the trade step's memory file ("QVTradeStep.ini"): one section an instrument,
// written by the memory's writer and read back at a start as a file a user can edit, every
// value checked. Used by the memory alone (TradeStepMemory.cpp, TradeStepWriter.cpp).

#include <optional>
#include <string>

#include "MarketRecords.h"
#include "tradestep/TradeStep.h"
#include "util/Ini.h"

namespace qv::stepfile {

// The keys of one instrument's section, its header aside.
std::string EntryText(const std::string& code, const TTradeStep& step);
// A code the file can hold on one line (no master has another).
bool Writable(const std::string& code);

struct TReadEntry {
  std::string Code;
  TTradeStep Step;
  // An entry an earlier version wrote without its day: the time whose trading day is its day
  // (its first held record's, else the file's), reckoned with the instrument's sessions when
  // it is taken back; Step.Day holds that time's calendar day meanwhile.
  DateTime DayFrom = 0;
};

// The entry of section s; nullopt when a value is missing or no market has it. fileTime: the
// file's own time, the day of an earlier version's entry that holds no record.
std::optional<TReadEntry> ReadEntry(const IniFile& ini, const std::string& s, DateTime fileTime);

}  // namespace qv::stepfile
