#include "dispatch/SymbolMaster.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "util/DateTimeSerial.h"

namespace qv {

std::vector<TRecSymbol> SymbolMaster;

namespace {

struct CodeHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// CodDB -> first index, for the first `indexed` entries of the master.
std::unordered_map<std::string, std::int32_t, CodeHash, std::equal_to<>> codeIndex;
std::size_t indexed = 0;

void IndexFrom(std::size_t first) {
  for (std::size_t i = first; i < SymbolMaster.size(); ++i)
    codeIndex.try_emplace(SymbolMaster[i].CodDB, static_cast<std::int32_t>(i));
  indexed = SymbolMaster.size();
}

template <class T>
T ReadInt(const db::ColumnReader& row, std::string_view name) {
  const std::int64_t v = row.AsInt(name);
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    throw std::runtime_error("column " + std::string(name) + ": value out of range");
  return static_cast<T>(v);
}

// Times are stored as text with ":" or "." between the parts.
DateTime ReadTime(const db::ColumnReader& row, std::string_view name) {
  std::string text = row.AsString(name);
  std::replace(text.begin(), text.end(), ':', '.');
  return ParseTime(text).value_or(0.0);
}

void ReadColumns(const db::ColumnReader& row, TRecSymbol& s) {
  s.CodDB = row.AsString("CodDB");
  s.Descr = row.AsString("Descr");
  s.LinkIB = row.AsString("LinkIB");
  s.ReqToIB = ReadInt<std::uint8_t>(row, "ReqToIB");
  s.MercIB = row.AsString("MercIB");
  s.SecIB = ReadInt<std::uint8_t>(row, "SecIB");
  s.CurIB = row.AsString("CurIB");
  s.ScadIB = row.AsString("ScadIB");
  s.BarreTT = row.AsInt("BarreTT");
  s.BarreA = row.AsInt("BarreA");
  s.BarreB = row.AsInt("BarreB");
  s.BlockTrade = row.AsInt("BlockTrade");
  s.Overshooting = row.AsFloat("Overshooting");
  s.OvershootingB = row.AsFloat("OvershootingB");
  s.DecayMM = row.AsFloat("DecayMM");
  s.DecayPress = row.AsFloat("DecayPress");
  s.BarreMM = ReadInt<std::int32_t>(row, "BarreMM");
  s.SecIndVolumi = ReadInt<std::int32_t>(row, "SecIndVolumi");
  s.NumDecimali = ReadInt<std::int32_t>(row, "NumDecimali");
  s.LinkVisualTrader = row.AsString("LinkVisualTrader");
  s.LinkWeBank = row.AsString("LinkWeBank");
  s.PressBook = row.AsInt("PressBook");
  s.Multiplier = row.AsString("Multiplier");
  try {
    s.Tick = row.AsFloat("Tick");
  } catch (const std::exception&) {
    s.Tick = 0;
  }
}

void ReadSessions(const db::ColumnReader& row, TRecSymbol& s) {
  s.OraOpen1 = ReadTime(row, "OraOpen1");
  s.OraOpen2 = ReadTime(row, "OraOpen2");
  s.OraClose1 = ReadTime(row, "OraClose1");
  s.OraClose2 = ReadTime(row, "OraClose2");
  s.SessionOpen = std::min(s.OraOpen1, s.OraOpen2);
  s.SessionClose = std::max(s.OraClose1, s.OraClose2);
}

}  // namespace

void FillSymbols(const db::ColumnReader& row) {
  // Built aside and appended whole: a row that fails half-way must not leave an
  // instrument with zero bar sizes in the master.
  TRecSymbol s;
  ReadColumns(row, s);
  ReadSessions(row, s);
  if (indexed != SymbolMaster.size()) {  // the master was changed directly: index it anew
    codeIndex.clear();
    IndexFrom(0);
  }
  SymbolMaster.push_back(std::move(s));
  IndexFrom(indexed);
}

std::int32_t FindSymbolIndex(std::string_view code) {
  // Only reads the look-up, so readers on other threads may call it while nobody fills
  // the master. Entries appended directly (not through FillSymbols) are scanned.
  if (indexed <= SymbolMaster.size()) {
    auto it = codeIndex.find(code);
    if (it == codeIndex.end()) {
      for (std::size_t i = indexed; i < SymbolMaster.size(); ++i)
        if (SymbolMaster[i].CodDB == code) return static_cast<std::int32_t>(i);
      return -1;
    }
    if (SymbolMaster[it->second].CodDB == code) return it->second;
  }
  for (std::size_t i = 0; i < SymbolMaster.size(); ++i)  // the look-up is stale
    if (SymbolMaster[i].CodDB == code) return static_cast<std::int32_t>(i);
  return -1;
}

void ClearSymbolMaster() {
  SymbolMaster.clear();
  codeIndex.clear();
  indexed = 0;
}

}  // namespace qv
