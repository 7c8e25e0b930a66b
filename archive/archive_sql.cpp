#include "archive_sql.h"

#include "archive_schema.h"
#include "record_model.h"

namespace qav1 {

const SqlDialect& SqliteDialect()
{
    static const SqlDialect dialect{
        .rowId = "INTEGER PRIMARY KEY",
        .integer = "INTEGER",
        .real = "REAL",
        .blob = "BLOB",
        // Whole seconds by the date functions, the milliseconds by integer arithmetic: a
        // division into a double could round 077 down to 076.
        .utcText = "strftime('%Y-%m-%dT%H:%M:%S', %1 / 1000, 'unixepoch') || printf('.%03dZ', %1 % 1000)",
        // Every index of a table with rowids ends in the rowid, the record's id.
        .orderIndexTail = "",
    };
    return dialect;
}

namespace sql {

std::string UtcText(const SqlDialect& dialect, std::string_view column)
{
    std::string text;
    const std::string_view pattern = dialect.utcText;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '1') {
            text += column;
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

std::string CreateTables(const SqlDialect& d)
{
    const std::string integer(d.integer);
    const std::string rowId(d.rowId);
    std::string records = "CREATE TABLE records (\n"
                          "  id " + integer + " PRIMARY KEY REFERENCES frames(id),\n"
                          "  first_received " + integer;
    for (const EntryColumn& column : EntryColumns()) {
        records += ",\n  " + SqlName(column.name) + " " +
                   std::string(column.type == ColumnType::Integer ? d.integer : d.real);
        if (IsIntegerEntry(column.entry)) records += " NOT NULL";
    }
    records += "\n);\n";
    return
        // The frame once, found by its digest: a collision of two frames' digests is told
        // apart by the frames themselves.
        "CREATE TABLE frames (\n"
        "  id " + rowId + ",\n"
        "  digest " + integer + " NOT NULL,\n"
        "  frame " + std::string(d.blob) + " NOT NULL\n"
        ");\n"
        "CREATE INDEX frames_by_digest ON frames(digest);\n" +
        records +
        // The order's index holds the order's keys only: reading in order takes each
        // frame from the frames table by its id.
        "CREATE INDEX records_in_archive_order ON records(" + std::string(kArchiveOrderKeys) +
        std::string(d.orderIndexTail) + ");\n"
        "CREATE TABLE sources (\n"
        "  id " + rowId + ",\n"
        "  sha256 " + std::string(d.blob) + " UNIQUE,\n"
        "  kind TEXT NOT NULL,\n"
        "  first_imported " + integer + " NOT NULL\n"
        ");\n"
        "CREATE TABLE source_names (\n"
        "  source " + integer + " NOT NULL REFERENCES sources(id),\n"
        "  name TEXT NOT NULL,\n"
        "  path TEXT NOT NULL,\n"
        "  first_seen " + integer + " NOT NULL,\n"
        "  UNIQUE (source, path, name)\n"
        ");\n"
        "CREATE TABLE receptions (\n"
        "  id " + rowId + ",\n"
        "  record " + integer + " NOT NULL REFERENCES records(id),\n"
        "  source " + integer + " NOT NULL REFERENCES sources(id),\n"
        "  station TEXT,\n"
        "  received " + integer + "\n"
        ");\n"
        // NULLs differ from each other in a UNIQUE constraint; a reception without time
        // or station is one all the same. No time taken is before 1970.
        "CREATE UNIQUE INDEX receptions_once ON receptions(record, source, coalesce(station, ''), "
        "coalesce(received, -1));\n"
        "CREATE TABLE satnogs_receptions (\n"
        "  reception " + integer + " PRIMARY KEY REFERENCES receptions(id),\n"
        "  station_id " + integer + ",\n"
        "  observation_id " + integer + "\n"
        ");\n"
        // A pull goes on from the latest reception of the pages of whole pulls from the
        // same database for the same satellite: the pages are noted when a pull ends.
        "CREATE TABLE pulled_pages (\n"
        "  source " + integer + " PRIMARY KEY REFERENCES sources(id),\n"
        "  db_url TEXT NOT NULL,\n"
        "  norad_id " + integer + " NOT NULL,\n"
        "  page_url TEXT NOT NULL,\n"
        "  pulled " + integer + " NOT NULL\n"
        ");\n"
        "CREATE TABLE shares (\n"
        "  reception " + integer + " NOT NULL REFERENCES receptions(id),\n"
        "  endpoint TEXT NOT NULL,\n"
        "  accepted " + integer + " NOT NULL,\n"
        "  PRIMARY KEY (reception, endpoint)\n"
        ");\n"
        "CREATE VIEW records_utc AS SELECT records.*, " + UtcText(d, "records.first_received") +
        " AS first_received_utc, frames.frame FROM records JOIN frames ON frames.id = records.id;\n"
        "CREATE VIEW receptions_utc AS SELECT receptions.*, " + UtcText(d, "receptions.received") +
        " AS received_utc FROM receptions;\n"
        "CREATE VIEW sources_utc AS SELECT sources.*, " + UtcText(d, "sources.first_imported") +
        " AS first_imported_utc FROM sources;\n";
}

std::string InsertRecord()
{
    std::string columns = "id, first_received";
    std::string values = "?1, ?2";
    int parameter = kFirstEntryParameter;
    for (const EntryColumn& column : EntryColumns()) {
        columns += ", " + SqlName(column.name);
        values += ", ?" + std::to_string(parameter++);
    }
    return "INSERT INTO records(" + columns + ") VALUES (" + values + ")";
}

}  // namespace sql

}  // namespace qav1
