#pragma once

#include "archive_schema.h"
#include "db_connection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace qav1 {

// Why a file cannot be used as an archive, in plain words ("an SQLite database of another
// program, not an archive"); the file is left as it was.
struct ArchiveRefusal {
    std::string reason;
};

// Thrown inside a transaction when the database turns out not to be an archive of ours;
// the transaction is rolled back and nothing has been written.
class ArchiveRefused : public std::runtime_error {
public:
    explicit ArchiveRefused(const std::string& reason) : std::runtime_error(reason) {}
};

// One archive: an SQLite database file, or a PostgreSQL database named by a connection
// (IsServerArchiveName), marked with the archive's application id and schema version. A
// file is written only by SQLite, in place and under its transactions, never replaced by a
// rename. A database that is not an archive of ours is never written: before anything is
// written, the write transaction reads its marks and the shape of its tables. Writers take
// turns, one transaction at a time: SQLite's write lock, or on PostgreSQL a transaction's
// advisory lock of the archive's id, which every writer takes before it reads.
class ArchiveFile {
public:
    enum class Use {
        Read,   // an existing archive; works on a file that may not be written
        Write,  // imports: created when missing, and an empty file becomes an archive
    };

    // Opens path (the bytes the system is given) for the use, or says why it may not be.
    // Checks what can be seen without SQLite: a regular file, and an SQLite database (or,
    // for Write, absent or empty).
    // While another program holds the lock the archive needs, the connection waits for it;
    // a wait longer than longWaitAfter is told to longWaitNote (see SetLongWaitNote).
    using LongWaitNote = std::function<void(const std::string& holder)>;
    static constexpr std::chrono::milliseconds kLongWait{60'000};
    static std::variant<std::unique_ptr<ArchiveFile>, ArchiveRefusal> Open(const std::string& path, Use use,
                                                                           LongWaitNote longWaitNote = {},
                                                                           std::chrono::milliseconds longWaitAfter = kLongWait);

    DbConnection& Db() { return *db_; }
    bool OnServer() const { return db_->Type() == DbConnection::Kind::Postgres; }
    const std::string& Path() const { return path_; }

    // While another program holds the lock a transaction needs, the connection waits
    // (sleeping a little at a time) as long as keepWaiting answers true; by default until
    // the lock comes free.
    void SetKeepWaiting(std::function<bool()> keepWaiting);

    // Told once a wait when the lock has been held by another program for longer than
    // `after`, with who holds it as far as the system tells ("process 4711 (sqlite3)",
    // else "another program"); the wait goes on.
    void SetLongWaitNote(LongWaitNote note, std::chrono::milliseconds after = kLongWait);

    // Begins a write transaction, waiting for every other writer, then judges the database
    // and creates the schema in an empty one or brings an older one up to date. Throws
    // ArchiveRefused (the transaction rolled back) for a file that is not ours.
    void BeginWrite();
    // Begins a read transaction, a snapshot that other imports do not change, and judges
    // the database; throws ArchiveRefused for a file that is not ours. An archive of an
    // older schema is first brought up to date in a write transaction of its own (refused,
    // unchanged, where that cannot be done, as on a file that may not be written).
    void BeginRead();
    void Commit();
    // Rolls back the transaction in progress, if any; never throws.
    void Rollback() noexcept;

private:
    ArchiveFile(std::string path, std::unique_ptr<DbConnection> db);
    static std::variant<std::unique_ptr<ArchiveFile>, ArchiveRefusal> OpenServer(const std::string& connection);
    // One wait for another writer's turn: false to give up.
    bool WaitTurn(int attempts);
    // PostgreSQL: waits, inside the transaction begun, until no other writer has the turn.
    void TakeServerTurn();
    // Throws ArchiveRefused when SQLite's quick check finds the file damaged.
    void RefuseIfDamaged();
    // The import's settings, now, or at the first write while another program holds the
    // lock they need.
    void ApplyImportSettingsUnlessLocked();

    std::string path_;
    std::unique_ptr<DbConnection> db_;
    std::function<bool()> keepWaiting_;
    LongWaitNote longWaitNote_;
    std::chrono::milliseconds longWaitAfter_ = kLongWait;
    std::chrono::steady_clock::time_point waitBegan_;
    bool waitNoted_ = false;
    bool inTransaction_ = false;
    bool checked_ = false;
    bool settingsPending_ = false;
};

// Holds a transaction of an archive: rolled back when the scope is left before Commit,
// by an exception or a return.
class ArchiveTransaction {
public:
    enum class Kind { Read, Write };
    ArchiveTransaction(ArchiveFile& archive, Kind kind) : archive_(archive)
    {
        if (kind == Kind::Write) {
            archive_.BeginWrite();
        } else {
            archive_.BeginRead();
        }
    }
    ~ArchiveTransaction() { archive_.Rollback(); }
    ArchiveTransaction(const ArchiveTransaction&) = delete;
    ArchiveTransaction& operator=(const ArchiveTransaction&) = delete;

    void Commit() { archive_.Commit(); }

private:
    ArchiveFile& archive_;
};

}  // namespace qav1
