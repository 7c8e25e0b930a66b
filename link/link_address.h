#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qav1 {

// Where a live KISS link reads from: a TNC's KISS TCP port (a host name or address, and a
// port), or a TNC on a serial device (its path and speed).
struct LinkAddress {
    std::string host;  // "127.0.0.1", "tnc.local", "::1"
    std::uint16_t port = 0;
    std::string device{};        // "/dev/ttyUSB0", "/dev/serial/by-id/…", "/tmp/kisstnc"; empty for TCP
    std::uint32_t baud = 9600;   // of a serial device

    bool IsDevice() const { return !device.empty(); }

    // "127.0.0.1:8001"; an IPv6 address in brackets, "[::1]:8001"; a device's path.
    std::string Text() const;

    bool operator==(const LinkAddress&) const = default;
};

// Reads "HOST:PORT" or "[IPv6 address]:PORT", the port a whole number from 1 to 65535;
// nothing when the text is not of that form.
std::optional<LinkAddress> ParseLinkAddress(std::string_view text);

// What --connect takes: a path (it starts with "/") names a serial device, read at the
// baud given; anything else is HOST:PORT as ParseLinkAddress reads it.
std::optional<LinkAddress> ParseLinkTarget(std::string_view text, std::uint32_t baud);

}  // namespace qav1
