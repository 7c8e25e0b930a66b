#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qav1 {

// Where a live KISS TCP link connects: a host name or address, and a port.
struct LinkAddress {
    std::string host;  // "127.0.0.1", "tnc.local", "::1"
    std::uint16_t port = 0;

    // "127.0.0.1:8001"; an IPv6 address in brackets, "[::1]:8001".
    std::string Text() const;

    bool operator==(const LinkAddress&) const = default;
};

// Reads "HOST:PORT" or "[IPv6 address]:PORT", the port a whole number from 1 to 65535;
// nothing when the text is not of that form.
std::optional<LinkAddress> ParseLinkAddress(std::string_view text);

}  // namespace qav1
