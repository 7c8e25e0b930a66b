/*
 * Tests ParseLinkAddress, which turns host:port text into a LinkAddress or std::nullopt. It also
 * checks that Text() on each accepted address gives back the exact input. Cases cover names, IPv4,
 * bracketed IPv6 and ports from 1 to 65535.
 */
#include "link_address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qav1 {
namespace {

struct AddressCase {
    const char* name;
    const char* text;
    std::optional<LinkAddress> address;  // none: refused
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class ParseLinkAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ParseLinkAddressTest, ReadsHostAndPort)
{
    const AddressCase& c = GetParam();
    // Comparing whole optionals checks refusal and the parsed host and port in one step.
    EXPECT_EQ(ParseLinkAddress(c.text), c.address);
    // The round trip means Text() puts the brackets back around an IPv6 host such as ::1.
    if (c.address) {
        EXPECT_EQ(c.address->Text(), c.text);
    }
}

// A port must be decimal digits only, within 1..65535. An IPv6 host without brackets is refused,
// as are a missing host or port.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseLinkAddressTest,
    testing::Values(AddressCase{"Loopback", "127.0.0.1:8001", LinkAddress{"127.0.0.1", 8001}},
                    AddressCase{"HostName", "tnc.local:8100", LinkAddress{"tnc.local", 8100}},
                    AddressCase{"BracketedIpv6", "[::1]:8001", LinkAddress{"::1", 8001}},
                    AddressCase{"HighestPort", "a:65535", LinkAddress{"a", 65535}},
                    AddressCase{"PortZero", "a:0", std::nullopt},
                    AddressCase{"PortTooHigh", "a:65536", std::nullopt},
                    AddressCase{"NoPort", "127.0.0.1", std::nullopt},
                    AddressCase{"EmptyPort", "127.0.0.1:", std::nullopt},
                    AddressCase{"NoHost", ":8001", std::nullopt},
                    AddressCase{"PortWithSign", "a:+80", std::nullopt},
                    AddressCase{"PortWithTrailingText", "a:80x", std::nullopt},
                    AddressCase{"Ipv6WithoutBrackets", "::1:8001", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
