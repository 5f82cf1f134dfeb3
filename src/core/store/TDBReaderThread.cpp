#include "store/TDBReaderThread.h"

#include <QObject>

#include <thread>

#include "MarketLimits.h"
#include "db/Connection.h"
#include "db/Result.h"
#include "store/ReaderChannel.h"
#include "store/ReaderThreads.h"
#include "store/StoreOperations.h"
#include "util/Reports.h"
#include "util/Trace.h"

namespace qv {

namespace {

// Breaks the connection unless the result was read to its end, so that leaving early
// does not read the rest of a long result.
class AbortUnlessComplete {
 public:
  explicit AbortUnlessComplete(db::Connection& c) : c_(c) {}
  ~AbortUnlessComplete() {
    if (!complete_) c_.Abort();
  }
  void Complete() { complete_ = true; }

 private:
  db::Connection& c_;
  bool complete_ = false;
};

// Lets Cancel break the connection while it is open.
class AttachedConnection {
 public:
  AttachedConnection(ReaderChannel& channel, db::Connection& c) : channel_(channel) { channel_.AttachConnection(&c); }
  ~AttachedConnection() { channel_.DetachConnection(); }

 private:
  ReaderChannel& channel_;
};

// A server that has just dropped the link is often restarting: give it a moment.
constexpr auto RetryPause = std::chrono::milliseconds(1000);

bool PauseUnlessCancelled(const ReaderChannel& channel) {
  const auto until = std::chrono::steady_clock::now() + RetryPause;
  while (std::chrono::steady_clock::now() < until) {
    if (channel.Cancelled()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !channel.Cancelled();
}

// The newest stored time of the code in a table, on the reader's own connection; 0 when
// there is none or it is no market date. A lost link ends the attempt as any query's
// would; another error is traced and shown as the store's own look-up does, and the range
// stays as asked.
DateTime NewestStoredTime(db::Connection& c, HistoryTable table, const std::string& code) {
  try {
    db::Statement st = c.Prepare(NewestTimeSql(table));
    st.BindText(0, code);
    db::Result r = st.Query();
    if (!r.Next()) return 0;
    const int column = r.Require("MyMAX");
    const DateTime t = r.IsNull(column) ? 0 : r.Float(column);
    return IsMarketDate(t) ? t : 0;
  } catch (const db::DbError& e) {
    if (e.ConnectionLost() || e.TimedOut()) throw;
    storeops::TraceWithTime(std::string(" GetOlderDateFromSymbol:") + e.what());
    ShowStatusMessage(0, "Errore lettura anagrafica");
    return 0;
  }
}

}  // namespace

TDBReaderThread::TDBReaderThread(db::ConnectionSettings settings, HistorySelect select,
                                 std::chrono::seconds readTimeout)
    : settings_(std::move(settings)), select_(std::move(select)), readTimeout_(readTimeout) {}

ReaderHandle TDBReaderThread::Launch(std::shared_ptr<TDBReaderThread> reader, HRealtimeDispatcher& receiver,
                                     QObject& receiverObject) {
  return ReaderThreads::Instance().Start(receiver, receiverObject,
                                         [reader](ReaderChannel& channel) { reader->Run(channel); });
}

void TDBReaderThread::Run(ReaderChannel& channel) {
  for (int attempt = 0;; ++attempt) {
    try {
      Attempt(channel);
      return;
    } catch (const db::DbError& e) {
      if (channel.Cancelled()) return;
      if (e.TimedOut() && !TimeoutText().empty()) {
        channel.PushError(TimeoutText(), false);
        return;
      }
      // Lost before anything reached the receiver: open again once and run the query again.
      if (e.ConnectionLost() && !e.TimedOut() && attempt == 0 && !channel.Delivered()) {
        WriteTrace(std::string("TDBReaderThread.Execute : ") + e.what() + " - nuovo tentativo");
        if (!PauseUnlessCancelled(channel)) return;
        continue;
      }
      channel.PushError(e.what(), true);
      return;
    } catch (const std::exception& e) {
      if (!channel.Cancelled()) channel.PushError(e.what(), true);
      return;
    }
  }
}

void TDBReaderThread::Attempt(ReaderChannel& channel) {
  db::Connection connection;
  // Attached before it opens: a cancel also ends a wait for a server that never answers.
  AttachedConnection attached(channel, connection);
  connection.Open(settings_, readTimeout_);
  std::vector<double> dates = select_.dates;
  if (select_.fromNewest && !dates.empty()) {
    const DateTime newest = NewestStoredTime(connection, select_.fromNewest->table, select_.code);
    if (newest > 0) dates.front() = newest - select_.fromNewest->days;
    if (channel.Cancelled()) return;
  }
  db::Statement statement = connection.Prepare(SelectText(connection, select_));
  statement.BindText(0, select_.code);
  for (std::size_t k = 0; k < dates.size(); ++k) statement.BindFloat(k + 1, dates[k]);
  db::Result result = statement.Query();
  AbortUnlessComplete guard(connection);

  MapColumns(result);
  batch_.clear();
  BeginAttempt();
  TBlockRT row;  // cleared once, reused for every row: each row writes the same fields
  while (result.Next()) {
    if (channel.Cancelled()) return;
    ReadRow(result, row);
    if (!Keep(row)) continue;
    if (!TakeRow(row, channel)) return;
  }
  guard.Complete();
  if (Finish(channel)) channel.PushDone();
}

bool TDBReaderThread::TakeRow(const TBlockRT& row, ReaderChannel& channel) {
  if (batch_.capacity() < BatchRows) batch_.reserve(BatchRows);
  batch_.push_back(row);
  if (batch_.size() < BatchRows) return true;
  return Send(std::move(batch_), channel);
}

bool TDBReaderThread::Finish(ReaderChannel& channel) {
  if (batch_.empty()) return !channel.Cancelled();
  return Send(std::move(batch_), channel);
}

bool TDBReaderThread::Send(std::vector<TBlockRT>&& rows, ReaderChannel& channel) {
  const bool ok = channel.PushBatch(std::move(rows));
  rows = {};
  return ok;
}

}  // namespace qv
