/*
 * Asks for one code's newest stored time in one table through the common reader run: the select
 * carries the Newest filter and no column list, and its single MyMAX column becomes the row's
 * Time.
 */
#include "store/TNewestDBThread.h"

#include "MarketLimits.h"
#include "db/Result.h"

namespace qv {

namespace {

HistorySelect NewestSelect(HistoryTable table, const std::string& code) {
  HistoryRequest r;
  r.table = table;
  r.code = code;
  r.filter = HistoryFilter::Newest;
  return BuildHistorySelect(r, {});
}

}  // namespace

ReaderHandle TNewestDBThread::Start(const db::ConnectionSettings& settings, HistoryTable table,
                                    const std::string& code, HRealtimeDispatcher& receiver, QObject& receiverObject) {
  return Launch(std::make_shared<TNewestDBThread>(settings, table, code), receiver, receiverObject);
}

TNewestDBThread::TNewestDBThread(const db::ConnectionSettings& settings, HistoryTable table, const std::string& code)
    : TDBReaderThread(settings, NewestSelect(table, code), std::chrono::seconds(0)) {}

void TNewestDBThread::MapColumns(const db::Result& r) { newest_ = r.Require("MyMAX"); }

void TNewestDBThread::ReadRow(const db::Result& r, TBlockRT& row) const {
  // A NULL maximum, as when the code has no rows, and any value that is no market date both give
  // 0.
  const DateTime t = r.IsNull(newest_) ? 0 : r.Float(newest_);
  row.Time = IsMarketDate(t) ? t : 0;
}

}  // namespace qv
