#pragma once

#include "export_stream_sink.h"
#include "entry_limits.h"
#include "export_target.h"
#include "format_renderer.h"
#include "ordered_batch_writer.h"
#include "record_model.h"
#include "record_sink.h"
#include "safe_save.h"

#include <QIODevice>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qav1 {

// The UTC date and time of a satellite clock reading in ISO 8601, "2010-12-19T14:33:12Z",
// written at out (room for kIsoTimeMaxChars); returns the end. Covers every signed 32-bit
// reading, 1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z.
inline constexpr std::size_t kIsoTimeMaxChars = 32;
char* WriteIsoUtcTime(char* out, std::int64_t secondsSince1970);

// A double as a JSON number in its shortest round-trip form, byte for byte what
// std::to_chars gives, or null when it is not a finite number; written at out (room for
// 32 bytes). Returns the end.
char* WriteJsonNumber(char* out, double value);

// Renders records as JSON Lines: one object per record, first "received", the reception
// time (see reception_time_text.h) or null, then its entries in entry order under the keys
// of EntryKeys(); entry 1 as ISO 8601 UTC text, entries 2 and 3 as integers,
// entries 4..148 as numbers in the shortest form that reads back as the same double, and
// null for a value that is not a finite number. Given limits, each object ends with the
// member "limits": an object of the entries outside their limits, in entry order, each with
// its class ("red_low", ...), and {} when all are inside. The same bytes in every locale;
// lines end with LF.
class JsonLinesRenderer {
public:
    // limits, when given, must outlive the renderer.
    explicit JsonLinesRenderer(const LimitsTable* limits = nullptr);

    // The most bytes one record's line can take.
    std::size_t MaxRecordBytes() const { return maxRecordBytes_; }

    // The bytes every line begins with: "{" and the key of the reception time.
    static std::string FirstBytes();
    // The bytes every line began with in exports written before lines had a reception
    // time: "{", the first entry's key and the time's opening quote.
    static std::string FirstBytesBeforeReceptionTimes();

    // Writes the record's line at out (room for MaxRecordBytes) and returns its end.
    char* WriteRecord(char* out, const TelemetryRecord& record);

    // The same line appended to out.
    void AppendRecord(std::string& out, const TelemetryRecord& record);

private:
    // The member "limits" at out; returns its end.
    char* WriteLimits(char* out, const TelemetryRecord& record) const;

    // ",\"key\":" for every entry, indexed by entry number.
    std::vector<std::string> memberStarts_;
    // The same starts, each at the beginning of a fixed block, copied whole.
    static constexpr std::size_t kStartBlockBytes = 32;
    std::array<std::array<char, kStartBlockBytes>, kLastEntry + 1> startBlocks_{};
    std::size_t maxRecordBytes_ = 0;
    const LimitsTable* limits_;

    // The texts of values each entry held lately, kNumberSlots per entry, chosen by the
    // value's bits: telemetry values come back often (a reading stays, or returns to a
    // level), and their text is then copied, not searched for again.
    struct KnownNumber {
        std::uint64_t bits = 0;  // the double's bit pattern: -0.0 and 0.0 are told apart
        std::uint8_t size = 0;   // 0: no text kept yet
        std::array<char, 32> text{};
    };
    static constexpr int kNumberSlotBits = 5;
    static constexpr std::size_t kNumberSlots = std::size_t{1} << kNumberSlotBits;
    std::vector<KnownNumber> knownNumbers_;  // (kLastEntry + 1) × kNumberSlots
};

// The renderer of JSON Lines (see FormatRenderer), with the limits when given.
std::unique_ptr<FormatRenderer> MakeJsonLinesRenderer(const LimitsTable* limits = nullptr);

// A writer of JSON Lines to device: records given to it are rendered on renderThreads
// threads (0: as many as suit this machine) and written in their order, in large blocks.
// Given limits (which must outlive the writer), each record's line tells which values are
// outside them.
std::unique_ptr<OrderedBatchWriter> MakeJsonLinesWriter(QIODevice& device, int renderThreads = 0,
                                                        const LimitsTable* limits = nullptr);

// Writes records 1..count of the table to device as JSON Lines. False when a write fails;
// device.errorString() then says why.
bool WriteJsonLines(QIODevice& device, const RecordTable& table, int renderThreads = 0);

// Where the JSON Lines export of capturePath goes: the path the user named, or else the
// capture's name with ".jsonl" (see ExportRequest), where an earlier JSON Lines export is
// known by the bytes every such export begins with.
SaveRequest JsonLinesExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath);

// The command line's sink for JSON Lines (see ExportStreamSink): to where the request says
// (see JsonLinesExportRequest), or without one to the process's standard output; with
// limits, each line tells which values are outside them.
class JsonLinesStreamSink final : public ExportStreamSink {
public:
    explicit JsonLinesStreamSink(std::optional<SaveRequest> request, int renderThreads = 0,
                                 const LimitsTable* limits = nullptr);
};

}  // namespace qav1
