/*
 * Reads volume-at-price rows; when the request's plan names a kind of period, the rows are held in
 * a period window instead of going out as they arrive, and at the end only the last periods the
 * plan and the final date call for are sent, cut into batches. With no plan kind the rows stream
 * out in batches as in the other readers.
 */
#include "store/TIstoDBThread.h"

#include <algorithm>

#include "app/Globals.h"
#include "db/Result.h"
#include "store/ReaderChannel.h"

namespace qv {

namespace {
constexpr const char* IstoColumns = "Prezzo, Data, Volume, OP1, OP2, CL1, CL2";
}

ReaderHandle TIstoDBThread::Start(const db::ConnectionSettings& settings, const IstoRequest& request,
                                  HRealtimeDispatcher& receiver, QObject& receiverObject) {
  return Launch(std::make_shared<TIstoDBThread>(settings, request), receiver, receiverObject);
}

// The plan is fixed once from the chart code, reference date and today-from-ticks flag; unlike the
// bar readers, the read timeout comes from the request.
TIstoDBThread::TIstoDBThread(const db::ConnectionSettings& settings, const IstoRequest& request)
    : TDBReaderThread(settings, BuildHistorySelect(request.range, IstoColumns), request.readTimeout),
      request_(request),
      plan_(PlanPeriods(request.chartCode, request.refDate, request.todayFromTicks)) {}

void TIstoDBThread::MapColumns(const db::Result& r) {
  prezzo_ = r.Require("Prezzo");
  data_ = r.Require("Data");
  volume_ = r.Require("Volume");
  op1_ = r.Require("OP1");
  op2_ = r.Require("OP2");
  cl1_ = r.Require("CL1");
  cl2_ = r.Require("CL2");
}

void TIstoDBThread::ReadRow(const db::Result& r, TBlockRT& row) const {
  row.Last = r.Float(prezzo_);
  row.Time = r.Float(data_);
  row.CumVolume = r.Int(volume_);
  row.OpenEx = r.Float(op1_);
  row.OpenEx2 = r.Float(op2_);
  row.CloseEx = r.Float(cl1_);
  row.CloseEx2 = r.Float(cl2_);
  row.InBand = InBlockTradeBand(row.Time) ? 1 : 0;
}

void TIstoDBThread::BeginAttempt() {
  // Each attempt starts a fresh window, so rows of a run that lost its link and ran again are not
  // counted twice; with plan kind None no window is made and rows take the default path.
  if (plan_.kind != HistoryPeriodKind::None) window_.emplace(plan_);
}

bool TIstoDBThread::TakeRow(const TBlockRT& row, ReaderChannel& channel) {
  if (!window_) return TDBReaderThread::TakeRow(row, channel);
  window_->Add(row);
  return true;
}

bool TIstoDBThread::Finish(ReaderChannel& channel) {
  if (!window_) return TDBReaderThread::Finish(channel);
  // Nothing held: no batch goes out, and the run still ends with its done unless cancelled.
  if (window_->Empty()) return !channel.Cancelled();
  const int n = FinalPeriodCount(plan_, window_->LastDate(), request_.refDate, request_.todayFromTicks);
  std::vector<TBlockRT> rows = window_->Take(n);
  window_.reset();
  // Slices of BatchRows: 10000 kept rows go out as 4096, 4096 and 1808; a refused batch means
  // cancelled and stops the rest.
  for (std::size_t start = 0; start < rows.size(); start += BatchRows) {
    const std::size_t end = std::min(rows.size(), start + BatchRows);
    std::vector<TBlockRT> batch(std::make_move_iterator(rows.begin() + start), std::make_move_iterator(rows.begin() + end));
    if (!Send(std::move(batch), channel)) return false;
  }
  return true;
}

}  // namespace qv
