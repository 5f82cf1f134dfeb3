/*
 * Holds one hook per data source in a file-local std::function. The setters replace a hook by
 * moving the new one in, the getters expose the stored hook, and each Request function forwards
 * its arguments unchanged to its source's hook.
 */
#include "dispatch/SourceRequests.h"

#include <utility>

namespace qv {

namespace {
IBSymbolRequest ibRequest;
VisualTraderSymbolRequest vtRequest;
IWSymbolRequest iwRequest;
}  // namespace

void SetIBSymbolRequest(IBSymbolRequest request) { ibRequest = std::move(request); }
void SetVisualTraderSymbolRequest(VisualTraderSymbolRequest request) { vtRequest = std::move(request); }
void SetIWSymbolRequest(IWSymbolRequest request) { iwRequest = std::move(request); }
const IBSymbolRequest& InstalledIBSymbolRequest() { return ibRequest; }
const VisualTraderSymbolRequest& InstalledVisualTraderSymbolRequest() { return vtRequest; }
const IWSymbolRequest& InstalledIWSymbolRequest() { return iwRequest; }

void RequestIBSymbol(const std::string& Symbol, const std::string& Exchange, const std::string& Expiry,
                     const std::string& Currency, const std::string& Multiplier, std::int32_t Quantity,
                     std::int32_t Price, std::uint8_t SecType, std::int32_t DataId) {
  // Calling an empty std::function would throw std::bad_function_call; this check turns a request
  // with no hook registered into a no-op.
  if (ibRequest) ibRequest(Symbol, Exchange, Expiry, Currency, Multiplier, Quantity, Price, SecType, DataId);
}

void RequestVisualTraderSymbol(const std::string& Code) {
  if (vtRequest) vtRequest(Code);
}

void RequestIWSymbol(const std::string& Item) {
  if (iwRequest) iwRequest(Item);
}

}  // namespace qv
