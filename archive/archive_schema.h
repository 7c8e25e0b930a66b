#pragma once

// The archive's marks, the columns of its entries, its order, and the judgement of a
// database before it is written. The tables themselves are in archive_sql.h.

#include "db_connection.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qav1 {

// PRAGMA application_id of every archive: "QAV1" in ASCII. On PostgreSQL, where a database
// has no such marks, the table archive_marks holds both.
inline constexpr std::int32_t kArchiveApplicationId = 0x51415631;

// PRAGMA user_version: the schema this program writes. An archive of an older schema is
// brought up to this one by the steps in archive_schema.cpp when it is next written.
inline constexpr int kArchiveSchemaVersion = 2;

enum class ColumnType { Integer, Real };

// The column of one entry of the records table.
struct EntryColumn {
    int entry = 0;
    std::string name;  // the entry's JSON Lines key
    ColumnType type = ColumnType::Real;
};

// The columns of entries 1..148, in entry order.
std::span<const EntryColumn> EntryColumns();

// A column name quoted for SQL: keys such as 3_3v_current_eps begin with a digit.
std::string SqlName(const std::string& name);

// The archive order: by reset count, satellite time, earliest reception (none last), and
// first import. Every query that shows records sorts by it; an index serves it.
// The keys of the order's index: the id, which ends every index of a table with rowids,
// is its last.
inline constexpr const char* kArchiveOrderKeys = "resetcount, fcpu_rtc_time, (first_received IS NULL), first_received";
inline constexpr const char* kArchiveOrder = "resetcount, fcpu_rtc_time, (first_received IS NULL), first_received, id";

// A table of the archive and its columns.
struct TableShape {
    std::string_view name;
    std::vector<std::string> columns;
};

// Every table of the archive with its columns, a table before those that refer to it.
std::vector<TableShape> ArchiveTables();

// What an existing database is, judged by reading it only.
struct SchemaVerdict {
    enum class Kind {
        Empty,     // no tables and no mark: the schema may be created in it
        Current,   // an archive of this schema
        Older,     // an archive of an older schema: MigrateSchema brings it up to date
        Refused,   // anything else: reason says what it is
    };
    Kind kind = Kind::Refused;
    int version = 0;
    std::string reason;
};

// Reads the database's marks and table shapes, inside a transaction of the caller's.
SchemaVerdict JudgeSchema(DbConnection& db);

// Creates the tables, indexes and marks in an empty database, inside a write transaction.
void CreateSchema(DbConnection& db);

// Brings an archive of schema fromVersion up to kArchiveSchemaVersion, inside a write
// transaction.
void MigrateSchema(DbConnection& db, int fromVersion);

}  // namespace qav1
