/*
 * Reads the bar tables through the common reader run: one SELECT of the seven bar columns for the
 * requested code and dates, MapColumns finding each column's position once per result, and ReadRow
 * filling the reused row record from it. Start builds the reader and hands it to the reader
 * threads, returning the handle.
 */
#include "store/TBarDBThread.h"

#include "app/Globals.h"
#include "db/Result.h"

namespace qv {

namespace {
constexpr const char* BarColumns = "CodIB, OP, HI, LO, CL, Data, VSI";
}

ReaderHandle TBarDBThread::Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                                 HRealtimeDispatcher& receiver, QObject& receiverObject) {
  return Launch(std::make_shared<TBarDBThread>(settings, request), receiver, receiverObject);
}

TBarDBThread::TBarDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request)
    : TDBReaderThread(settings, BuildHistorySelect(request, BarColumns), std::chrono::seconds(0)) {}

void TBarDBThread::MapColumns(const db::Result& r) {
  cod_ = r.Require("CodIB");
  op_ = r.Require("OP");
  hi_ = r.Require("HI");
  lo_ = r.Require("Lo");
  cl_ = r.Require("CL");
  data_ = r.Require("Data");
  vsi_ = r.Require("VSI");
}

void TBarDBThread::ReadRow(const db::Result& r, TBlockRT& row) const {
  row.CodDB = r.Text(cod_);
  row.Open = r.Float(op_);
  row.High = r.Float(hi_);
  row.Low = r.Float(lo_);
  row.Last = r.Float(cl_);  // the stored close goes into Last
  row.Time = r.Float(data_);
  row.VSI = r.Float(vsi_);
  // InBand is reckoned from the bar's own stored time, since the table holds no such column.
  row.InBand = InBlockTradeBand(row.Time) ? 1 : 0;
}

}  // namespace qv
