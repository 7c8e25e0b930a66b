#pragma once

// Every SQL text of the archive, in one place: the tables of the schema and the statements
// that write and read them. They are written in what SQLite and PostgreSQL share (ON
// CONFLICT DO NOTHING, coalesce, window functions); the few places where the two differ
// are the fields of SqlDialect, so that a second database changes those and nothing else.
// Parameters are numbered ?1, ?2, ... (PostgreSQL writes $1, $2, ...: the same numbers).
//
// The tables, as anyone with sqlite3, Python or a dashboard sees them:
//
//   frames          one row per distinct beacon: id (the record's), digest (the first 8
//                   bytes of the frame's SHA-256 as a signed big-endian integer, which finds
//                   the frame) and frame (the 252 frame bytes from the type byte on).
//   records         one row per distinct beacon: id (the order of first import),
//                   first_received (the earliest reception time, or NULL), then one column
//                   per entry named by its JSON Lines key: INTEGER for the clocks, the reset
//                   count and the flags, REAL for every other value, NULL where the entry
//                   holds no number.
//   sources         one row per distinct content: its SHA-256 (NULL for a source imported
//                   before sources were known by content), kind and first import.
//   source_names    the names and paths a source was imported under (path '' where the
//                   archive never knew it).
//   receptions      one row per distinct (record, source, station, received): the station
//                   as the source or the user names it, NULL where it is not known.
//   satnogs_receptions  what SatNOGS DB says of a reception pulled from it.
//   pulled_pages    each page of a whole pull from SatNOGS DB (a source of its own),
//                   noted when the pull ends.
//   shares          each reception a SiDS endpoint accepted, and when.
//   records_utc, receptions_utc, sources_utc  views with the times as ISO 8601 text.
//
// Every time is an INTEGER of milliseconds since 1970-01-01T00:00:00Z (UTC, no leap
// seconds) between 1970 and 9999, so that times sort and compare as times; the views give
// them as "YYYY-MM-DDTHH:MM:SS.mmmZ". fcpu_rtc_time is the satellite's clock in seconds.

#include <cstdint>
#include <string>
#include <string_view>

