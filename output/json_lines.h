#pragma once

#include "decode_run.h"
#include "record_model.h"

#include <QIODevice>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qav1 {

// The UTC date and time of a satellite clock reading in ISO 8601, "2010-12-19T14:33:12Z",
// written at out (room for kIsoTimeMaxChars); returns the end. Covers every signed 32-bit
// reading, 1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z.
inline constexpr std::size_t kIsoTimeMaxChars = 32;
char* WriteIsoUtcTime(char* out, std::int64_t secondsSince1970);

// Renders records as JSON Lines: one object per record, its members in entry order under
// the keys of EntryKeys(); entry 1 as ISO 8601 UTC text, entries 2 and 3 as integers,
// entries 4..148 as numbers in the shortest form that reads back as the same double, and
// null for a value that is not a finite number. The same bytes in every locale; lines end
// with LF.
class JsonLinesRenderer {
public:
    JsonLinesRenderer();

    // The most bytes one record's line can take.
    std::size_t MaxRecordBytes() const { return maxRecordBytes_; }

    // Writes the record's line at out (room for MaxRecordBytes) and returns its end.
    char* WriteRecord(char* out, const TelemetryRecord& record) const;

    // The same line appended to out.
    void AppendRecord(std::string& out, const TelemetryRecord& record) const;

private:
    // "{\"key\":" for entry 1, ",\"key\":" for the others, indexed by entry number.
    std::vector<std::string> memberStarts_;
    std::size_t maxRecordBytes_ = 0;
};

// Writes records 1..count of the table to device as JSON Lines, in large blocks. False
// when a write fails; device.errorString() then says why.
bool WriteJsonLines(QIODevice& device, const RecordTable& table);

// The JSON Lines export of a decode run, next to the capture:
// DerivedOutputPath(capture, ".jsonl"), written as safely as the CSV export.
ExportStep MakeJsonLinesExportStep();

}  // namespace qav1
