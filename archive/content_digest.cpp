/*
 * Computes SHA-256 with Qt's QCryptographicHash, either over a file read in 64 KiB pieces or over
 * bytes in memory. Both paths copy the result into a fixed Sha256 array. FrameDigest shortens a
 * frame's hash to a signed 64-bit integer for indexed lookup.
 */
#include "content_digest.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace qav1 {

namespace {

Sha256 ResultOf(const QCryptographicHash& hash)
{
    const QByteArray result = hash.result();
    Sha256 sha{};
    // Copies sha.size() bytes out of the 32-byte SHA-256 result.
    std::copy_n(reinterpret_cast<const std::uint8_t*>(result.constData()), sha.size(), sha.begin());
    return sha;
}

QByteArrayView View(std::span<const std::uint8_t> bytes)
{
    return QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

std::variant<Sha256, std::string> FileSha256(const std::string& path, const std::function<bool()>& keepGoing)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // Failures return the errno text instead of throwing.
    if (fd < 0) return std::string(std::strerror(errno));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<std::uint8_t> piece(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return std::string(std::strerror(error));
        }
        if (n == 0) break;
        hash.addData(View(std::span(piece.data(), static_cast<std::size_t>(n))));
        // Checked after each piece; an empty function reads to the end, and a false result closes
        // the file and returns "interrupted".
        if (keepGoing && !keepGoing()) {
            ::close(fd);
            return std::string("interrupted");
        }
    }
    ::close(fd);
    return ResultOf(hash);
}

Sha256 BytesSha256(std::span<const std::uint8_t> bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(View(bytes));
    return ResultOf(hash);
}

std::int64_t FrameDigest(std::span<const std::uint8_t> frame)
{
    const Sha256 sha = BytesSha256(frame);
    std::uint64_t digest = 0;
    // Big-endian: hash bytes 01 02 … 08 give 0x0102030405060708.
    for (std::size_t i = 0; i < 8; ++i) digest = digest << 8 | sha[i];
    // A digest with its top bit set becomes a negative int64.
    return static_cast<std::int64_t>(digest);
}

}  // namespace qav1
