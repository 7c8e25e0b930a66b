#pragma once

// What the archive asks of a database, whichever it lives in: a connection that runs SQL
// and prepared statements with bound parameters, and failures that carry the database's
// own words. SqliteDb (a file) and PgDb (a PostgreSQL server) are the two kinds.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qav1 {

struct SqlDialect;

// A failed database call, in the database's words.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one kind of database does for a prepared statement; DbStatement holds one.
class StatementCore {
public:
    virtual ~StatementCore() = default;
    virtual void BindNull(int parameter) = 0;
    virtual void BindInt(int parameter, std::int64_t value) = 0;
    virtual void BindDouble(int parameter, double value) = 0;
    virtual void BindText(int parameter, std::string_view text) = 0;
    virtual void BindBlob(int parameter, std::span<const std::uint8_t> bytes) = 0;
    virtual bool Step() = 0;
    virtual void Reset() = 0;
    virtual bool IsNull(int column) const = 0;
    virtual std::int64_t Int(int column) const = 0;
    virtual double Double(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::span<const std::uint8_t> Blob(int column) const = 0;
    // What the column of the row at hand holds, for a copy that takes every value as it is.
    enum class Value { Null, Integer, Real, Text, Blob };
    virtual Value KindOf(int column) const = 0;
    virtual int Columns() const = 0;
};

// One prepared statement, bound again for each use. Parameters are numbered from 1, columns
// from 0. Text and blobs are bound without a copy: they must stay as they are until the
// statement is reset.
class DbStatement {
public:
    DbStatement() = default;
    explicit DbStatement(std::unique_ptr<StatementCore> core) : core_(std::move(core)) {}

    void BindNull(int parameter) { core_->BindNull(parameter); }
    void BindInt(int parameter, std::int64_t value) { core_->BindInt(parameter, value); }
    void BindDouble(int parameter, double value) { core_->BindDouble(parameter, value); }
    void BindText(int parameter, std::string_view text) { core_->BindText(parameter, text); }
    void BindBlob(int parameter, std::span<const std::uint8_t> bytes) { core_->BindBlob(parameter, bytes); }
    void BindOptionalText(int parameter, const std::optional<std::string>& text)
    {
        if (text) {
            BindText(parameter, *text);
        } else {
            BindNull(parameter);
        }
    }

    // Runs the statement to its next row: true when a row stands, false when it is done.
    bool Step() { return core_->Step(); }
    // Runs a statement that returns no row.
    void Run()
    {
        while (Step()) {
        }
        Reset();
    }
    // Ready for the next use: parameters keep their values until bound again.
    void Reset() { core_->Reset(); }

    bool IsNull(int column) const { return core_->IsNull(column); }
    std::int64_t Int(int column) const { return core_->Int(column); }
    double Double(int column) const { return core_->Double(column); }
    std::string Text(int column) const { return core_->Text(column); }
    std::optional<std::string> OptionalText(int column) const
    {
        if (IsNull(column)) return std::nullopt;
        return Text(column);
    }
    std::span<const std::uint8_t> Blob(int column) const { return core_->Blob(column); }
    StatementCore::Value KindOf(int column) const { return core_->KindOf(column); }
    int Columns() const { return core_->Columns(); }

private:
    std::unique_ptr<StatementCore> core_;
};

// One connection to an archive's database.
class DbConnection {
public:
    enum class Kind { Sqlite, Postgres };

    virtual ~DbConnection() = default;
    DbConnection() = default;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    virtual Kind Type() const = 0;
    virtual const SqlDialect& Dialect() const = 0;

    // Runs one or more statements that return no rows, none of them with parameters.
    virtual void Execute(std::string_view sql) = 0;
    // The SQL is written with parameters ?1, ?2, ...
    virtual DbStatement Prepare(std::string_view sql) = 0;
    // A query read from its first row to its last (or reset) with no other statement run on
    // this connection meanwhile: a server may then hand its rows over one at a time instead
    // of all at once.
    virtual DbStatement PrepareWalk(std::string_view sql) { return Prepare(sql); }

    // The first column of the first row of a query that returns one integer; 0 for none.
    std::int64_t QueryInt(std::string_view sql)
    {
        DbStatement query = Prepare(sql);
        const std::int64_t value = query.Step() && !query.IsNull(0) ? query.Int(0) : 0;
        query.Reset();
        return value;
    }
};

}  // namespace qav1
