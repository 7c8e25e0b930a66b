#include "archive_schema.h"

#include "archive_sql.h"
#include "archive_upgrade.h"
#include "entry_catalogue.h"
#include "entry_keys.h"
#include "record_model.h"
#include "sqlite_db.h"

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

namespace qav1 {

namespace {

// Flags hold exactly 0 or 1 and the first three entries are whole numbers: they are
// INTEGER columns. Every other entry is a calibrated value, REAL.
ColumnType TypeOf(int entry)
{
    // Integer entries are tested first, so they are INTEGER whatever their display class. Any
    // other entry is INTEGER only when the catalogue marks it a flag. The entry number indexes the
    // catalogue directly.
    if (IsIntegerEntry(entry)) return ColumnType::Integer;
    return EntryCatalogue()[static_cast<std::size_t>(entry)].displayClass == DisplayClass::Flag ? ColumnType::Integer
                                                                                                 : ColumnType::Real;
}

// One column per entry, in the order Entries() yields them, each named by the EntryKeys text at
// its entry number. The records table's columns and the insert's parameters follow this order.
std::vector<EntryColumn> MakeEntryColumns()
{
    std::vector<EntryColumn> columns;
    for (const int k : Entries()) {
        columns.push_back(EntryColumn{.entry = k, .name = EntryKeys()[static_cast<std::size_t>(k)], .type = TypeOf(k)});
    }
    return columns;
}

}  // namespace

std::vector<TableShape> ArchiveTables()
{
    // The expected columns are id and first_received followed by every entry column, the order
    // CreateTables writes them in. JudgeSchema only requires them to exist, so extra columns still
    // pass.
    std::vector<std::string> recordColumns{"id", "first_received"};
    for (const EntryColumn& column : EntryColumns()) recordColumns.push_back(column.name);
    return {
        {"frames", {"id", "digest", "frame"}},
        {"records", recordColumns},
        {"sources", {"id", "sha256", "kind", "first_imported"}},
        {"source_names", {"source", "name", "path", "first_seen"}},
        {"receptions", {"id", "record", "source", "station", "received"}},
        {"satnogs_receptions", {"reception", "station_id", "observation_id"}},
        {"pulled_pages", {"source", "db_url", "norad_id", "page_url", "pulled"}},
        {"shares", {"reception", "endpoint", "accepted"}},
    };
}

namespace {

// Each step turns an archive of schema v into one of schema v + 1; steps[v - 1] starts at
// v.
const std::array<std::function<void(SqliteDb&)>, kArchiveSchemaVersion - 1> kMigrationSteps{UpgradeSchema1To2};

// PostgreSQL: the tables of the schema the connection works in (its search_path's first).
constexpr const char* kPgTablesInSchema =
    "SELECT count(*) FROM pg_catalog.pg_class JOIN pg_catalog.pg_namespace ON pg_namespace.oid = relnamespace"
    " WHERE nspname = current_schema() AND relkind IN ('r', 'v', 'm', 'p', 'f')";
constexpr const char* kPgHasMarks =
    "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"
    " AND table_name = 'archive_marks'";
// Returns no rows when table ?1 is missing, which JudgeSchema reads as no table.
constexpr const char* kPgColumns = "SELECT column_name::text FROM information_schema.columns"
                                   " WHERE table_schema = current_schema() AND table_name = ?1";

// A PostgreSQL database's marks, as an SQLite file's are judged: none where the schema is
// empty; another program's where it holds tables but no marks.
std::optional<SchemaVerdict> JudgePgMarks(DbConnection& db, std::int64_t& applicationId, std::int64_t& version)
{
    // A verdict returned here ends the judgement. Nothing returned lets JudgeSchema go on with the
    // marks read here, checking them as it checks an SQLite file's.
    SchemaVerdict verdict;
    if (db.QueryInt(kPgTablesInSchema) == 0) {
        verdict.kind = SchemaVerdict::Kind::Empty;
        return verdict;
    }
    if (db.QueryInt(kPgHasMarks) == 0) {
        verdict.reason = "a PostgreSQL database of another program (its schema holds tables), not an archive";
        return verdict;
    }
    DbStatement marks = db.Prepare("SELECT application_id, user_version FROM archive_marks");
    if (!marks.Step()) {
        verdict.reason = "damaged: it is marked as an archive but has no schema version";
        return verdict;
    }
    applicationId = marks.Int(0);
    version = marks.Int(1);
    marks.Reset();
    // An older archive on PostgreSQL is refused here rather than judged Older, because
    // MigrateSchema works on SQLite files only. Version 0 and versions beyond the current one fall
    // through for JudgeSchema to name.
    if (applicationId == kArchiveApplicationId && version > 0 && version < kArchiveSchemaVersion) {
        verdict.reason = "an archive of schema " + std::to_string(version) +
                         " on PostgreSQL, which no program writes: copy it anew from its SQLite archive";
        return verdict;
    }
    return std::nullopt;
}

}  // namespace

std::span<const EntryColumn> EntryColumns()
{
    // Built once on first use and kept for the program's life, so the returned span stays valid.
    // C++ initialises such a local only once, even when several threads call it.
    static const std::vector<EntryColumn> columns = MakeEntryColumns();
    return columns;
}

std::string SqlName(const std::string& name) { return '"' + name + '"'; }

SchemaVerdict JudgeSchema(DbConnection& db)
{
    const bool server = db.Type() == DbConnection::Kind::Postgres;
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    std::int64_t objects = 0;
    if (server) {
        if (std::optional<SchemaVerdict> judged = JudgePgMarks(db, applicationId, version)) return *judged;
        // JudgePgMarks has already ruled on an empty schema. A nonzero count keeps the PostgreSQL
        // path out of the SQLite-only empty-file check below.
        objects = 1;
    } else {
        applicationId = db.QueryInt("PRAGMA application_id");
        version = db.QueryInt("PRAGMA user_version");
        objects = db.QueryInt("SELECT count(*) FROM sqlite_master");
    }
    const std::string kind = server ? "a PostgreSQL database" : "an SQLite database";
    SchemaVerdict verdict;
    verdict.version = static_cast<int>(version);
    if (applicationId == 0 && version == 0 && objects == 0) {
        // Only a file that never held anything becomes an archive: one whose schema has
        // changed (tables made and dropped) or that holds free pages is another program's,
        // even while it has no tables.
        if (db.QueryInt("PRAGMA schema_version") == 0 && db.QueryInt("PRAGMA freelist_count") == 0) {
            verdict.kind = SchemaVerdict::Kind::Empty;
        } else {
            verdict.reason = "an SQLite database of another program (without tables), not an archive";
        }
        return verdict;
    }
    if (applicationId != kArchiveApplicationId) {
        if (applicationId == 0) {
            verdict.reason = kind + " of another program, not an archive";
        } else {
            // Example: an id of 0x12345678 prints as 0x12345678. The cast keeps the low 32 bits,
            // so -1 prints as 0xffffffff, which fits in 16 characters.
            char id[16];
            std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(applicationId));
            verdict.reason = kind + " of another program (application id " + id +
                             "), not an archive";
        }
        return verdict;
    }
    // The checks go from the marks inward: another program's id, a schema too new, a missing
    // version, then an older one. Only an archive of exactly the current schema has its tables
    // inspected.
    if (version > kArchiveSchemaVersion) {
        verdict.reason = "an archive of schema " + std::to_string(version) + ", newer than this program knows (" +
                         std::to_string(kArchiveSchemaVersion) + ")";
        return verdict;
    }
    if (version < 1) {
        verdict.reason = "damaged: it is marked as an archive but has no schema version";
        return verdict;
    }
    if (version < kArchiveSchemaVersion) {
        verdict.kind = SchemaVerdict::Kind::Older;
        return verdict;
    }
    for (const TableShape& table : ArchiveTables()) {
        DbStatement info = db.Prepare(server ? kPgColumns : "SELECT name FROM pragma_table_info(?1)");
        info.BindText(1, table.name);
        std::set<std::string> present;
        while (info.Step()) present.insert(info.Text(0));
        // Both catalogue queries return no rows for a table that does not exist, so an empty set
        // means the table is missing.
        if (present.empty()) {
            verdict.reason = "damaged or altered: it has no table " + std::string(table.name);
            return verdict;
        }
        for (const std::string& column : table.columns) {
            if (!present.contains(column)) {
                verdict.reason = "damaged or altered: table " + std::string(table.name) + " has no column " + column;
                return verdict;
            }
        }
    }
    verdict.kind = SchemaVerdict::Kind::Current;
    return verdict;
}

