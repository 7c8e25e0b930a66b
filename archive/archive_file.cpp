#include "archive_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qav1 {

namespace {

// The first bytes of every SQLite database file.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

// Pages SQLite may keep in memory for an import: 64 MiB, so that the pages of the indexes
// it adds to stay at hand. A negative cache_size counts KiB. Reading in archive order
// walks one index from end to end and does best with SQLite's small default cache, whose
// pages are reused rather than newly allocated for every page read.
constexpr const char* kImportSettings = "PRAGMA cache_size = -65536;";

// Reads the first bytes of the file; false, with errno, when it cannot be read.
bool ReadFirstBytes(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bytes.resize(kSqliteHeader.size());
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const int readError = errno;
    ::close(fd);
    bytes.resize(got);
    errno = readError;
    return true;
}

}  // namespace

ArchiveFile::ArchiveFile(std::string path, std::unique_ptr<SqliteDb> db) : path_(std::move(path)), db_(std::move(db))
{
    SetKeepWaiting({});
}

std::variant<std::unique_ptr<ArchiveFile>, ArchiveRefusal> ArchiveFile::Open(const std::string& path, Use use)
{
    struct stat file {};
    bool missing = false;
    if (::stat(path.c_str(), &file) != 0) {
        if (errno != ENOENT || use == Use::Read) return ArchiveRefusal{std::strerror(errno)};
        missing = true;
    } else if (S_ISDIR(file.st_mode)) {
        return ArchiveRefusal{"a folder, not an archive"};
    } else if (!S_ISREG(file.st_mode)) {
        return ArchiveRefusal{"not a regular file, so not an archive"};
    } else if (file.st_size == 0) {
        if (use == Use::Read) return ArchiveRefusal{"an empty file, not an archive"};
    } else {
        std::string first;
        if (!ReadFirstBytes(path, first)) return ArchiveRefusal{std::strerror(errno)};
        if (first != kSqliteHeader) return ArchiveRefusal{"not an SQLite database, so not an archive"};
    }
    if (use == Use::Write && !missing && ::access(path.c_str(), W_OK) != 0) {
        return ArchiveRefusal{std::string("cannot be written: ") + std::strerror(errno)};
    }
    // Reading opens a file that may be written read-write all the same: after an import was
    // killed, the first connection undoes its half-written pages from the journal, which a
    // read-only connection cannot. A file that may not be written is opened read-only.
    SqliteDb::Access access = SqliteDb::Access::ReadWrite;
    if (missing) {
        access = SqliteDb::Access::ReadWriteCreate;
    } else if (use == Use::Read && ::access(path.c_str(), W_OK) != 0) {
        access = SqliteDb::Access::ReadOnly;
    }
    try {
        auto db = std::make_unique<SqliteDb>(path, access);
        if (use == Use::Write) db->Execute(kImportSettings);
        return std::unique_ptr<ArchiveFile>(new ArchiveFile(path, std::move(db)));
    } catch (const SqliteError& error) {
        return ArchiveRefusal{std::string("cannot be opened: ") + error.what()};
    }
}

void ArchiveFile::SetKeepWaiting(std::function<bool()> keepWaiting)
{
    keepWaiting_ = std::move(keepWaiting);
    db_->SetBusyWait([this](int attempts) {
        // A few short waits first, for the common short lock; then a tenth of a second.
        const auto pause = std::chrono::milliseconds(std::min(100, 1 + attempts * 5));
        std::this_thread::sleep_for(pause);
        return !keepWaiting_ || keepWaiting_();
    });
}

void ArchiveFile::BeginWrite()
{
    db_->Execute("BEGIN IMMEDIATE");
    inTransaction_ = true;
    try {
        const SchemaVerdict verdict = JudgeSchema(*db_);
        switch (verdict.kind) {
        case SchemaVerdict::Kind::Empty: CreateSchema(*db_); break;
        case SchemaVerdict::Kind::Older: MigrateSchema(*db_, verdict.version); break;
        case SchemaVerdict::Kind::Current: break;
        case SchemaVerdict::Kind::Refused: throw ArchiveRefused(verdict.reason);
        }
    } catch (...) {
        Rollback();
        throw;
    }
}

void ArchiveFile::BeginRead()
{
    db_->Execute("BEGIN");
    inTransaction_ = true;
    try {
        const SchemaVerdict verdict = JudgeSchema(*db_);
        switch (verdict.kind) {
        case SchemaVerdict::Kind::Empty: throw ArchiveRefused("an SQLite database without tables, not an archive");
        case SchemaVerdict::Kind::Older: break;
        case SchemaVerdict::Kind::Current: return;
        case SchemaVerdict::Kind::Refused: throw ArchiveRefused(verdict.reason);
        }
    } catch (...) {
        Rollback();
        throw;
    }
    // An archive of an older schema is brought up to date on its first use, in a write
    // transaction of its own, then read.
    Rollback();
    try {
        BeginWrite();
        Commit();
    } catch (const SqliteError& error) {
        Rollback();
        throw ArchiveRefused("an archive of an older schema, which could not be brought up to date: " +
                             std::string(error.what()));
    }
    BeginRead();
}

void ArchiveFile::Commit()
{
    db_->Execute("COMMIT");
    inTransaction_ = false;
}

void ArchiveFile::Rollback() noexcept
{
    if (!inTransaction_) return;
    inTransaction_ = false;
    try {
        db_->Execute("ROLLBACK");
    } catch (const SqliteError&) {
        // SQLite rolls back by itself after some errors; nothing is left to undo then.
    }
}

}  // namespace qav1
