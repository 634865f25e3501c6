/*
 * Normalizes IP address text and picks the address that rate limits should count. canonicalAddress
 * parses the text with Boost.Asio and prints its canonical form. clientAddress walks
 * X-Forwarded-For from its right end for as long as the current hop is a trusted proxy.
 */
#include "http/ClientAddress.h"

#include "util/Text.h"

#include <utility>

#include <boost/asio/ip/address.hpp>

#include <algorithm>

namespace penlet::server {

std::optional<std::string> canonicalAddress(std::string_view text)
{
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(std::string(text::trim(text)), ec);
    if (ec)
        return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies)
{
    const auto trusted = [&trustedProxies](const std::string& a) {
        return std::find(trustedProxies.begin(), trustedProxies.end(), a) != trustedProxies.end();
    };
    // An unparsable peer is kept as given; it can then match only a trusted entry written in
    // exactly the same way.
    std::string current = canonicalAddress(peer).value_or(peer);
    while (trusted(current) && !forwardedFor.empty()) {
        const auto comma = forwardedFor.rfind(',');
        const std::string_view hop =
            comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        const auto address = canonicalAddress(hop);
        if (!address)
            break; // unreadable: stay with the last address a trusted hop vouched for
        current = *address;
    }
    return current;
}

} // namespace penlet::server
