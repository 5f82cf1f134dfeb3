#pragma once
// Requests for a symbol's live data from the active source. The dispatcher knows no
// platform: each source adapter registers its request here when it is created, and
// SubscribeSymbol / RebuildSubscriptions call through. A request nobody registered
// does nothing. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

namespace qv {

using IBSymbolRequest =
    std::function<void(const std::string& Symbol, const std::string& Exchange, const std::string& Expiry,
                       const std::string& Currency, const std::string& Multiplier, std::int32_t Quantity,
                       std::int32_t Price, std::uint8_t SecType, std::int32_t DataId)>;
using VisualTraderSymbolRequest = std::function<void(const std::string& Code)>;
using IWSymbolRequest = std::function<void(const std::string& Item)>;

// Registration by the adapters; an empty function removes the hook.
void SetIBSymbolRequest(IBSymbolRequest request);
void SetVisualTraderSymbolRequest(VisualTraderSymbolRequest request);
void SetIWSymbolRequest(IWSymbolRequest request);
const IBSymbolRequest& InstalledIBSymbolRequest();
const VisualTraderSymbolRequest& InstalledVisualTraderSymbolRequest();
const IWSymbolRequest& InstalledIWSymbolRequest();

void RequestIBSymbol(const std::string& Symbol, const std::string& Exchange, const std::string& Expiry,
                     const std::string& Currency, const std::string& Multiplier, std::int32_t Quantity,
                     std::int32_t Price, std::uint8_t SecType, std::int32_t DataId);
void RequestVisualTraderSymbol(const std::string& Code);
void RequestIWSymbol(const std::string& Item);

}  // namespace qv
