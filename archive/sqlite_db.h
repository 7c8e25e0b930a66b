#pragma once

// A thin layer over SQLite's C interface: a connection and prepared statements that
// close themselves, and failures as exceptions that carry SQLite's own words.

#include "db_connection.h"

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
class SqliteError : public DbError {
public:
    SqliteError(int code, const std::string& message) : DbError(message), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// One prepared statement, reset and bound again for each use.
class SqliteStatement : public StatementCore {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement() override;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1.
    void BindNull(int parameter) override;
    void BindInt(int parameter, std::int64_t value) override;
    void BindDouble(int parameter, double value) override;
    // Text and blobs are bound without a copy: they must stay as they are until the
    // statement is reset.
    void BindText(int parameter, std::string_view text) override;
    void BindBlob(int parameter, std::span<const std::uint8_t> bytes) override;

    // Runs the statement to its next row: true when a row stands, false when it is done.
    bool Step() override;
    // Ready for the next use: parameters keep their values until bound again.
    void Reset() override;

    // Columns of the row at hand, numbered from 0.
    bool IsNull(int column) const override;
    std::int64_t Int(int column) const override;
    double Double(int column) const override;
    std::string Text(int column) const override;
    std::span<const std::uint8_t> Blob(int column) const override;
    Value KindOf(int column) const override;
    int Columns() const override;

private:
    void Check(int result) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// One connection to a database file.
class SqliteDb : public DbConnection {
public:
    enum class Access { ReadOnly, ReadWrite, ReadWriteCreate };

    // Opens path (the bytes the system is given); throws SqliteError when SQLite cannot.
    SqliteDb(const std::string& path, Access access);
    ~SqliteDb() override;

    Kind Type() const override { return Kind::Sqlite; }
    const SqlDialect& Dialect() const override;

    sqlite3* Handle() const { return db_; }

    // Runs one or more statements that return no rows.
    void Execute(std::string_view sql) override;
    DbStatement Prepare(std::string_view sql) override
    {
        return DbStatement(std::make_unique<SqliteStatement>(db_, sql));
    }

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
