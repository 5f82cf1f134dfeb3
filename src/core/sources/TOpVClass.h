#pragma once
// The Visual Trader adapter: logs the platform's control in, requests each symbol by its
// Visual Trader code, turns price and bid/ask events into the shared trade and quote
// updates (inside the symbol's session only) and writes tick-history files from the
// control's graph slices. GUI thread only.

#include <QObject>
#include <memory>
#include <string>

#include "sources/IVisualTraderClient.h"
#include "sources/TCommonDataClass.h"
#include "sources/TReqHOptions.h"

namespace qv {

class TOpVClass : public TCommonDataClass, public IVisualTraderEvents {
  Q_OBJECT

 public:
  static constexpr const char* ApplicationName = "Qorv_Client";
  static constexpr const char* DefaultApplicationKey = "q7w2x5z8k3p6t9r4m1v0b7n2c5h8j3l6s9d4f1g0y7u2i5o8e3a6w9x";

  // client nullptr: the platform's control, which throws where it cannot be created.
  explicit TOpVClass(std::unique_ptr<IVisualTraderClient> client = nullptr, const ISourceClock* clock = nullptr,
                     QObject* parent = nullptr);
  ~TOpVClass() override;

  TReqHOptions ReqHOptions;
  double TickHistoryVolume = 0;
  bool StopTickHistory = false;
  IVisualTraderClient& Client() { return *client_; }

  void ConnectVisualTrader(bool Connect);
  void RequestVisualTraderSymbol(const std::string& Code);
  void RequestNextTickHistory();
  void RequestTickHistory(const std::string& Code, const std::string& CodDB, DateTime EndTime, std::int32_t Param1,
                          std::int32_t Param2);
  void Resubscribe() override;

  // Platform events (also called directly by tests).
  void VTMessageReceived(int iMessage);
  void NewPriceReceived(const TOpenVTPrice& Price);
  void NewBidAskReceived(const TOpenVTBidAsk& BidAsk);
  void GraphSliceReceived(const std::vector<TOpenVTGraphItem>& Items);

 private:
  void OnVTMessage(int m) override { VTMessageReceived(m); }
  void OnNewPrice(const TOpenVTPrice& p) override { NewPriceReceived(p); }
  void OnNewBidAsk(const TOpenVTBidAsk& b) override { NewBidAskReceived(b); }
  void OnGraphSlice(const std::vector<TOpenVTGraphItem>& items) override { GraphSliceReceived(items); }

  std::int32_t ItemIndex(const std::string& code) const;
  void UpdateBidAsk(std::int32_t i, const TOpenVTBidAsk& b, DateTime t);
  std::string Stamp() const;
  std::string TickHistoryFile(const std::string& code) const;

  std::unique_ptr<IVisualTraderClient> client_;
};

extern TOpVClass* VisualTraderSource;

// The application key the login sends: setting "ApplicationKey" of section
// [VisualTrader] of the server settings, by default the platform's key for this program.
std::string VisualTraderApplicationKey();

// The shell's creation of the adapter: on success VisualTraderSource is set and
// VisualTraderAvailable becomes true; a control that cannot be created logs
// " Visual Trader non disponibile." in red and leaves VisualTraderAvailable false.
bool CreateVisualTraderSource(QObject* parent);

}  // namespace qv
