#pragma once

#include "link_source.h"

namespace qav1 {

// A TNC's KISS TCP port. The host name is looked up on a thread of its own, which wakes
// the caller through a pipe (the wait's descriptor), so neither a window nor a signal ever
// waits for the resolver; a lookup given up is left to finish alone and frees what it
// found. Each address found is then tried in turn without waiting for the connection.
std::unique_ptr<LinkSource> MakeTcpSource(const LinkAddress& address, std::chrono::milliseconds connectTimeout,
                                          HostResolver resolver);

}  // namespace qav1
