/*
 * Writes and reads the target of a live link. Text puts a host that holds a colon in brackets and
 * ParseLinkAddress takes them off; ParseLinkTarget treats text starting with "/" as a serial
 * device and anything else as HOST:PORT.
 */
#include "link_address.h"

#include <charconv>

namespace qav1 {

std::string LinkAddress::Text() const
{
    if (IsDevice()) return device;
    const bool bracketed = host.find(':') != std::string::npos;
    return (bracketed ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<LinkAddress> ParseLinkAddress(std::string_view text)
{
    // The split is at the last colon, so "[::1]:8001" gives host "[::1]" and port "8001".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view port = text.substr(colon + 1);
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets
    }
    unsigned number = 0;
    // from_chars must use every character, so "80x" is rejected, and 0 and 70000 fall outside the
    // range.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (host.empty() || port.empty() || error != std::errc{} || end != port.data() + port.size() || number < 1 ||
        number > 65535) {
        return std::nullopt;
    }
    return LinkAddress{.host = std::string(host), .port = static_cast<std::uint16_t>(number)};
}

std::optional<LinkAddress> ParseLinkTarget(std::string_view text, std::uint32_t baud)
{
    if (text.starts_with('/')) return LinkAddress{.host = {}, .port = 0, .device = std::string(text), .baud = baud};
    return ParseLinkAddress(text);
}

}  // namespace qav1
