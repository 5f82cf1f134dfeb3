#include "store/TLinDBThread.h"

#include "app/Globals.h"
#include "db/Result.h"

namespace qv {

namespace {
constexpr const char* LinColumns = "Tipo, Volume, Data, Prezzo";
}

ReaderHandle TLinDBThread::Start(const db::ConnectionSettings& settings, const HistoryRequest& request,
                                 HRealtimeDispatcher& receiver, QObject& receiverObject) {
  return Launch(std::make_shared<TLinDBThread>(settings, request), receiver, receiverObject);
}

TLinDBThread::TLinDBThread(const db::ConnectionSettings& settings, const HistoryRequest& request)
    : TDBReaderThread(settings, BuildHistorySelect(request, LinColumns), std::chrono::seconds(0)) {}

void TLinDBThread::MapColumns(const db::Result& r) {
  tipo_ = r.Require("Tipo");
  volume_ = r.Require("Volume");
  data_ = r.Require("Data");
  prezzo_ = r.Require("Prezzo");
}

void TLinDBThread::ReadRow(const db::Result& r, TBlockRT& row) const {
  row.Tipo = static_cast<std::uint8_t>(r.Int(tipo_));
  row.CumVolume = r.Int(volume_);
  row.Time = r.Float(data_);
  row.Last = r.Float(prezzo_);
  row.InBand = InBlockTradeBand(row.Time) ? 1 : 0;
}

}  // namespace qv
