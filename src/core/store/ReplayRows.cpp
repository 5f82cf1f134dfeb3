#include "store/ReplayRows.h"

#include <vector>

#include "IntakeBounds.h"
#include "StoredTicks.h"
#include "TradingDay.h"
#include "db/Connection.h"
#include "db/Result.h"
#include "store/ReaderChannel.h"
#include "store/StoredTickRows.h"

namespace qv {

namespace {

constexpr std::size_t BatchRows = 4096;

void ReadRows(ReaderChannel& channel, db::Connection& c, const db::ConnectionSettings& settings,
              const TRecSymbol& symbol, DateTime start) {
  c.Open(settings);
  db::Statement st = c.Prepare("SELECT " + TickColumns(TickVerdictsOf(c)) +
                               " FROM Realtime WHERE CodIB = ? AND Data >= ? AND Data <= ? ORDER BY Data, Id");
  st.BindText(0, symbol.CodDB).BindFloat(1, start).BindFloat(2, start + 1.0);
  db::Result r = st.Query();
  const TTickColumns columns(r);
  TStoredTicks ticks(OneTradeBound(symbol));
  std::vector<TBlockRT> rows;
  rows.reserve(BatchRows);
  while (r.Next()) {
    if (channel.Cancelled()) {
      c.Abort();  // the rest of the result is not read
      return;
    }
    TBlockRT& b = rows.emplace_back();
    columns.Read(r, b);
    // A row of an earlier version replays in the trading day of its time, as it was live.
    if (b.Day == 0 && IsMarketTime(b.Time)) b.Day = TradingDay(symbol, b.Time);
    if (IsTradeRow(b) && !ticks.Take(b)) {
      rows.pop_back();
      continue;
    }
    if (rows.size() == BatchRows) {
      if (!channel.PushBatch(std::move(rows))) {
        c.Abort();
        return;
      }
      rows = {};
      rows.reserve(BatchRows);
    }
  }
  if (!rows.empty() && !channel.PushBatch(std::move(rows))) return;
  channel.PushDone();
}

}  // namespace

void ReadReplayRows(ReaderChannel& channel, const db::ConnectionSettings& settings, const TRecSymbol& symbol,
                    DateTime start) {
  db::Connection c;
  // Attached before it opens: a cancel also ends a wait for a server that never answers.
  channel.AttachConnection(&c);
  try {
    ReadRows(channel, c, settings, symbol, start);
  } catch (const std::exception& e) {
    std::string error = e.what();
    if (error.empty()) error = "errore lettura";
    if (!channel.Cancelled()) channel.PushError(error, false);
  }
  channel.DetachConnection();
}

}  // namespace qv
