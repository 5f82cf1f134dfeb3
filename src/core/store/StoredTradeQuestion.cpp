#include "store/StoredTradeQuestion.h"

#include <chrono>
#include <string>
#include <utility>

#include "db/Connection.h"
#include "db/DbThreadScope.h"
#include "db/Result.h"
#include "util/BackgroundJob.h"
#include "util/Trace.h"

namespace qv {

namespace {

// A store that stops answering says nothing within this: the held records then wait aside.
constexpr std::chrono::seconds AnswerTimeout{20};

// A trade row of code as one of records holds it: at its time and day's volume, or one that
// may have gone out lower at its time, its price and a lower volume. REALTIME's Volume is the
// day's volume the row made; Data and Prezzo are the record's own, to the last bit. The times
// come first, for the index on (CodIB, Data).
bool HoldsTradeAt(const db::ConnectionSettings& settings, const std::string& code,
                  const std::vector<TStoredTradeKey>& records) {
  if (records.empty()) return false;
  db::DbThreadScope scope;
  db::Connection connection;
  connection.Open(settings, AnswerTimeout, AnswerTimeout);
  std::string sql = "SELECT 1 FROM REALTIME WHERE CodIB = ? AND Tipo = 2 AND Data IN (";
  for (std::size_t i = 0; i < records.size(); ++i) sql += i == 0 ? "?" : ", ?";
  sql += ") AND (";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) sql += " OR ";
    sql += records[i].MayBeLower ? "(Data = ? AND (Volume = ? OR (Volume < ? AND Prezzo = ?)))"
                                 : "(Data = ? AND Volume = ?)";
  }
  sql += ") LIMIT 1";
  db::Statement st = connection.Prepare(sql);
  std::size_t p = 0;
  st.BindText(p++, code);
  for (const TStoredTradeKey& r : records) st.BindFloat(p++, r.Time);
  for (const TStoredTradeKey& r : records) {
    st.BindFloat(p++, r.Time);
    st.BindInt(p++, r.DayVolume);
    if (!r.MayBeLower) continue;
    st.BindInt(p++, r.DayVolume);
    st.BindFloat(p++, r.Price);
  }
  db::Result r = st.Query();
  const bool holds = r.Next();
  while (r.Next()) {
  }
  return holds;
}

}  // namespace

TStoredTradeQuestion StoredTradeQuestion(const db::ConnectionSettings& settings, QObject* receiver) {
  return [settings, receiver](const std::string& code, std::vector<TStoredTradeKey> records,
                              std::function<void(TStoreAnswer)> answer) {
    RunInBackground(
        receiver,
        [settings, code, records = std::move(records)](const std::atomic<bool>&) {
          return HoldsTradeAt(settings, code, records);
        },
        [code, answer = std::move(answer)](bool holds, const std::string& error) {
          if (!error.empty()) WriteTrace("TQVDatabase.StoredTradeQuestion : " + code + " : " + error);
          answer(!error.empty() ? TStoreAnswer::Unknown : holds ? TStoreAnswer::Holds : TStoreAnswer::HoldsNot);
        });
  };
}

}  // namespace qv
