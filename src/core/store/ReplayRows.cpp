#include "store/ReplayRows.h"

#include "db/Connection.h"

namespace qv {

std::vector<TBlockRT> ReadReplayRows(const db::ConnectionSettings& settings, const std::string& code,
                                     DateTime start) {
  db::Connection c;
  c.Open(settings);
  std::vector<TBlockRT> rows;
  {
    db::Statement st = c.Prepare(
        "SELECT Tipo, Volume, Data, Prezzo FROM Realtime WHERE CodIB = ? AND Data >= ? AND Data <= ? "
        "ORDER BY Data, Id");
    st.BindText(0, code).BindFloat(1, start).BindFloat(2, start + 1.0);
    db::Result r = st.Query();
    const int tipo = r.Require("Tipo"), volume = r.Require("Volume"), data = r.Require("Data"),
              prezzo = r.Require("Prezzo");
    while (r.Next()) {
      TBlockRT& b = rows.emplace_back();
      b.Tipo = static_cast<std::uint8_t>(r.Int(tipo));
      b.CumVolume = r.Int(volume);
      b.Time = r.Float(data);
      b.Last = r.Float(prezzo);
    }
  }
  return rows;
}

}  // namespace qv
