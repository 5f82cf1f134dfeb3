#pragma once
// The address of a line server, found without holding the caller: a numeric address is
// taken as it is, a name is looked up on a helper thread of its own while the caller
// waits in short slices and may give up at any time (the helper then ends by itself).

#include <sys/socket.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {

struct TResolvedAddress {
  int family = 0;
  sockaddr_storage addr{};
  socklen_t len = 0;
};

// A name look-up: the addresses, or none with why set. getaddrinfo when not given.
using THostLookup = std::function<std::vector<TResolvedAddress>(const std::string& host, int port, std::string& why)>;

std::vector<TResolvedAddress> SystemHostLookup(const std::string& host, int port, std::string& why);

// None (why set) when the name is unknown or keepWaiting() turned false first.
std::vector<TResolvedAddress> ResolveHost(const std::string& host, int port, const std::function<bool()>& keepWaiting,
                                          std::string& why, const THostLookup& lookup = {});

}  // namespace qv
