#pragma once

#include "export_stream_sink.h"
#include "format_renderer.h"
#include "ordered_batch_writer.h"
#include "record_model.h"
#include "safe_save.h"

#include <QIODevice>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

// The measurement every point is written to, the tag that tells the satellite clock's
// epochs apart, and the tag of the ground station that heard the beacon.
inline constexpr std::string_view kInfluxMeasurement = "qav1";
inline constexpr std::string_view kInfluxResetTag = "reset";
inline constexpr std::string_view kInfluxStationTag = "station";

// A station's name as a tag may hold it without escaping: 1 to 32 letters, digits, "-",
// "/", "_" or "." (a callsign such as "DL1ABC-7").
bool IsStationName(std::string_view name);

// A number drawn from the bytes of a point's fields, the same for the same bytes on every
// machine and in every version that writes the same fields.
std::uint64_t FieldsDigest(std::string_view fields);

// The point's time in nanoseconds since 1970 for a record whose fields have the digest:
// the reception time where there is one (and InfluxDB can hold it), otherwise the
// satellite clock; below the time's own precision (a millisecond, a second) stand the
// digest's last digits, so that two beacons with other fields are never one point.
std::int64_t PointTime(const TelemetryRecord& record, std::uint64_t fieldsDigest);

// Renders records as InfluxDB line protocol, one point per record:
//
//   qav1,reset=<reset count>[,station=<station>] <fields> <time in nanoseconds>
//
// A point is known by its measurement, tags and time, and a second write of the same
// point replaces the first. The time is when the beacon was heard, where that is known
// (a dashboard shows a pass when it came), or else the satellite clock (which restarts
// at each reset, hence the tag); the digits below the time's own precision are drawn
// from the point's fields (PointTime). So the same reception written twice is one point,
// and two beacons with other fields are two, even when they share the reset count and the
// second of the satellite clock (a clock that stood still). One beacon heard by two
// stations is two points, one per station tag.
//
// The fields: one per entry under its JSON Lines key, entries 1..3 as integers ("i"),
// entries 4..148 as floats in their shortest round-trip form, so a field's type never
// changes from one point to the next; an entry that holds no number (not finite) has no
// field. A beacon heard at a known time has the field "received", a string of the JSON
// Lines text ("2023-05-03T07:38:56.077Z"). The same bytes in every locale; lines end with
// LF.
class InfluxLineRenderer {
public:
    // With a station's name (see IsStationName), every point gets its tag.
    explicit InfluxLineRenderer(std::string station = {});

    // The most bytes one record's line can take.
    std::size_t MaxRecordBytes() const { return maxRecordBytes_; }

    // The bytes every line begins with: the measurement, a comma and the tag's key.
    static std::string FirstBytes();

    // Writes the record's line at out (room for MaxRecordBytes) and returns its end.
    char* WriteRecord(char* out, const TelemetryRecord& record) const;

    // The same line appended to out.
    void AppendRecord(std::string& out, const TelemetryRecord& record) const;

private:
    // "key=" for entry 1, ",key=" for the others, indexed by entry number.
    std::vector<std::string> fieldStarts_;
    std::string tags_;  // the tags after the reset count's: ",station=..." or nothing
    std::size_t maxRecordBytes_ = 0;
};

// The renderer of line protocol (see FormatRenderer), with the station's tag where one is named.
std::unique_ptr<FormatRenderer> MakeInfluxRenderer(const std::string& station = {});

// A writer of line protocol to device, rendering on renderThreads threads (0: as many as
// suit this machine), in the records' order, with the station's tag where one is named.
std::unique_ptr<OrderedBatchWriter> MakeInfluxWriter(QIODevice& device, int renderThreads = 0,
                                                     const std::string& station = {});

// Where the line protocol export of capturePath goes: the path the user named, or else
// the capture's name with ".lp" (see ExportRequest), where an earlier such export is known
// by the bytes every line begins with.
SaveRequest InfluxExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath);

// The command line's sink for line protocol (see ExportStreamSink).
class InfluxStreamSink final : public ExportStreamSink {
public:
    explicit InfluxStreamSink(std::optional<SaveRequest> request, int renderThreads = 0,
                              const std::string& station = {});
};

}  // namespace qav1
