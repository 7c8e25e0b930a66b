#pragma once

// What the archive knows its contents by: a source by the SHA-256 of its bytes, a frame by
// the first eight bytes of its SHA-256.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

namespace qav1 {

using Sha256 = std::array<std::uint8_t, 32>;

// The SHA-256 of a file's bytes, read a piece at a time, asking keepGoing (if given)
// after each piece; or the system's words for why it cannot be read, or "interrupted"
// when keepGoing answered false.
std::variant<Sha256, std::string> FileSha256(const std::string& path, const std::function<bool()>& keepGoing = {});

// The SHA-256 of bytes.
Sha256 BytesSha256(std::span<const std::uint8_t> bytes);

// The first eight bytes of the frame's SHA-256, big-endian, as a signed integer: what the
// archive finds a frame by. Two frames may share one; the frames themselves tell them apart.
std::int64_t FrameDigest(std::span<const std::uint8_t> frame);

}  // namespace qav1
