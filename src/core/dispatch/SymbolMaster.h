#pragma once
// The instrument master, read once from table Anagrafica: the position of an entry is
// the symbol index used everywhere. Entries are only appended (FillSymbols); the master
// is emptied only through ClearSymbolMaster.

#include <cstdint>
#include <string_view>
#include <vector>

#include "MarketRecords.h"
#include "db/ColumnReader.h"

namespace qv {

extern std::vector<TRecSymbol> SymbolMaster;

// Appends one entry from one row of "SELECT * FROM Anagrafica". Only Tick may be missing
// or bad (it reads as 0); any other column that cannot be read throws, naming it, and
// leaves the master as it was. An opening or closing time that does not parse is 0.
void FillSymbols(const db::ColumnReader& row);
// Index of the first entry whose CodDB equals code exactly (case-sensitive), -1 if none.
std::int32_t FindSymbolIndex(std::string_view code);
// Empties the master (and its look-up).
void ClearSymbolMaster();

}  // namespace qv