namespace qav1 {

// What differs between the databases an archive lives in.
struct SqlDialect {
    std::string_view rowId;    // the column type of an id that numbers rows as they come
    std::string_view integer;  // a 64-bit integer
    std::string_view real;     // a double
    std::string_view blob;     // bytes
    std::string_view text;     // text that sorts by its bytes, as names are shown
    // The ISO 8601 text of a column of milliseconds since 1970: %1 stands for the column.
    std::string_view utcText;
    // What the archive order's index adds after the order's keys to end in the id.
    std::string_view orderIndexTail;
    // After rows were written with their ids (a copy), what makes the next new row of table
    // %1 take the id after the largest; empty where the database does so by itself.
    std::string_view idsGoOn;
};

const SqlDialect& SqliteDialect();
const SqlDialect& PostgresDialect();

// The latest reception time an archive takes: 9999-12-31T23:59:59.999Z.
inline constexpr std::int64_t kLatestStoredTimeMs = 253402300799999;

namespace sql {

// The tables, indexes and views of the current schema, without the marks.
std::string CreateTables(const SqlDialect& dialect);

// The ISO 8601 text of a column of milliseconds, as the views show it.
std::string UtcText(const SqlDialect& dialect, std::string_view column);

// The pattern with %1 standing for value.
std::string Filled(std::string_view pattern, std::string_view value);

// The beacon store's statements.
inline constexpr const char* kFindFrame = "SELECT id, frame FROM frames WHERE digest = ?1";
inline constexpr const char* kInsertFrame = "INSERT INTO frames(digest, frame) VALUES (?1, ?2) RETURNING id";
// ?1 the id, ?2 the first reception; the entries' columns follow from ?3 on.
std::string InsertRecord();
inline constexpr int kFirstEntryParameter = 3;
inline constexpr const char* kInsertReception =
    "INSERT INTO receptions(record, source, station, received) VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING"
    " RETURNING id";
inline constexpr const char* kSetFirstReceived =
    "UPDATE records SET first_received = ?2 WHERE id = ?1 AND (first_received IS NULL OR first_received > ?2)";

// The source bookkeeping.
inline constexpr const char* kFindSource = "SELECT id FROM sources WHERE sha256 = ?1";
inline constexpr const char* kInsertSource =
    "INSERT INTO sources(sha256, kind, first_imported) VALUES (?1, ?2, ?3) RETURNING id";
inline constexpr const char* kNoteSourceName =
    "INSERT INTO source_names(source, name, path, first_seen) VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING";

// A source imported before sources were known by content, under the name ?1 and of the
// kind ?2: the candidates a source of the same receptions is taken for.
inline constexpr const char* kEarlierImportsOfName =
    "SELECT sources.id FROM sources JOIN source_names ON source_names.source = sources.id"
    " WHERE sources.sha256 IS NULL AND source_names.name = ?1 AND sources.kind = ?2 ORDER BY sources.id";
// The receptions of source ?1, of source ?2, and those of ?1 that ?2 has too.
inline constexpr const char* kCompareReceptions =
    "SELECT (SELECT count(*) FROM receptions WHERE source = ?1), (SELECT count(*) FROM receptions WHERE source = ?2),"
    " (SELECT count(*) FROM receptions AS a JOIN receptions AS b ON b.record = a.record"
    "  AND coalesce(b.station, '') = coalesce(a.station, '') AND coalesce(b.received, -1) = coalesce(a.received, -1)"
    "  WHERE a.source = ?1 AND b.source = ?2)";
// Source ?1 is the earlier source ?2 after all: its receptions go, its names move over.
inline constexpr const char* kDropReceptionsOfSource = "DELETE FROM receptions WHERE source = ?1";
inline constexpr const char* kMoveSourceNames = "UPDATE source_names SET source = ?2 WHERE source = ?1";
inline constexpr const char* kDropSource = "DELETE FROM sources WHERE id = ?1";
inline constexpr const char* kSetSourceContent = "UPDATE sources SET sha256 = ?2 WHERE id = ?1";

// SatNOGS DB: what it says of a reception pulled from it, and the pages pulled.
inline constexpr const char* kNoteSatnogsReception =
    "INSERT INTO satnogs_receptions(reception, station_id, observation_id) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING";
inline constexpr const char* kNotePulledPage =
    "INSERT INTO pulled_pages(source, db_url, norad_id, page_url, pulled) VALUES (?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT DO NOTHING";
// Where a pull from database ?1 for satellite ?2 goes on: the latest reception stored by
// the pages of whole pulls.
inline constexpr const char* kLatestPulledReception =
    "SELECT max(receptions.received) FROM receptions JOIN pulled_pages ON pulled_pages.source = receptions.source"
    " WHERE pulled_pages.db_url = ?1 AND pulled_pages.norad_id = ?2";

// Sharing: the receptions of station ?1, never pulled ones, that endpoint ?2 has not
// accepted, oldest first; those with a time (id, frame, received) and how many have none.
// Pulled are the pages of whole pulls and every source of the kind "SatNOGS DB page"
// (SourceKindName), which a pull that was cut off leaves outside pulled_pages.
inline constexpr const char* kUnsharedReceptions =
    "SELECT receptions.id, frames.frame, receptions.received FROM receptions"
    " JOIN frames ON frames.id = receptions.record"
    " WHERE receptions.station = ?1 AND receptions.received IS NOT NULL"
    " AND NOT EXISTS (SELECT 1 FROM pulled_pages WHERE pulled_pages.source = receptions.source)"
    " AND NOT EXISTS (SELECT 1 FROM sources WHERE sources.id = receptions.source AND sources.kind = 'SatNOGS DB page')"
    " AND NOT EXISTS (SELECT 1 FROM shares WHERE shares.reception = receptions.id AND shares.endpoint = ?2)"
    " ORDER BY receptions.received, receptions.id";
inline constexpr const char* kUnsharedWithoutTime =
    "SELECT count(*) FROM receptions WHERE station = ?1 AND received IS NULL"
    " AND NOT EXISTS (SELECT 1 FROM pulled_pages WHERE pulled_pages.source = receptions.source)"
    " AND NOT EXISTS (SELECT 1 FROM sources WHERE sources.id = receptions.source AND sources.kind = 'SatNOGS DB page')";
// Reception ?1 accepted by endpoint ?2 at ?3.
inline constexpr const char* kNoteShare =
    "INSERT INTO shares(reception, endpoint, accepted) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING";

// The records of the archive in archive order, with their frames: the query's FROM and
// WHERE are added by the reader.
inline constexpr const char* kRecordColumns =
    "SELECT id, (SELECT frame FROM frames WHERE frames.id = records.id), first_received";
// Reading ahead: the order's ids and first receptions, from the order's index alone, and
// then each frame by its id.
inline constexpr const char* kOrderColumns = "SELECT id, first_received FROM records ORDER BY ";
inline constexpr const char* kFrameById = "SELECT frame FROM frames WHERE id = ?1";

// The summary's.
inline constexpr const char* kReceptionsPerSource =
    "SELECT source, count(*), count(DISTINCT record) FROM receptions GROUP BY source";
// Each source with each of its names, the sources in the order of first import and the
// names in the order they came.
inline constexpr const char* kSourcesInOrder =
    "SELECT sources.id, kind, first_imported, name FROM sources JOIN source_names ON source_names.source = sources.id"
    " ORDER BY first_imported, sources.id, first_seen, path, name";
// The unknown station (NULL) last.
inline constexpr const char* kReceptionsPerStation =
    "SELECT station, count(*), count(DISTINCT record) FROM receptions GROUP BY station"
    " ORDER BY station IS NULL, station";

inline constexpr const char* kResets =
    "SELECT resetcount, count(*), min(fcpu_rtc_time), max(fcpu_rtc_time), min(first_received), "
    "max(first_received) FROM records GROUP BY resetcount ORDER BY resetcount";
// ?1 the longest step of the satellite's clock within a pass, in seconds.
inline constexpr const char* kGaps =
    "SELECT resetcount, previous, fcpu_rtc_time FROM ("
    "  SELECT resetcount, fcpu_rtc_time,"
    "         lag(fcpu_rtc_time) OVER (PARTITION BY resetcount ORDER BY fcpu_rtc_time) AS previous"
    "  FROM records) AS steps"
    " WHERE fcpu_rtc_time - previous > ?1 ORDER BY resetcount, fcpu_rtc_time";
inline constexpr const char* kCountRecords = "SELECT count(*) FROM records";
inline constexpr const char* kCountReceptions = "SELECT count(*) FROM receptions";

// The page of a pull (a source of kind ?4) that carried record ?1 heard by station ?2 at ?3,
// if any: the network lists a reception once, however many pages of pulls carry it.
inline constexpr const char* kPulledBefore =
    "SELECT receptions.source FROM receptions JOIN sources ON sources.id = receptions.source"
    " WHERE receptions.record = ?1 AND coalesce(receptions.station, '') = coalesce(?2, '')"
    " AND coalesce(receptions.received, -1) = coalesce(?3, -1) AND sources.kind = ?4 LIMIT 1";
// A page of an earlier pull (?1, as its source's path names it) that carried receptions
// this whole pull listed again: it is a page of a whole pull from now on.
inline constexpr const char* kNoteCarryingPage =
    "INSERT INTO pulled_pages(source, db_url, norad_id, page_url, pulled) SELECT ?1, ?2, ?3,"
    " coalesce((SELECT path FROM source_names WHERE source = ?1 ORDER BY first_seen LIMIT 1), ''), ?4"
    " WHERE true ON CONFLICT DO NOTHING";

}  // namespace sql

}  // namespace qav1
