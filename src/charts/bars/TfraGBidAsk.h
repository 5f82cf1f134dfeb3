#pragma once
// The bid/ask chart: two bars side by side, the volume traded at the ask and the volume
// traded at the bid since the chart's start. BIDASK_H starts the sums from the stored
// ticks and quotes of the history range, BIDASK_R from 0; live trades add to both. The
// engine classifies and sums; the frame feeds it and shows its two values.

#include "TfraGBase.h"

namespace qv {

class TMarkedBars;

class TfraGBidAsk : public TfraGBase {
  Q_OBJECT

 public:
  explicit TfraGBidAsk(QWidget* owner, GStyle style, const TFrameContext& context);

  TMarkedBars* Series1;  // 'AskValue'
  TMarkedBars* Series2;  // 'BidValue'

  void LoadHistory(const TRecSymbol& Symbol) override;
  void SubscribeRealtime() override;
  void SendData(const TBlockRT& Row) override;
  void SendDataBatch(std::span<const TBlockRT> rows) override;
  void SendDataDone() override;
  void SendDataError(const std::string& Text) override;
  void DispatchData(TBlockRT& PBlockRT) override;
  void DispatchBidAsk(TBlockBA) override {}
  void DispatchOfflineData(TBlockRT) override {}
  // The load ends no profile restore step: the restore opens the next window by itself.
  void NotifyLoadEnd() override {}
  void DrawBidAskBars();
  // The values the two bars show.
  double AskShown() const;
  double BidShown() const;
};

}  // namespace qv
