/*
 * Picks the source for an address: a serial device when the address names one, otherwise TCP,
 * which gets the connect timeout and the resolver.
 */
#include "link_source.h"

#include "serial_source.h"
#include "tcp_source.h"

namespace qav1 {

std::unique_ptr<LinkSource> MakeLinkSource(const LinkAddress& address, std::chrono::milliseconds connectTimeout,
                                           HostResolver resolver)
{
    if (address.IsDevice()) return MakeSerialSource(address);
    return MakeTcpSource(address, connectTimeout, std::move(resolver));
}

}  // namespace qav1
