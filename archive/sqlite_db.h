#pragma once

// A thin layer over SQLite's C interface: a connection and prepared statements that
// close themselves, and failures as exceptions that carry SQLite's own words.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qav1 {

// A failed SQLite call: its result code and its message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// One prepared statement, reset and bound again for each use.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1.
    void BindNull(int parameter);
    void BindInt(int parameter, std::int64_t value);
    void BindDouble(int parameter, double value);
    // Text and blobs are bound without a copy: they must stay as they are until the
    // statement is reset.
    void BindText(int parameter, std::string_view text);
    void BindBlob(int parameter, std::span<const std::uint8_t> bytes);
    void BindOptionalText(int parameter, const std::optional<std::string>& text);

    // Runs the statement to its next row: true when a row stands, false when it is done.
    bool Step();
    // Runs a statement that returns no row.
    void Run();
    // Ready for the next use: parameters keep their values until bound again.
    void Reset();

    // Columns of the row at hand, numbered from 0.
    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Double(int column) const;
    std::string Text(int column) const;
    std::optional<std::string> OptionalText(int column) const;
    std::span<const std::uint8_t> Blob(int column) const;

private:
    void Check(int result) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// One connection to a database file.
class SqliteDb {
public:
    enum class Access { ReadOnly, ReadWrite, ReadWriteCreate };

    // Opens path (the bytes the system is given); throws SqliteError when SQLite cannot.
    SqliteDb(const std::string& path, Access access);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    sqlite3* Handle() const { return db_; }

    // Runs one or more statements that return no rows.
    void Execute(std::string_view sql);
    SqliteStatement Prepare(std::string_view sql) { return SqliteStatement(db_, sql); }
    // The first column of the first row of a query that returns one integer.
    std::int64_t QueryInt(std::string_view sql);

    std::int64_t LastInsertedRow() const;
    // Rows the last INSERT, UPDATE or DELETE changed.
    int Changes() const;

    // While another connection holds the lock this one needs, SQLite calls wait, which
    // answers true to try again (after waiting a little) or false to give up with
    // SQLITE_BUSY.
    using BusyWait = std::function<bool(int attempts)>;
    void SetBusyWait(BusyWait wait);

private:
    sqlite3* db_ = nullptr;
    BusyWait busyWait_;
};

// SQLite's words for a result code.
std::string SqliteWords(int code);

}  // namespace qav1
