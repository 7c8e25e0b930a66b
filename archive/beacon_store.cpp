#include "beacon_store.h"

#include "archive_schema.h"
#include "reception_time_text.h"

#include <cmath>
#include <ctime>

namespace qav1 {

namespace {

// The first parameter of the entries in the insert statement: 1 is the frame, 2 the
// first reception time.
constexpr int kFirstEntryParameter = 3;

std::string InsertRecordSql()
{
    std::string columns = "frame, first_received";
    std::string values = "?1, ?2";
    int parameter = kFirstEntryParameter;
    for (const EntryColumn& column : EntryColumns()) {
        columns += ", " + SqlName(column.name);
        values += ", ?" + std::to_string(parameter++);
    }
    return "INSERT INTO records(" + columns + ") VALUES (" + values + ")";
}

std::string NowText()
{
    return ReceptionTimeText(static_cast<std::uint64_t>(std::time(nullptr)) * 1000);
}

}  // namespace

BeaconStore::BeaconStore(SqliteDb& db, std::string sourceName, SourceKind kind, std::optional<std::string> station)
    : db_(db),
      sourceName_(std::move(sourceName)),
      station_(std::move(station)),
      // The frame's index alone answers: the row itself is read only when it changes.
      findRecord_(db.Prepare("SELECT id FROM records WHERE frame = ?1")),
      insertRecord_(db.Prepare(InsertRecordSql())),
      insertReception_(
          db.Prepare("INSERT OR IGNORE INTO receptions(record, source, station, received) VALUES (?1, ?2, ?3, ?4)")),
      // The reception times are text that sorts in time order.
      setFirstReceived_(db.Prepare(
          "UPDATE records SET first_received = ?2 WHERE id = ?1 AND (first_received IS NULL OR first_received > ?2)"))
{
    SqliteStatement noteSource =
        db.Prepare("INSERT OR IGNORE INTO sources(name, kind, first_imported) VALUES (?1, ?2, ?3)");
    const std::string now = NowText();
    noteSource.BindText(1, sourceName_);
    noteSource.BindText(2, SourceKindName(kind));
    noteSource.BindText(3, now);
    noteSource.Run();
    insertReception_.BindText(2, sourceName_);
    insertReception_.BindOptionalText(3, station_);
}

std::int64_t BeaconStore::InsertRecord(BeaconFrame frame, const TelemetryRecord& record,
                                       const std::optional<std::string>& received)
{
    insertRecord_.BindBlob(1, frame);
    insertRecord_.BindOptionalText(2, received);
    int parameter = kFirstEntryParameter;
    for (const EntryColumn& column : EntryColumns()) {
        const double value = EntryValue(record, column.entry);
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
    return db_.LastInsertedRow();
}

BeaconAdded BeaconStore::Add(BeaconFrame frame, const TelemetryRecord& record, std::optional<std::uint64_t> receivedMs)
{
    const std::optional<std::string> received =
        receivedMs ? std::optional<std::string>(ReceptionTimeText(*receivedMs)) : std::nullopt;
    BeaconAdded added;
    std::int64_t id = 0;
    findRecord_.BindBlob(1, frame);
    const bool found = findRecord_.Step();
    if (found) id = findRecord_.Int(0);
    findRecord_.Reset();
    if (!found) {
        id = InsertRecord(frame, record, received);
        added.newRecord = true;
    }
    insertReception_.BindInt(1, id);
    insertReception_.BindOptionalText(4, received);
    insertReception_.Run();
    added.newReception = db_.Changes() > 0;
    // Only a reception that is new can be earlier than the record's first one.
    if (found && added.newReception && received) {
        setFirstReceived_.BindInt(1, id);
        setFirstReceived_.BindText(2, *received);
        setFirstReceived_.Run();
    }
    return added;
}

}  // namespace qav1
