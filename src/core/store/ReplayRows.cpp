#include "store/ReplayRows.h"

#include <vector>

#include "app/Globals.h"
#include "db/Connection.h"
#include "store/ReaderChannel.h"

namespace qv {

namespace {

constexpr std::size_t BatchRows = 4096;

void ReadRows(ReaderChannel& channel, db::Connection& c, const db::ConnectionSettings& settings,
              const std::string& code, DateTime start) {
  c.Open(settings);
  db::Statement st = c.Prepare(
      "SELECT Tipo, Volume, Data, Prezzo FROM Realtime WHERE CodIB = ? AND Data >= ? AND Data <= ? "
      "ORDER BY Data, Id");
  st.BindText(0, code).BindFloat(1, start).BindFloat(2, start + 1.0);
  db::Result r = st.Query();
  const int tipo = r.Require("Tipo"), volume = r.Require("Volume"), data = r.Require("Data"),
            prezzo = r.Require("Prezzo");
  std::vector<TBlockRT> rows;
  rows.reserve(BatchRows);
  while (r.Next()) {
    if (channel.Cancelled()) {
      c.Abort();  // the rest of the result is not read
      return;
    }
    TBlockRT& b = rows.emplace_back();
    b.Tipo = static_cast<std::uint8_t>(r.Int(tipo));
    b.CumVolume = r.Int(volume);
    b.Time = r.Float(data);
    b.Last = r.Float(prezzo);
    // As the tick reader and the live source give it: without the flag a jump inside a
    // block-trade band would replay as a block trade the live chart never saw.
    b.InBand = InBlockTradeBand(b.Time) ? 1 : 0;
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

void ReadReplayRows(ReaderChannel& channel, const db::ConnectionSettings& settings, const std::string& code,
                    DateTime start) {
  db::Connection c;
  // Attached before it opens: a cancel also ends a wait for a server that never answers.
  channel.AttachConnection(&c);
  try {
    ReadRows(channel, c, settings, code, start);
  } catch (const std::exception& e) {
    std::string error = e.what();
    if (error.empty()) error = "errore lettura";
    if (!channel.Cancelled()) channel.PushError(error, false);
  }
  channel.DetachConnection();
}

}  // namespace qv
