#include "archive_import.h"

#include "beacon_filter.h"
#include "beacon_store.h"
#include "content_digest.h"
#include "decode_run.h"
#include "frame_buffer.h"
#include "frame_layout.h"
#include "satnogs_lines.h"
#include "raw_frame_decoder.h"
#include "user_message.h"

#include "sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qav1 {

namespace {

// Thrown from inside a read to end the import unfinished.
struct SourceUnreadable {
    std::string reason;
};

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path from the root, as a fact about the source: where it was found, whatever the
// folder the import ran in.
std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

// The file's first `most` bytes (all of a shorter file).
std::vector<std::uint8_t> ReadBytes(const std::string& path, std::size_t most)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw SourceUnreadable{std::strerror(errno)};
    std::vector<std::uint8_t> bytes;
    std::size_t got = 0;
    for (;;) {
        if (bytes.size() == got) bytes.resize(std::min(most, std::max<std::size_t>(got * 2, 65536)));
        if (got == bytes.size()) break;
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw SourceUnreadable{std::strerror(error)};
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

// Counts what the store did with each beacon.
void Count(ImportReport& report, const BeaconAdded& added)
{
    ++report.beacons;
    if (added.newRecord) ++report.newBeacons;
    if (added.newReception) ++report.newReceptions;
    if (added.timeNotTaken) ++report.timesNotTaken;
}

// The sink of a decode run over a KISS capture: every beacon the run decodes goes to the
// store with the frame as the reader left it in the buffer; how far the run has read goes
// to the progress hook, if there is one.
class CaptureImportSink final : public RecordSink {
public:
    CaptureImportSink(BeaconStore& store, const FrameBuffer& buffer, ImportReport& report,
                      std::function<void(std::uint64_t bytesRead)> progress)
        : store_(store), buffer_(buffer), report_(report), progress_(std::move(progress))
    {
    }

    TelemetryRecord* NextRecord() override { return &record_; }

    void RecordDecoded() override
    {
        const BeaconFrame frame(buffer_.Slots() + FrameBuffer::kFirstSlot, kBeaconFrameBytes);
        // The time of the timestamp frame read just before the beacon, if there was one.
        Count(report_, store_.Add(frame, record_, ReceptionTime(record_)));
    }

    ExportOutcome Finish(const std::string&, const ExportContext&) override
    {
        return ExportOutcome{.written = true, .path = {}, .reason = {}};
    }

    void ReadTo(std::uint64_t bytesRead) override
    {
        if (progress_) progress_(bytesRead);
    }

private:
    BeaconStore& store_;
    const FrameBuffer& buffer_;
    ImportReport& report_;
    TelemetryRecord record_;
    std::function<void(std::uint64_t)> progress_;
};

void ImportCapture(const std::string& path, std::uint64_t size, BeaconStore& store, ImportReport& report,
                   const ImportHooks& hooks)
{
    auto state = std::make_unique<DecoderState>();
    CaptureImportSink sink(store, state->frameBuffer, report, [&hooks, size](std::uint64_t bytesRead) {
        if (hooks.progress) hooks.progress(bytesRead, size);
    });
    const YieldToWindow yield = [&hooks] {
        return hooks.keepGoing && !hooks.keepGoing() ? YieldAnswer::Abandon : YieldAnswer::Continue;
    };
    const RunResult result = DecodeRun(*state, path, yield, sink);
    report.frames = result.framesRead;
    // Worded as qav1-decode words it on the terminal.
    if (result.outcome == RunOutcome::OpenFailed) {
        throw SourceUnreadable{result.openError ? OpenErrorMessage(path, *result.openError, "\n").text
                                                : std::string("cannot be opened")};
    }
    if (result.outcome == RunOutcome::Abandoned) return;
    if (result.readError) {
        throw SourceUnreadable{"reading stopped at byte " + std::to_string(result.bytesRead) + ": " +
                               result.readError->description};
    }
}

// The lines of a frame export, oldest first: the export puts the newest first, and the
// order of first import breaks ties in the archive order. The file is read as a stream from
// its end; a line too long for any frame is a line not understood, never held whole.
void ImportFrameExport(const std::string& path, BeaconStore& store, ImportReport& report, const ImportHooks& hooks)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw SourceUnreadable{std::strerror(errno)};
    const Closer closer{fd};
    struct stat file {};
    if (::fstat(fd, &file) != 0) throw SourceUnreadable{std::strerror(errno)};
    const auto size = static_cast<std::uint64_t>(file.st_size);
    BackwardLines lines(fd, size);
    RawFrameDecoder decoder;
    BackwardLines::Line line;
    std::uint64_t fromTheEnd = 0;
    std::uint64_t firstNotUnderstoodFromTheEnd = 0;
    try {
        while (lines.Previous(line)) {
            ++fromTheEnd;
            if (hooks.progress) hooks.progress(size - lines.Left(), size);
            if ((fromTheEnd & 0xFF) == 0 && hooks.keepGoing && !hooks.keepGoing()) return;
            // An empty line holds nothing to read or to guess at.
            if (!line.tooLong && line.text.empty()) continue;
            const std::optional<SatnogsFrame> frame =
                line.tooLong ? std::nullopt : ReadSatnogsLine(line.text);
            if (!frame) {
                ++report.linesNotUnderstood;
                // Read backwards: the last one seen is the first in the file.
                firstNotUnderstoodFromTheEnd = fromTheEnd;
                continue;
            }
            ++report.frames;
            if (const TelemetryRecord* record = decoder.Decode(frame->frame)) {
                Count(report, store.Add(decoder.Frame(), *record, frame->receivedMs));
            }
        }
    } catch (const std::system_error& failure) {
        throw SourceUnreadable{"reading stopped " + std::to_string(lines.Left()) + " bytes from the start: " +
                               std::strerror(failure.code().value())};
    }
    // Counted from the end, the lines are numbered once all have been seen.
    if (report.linesNotUnderstood > 0) report.firstLineNotUnderstood = fromTheEnd - firstNotUnderstoodFromTheEnd + 1;
}

void ImportDataFile(const std::string& path, const std::vector<std::uint8_t>& bytes, BeaconStore& store,
                    ImportReport& report)
{
    const std::optional<std::uint64_t> received = DataFileTime(FileName(path));
    report.timeFromName = received.has_value();
    report.frames = 1;
    RawFrameDecoder decoder;
    if (const TelemetryRecord* record = decoder.Decode(bytes)) Count(report, store.Add(decoder.Frame(), *record, received));
}

bool ArchiveItselfIsBroken(const DbError& error)
{
    const auto* sqlite = dynamic_cast<const SqliteError*>(&error);
    if (sqlite == nullptr) return false;
    const int primary = sqlite->Code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A failure of the database's: a damaged archive file is refused as not usable; anything
// else (a full disk, a failed write, a lost server) is a failed import.
void ReportArchiveError(ImportReport& report, const DbError& error)
{
    if (ArchiveItselfIsBroken(error)) {
        report.outcome = ImportReport::Outcome::ArchiveRefused;
        report.reason = std::string("damaged: ") + error.what();
    } else {
        report.outcome = ImportReport::Outcome::ArchiveFailed;
        report.reason = error.what();
    }
}

}  // namespace

ImportReport ImportSource(ArchiveFile& archive, const std::string& sourcePath, const ImportHooks& hooks,
                          const std::optional<std::string>& station)
{
    ImportReport report;
    SourceIdentity identity{.sha256 = {}, .kind = SourceKind::KissCapture, .name = FileName(sourcePath),
                            .path = AbsolutePath(sourcePath)};
    std::vector<std::uint8_t> bytes;
    struct stat source {};
    try {
        if (::stat(sourcePath.c_str(), &source) != 0) throw SourceUnreadable{std::strerror(errno)};
        if (S_ISDIR(source.st_mode)) throw SourceUnreadable{"a folder, not a source"};
        if (!S_ISREG(source.st_mode)) throw SourceUnreadable{"not a regular file"};
        bytes = ReadBytes(sourcePath, kRecognitionBytes);
        report.kind = RecogniseSource(bytes, static_cast<std::uint64_t>(source.st_size));
        if (report.kind == SourceKind::SqliteDatabase) throw SourceUnreadable{"an SQLite database, not a source"};
        // Read once more to know it by its content; a window answers meanwhile.
        auto sha256 = FileSha256(sourcePath, hooks.keepGoing);
        if (hooks.keepGoing && !hooks.keepGoing()) {
            report.outcome = ImportReport::Outcome::Interrupted;
            report.reason = "interrupted";
            return report;
        }
        if (const auto* reason = std::get_if<std::string>(&sha256)) throw SourceUnreadable{*reason};
        identity.sha256 = std::get<Sha256>(sha256);
        identity.kind = report.kind;
    } catch (const SourceUnreadable& unreadable) {
        report.outcome = ImportReport::Outcome::SourceNotRead;
        report.reason = unreadable.reason;
        return report;
    }

    std::optional<ArchiveTransaction> transaction;
    try {
        transaction.emplace(archive, ArchiveTransaction::Kind::Write);
    } catch (const ArchiveRefused& refused) {
        report.outcome = ImportReport::Outcome::ArchiveRefused;
        report.reason = refused.what();
        return report;
    } catch (const DbError& error) {
        ReportArchiveError(report, error);
        return report;
    }
    try {
        BeaconStore store(archive.Db(), identity, station);
        switch (report.kind) {
        case SourceKind::KissCapture:
            ImportCapture(sourcePath, static_cast<std::uint64_t>(source.st_size), store, report, hooks);
            break;
        case SourceKind::SatnogsExport: ImportFrameExport(sourcePath, store, report, hooks); break;
        // A data file is no longer than the bytes its kind was told from.
        case SourceKind::SatnogsDataFile: ImportDataFile(sourcePath, bytes, store, report); break;
        case SourceKind::SqliteDatabase:
        case SourceKind::SatnogsDbPage: break;
        }
        if (store.TakeForEarlierImport()) report.newReceptions = 0;
        if (hooks.keepGoing && !hooks.keepGoing()) {
            report.outcome = ImportReport::Outcome::Interrupted;
            report.reason = "interrupted";
            return report;
        }
        transaction->Commit();
    } catch (const SourceUnreadable& unreadable) {
        report.outcome = ImportReport::Outcome::SourceNotRead;
        report.reason = unreadable.reason;
    } catch (const DbError& error) {
        ReportArchiveError(report, error);
    }
    return report;
}

}  // namespace qav1
