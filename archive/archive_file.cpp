#include "archive_file.h"

#include "lock_holder.h"
#include "pg_db.h"
#include "sqlite_db.h"
#include "quoted_name.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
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

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a link at path leads, when that is into a folder that does not exist (SQLite would
// only say that it cannot open the file); nothing for anything else.
std::optional<std::string> LinkIntoMissingFolder(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return std::nullopt;
    const std::string linked(target, static_cast<std::size_t>(length));
    const std::string full = linked.starts_with('/') ? linked : FolderOf(path) + "/" + linked;
    struct stat folder {};
    if (::stat(FolderOf(full).c_str(), &folder) == 0 || errno != ENOENT) return std::nullopt;
    return linked;
}

}  // namespace

ArchiveFile::ArchiveFile(std::string path, std::unique_ptr<DbConnection> db)
    : path_(std::move(path)), db_(std::move(db))
{
    SetKeepWaiting({});
}

std::variant<std::unique_ptr<ArchiveFile>, ArchiveRefusal> ArchiveFile::OpenServer(const std::string& connection)
{
    try {
        return std::unique_ptr<ArchiveFile>(new ArchiveFile(connection, std::make_unique<PgDb>(connection)));
    } catch (const DbError& error) {
        return ArchiveRefusal{std::string("cannot be opened: ") + error.what()};
    }
}

std::variant<std::unique_ptr<ArchiveFile>, ArchiveRefusal> ArchiveFile::Open(const std::string& path, Use use,
                                                                             LongWaitNote longWaitNote,
                                                                             std::chrono::milliseconds longWaitAfter)
{
    if (IsServerArchiveName(path)) {
        auto opened = OpenServer(path);
        if (auto* archive = std::get_if<std::unique_ptr<ArchiveFile>>(&opened)) {
            (*archive)->SetLongWaitNote(std::move(longWaitNote), longWaitAfter);
        }
        return opened;
    }
    struct stat file {};
    bool missing = false;
    if (::stat(path.c_str(), &file) != 0) {
        if (errno != ENOENT || use == Use::Read) return ArchiveRefusal{std::strerror(errno)};
        if (const std::optional<std::string> nowhere = LinkIntoMissingFolder(path)) {
            return ArchiveRefusal{"a link to " + QuotedName(*nowhere) +
                                  ", in a folder that does not exist: make the folder, or name the archive itself"};
        }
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
    if (use == Use::Write && !missing && ::access(FolderOf(path).c_str(), W_OK | X_OK) != 0) {
        return ArchiveRefusal{std::string("its folder does not let the journal be created beside it (") +
                              std::strerror(errno) +
                              "), and an import is all or nothing only with one: allow writing to the folder, or "
                              "move the archive to a folder that does"};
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
        // The wait for other writers, and the note of a long one, stand before the first
        // statement: even a setting reads the schema, and so needs the lock another import
        // may hold.
        std::unique_ptr<ArchiveFile> archive(new ArchiveFile(path, std::make_unique<SqliteDb>(path, access)));
        archive->SetLongWaitNote(std::move(longWaitNote), longWaitAfter);
        if (use == Use::Write) archive->ApplyImportSettingsUnlessLocked();
        return archive;
    } catch (const SqliteError& error) {
        return ArchiveRefusal{std::string("cannot be opened: ") + error.what()};
    }
}

bool ArchiveFile::WaitTurn(int attempts)
{
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) {
        waitBegan_ = now;
        waitNoted_ = false;
    }
    if (longWaitNote_ && !waitNoted_ && now - waitBegan_ >= longWaitAfter_) {
        waitNoted_ = true;
        longWaitNote_(OnServer() ? std::string("another writer") : LockHolder(path_));
    }
    // A few short waits first, for the common short lock; then a tenth of a second.
    const auto pause = std::chrono::milliseconds(std::min(100, 1 + attempts * 5));
    std::this_thread::sleep_for(pause);
    return !keepWaiting_ || keepWaiting_();
}

void ArchiveFile::SetKeepWaiting(std::function<bool()> keepWaiting)
{
    keepWaiting_ = std::move(keepWaiting);
    if (auto* file = dynamic_cast<SqliteDb*>(db_.get())) {
        file->SetBusyWait([this](int attempts) { return WaitTurn(attempts); });
    }
}

