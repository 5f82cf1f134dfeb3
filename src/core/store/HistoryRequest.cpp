/*
 * Maps history tables to and from their fixed names and builds the parameterized SELECT a history
 * reader runs. BuildHistorySelect composes the statement from fixed fragments: a WHERE clause
 * chosen by the filter, then an ORDER BY chosen by the order. The dates follow the symbol code in
 * placeholder order. Newest, LastBefore and LastTradeBefore return early with their own
 * statements.
 */
#include "store/HistoryRequest.h"

#include <cmath>
#include <stdexcept>

#include "util/Text.h"

namespace qv {

namespace {
constexpr HistoryTable AllTables[] = {HistoryTable::Realtime, HistoryTable::BarreTT, HistoryTable::BarreA,
                                      HistoryTable::BarreB,   HistoryTable::BarreD,  HistoryTable::Isto};
}

const char* TableName(HistoryTable table) {
  switch (table) {
    case HistoryTable::Realtime: return "REALTIME";
    case HistoryTable::BarreTT: return "barrett";
    case HistoryTable::BarreA: return "barreA";
    case HistoryTable::BarreB: return "barreB";
    case HistoryTable::BarreD: return "barreD";
    case HistoryTable::Isto: return "ISTO";
  }
  // Reached only for a value outside the enum's named members, since every case returns.
  throw std::invalid_argument("unknown history table");
}

std::optional<HistoryTable> TableFromName(std::string_view name) {
  for (HistoryTable t : AllTables)
    if (SameText(name, TableName(t))) return t;
  return std::nullopt;
}

std::string NewestTimeSql(HistoryTable table) {
  return std::string("SELECT MAX(Data) AS MyMAX FROM ") + TableName(table) + " WHERE CodIB = ?";
}

HistorySelect BuildHistorySelect(const HistoryRequest& r, std::string_view columns) {
  HistorySelect s;
  s.code = r.code;
  if (r.filter == HistoryFilter::Newest) {
    s.sql = NewestTimeSql(r.table);
    return s;
  }
  // Only range filters carry the anchor; the single-row LastBefore lookups leave fromNewest empty,
  // as they have no start to move.
  if (r.filter != HistoryFilter::LastBefore && r.filter != HistoryFilter::LastTradeBefore) s.fromNewest = r.fromNewest;
  s.sql = "SELECT ";
  s.sql += columns;
  s.sql += " FROM ";
  s.sql += TableName(r.table);
  s.sql += " WHERE CodIB = ?";
  switch (r.filter) {
    case HistoryFilter::None:
      s.sql += " AND Data >= ? AND Data <= ?";
      s.dates = {r.from, r.to};
      break;
    case HistoryFilter::TradesOnly:
      s.sql += " AND Tipo = 2 AND Data >= ? AND Data <= ?";
      s.dates = {r.from, r.to};
      break;
    case HistoryFilter::NoMarkers:
      s.sql += " AND Volume <> -1 AND Data >= ? AND Data <= ?";
      s.dates = {r.from, r.to};
      break;
    case HistoryFilter::TradesBeforeLastDay: {
      // Example: with to = 45123.75 and no lastDayFrom, day is 45123.0, so trades come from [from,
      // 45123) and every row from [45123, 45123.75).
      const double day = r.lastDayFrom.value_or(std::floor(r.to));
      s.sql += " AND ((Data >= ? AND Data < ? AND Tipo = 2) OR (Data >= ? AND Data < ?))";
      s.dates = {r.from, day, day, r.to};
      break;
    }
    case HistoryFilter::HalfOpen:
      s.sql += " AND Data >= ? AND Data < ?";
      s.dates = {r.from, r.to};
      break;
    case HistoryFilter::LastBefore:
    case HistoryFilter::LastTradeBefore:
      if (r.filter == HistoryFilter::LastTradeBefore) s.sql += " AND Tipo = 2";
      // Id breaks ties among equal times so the last recorded row wins; returning here skips the
      // ORDER BY switch below.
      s.sql += " AND Data < ? ORDER BY Data DESC, Id DESC LIMIT 1";
      s.dates = {r.to};
      return s;
    default:
      throw std::invalid_argument("unknown history filter");
  }
  switch (r.order) {
    case HistoryOrder::Data: s.sql += " ORDER BY Data"; break;
    case HistoryOrder::DataId: s.sql += " ORDER BY Data, Id"; break;
    case HistoryOrder::DataVolume: s.sql += " ORDER BY Data, Volume, Id"; break;
    default: throw std::invalid_argument("unknown history order");
  }
  return s;
}

}  // namespace qv
