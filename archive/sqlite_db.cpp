/*
 * Puts SQLite's C interface behind the DbConnection and StatementCore interfaces. SqliteDb opens
 * the file and creates SqliteStatement objects prepared on its handle, and each statement keeps
 * that raw handle so it can report failures. Every failing call becomes a SqliteError. Its text
 * comes from ConnectionWords, which passes SQLite's extended code, its message and the system
 * errno to FailureWords.
 */
#include "sqlite_db.h"

#include "archive_sql.h"
#include "sqlite_words.h"

#include <sqlite3.h>

#include <utility>

namespace qav1 {

namespace {

// Text and blobs stay the caller's: SQLite reads them where they are.
constexpr sqlite3_destructor_type kCallerKeepsBytes = SQLITE_STATIC;

// The errno behind the connection's last failure: SQLite keeps the process's errno of the
// moment, which later calls may have cleared, and the database file its own.
int SystemError(sqlite3* db)
{
    // The process-level errno comes first. When it is 0, the VFS is asked for the last errno
    // recorded on the main database file. The result of the file control is ignored, so 0 remains
    // when the VFS cannot tell.
    if (const int error = sqlite3_system_errno(db); error != 0) return error;
    int fileError = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &fileError);
    return fileError;
}

// The connection's words for its last failure, with the system's where it gave any.
std::string ConnectionWords(sqlite3* db, int code)
{
    // A null handle means opening failed before SQLite allocated a connection, so only the code's
    // generic words are available.
    if (db == nullptr) return SqliteWords(code);
    return FailureWords(sqlite3_extended_errcode(db), SystemError(db), sqlite3_errmsg(db));
}

}  // namespace

std::string SqliteWords(int code) { return sqlite3_errstr(code); }

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db)
{
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused, which matches
    // the reset-and-rebind use. Only the first statement in sql is compiled; the tail is not asked
    // for, so any text after it is ignored.
    const int result = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement_, nullptr);
    if (result != SQLITE_OK) throw SqliteError(result, ConnectionWords(db, result));
}

// sqlite3_finalize on a null pointer does nothing, which covers moved-from and default-built
// statements.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statement_(std::exchange(other.statement_, nullptr))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        // The statement held now is finalized before the other's is taken, so it is not lost. The
        // self-check keeps self-assignment from finalizing the statement it would keep.
        sqlite3_finalize(statement_);
        db_ = std::exchange(other.db_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void SqliteStatement::Check(int result) const
{
    if (result != SQLITE_OK) throw SqliteError(result, ConnectionWords(db_, result));
}

void SqliteStatement::BindNull(int parameter) { Check(sqlite3_bind_null(statement_, parameter)); }

void SqliteStatement::BindInt(int parameter, std::int64_t value)
{
    Check(sqlite3_bind_int64(statement_, parameter, value));
}

void SqliteStatement::BindDouble(int parameter, double value)
{
    Check(sqlite3_bind_double(statement_, parameter, value));
}

void SqliteStatement::BindText(int parameter, std::string_view text)
{
    // The byte count is passed explicitly, so the text need not end in a NUL and may contain
    // embedded NULs.
    Check(sqlite3_bind_text64(statement_, parameter, text.data(), text.size(), kCallerKeepsBytes, SQLITE_UTF8));
}

void SqliteStatement::BindBlob(int parameter, std::span<const std::uint8_t> bytes)
{
    Check(sqlite3_bind_blob64(statement_, parameter, bytes.data(), bytes.size(), kCallerKeepsBytes));
}

bool SqliteStatement::Step()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // The statement's error is also the connection's; reset keeps it for the message.
    const std::string words = ConnectionWords(db_, result);
    // Reset clears the statement's failed state so it can run again; the message was taken before
    // this step.
    sqlite3_reset(statement_);
    throw SqliteError(result, words);
}

void SqliteStatement::Reset() { sqlite3_reset(statement_); }

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::Double(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqliteStatement::Text(int column) const
{
    // The text is fetched before its byte count, as SQLite requires: fetching the text may convert
    // the value, and the count then describes the converted form. A NULL column gives an empty
    // string, the same as empty text.
    const auto* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                           : std::string();
}

StatementCore::Value SqliteStatement::KindOf(int column) const
{
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return Value::Integer;
    case SQLITE_FLOAT: return Value::Real;
    case SQLITE_TEXT: return Value::Text;
    case SQLITE_BLOB: return Value::Blob;
    default: return Value::Null;
    }
}

int SqliteStatement::Columns() const { return sqlite3_column_count(statement_); }

std::span<const std::uint8_t> SqliteStatement::Blob(int column) const
{
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    // SQLite returns null for a zero-length blob as well as for NULL; both become an empty span.
    if (bytes == nullptr) return {};
    return {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size)};
}

SqliteDb::SqliteDb(const std::string& path, Access access)
{
    // Read-only unless asked otherwise; only ReadWriteCreate may create a missing file.
    int flags = SQLITE_OPEN_READONLY;
    if (access == Access::ReadWrite) flags = SQLITE_OPEN_READWRITE;
    if (access == Access::ReadWriteCreate) flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // One connection per thread of ours: SQLite need not lock its own structures.
    flags |= SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    // sqlite3_open_v2 usually hands back a handle even when it fails. The words are taken from
    // that handle before it is closed, and db_ is cleared so the destructor does not close it
    // again.
    if (result != SQLITE_OK) {
        const std::string words = ConnectionWords(db_, result);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(result, words);
    }
    // Extended result codes are turned on so FailureWords can tell, for example,
    // SQLITE_READONLY_ROLLBACK apart from plain SQLITE_READONLY.
    sqlite3_extended_result_codes(db_, 1);
}

SqliteDb::~SqliteDb() { sqlite3_close_v2(db_); }

const SqlDialect& SqliteDb::Dialect() const { return SqliteDialect(); }

void SqliteDb::Execute(std::string_view sql)
{
    // The text is copied because sqlite3_exec needs a NUL-terminated string. sqlite3_exec runs the
    // statements in turn and stops at the first failure.
    const std::string statements(sql);
    char* message = nullptr;
    const int result = sqlite3_exec(db_, statements.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        // sqlite3_exec's own message is preferred over the code's generic words. It was allocated
        // by SQLite, so it is freed with sqlite3_free.
        const std::string words = FailureWords(result, SystemError(db_),
                                               message != nullptr ? message : SqliteWords(result));
        sqlite3_free(message);
        throw SqliteError(result, words);
    }
}

std::int64_t SqliteDb::LastInsertedRow() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDb::Changes() const { return sqlite3_changes(db_); }

void SqliteDb::SetBusyWait(BusyWait wait)
{
    busyWait_ = std::move(wait);
    // An empty function removes the handler, so a locked database fails with SQLITE_BUSY at once.
    if (!busyWait_) {
        sqlite3_busy_handler(db_, nullptr, nullptr);
        return;
    }
    // A captureless lambda converts to the C function pointer SQLite needs. this is passed as the
    // context, so the object must stay at its address while the handler is installed.
    sqlite3_busy_handler(
        db_,
        [](void* self, int attempts) -> int {
            return static_cast<SqliteDb*>(self)->busyWait_(attempts) ? 1 : 0;
        },
        this);
}

}  // namespace qav1