void CreateSchema(DbConnection& db)
{
    const std::string id = std::to_string(kArchiveApplicationId);
    const std::string version = std::to_string(kArchiveSchemaVersion);
    if (db.Type() == DbConnection::Kind::Postgres) {
        db.Execute(sql::CreateTables(db.Dialect()) +
                   "CREATE TABLE archive_marks (application_id BIGINT NOT NULL, user_version BIGINT NOT NULL);\n"
                   "INSERT INTO archive_marks VALUES (" + id + ", " + version + ");\n");
        return;
    }
    db.Execute(sql::CreateTables(db.Dialect()) + "PRAGMA application_id = " + id + ";\n" +
               "PRAGMA user_version = " + version + ";\n");
}

void MigrateSchema(DbConnection& db, int fromVersion)
{
    // Only SQLite archives were ever written in an older schema.
    auto& file = dynamic_cast<SqliteDb&>(db);
    // Each step raises the schema by one. From version 1, steps[0] (UpgradeSchema1To2) runs and
    // the loop stops at 2. The cast above throws std::bad_cast for a connection that is not
    // SQLite.
    for (int version = fromVersion; version < kArchiveSchemaVersion; ++version) {
        kMigrationSteps[static_cast<std::size_t>(version - 1)](file);
    }
    // Written once, after every step. A step that throws leaves the version mark unchanged.
    db.Execute("PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion));
}

}  // namespace qav1
