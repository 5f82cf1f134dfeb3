/*
 * Reads daily bars of two sessions per row through the common reader run: the SELECT names twelve
 * columns, MapColumns records each one's position once per result, and ReadRow copies them into
 * the row record, the second session's prices going into the Ex fields.
 */
#include "store/TBarDailyDBThread.h"

#include "db/Result.h"

namespace qv {

namespace {
// Volume2 and vWap2 are not read.
constexpr const char* DailyColumns = "CodIB, OP, HI, LO, CL, OP2, CL2, HI2, LO2, Data, Volume, vWap";
}

ReaderHandle TBarDailyDBThread::Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                                      HRealtimeDispatcher& receiver, QObject& receiverObject) {
  return Launch(std::make_shared<TBarDailyDBThread>(settings, request), receiver, receiverObject);
}

TBarDailyDBThread::TBarDailyDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request)
    : TDBReaderThread(settings, BuildHistorySelect(request, DailyColumns), std::chrono::seconds(0)) {}

void TBarDailyDBThread::MapColumns(const db::Result& r) {
  cod_ = r.Require("CodIB");
  op_ = r.Require("OP");
  hi_ = r.Require("HI");
  lo_ = r.Require("Lo");
  cl_ = r.Require("CL");
  op2_ = r.Require("OP2");
  cl2_ = r.Require("CL2");
  hi2_ = r.Require("HI2");
  lo2_ = r.Require("LO2");
  data_ = r.Require("Data");
  volume_ = r.Require("Volume");
  vwap_ = r.Require("VWAP");
}

// InBand stays 0: daily rows have no time of day.
void TBarDailyDBThread::ReadRow(const db::Result& r, TBlockRT& row) const {
  row.CodDB = r.Text(cod_);
  row.Open = r.Float(op_);
  row.High = r.Float(hi_);
  row.Low = r.Float(lo_);
  row.Last = r.Float(cl_);
  // OP2, CL2, HI2 and LO2 fill OpenEx, CloseEx, HighEx and LowEx, so a consumer finds the second
  // session in the Ex fields while the first session's prices stay in Open, High, Low and Last.
  row.OpenEx = r.Float(op2_);
  row.CloseEx = r.Float(cl2_);
  row.HighEx = r.Float(hi2_);
  row.LowEx = r.Float(lo2_);
  row.Time = r.Float(data_);
  row.CumVolume = r.Int(volume_);
  row.VWap = r.Float(vwap_);
}

}  // namespace qv
