#pragma once

// An archive on a PostgreSQL server, through libpq: a connection and prepared statements
// behind the same DbConnection as an SQLite file. Every value travels as a bound parameter
// in binary form, typed by what was bound; rows come back in binary form.

#include "db_connection.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace qav1 {

// A failed call to the server: its words and its SQLSTATE ("40P01" and the like).
class PgError : public DbError {
public:
    PgError(const std::string& message, std::string state) : DbError(message), state_(std::move(state)) {}
    const std::string& State() const { return state_; }

private:
    std::string state_;
};

class PgStatement;

class PgDb : public DbConnection {
public:
    // Connects by a postgresql:// URI or a libpq keyword string; the password, if any, comes
    // from where libpq finds it (the string, PGPASSWORD, ~/.pgpass, the service file).
    // Throws PgError, in words that never hold the password.
    explicit PgDb(const std::string& connection);
    ~PgDb() override;

    Kind Type() const override { return Kind::Postgres; }
    const SqlDialect& Dialect() const override;
    void Execute(std::string_view sql) override;
    DbStatement Prepare(std::string_view sql) override;
    DbStatement PrepareWalk(std::string_view sql) override;

    pg_conn* Handle() const { return conn_; }

private:
    friend class PgStatement;
    // The server's name of the statement prepared for sql with these parameter types,
    // prepared on first use and kept for the connection's life.
    const std::string& PreparedName(const std::string& sql, const std::vector<unsigned>& types);
    // Ends the rows a walking statement is still reading, before anything else runs.
    void StopWalk();

    pg_conn* conn_ = nullptr;
    std::map<std::string, std::string> prepared_;
    PgStatement* walking_ = nullptr;
};

// True for an archive name that is a PostgreSQL connection rather than a file: a
// postgresql:// (or postgres://) URI, or a libpq keyword string ("host=... dbname=...").
bool IsServerArchiveName(std::string_view name);

// The archive's name as messages show it: a connection without its password, as keywords.
std::string ShownArchiveName(const std::string& name);

// ?1, ?2, ... as PostgreSQL numbers parameters: $1, $2, ...; quoted text is left alone.
// present tells, for each number up to the highest, whether the text holds it.
std::string PostgresParameters(std::string_view sql, std::vector<bool>& present);

}  // namespace qav1