void ArchiveFile::TakeServerTurn()
{
    const std::string tryTurn = "SELECT pg_try_advisory_xact_lock(" + std::to_string(kArchiveApplicationId) + ")";
    for (int attempts = 0; db_->QueryInt(tryTurn) == 0; ++attempts) {
        if (!WaitTurn(attempts)) throw PgError("PostgreSQL: another writer holds the archive; nothing was written", "");
    }
}

void ArchiveFile::SetLongWaitNote(LongWaitNote note, std::chrono::milliseconds after)
{
    longWaitNote_ = std::move(note);
    longWaitAfter_ = after;
}

void ArchiveFile::ApplyImportSettingsUnlessLocked()
{
    auto* file = dynamic_cast<SqliteDb*>(db_.get());
    if (file == nullptr) return;
    // Not waited for here: the caller may not yet be ready to wait (a window that answers
    // its events meanwhile sets SetKeepWaiting after opening).
    file->SetBusyWait({});
    try {
        db_->Execute(kImportSettings);
        settingsPending_ = false;
    } catch (const SqliteError& error) {
        if ((error.Code() & 0xFF) != SQLITE_BUSY) {
            SetKeepWaiting(keepWaiting_);
            throw;
        }
        settingsPending_ = true;  // applied by the first write, which waits
    }
    SetKeepWaiting(keepWaiting_);
}

void ArchiveFile::BeginWrite()
{
    if (settingsPending_) {
        db_->Execute(kImportSettings);
        settingsPending_ = false;
    }
    db_->Execute(OnServer() ? "BEGIN" : "BEGIN IMMEDIATE");
    inTransaction_ = true;
    try {
        if (OnServer()) TakeServerTurn();
        const SchemaVerdict verdict = JudgeSchema(*db_);
        switch (verdict.kind) {
        case SchemaVerdict::Kind::Empty: CreateSchema(*db_); break;
        case SchemaVerdict::Kind::Older:
            RefuseIfDamaged();
            MigrateSchema(*db_, verdict.version);
            break;
        case SchemaVerdict::Kind::Current: RefuseIfDamaged(); break;
        case SchemaVerdict::Kind::Refused: throw ArchiveRefused(verdict.reason);
        }
    } catch (...) {
        Rollback();
        throw;
    }
}

void ArchiveFile::RefuseIfDamaged()
{
    // Once for each opening: this connection's own writes do not damage the file. A server
    // keeps its own pages whole.
    if (checked_ || OnServer()) return;
    // A damaged page that the import would not even read is still never written around;
    // the check reads every page once, which is cheap beside the import itself.
    try {
        DbStatement check = db_->Prepare("PRAGMA quick_check");
        while (check.Step()) {
            const std::string finding = check.Text(0);
            if (finding == "ok") break;
            if (finding.starts_with("***")) continue;  // "*** in database main ***"
            throw ArchiveRefused("damaged: SQLite's check finds \"" + finding + "\"; nothing was written to it");
        }
    } catch (const SqliteError& failure) {
        // Damage the check cannot even walk past.
        if ((failure.Code() & 0xFF) != SQLITE_CORRUPT) throw;
        throw ArchiveRefused(std::string("damaged: ") + failure.what() + "; nothing was written to it");
    }
    checked_ = true;
}

void ArchiveFile::BeginRead()
{
    // A snapshot: what other writers commit meanwhile is not seen.
    db_->Execute(OnServer() ? "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY" : "BEGIN");
    inTransaction_ = true;
    try {
        const SchemaVerdict verdict = JudgeSchema(*db_);
        switch (verdict.kind) {
        case SchemaVerdict::Kind::Empty:
            throw ArchiveRefused(OnServer() ? "a PostgreSQL database without tables, not an archive"
                                            : "an SQLite database without tables, not an archive");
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
    } catch (const DbError& error) {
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
    } catch (const DbError&) {
        // SQLite rolls back by itself after some errors; nothing is left to undo then. A
        // server whose connection is lost has rolled back.
    }
}

}  // namespace qav1
