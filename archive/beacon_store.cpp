/*
 * Writes one source's beacons into the archive. The constructor resolves the source to an id by
 * content hash, inserting it if new, notes the name and path it was read under, and binds the
 * source id and default station into the reception statement once. After that, each Add binds only
 * the record id and the time. Add finds a frame by a 64-bit digest and inserts the frame and its
 * decoded record when absent, then inserts a reception. For a record that already existed, Add
 * also passes the new time to the statement that updates the record's first reception. Once all
 * beacons are added, TakeForEarlierImport may merge a new source into an older one with the same
 * receptions.
 */
#include "beacon_store.h"

#include "archive_schema.h"
#include "archive_sql.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qav1 {

namespace {

std::int64_t NowMs()
{
    // Wall-clock milliseconds since 1970, used both as a new source's import time and as a name's
    // first-seen time.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The source's id: the one of the same content if there is one, else a new one.
std::int64_t NoteSource(DbConnection& db, const SourceIdentity& source, std::int64_t now, bool& isNew)
{
    DbStatement find = db.Prepare(sql::kFindSource);
    find.BindBlob(1, source.sha256);
    isNew = false;
    // A source with the same SHA-256 is reused and isNew stays false.
    if (find.Step()) return find.Int(0);
    isNew = true;
    DbStatement insert = db.Prepare(sql::kInsertSource);
    insert.BindBlob(1, source.sha256);
    insert.BindText(2, SourceKindName(source.kind));
    insert.BindInt(3, now);
    // The insert returns the new id as a result row, and no row at all is treated as a database
    // error.
    if (!insert.Step()) throw DbError("a new source was given no id");
    return insert.Int(0);
}

}  // namespace

std::optional<std::int64_t> StoredTime(std::uint64_t msSince1970)
{
    // Anything at or below kLatestStoredTimeMs fits in int64, so the cast below cannot overflow.
    if (msSince1970 > static_cast<std::uint64_t>(kLatestStoredTimeMs)) return std::nullopt;
    return static_cast<std::int64_t>(msSince1970);
}

BeaconStore::BeaconStore(DbConnection& db, const SourceIdentity& source, std::optional<std::string> station)
    : db_(db),
      station_(std::move(station)),
      source_(source),
      findFrame_(db.Prepare(sql::kFindFrame)),
      insertFrame_(db.Prepare(sql::kInsertFrame)),
      insertRecord_(db.Prepare(sql::InsertRecord())),
      insertReception_(db.Prepare(sql::kInsertReception)),
      setFirstReceived_(db.Prepare(sql::kSetFirstReceived))
{
    const std::int64_t now = NowMs();
    // Sets newSource_ through the reference, which TakeForEarlierImport later checks.
    sourceId_ = NoteSource(db, source, now, newSource_);
    DbStatement noteName = db.Prepare(sql::kNoteSourceName);
    noteName.BindInt(1, sourceId_);
    noteName.BindText(2, source.name);
    noteName.BindText(3, source.path);
    noteName.BindInt(4, now);
    noteName.Run();
    // Parameters 2 (source) and 3 (station) stay bound for every Add; only the four-argument Add
    // rebinds the station, and only for its own call.
    insertReception_.BindInt(2, sourceId_);
    insertReception_.BindOptionalText(3, station_);
}

std::optional<std::int64_t> BeaconStore::FindRecord(BeaconFrame frame, std::int64_t digest)
{
    // The digest's index answers; a frame's row is read only to tell apart frames that
    // share a digest, which all of the rows found are compared with.
    findFrame_.BindInt(1, digest);
    std::optional<std::int64_t> found;
    // Stops at the first frame that matches byte for byte; a digest collision means several rows
    // may be read.
    while (!found && findFrame_.Step()) {
        if (std::ranges::equal(findFrame_.Blob(1), frame)) found = findFrame_.Int(0);
    }
    // Reset so the statement can be bound and stepped again for the next frame, even when rows
    // were left unread.
    findFrame_.Reset();
    return found;
}

std::int64_t BeaconStore::InsertRecord(BeaconFrame frame, std::int64_t digest, const TelemetryRecord& record,
                                       std::optional<std::int64_t> received)
{
    insertFrame_.BindInt(1, digest);
    insertFrame_.BindBlob(2, frame);
    if (!insertFrame_.Step()) throw DbError("a new frame was given no id");
    // The frame's id is also the record's id, bound as parameter 1 of the record insert.
    const std::int64_t id = insertFrame_.Int(0);
    insertFrame_.Reset();
    insertRecord_.BindInt(1, id);
    if (received) {
        insertRecord_.BindInt(2, *received);
    } else {
        insertRecord_.BindNull(2);
    }
    // Entry parameters follow the fixed ones, in EntryColumns order, which must match the column
    // order of sql::InsertRecord.
    int parameter = sql::kFirstEntryParameter;
    for (const EntryColumn& column : EntryColumns()) {
        const double value = EntryValue(record, column.entry);
        // NaN or infinity is stored as NULL. Integer columns truncate toward zero, so 3.7 becomes
        // 3.
        if (!std::isfinite(value)) {
            insertRecord_.BindNull(parameter);
        } else if (column.type == ColumnType::Integer) {
            insertRecord_.BindInt(parameter, static_cast<std::int64_t>(value));
        } else {
            insertRecord_.BindDouble(parameter, value);
        }
        ++parameter;
    }
    insertRecord_.Run();
    return id;
}

BeaconAdded BeaconStore::Add(BeaconFrame frame, const TelemetryRecord& record, std::optional<std::uint64_t> receivedMs,
                             const std::optional<std::string>& station)
{
    // The store's own station is restored on both the normal path and the exception path, so a
    // later three-argument Add does not inherit this station.
    insertReception_.BindOptionalText(3, station);
    BeaconAdded added;
    try {
        added = Add(frame, record, receivedMs);
    } catch (...) {
        insertReception_.BindOptionalText(3, station_);
        throw;
    }
    insertReception_.BindOptionalText(3, station_);
    return added;
}

BeaconAdded BeaconStore::Add(BeaconFrame frame, const TelemetryRecord& record, std::optional<std::uint64_t> receivedMs)
{
    BeaconAdded added;
    // A time beyond the stored range becomes no time and sets timeNotTaken; an absent time is not
    // flagged.
    const std::optional<std::int64_t> received = receivedMs ? StoredTime(*receivedMs) : std::nullopt;
    added.timeNotTaken = receivedMs && !received;
    const std::int64_t digest = FrameDigest(frame);
    std::optional<std::int64_t> id = FindRecord(frame, digest);
    const bool found = id.has_value();
    if (!found) {
        // A new record gets its first reception time here, through the insert itself.
        id = InsertRecord(frame, digest, record, received);
        added.newRecord = true;
    }
    insertReception_.BindInt(1, *id);
    if (received) {
        insertReception_.BindInt(4, *received);
    } else {
        insertReception_.BindNull(4);
    }
    // A row comes back for a new reception only.
    added.newReception = insertReception_.Step();
    if (added.newReception) added.reception = insertReception_.Int(0);
    // Reset after reading the id, so the next Add can bind and step the statement again.
    insertReception_.Reset();
    added.record = *id;
    // Only a reception that is new can be earlier than the record's first one.
    if (found && added.newReception && received) {
        setFirstReceived_.BindInt(1, *id);
        setFirstReceived_.BindInt(2, *received);
        setFirstReceived_.Run();
    }
    return added;
}

bool BeaconStore::TakeForEarlierImport()
{
    // A source found by its content was not just inserted and cannot be an earlier import.
    if (!newSource_) return false;
    DbStatement candidates = db_.Prepare(sql::kEarlierImportsOfName);
    candidates.BindText(1, source_.name);
    candidates.BindText(2, SourceKindName(source_.kind));
    std::optional<std::int64_t> earlier;
    while (!earlier && candidates.Step()) {
        // Prepared anew for each candidate; the loop stops at the first one taken.
        DbStatement compare = db_.Prepare(sql::kCompareReceptions);
        compare.BindInt(1, sourceId_);
        compare.BindInt(2, candidates.Int(0));
        // The candidate is taken only when the comparison's three counts are all equal.
        if (compare.Step() && compare.Int(0) == compare.Int(1) && compare.Int(0) == compare.Int(2)) {
            earlier = candidates.Int(0);
        }
    }
    if (!earlier) return false;
    // The new source's receptions are dropped and its names moved to the earlier source before the
    // source row itself is deleted.
    for (const char* statement : {sql::kDropReceptionsOfSource, sql::kMoveSourceNames, sql::kDropSource}) {
        DbStatement step = db_.Prepare(statement);
        step.BindInt(1, sourceId_);
        // The statements are compared by pointer, which holds because the loop iterates over these
        // same constants; only the name move takes the earlier id.
        if (statement == sql::kMoveSourceNames) step.BindInt(2, *earlier);
        step.Run();
    }
    DbStatement setContent = db_.Prepare(sql::kSetSourceContent);
    setContent.BindInt(1, *earlier);
    setContent.BindBlob(2, source_.sha256);
    setContent.Run();
    // From here on SourceId() reports the earlier source, and since newSource_ is now false, a
    // second call returns false.
    sourceId_ = *earlier;
    newSource_ = false;
    return true;
}

}  // namespace qav1
