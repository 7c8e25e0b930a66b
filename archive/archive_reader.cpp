/*
 * Walks the archive's records in archive order, narrowed by reset count, satellite time, first
 * reception time and a span of positions in that order. ArchiveReader builds one FROM clause from
 * the range when constructed and shares it between the walk and Count, each binding the range's
 * values by the same fixed parameter numbers. Next binds the walk on its first call and refuses
 * any frame that is not exactly kBeaconFrameBytes long. Frame and FirstReceivedMs read the row
 * Next last reached. PlaceStoredFrame and DecodeStoredFrame put a stored frame into a frame buffer
 * so it is decoded as a read one is.
 */
#include "archive_reader.h"

#include "archive_schema.h"
#include "archive_sql.h"
#include "frame_layout.h"

#include <algorithm>
#include <limits>

namespace qav1 {

namespace {

// The parameters of the range's query.
enum Parameter { kReset = 1, kSatelliteFrom, kSatelliteTo, kReceivedFrom, kReceivedTo, kLimit, kOffset };

std::string FromClause(const ArchiveRange& range)
{
    std::string from = " FROM records";
    // The span is cut from the whole ordered table before the WHERE conditions apply, so record
    // positions count in the full archive order, not among the rows the other conditions keep.
    if (range.firstRecord || range.lastRecord) {
        from = std::string(" FROM (SELECT id, first_received, resetcount, fcpu_rtc_time FROM records ORDER BY ") +
               kArchiveOrder + " LIMIT ?6 OFFSET ?7) AS records";
    }
    std::vector<std::string> conditions;
    if (range.resetCount) conditions.emplace_back("resetcount = ?1");
    if (range.satelliteFrom) conditions.emplace_back("fcpu_rtc_time >= ?2");
    if (range.satelliteTo) conditions.emplace_back("fcpu_rtc_time <= ?3");
    if (range.receivedFrom) conditions.emplace_back("first_received >= ?4");
    if (range.receivedTo) conditions.emplace_back("first_received <= ?5");
    // Each condition keeps its own parameter number whether or not the others are present; numbers
    // left out of the text are never bound.
    for (std::size_t i = 0; i < conditions.size(); ++i) from += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    return from;
}

}  // namespace

ArchiveReader::ArchiveReader(DbConnection& db, const ArchiveRange& range)
    : db_(db),
      from_(FromClause(range)),
      records_(db.PrepareWalk(sql::kRecordColumns + from_ + " ORDER BY " + kArchiveOrder)),
      range_(range)
{
}

namespace {

void BindRange(DbStatement& statement, const ArchiveRange& range)
{
    if (range.resetCount) statement.BindInt(kReset, *range.resetCount);
    if (range.satelliteFrom) statement.BindInt(kSatelliteFrom, *range.satelliteFrom);
    if (range.satelliteTo) statement.BindInt(kSatelliteTo, *range.satelliteTo);
    if (range.receivedFrom) statement.BindInt(kReceivedFrom, *range.receivedFrom);
    if (range.receivedTo) statement.BindInt(kReceivedTo, *range.receivedTo);
    if (range.firstRecord || range.lastRecord) {
        // No archive holds more records than SQLite counts: numbers beyond are cut to its
        // largest, never wrapped round to small ones.
        constexpr std::uint64_t kMost = std::numeric_limits<std::int64_t>::max();
        // For example, records 3 to 5 give LIMIT 3 OFFSET 2; a first record of 0 counts as 1, and
        // records 5 to 2 give LIMIT 0.
        const std::uint64_t first = std::clamp<std::uint64_t>(range.firstRecord.value_or(1), 1, kMost);
        const std::uint64_t last = std::min(range.lastRecord.value_or(kMost), kMost);
        // The largest LIMIT is no limit in either database (SQLite's -1 is an error to
        // PostgreSQL); an empty range has none either way.
        const std::int64_t limit = !range.lastRecord ? static_cast<std::int64_t>(kMost)
                                   : last < first    ? 0
                                                     : static_cast<std::int64_t>(last - first + 1);
        statement.BindInt(kLimit, limit);
        statement.BindInt(kOffset, static_cast<std::int64_t>(first - 1));
    }
}

}  // namespace

std::uint64_t ArchiveReader::Count()
{
    DbStatement count = db_.Prepare("SELECT count(*)" + from_);
    BindRange(count, range_);
    // A count with no row answers 0.
    return count.Step() ? static_cast<std::uint64_t>(count.Int(0)) : 0;
}

bool ArchiveReader::Next()
{
    // The walk's statement is bound once, before its first step; Count binds its own statement.
    if (!started_) {
        BindRange(records_, range_);
        started_ = true;
    }
    if (!records_.Step()) return false;
    // Frame reads exactly kBeaconFrameBytes, so a blob of any other length stops the walk rather
    // than being cut or padded.
    if (records_.Blob(1).size() != kBeaconFrameBytes) {
        throw ArchiveRefused("damaged or altered: record " + std::to_string(records_.Int(0)) + " holds a frame of " +
                             std::to_string(records_.Blob(1).size()) + " bytes, not " +
                             std::to_string(kBeaconFrameBytes));
    }
    return true;
}

// Only meaningful after Next has returned true.
BeaconFrame ArchiveReader::Frame() const { return BeaconFrame(records_.Blob(1).data(), kBeaconFrameBytes); }

std::optional<std::uint64_t> ArchiveReader::FirstReceivedMs() const
{
    // Only times from 1970 on are stored; anything else is an altered archive's, and no
    // time this program would show.
    if (records_.IsNull(2) || records_.Int(2) < 0) return std::nullopt;
    return static_cast<std::uint64_t>(records_.Int(2));
}

void PlaceStoredFrame(BeaconFrame frame, FrameBuffer& buffer)
{
    PutFrame(buffer, frame.front(), frame.subspan<1>());
}

void DecodeStoredFrame(BeaconFrame frame, std::optional<std::uint64_t> receivedMs, FrameBuffer& buffer,
                       TelemetryRecord& record)
{
    PlaceStoredFrame(frame, buffer);
    DecodeFrame(buffer, record);
    // Set once DecodeFrame has filled the record.
    SetReceptionTime(record, receivedMs);
}

}  // namespace qav1
