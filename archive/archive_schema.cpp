#include "archive_schema.h"

#include "archive_sql.h"
#include "archive_upgrade.h"
#include "entry_catalogue.h"
#include "entry_keys.h"
#include "record_model.h"

#include <array>
#include <cstdio>
#include <functional>
#include <set>
#include <string_view>

namespace qav1 {

namespace {

// Flags hold exactly 0 or 1 and the first three entries are whole numbers: they are
// INTEGER columns. Every other entry is a calibrated value, REAL.
ColumnType TypeOf(int entry)
{
    if (IsIntegerEntry(entry)) return ColumnType::Integer;
    return EntryCatalogue()[static_cast<std::size_t>(entry)].displayClass == DisplayClass::Flag ? ColumnType::Integer
                                                                                                 : ColumnType::Real;
}

std::vector<EntryColumn> MakeEntryColumns()
{
    std::vector<EntryColumn> columns;
    for (const int k : Entries()) {
        columns.push_back(EntryColumn{.entry = k, .name = EntryKeys()[static_cast<std::size_t>(k)], .type = TypeOf(k)});
    }
    return columns;
}

struct TableShape {
    std::string_view name;
    std::vector<std::string> columns;
};

std::vector<TableShape> RequiredTables()
{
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

// Each step turns an archive of schema v into one of schema v + 1; steps[v - 1] starts at
// v.
const std::array<std::function<void(SqliteDb&)>, kArchiveSchemaVersion - 1> kMigrationSteps{UpgradeSchema1To2};

}  // namespace

std::span<const EntryColumn> EntryColumns()
{
    static const std::vector<EntryColumn> columns = MakeEntryColumns();
    return columns;
}

std::string SqlName(const std::string& name) { return '"' + name + '"'; }

SchemaVerdict JudgeSchema(SqliteDb& db)
{
    const std::int64_t applicationId = db.QueryInt("PRAGMA application_id");
    const std::int64_t version = db.QueryInt("PRAGMA user_version");
    const std::int64_t objects = db.QueryInt("SELECT count(*) FROM sqlite_master");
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
            verdict.reason = "an SQLite database of another program, not an archive";
        } else {
            char id[16];
            std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(applicationId));
            verdict.reason = std::string("an SQLite database of another program (application id ") + id +
                             "), not an archive";
        }
        return verdict;
    }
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
    for (const TableShape& table : RequiredTables()) {
        SqliteStatement info = db.Prepare("SELECT name FROM pragma_table_info(?1)");
        info.BindText(1, table.name);
        std::set<std::string> present;
        while (info.Step()) present.insert(info.Text(0));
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

void CreateSchema(SqliteDb& db)
{
    db.Execute(sql::CreateTables(SqliteDialect()) + "PRAGMA application_id = " + std::to_string(kArchiveApplicationId) +
               ";\n" + "PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion) + ";\n");
}

void MigrateSchema(SqliteDb& db, int fromVersion)
{
    for (int version = fromVersion; version < kArchiveSchemaVersion; ++version) {
        kMigrationSteps[static_cast<std::size_t>(version - 1)](db);
    }
    db.Execute("PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion));
}

}  // namespace qav1
