/*
 * Builds test beacons with a reset count, satellite time and tag at fixed builder slots, and turns
 * them into the bytes the importers read: KISS captures, timestamp frames and SatNOGS export
 * lines. ScratchFolder writes and reads those files in a QTemporaryDir, so its paths hold only
 * while the folder lives. The other helpers open an archive and read back what was stored: the
 * tags in archive order inside a read, or one integer from plain SQL on a SQLite file or server
 * database.
 */
#include "archive_test_support.h"

#include "pg_db.h"

#include "archive_reader.h"
#include "sqlite_db.h"
#include "test_files.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qav1::testsupport {

BeaconFrameBuilder TaggedBeacon(std::int32_t resetCount, std::int32_t satelliteTime, std::uint8_t tag)
{
    BeaconFrameBuilder beacon;
    // Satellite time goes in at slot 29 and reset count at slot 37, as signed 32-bit values. The
    // setters chain.
    beacon.S32(29, satelliteTime).S32(37, resetCount).Byte(kTagSlot, tag);
    return beacon;
}

// The stored frame starts at the builder's content byte 1, which SatnogsLine also starts from, so
// slot 250 is frame index 249.
std::uint8_t TagOf(std::span<const std::uint8_t> frame) { return frame[kTagSlot - 1]; }

std::string SatnogsLine(const std::string& time, const BeaconFrameBuilder& beacon)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line = time + "|";
    // Content byte 0 is left out. Each further byte becomes two upper-case hex digits, high nibble
    // first, e.g. 0x1B gives "1B".
    for (std::size_t i = 1; i < beacon.Content().size(); ++i) {
        line += kHex[beacon.Content()[i] >> 4];
        line += kHex[beacon.Content()[i] & 0x0F];
    }
    return line + "\r\n";
}

std::string ScratchFolder::Path(const std::string& name) const
{
    // encodeName gives the path in the system's local 8-bit encoding.
    return QFile::encodeName(dir_.filePath(QString::fromStdString(name))).toStdString();
}

void ScratchFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    // A failed write fails the test with the file name, but returns only from this helper.
    ASSERT_TRUE(WriteFile(dir_.filePath(QString::fromStdString(name)), bytes)) << name;
}

void ScratchFolder::Write(const std::string& name, const std::string& text) const
{
    ASSERT_TRUE(WriteFile(dir_.filePath(QString::fromStdString(name)), QByteArray::fromStdString(text))) << name;
}

std::string ScratchFolder::Read(const std::string& name) const
{
    return ReadAll(dir_.filePath(QString::fromStdString(name)));
}

std::vector<std::uint8_t> CaptureOf(const std::vector<BeaconFrameBuilder>& beacons)
{
    std::vector<std::uint8_t> capture;
    for (const BeaconFrameBuilder& beacon : beacons) Append(capture, beacon.Kiss());
    return capture;
}

std::vector<std::uint8_t> TimestampFrame(std::uint64_t msSince1970)
{
    std::vector<std::uint8_t> content{0x09};
    // Shifts from 56 down to 0 emit the most significant byte first. KissFrame then frames and
    // escapes the content.
    for (int shift = 56; shift >= 0; shift -= 8) content.push_back(static_cast<std::uint8_t>(msSince1970 >> shift));
    return KissFrame(content);
}

std::unique_ptr<ArchiveFile> OpenArchive(const std::string& path, ArchiveFile::Use use)
{
    auto opened = ArchiveFile::Open(path, use);
    // ADD_FAILURE does not stop the test, so callers must check for the nullptr returned on a
    // refusal.
    if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
        ADD_FAILURE() << path << " refused: " << refusal->reason;
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<ArchiveFile>>(opened));
}

std::vector<int> TagsInArchiveOrder(const std::string& path)
{
    std::vector<int> tags;
    const auto archive = OpenArchive(path, ArchiveFile::Use::Read);
    if (!archive) return tags;
    // The reader runs inside the read begun here, and Rollback ends it without writing.
    archive->BeginRead();
    ArchiveReader reader(archive->Db(), {});
    while (reader.Next()) tags.push_back(TagOf(reader.Frame()));
    archive->Rollback();
    return tags;
}

std::int64_t QueryInt(const std::string& archivePath, const std::string& sql)
{
    // Names that IsServerArchiveName accepts go through PgDb; any other path is opened as a SQLite
    // file, read-only.
    if (IsServerArchiveName(archivePath)) return PgDb(archivePath).QueryInt(sql);
    SqliteDb db(archivePath, SqliteDb::Access::ReadOnly);
    return db.QueryInt(sql);
}

}  // namespace qav1::testsupport
