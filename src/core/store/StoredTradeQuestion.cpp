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

bool HoldsTradeAt(const db::ConnectionSettings& settings, const std::string& code, const std::vector<DateTime>& times) {
  if (times.empty()) return false;
  db::DbThreadScope scope;
  db::Connection connection;
  connection.Open(settings, AnswerTimeout, AnswerTimeout);
  std::string sql = "SELECT 1 FROM REALTIME WHERE CodIB = ? AND Tipo = 2 AND Data IN (?";
  for (std::size_t i = 1; i < times.size(); ++i) sql += ", ?";
  sql += ") LIMIT 1";
  db::Statement st = connection.Prepare(sql);
  st.BindText(0, code);
  for (std::size_t i = 0; i < times.size(); ++i) st.BindFloat(i + 1, times[i]);
  db::Result r = st.Query();
  const bool holds = r.Next();
  while (r.Next()) {
  }
  return holds;
}

}  // namespace

TStoredTradeQuestion StoredTradeQuestion(const db::ConnectionSettings& settings, QObject* receiver) {
  return [settings, receiver](const std::string& code, std::vector<DateTime> times,
                              std::function<void(TStoreAnswer)> answer) {
    RunInBackground(
        receiver,
        [settings, code, times = std::move(times)](const std::atomic<bool>&) { return HoldsTradeAt(settings, code, times); },
        [code, answer = std::move(answer)](bool holds, const std::string& error) {
          if (!error.empty()) WriteTrace("TQVDatabase.StoredTradeQuestion : " + code + " : " + error);
          answer(!error.empty() ? TStoreAnswer::Unknown : holds ? TStoreAnswer::Holds : TStoreAnswer::HoldsNot);
        });
  };
}

}  // namespace qv
