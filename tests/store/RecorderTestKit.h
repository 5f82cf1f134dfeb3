#pragma once
// Feeding the recorder as the live intake does, for the recorder tests.

#include <chrono>
#include <string>

#include "store/TRecorder.h"

namespace qv::rectest {

using namespace std::chrono_literals;

inline TWriteQueue::Options FastRetry(TRecordWriter::StageHook hook = {}) {
  TWriteQueue::Options o;
  o.FirstRetry = 20ms;
  o.LastRetry = 500ms;
  o.Hook = std::move(hook);
  return o;
}

// The live intake's part of a trade, enough for the recorder.
inline void Trade(TBlockRT& rec, Volume cum, double price, double time) {
  rec.CumVolume = cum;
  rec.Last = price;
  rec.Time = time;
  rec.TradeSize = cum - rec.PrevCumVolume;
  rec.RiseFrom = rec.PrevCumVolume;
  rec.IsBlockTrade = 0;
}

inline void Feed(IDispatcher& d, TBlockRT& rec, Volume cum, double price, double time) {
  Trade(rec, cum, price, time);
  d.DispatchData(rec);
  rec.PrevCumVolume = cum;
}

inline TBlockRT Record(const std::string& code, Volume s1, Volume s2 = 1000000000, Volume s3 = 1000000000) {
  TBlockRT rec;
  rec.CodDB = code;
  rec.Bars[0].BarSize = s1;
  rec.Bars[1].BarSize = s2;
  rec.Bars[2].BarSize = s3;
  return rec;
}

}  // namespace qv::rectest
