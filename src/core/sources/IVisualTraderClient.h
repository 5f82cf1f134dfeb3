#pragma once
// The Visual Trader platform's control, as the adapter uses it. The members the platform
// identifies by position are named here after what the adapter does with them. The
// control exists only on Windows next to a running platform; CreateVisualTraderClient
// reports the failed creation everywhere else.

#include <memory>
#include <string>
#include <vector>

#include "MarketRecords.h"

namespace qv {

struct TOpenVTPrice {
  std::string Code;           // member 1
  float Price = 0;            // member 4
  float TotalVolume = 0;      // member 6: the day's total
  float LastQuantity = 0;     // member 7
};

struct TOpenVTBidAsk {
  std::string Code;           // member 1
  float BidPrice = 0;         // member 4
  std::int32_t BidQuantity = 0;  // member 5
  float AskPrice = 0;         // member 6
  std::int32_t AskQuantity = 0;  // member 7
};

struct TOpenVTGraphItem {
  DateTime Time = 0;
  float Price[4] = {0, 0, 0, 0};
  float Volume = 0;
};

class IVisualTraderEvents {
 public:
  virtual ~IVisualTraderEvents() = default;
  virtual void OnVTMessage(int iMessage) = 0;
  virtual void OnNewPrice(const TOpenVTPrice& price) = 0;
  virtual void OnNewBidAsk(const TOpenVTBidAsk& bidAsk) = 0;
  virtual void OnGraphSlice(const std::vector<TOpenVTGraphItem>& items) = 0;
};

class IVisualTraderClient {
 public:
  virtual ~IVisualTraderClient() = default;
  // Events arrive on the GUI thread, one at a time.
  virtual void SetEvents(IVisualTraderEvents* events) = 0;
  virtual void SetVTraderHost(const std::string& host) = 0;
  virtual void SetVTraderPort(std::int32_t port) = 0;
  virtual bool SkipLogin() const = 0;            // the Boolean property with dispatch id 11
  virtual std::int32_t PlatformPort() = 0;       // member 15
  virtual void Login(const std::string& appName, std::int32_t a, const std::string& appKey, std::int32_t b) = 0;  // 14
  virtual void Start() = 0;                      // member 1, right after the login
  virtual void Disconnect() = 0;                 // member 2
  virtual void RequestItem(std::int32_t mode, const std::string& code) = 0;  // member 7
  virtual void RequestGraphSlice(const std::string& code, DateTime endTime, std::int32_t p1, std::int32_t p2,
                                 std::int32_t c1, std::int32_t c2, std::int32_t c3, std::int32_t c4,
                                 std::int32_t c5) = 0;  // member 28
};

// The platform's control. Throws std::runtime_error where it cannot be created (always
// on Linux: the control is a Windows component of the platform).
std::unique_ptr<IVisualTraderClient> CreateVisualTraderClient();

}  // namespace qv
