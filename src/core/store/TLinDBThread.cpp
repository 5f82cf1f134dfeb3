/*
 * Reads stored ticks and quotes, choosing its SELECT on the open connection by which verdict
 * columns REALTIME has; quotes pass as read, while each trade goes through a stored-ticks reading
 * that may drop it.
 */
#include "store/TLinDBThread.h"

#include "db/Result.h"

namespace qv {

ReaderHandle TLinDBThread::Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                                 HRealtimeDispatcher& receiver, QObject& receiverObject) {
  return Launch(std::make_shared<TLinDBThread>(settings, request), receiver, receiverObject);
}

// tradeBound_ is declared before ticks_, so it is set before ticks_ is built from it; this
// statement names only the four base columns.
TLinDBThread::TLinDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request)
    : TDBReaderThread(settings, BuildHistorySelect(request, TickColumns(TTickVerdicts{})), std::chrono::seconds(0)),
      request_(request),
      tradeBound_(TradeBoundOf(request.code)),
      ticks_(tradeBound_) {}

std::string TLinDBThread::SelectText(db::Connection& connection, const HistorySelect& select) {
  const TTickVerdicts verdicts = TickVerdictsOf(connection);
  return verdicts == TTickVerdicts{} ? select.sql : BuildHistorySelect(request_, TickColumns(verdicts)).sql;
}

void TLinDBThread::MapColumns(const db::Result& r) { columns_.emplace(r); }

void TLinDBThread::ReadRow(const db::Result& r, TBlockRT& row) const { columns_->Read(r, row); }

// A retried attempt starts a new stored-ticks reading, so state from the lost attempt does not
// carry over.
void TLinDBThread::BeginAttempt() { ticks_ = TStoredTicks(tradeBound_); }

bool TLinDBThread::Keep(TBlockRT& row) { return !IsTradeRow(row) || ticks_.Take(row); }

}  // namespace qv
