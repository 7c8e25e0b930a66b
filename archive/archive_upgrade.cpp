#include "archive_upgrade.h"

#include "archive_schema.h"
#include "archive_sql.h"
#include "content_digest.h"

#include <string>

namespace qav1 {

namespace {

// Milliseconds of a schema-1 time text, in SQL; NULL for anything that is not a time of
// the form the archive wrote between 1970 and 9999.
std::string MillisecondsOf(const std::string& column)
{
    return "(CASE WHEN " + column +
           " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z'"
           " AND " + column + " >= '1970' THEN CAST(strftime('%s', substr(" + column +
           ", 1, 19)) AS INTEGER) * 1000 + CAST(substr(" + column + ", 21, 3) AS INTEGER) END)";
}

void CopyFrames(SqliteDb& db)
{
    DbStatement read = db.Prepare("SELECT id, frame FROM old_records ORDER BY id");
    DbStatement write = db.Prepare("INSERT INTO frames(id, digest, frame) VALUES (?1, ?2, ?3)");
    while (read.Step()) {
        write.BindInt(1, read.Int(0));
        write.BindInt(2, FrameDigest(read.Blob(1)));
        write.BindBlob(3, read.Blob(1));
        write.Run();
    }
}

}  // namespace

void UpgradeSchema1To2(SqliteDb& db)
{
    // Every page of the archive is written once more: with the pages of the indexes being
    // filled at hand, as for an import, rather than spilled and read again.
    const std::int64_t cacheSize = db.QueryInt("PRAGMA cache_size");
    db.Execute("PRAGMA cache_size = -65536");
    // The old tables step aside under other names, their indexes dropped (the new ones
    // take the names), and go once everything is copied.
    db.Execute("DROP INDEX records_in_archive_order;\n"
               "DROP INDEX receptions_once;\n"
               "ALTER TABLE records RENAME TO old_records;\n"
               "ALTER TABLE sources RENAME TO old_sources;\n"
               "ALTER TABLE receptions RENAME TO old_receptions;\n");
    db.Execute(sql::CreateTables(SqliteDialect()));
    CopyFrames(db);

    db.Execute("INSERT INTO sources(id, sha256, kind, first_imported)"
               " SELECT rowid, NULL, kind, coalesce(" + MillisecondsOf("first_imported") + ", 0)"
               " FROM old_sources ORDER BY rowid;\n"
               "INSERT INTO source_names(source, name, path, first_seen)"
               " SELECT id, (SELECT name FROM old_sources WHERE old_sources.rowid = sources.id), '', first_imported"
               " FROM sources;\n"
               // Two receptions of one beacon from one source that differed only in times
               // that are no times are one reception without a time.
               "INSERT INTO receptions(id, record, source, station, received)"
               " SELECT r.rowid, r.record, s.rowid, r.station, " + MillisecondsOf("r.received") +
               " FROM old_receptions AS r JOIN old_sources AS s ON s.name = r.source WHERE true ORDER BY r.rowid"
               " ON CONFLICT DO NOTHING;\n");

    std::string columns = "id";
    for (const EntryColumn& column : EntryColumns()) columns += ", " + SqlName(column.name);
    db.Execute("INSERT INTO records(first_received, " + columns + ")"
               " SELECT (SELECT min(received) FROM receptions WHERE receptions.record = old_records.id), " + columns +
               " FROM old_records ORDER BY id;\n"
               "DROP TABLE old_receptions;\n"
               "DROP TABLE old_sources;\n"
               "DROP TABLE old_records;\n");
    db.Execute("PRAGMA cache_size = " + std::to_string(cacheSize));
}

}  // namespace qav1
