#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace penlet::server {

// The canonical text of an IP address (an IPv4-mapped IPv6 address as plain IPv4), or nothing.
std::optional<std::string> canonicalAddress(std::string_view text);

// The address rate limits count against. The peer's own address, unless the peer is one of the
// trusted proxies: then X-Forwarded-For is read from the right (each proxy appends the address it
// saw) and the first address that is not a trusted proxy is the client. Anything left of that was
// written by the client itself and proves nothing.
std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

} // namespace penlet::server
