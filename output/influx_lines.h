#pragma once

#include "export_stream_sink.h"
#include "ordered_batch_writer.h"
#include "record_model.h"
#include "safe_save.h"

#include <QIODevice>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qav1 {

// The measurement every point is written to, and the tag that tells the satellite clock's
// epochs apart.
inline constexpr std::string_view kInfluxMeasurement = "qav1";
inline constexpr std::string_view kInfluxResetTag = "reset";

// Renders records as InfluxDB line protocol, one point per record:
//
//   qav1,reset=<reset count> <fields> <satellite time in nanoseconds>
//
// A point is known by its measurement, tags and time, and a second write of the same
// point replaces the first. The satellite clock restarts at each reset, so its time
// alone could give two beacons the same point; together with the reset count as a tag,
// two beacons share a point only when they share the reset count and the second of the
// satellite clock, which is when they are one beacon heard twice.
//
// The fields: one per entry under its JSON Lines key, entries 1..3 as integers ("i"),
// entries 4..148 as floats in their shortest round-trip form, so a field's type never
// changes from one point to the next; an entry that holds no number (not finite) has no
// field. A beacon heard at a known time has the field "received", a string of the JSON
// Lines text ("2023-05-03T07:38:56.077Z"); the time is not part of the point's identity,
// since two stations hear one beacon at two times. The same bytes in every locale; lines
// end with LF.
class InfluxLineRenderer {
public:
    InfluxLineRenderer();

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
    std::size_t maxRecordBytes_ = 0;
};

// A writer of line protocol to device, rendering on renderThreads threads (0: as many as
// suit this machine), in the records' order.
std::unique_ptr<OrderedBatchWriter> MakeInfluxWriter(QIODevice& device, int renderThreads = 0);

// Where the line protocol export of capturePath goes: the path the user named, or else
// the capture's name with ".lp" (see ExportRequest), where an earlier such export is known
// by the bytes every line begins with.
SaveRequest InfluxExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath);

// The command line's sink for line protocol (see ExportStreamSink).
class InfluxStreamSink final : public ExportStreamSink {
public:
    explicit InfluxStreamSink(std::optional<SaveRequest> request, int renderThreads = 0);
};

}  // namespace qav1
