#include "beacon_store.h"

#include "archive_schema.h"
#include "utc_time.h"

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
        columns += ", " + QuotedName(column.name);
        values += ", ?" + std::to_string(parameter++);
    }
    return "INSERT INTO records(" + columns + ") VALUES (" + values + ")";
}

std::string NowText()
{
    return ReceptionTimeText(static_cast<std::int64_t>(std::time(nullptr)) * 1000);
}

}  // namespace

BeaconStore::BeaconStore(SqliteDb& db, std::string sourceName, SourceKind kind, std::optional<std::string> station)
    : db_(db),
      sourceName_(std::move(sourceName)),
      station_(std::move(station)),
      findRecord_(db.Prepare("SELECT id, first_received FROM records WHERE frame = ?1")),
      insertRecord_(db.Prepare(InsertRecordSql())),
      insertReception_(
          db.Prepare("INSERT OR IGNORE INTO receptions(record, source, station, received) VALUES (?1, ?2, ?3, ?4)")),
      setFirstReceived_(db.Prepare("UPDATE records SET first_received = ?2 WHERE id = ?1"))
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

BeaconAdded BeaconStore::Add(BeaconFrame frame, const TelemetryRecord& record, std::optional<std::int64_t> receivedMs)
{
    const std::optional<std::string> received =
        receivedMs ? std::optional<std::string>(ReceptionTimeText(*receivedMs)) : std::nullopt;
    BeaconAdded added;
    std::int64_t id = 0;
    findRecord_.BindBlob(1, frame);
    if (findRecord_.Step()) {
        id = findRecord_.Int(0);
        const std::optional<std::string> firstReceived = findRecord_.OptionalText(1);
        findRecord_.Reset();
        // The text sorts in time order.
        if (received && (!firstReceived || *received < *firstReceived)) {
            setFirstReceived_.BindInt(1, id);
            setFirstReceived_.BindText(2, *received);
            setFirstReceived_.Run();
        }
    } else {
        findRecord_.Reset();
        id = InsertRecord(frame, record, received);
        added.newRecord = true;
    }
    insertReception_.BindInt(1, id);
    insertReception_.BindOptionalText(4, received);
    insertReception_.Run();
    added.newReception = db_.Changes() > 0;
    return added;
}

}  // namespace qav1
