#pragma once
// What the workstation client reports, on the GUI thread, one call at a time.

#include <string>
#include <string_view>

#include "sources/tws/TwsTypes.h"

namespace qv::tws {

class ITwsEvents {
 public:
  virtual ~ITwsEvents() = default;
  virtual void OnConnectionState(TIABConnection state) = 0;
  virtual void OnError(int tempId, int errorCode, const std::string& errorMsg) = 0;
  virtual void OnTickPrice(int dataId, int tickType, double price, int attribMask) = 0;
  virtual void OnTickSize(int dataId, int tickType, double size) = 0;
  virtual void OnTickString(int dataId, int tickType, std::string_view value) = 0;
  // One bar per call (item of count), then a closing call whose Date contains "finished".
  virtual void OnHistoricalData(int dataId, int item, int count, const TIABHistoricalChartData& bar) = 0;
};

}  // namespace qv::tws
