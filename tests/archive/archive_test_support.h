#pragma once

// Hand-built beacons, SatNOGS lines and archives in a scratch folder, for the archive's
// tests.

#include "archive_file.h"
#include "frame_builder.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qav1::testsupport {

// The frame slot that tells the tests' beacons apart; it feeds no entry the tests look at.
inline constexpr int kTagSlot = 250;

// A beacon of a reset count and satellite time (seconds since 1970), told apart from the
// others by its tag.
BeaconFrameBuilder TaggedBeacon(std::int32_t resetCount, std::int32_t satelliteTime, std::uint8_t tag);

// The tag of a stored 252-byte frame.
std::uint8_t TagOf(std::span<const std::uint8_t> frame);

// A SatNOGS DB export line for the beacon: the time as written, "|", the frame from its
// first address byte on in upper case hex, CR LF.
std::string SatnogsLine(const std::string& time, const BeaconFrameBuilder& beacon);

// A scratch folder that holds sources and archives.
class ScratchFolder {
public:
    // The path of a file in it, as bytes for the system.
    std::string Path(const std::string& name) const;
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    void Write(const std::string& name, const std::string& text) const;
    // The file's bytes; "<missing>" when it cannot be read.
    std::string Read(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

// The capture of the beacons, each between its own pair of FENDs.
std::vector<std::uint8_t> CaptureOf(const std::vector<BeaconFrameBuilder>& beacons);

// A KISS timestamp frame as gr-satellites writes one before a frame: type byte 9 and the
// milliseconds since 1970 in eight big-endian bytes, KISS-escaped.
std::vector<std::uint8_t> TimestampFrame(std::uint64_t msSince1970);

// Opens an archive, failing the test when it is refused.
std::unique_ptr<ArchiveFile> OpenArchive(const std::string& path, ArchiveFile::Use use);

// The tags of the archive's records in archive order.
std::vector<int> TagsInArchiveOrder(const std::string& path);

// One integer from a query on the archive (a file or a server's database), read with plain
// SQL.
std::int64_t QueryInt(const std::string& archivePath, const std::string& sql);

}  // namespace qav1::testsupport
