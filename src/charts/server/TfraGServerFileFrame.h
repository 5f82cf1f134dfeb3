#pragma once
// A chart of the analysis server's files: it reads no stored rows and takes no live
// trades, so its history and live interfaces do nothing.

#include <string>

#include "TfraGBase.h"

namespace qv {

class TfraGServerFileFrame : public TfraGBase {
 public:
  using TfraGBase::TfraGBase;

  void SubscribeRealtime() override {}
  void SendData(const TBlockRT&) override {}
  void SendDataDone() override {}
  void SendDataError(const std::string&) override {}
  void DispatchData(TBlockRT&) override {}
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
};

}  // namespace qv
