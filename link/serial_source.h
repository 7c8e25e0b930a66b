#pragma once

#include "link_source.h"

#include <cstdint>
#include <optional>

namespace qav1 {

// A TNC on a serial device (a USB or Bluetooth serial port, a pseudo-terminal such as the
// one Dire Wolf offers). Opened for reading only and put into raw mode: no echo, no line
// discipline, 8 data bits, no parity, one stop bit, at the baud given; its earlier settings
// are put back when the stream closes. A device that is not there (unplugged) fails the
// attempt, and a later one opens it when it is back; a path that is no terminal (a file,
// a FIFO) is refused.
std::unique_ptr<LinkSource> MakeSerialSource(const LinkAddress& address);

// Whether the speed is one a serial device can be set to here.
bool IsSerialSpeed(std::uint32_t baud);

}  // namespace qav1
