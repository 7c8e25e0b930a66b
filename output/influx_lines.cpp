/*
 * Renders each record as one line of line protocol. A line holds the measurement, the reset-count
 * tag and an optional station tag, then fields for the integer entries (with "i"), the finite
 * value entries and the reception time, then a timestamp in nanoseconds. The timestamp is the
 * reception time, or else the satellite's seconds, with the digits below that unit taken from a
 * digest of the field text. So records with the same time but different fields usually get
 * different timestamps. Lines are written straight into a buffer sized by a worst-case byte count
 * worked out once in the constructor.
 */
#include "influx_lines.h"

#include "export_formats.h"
#include "entry_keys.h"
#include "json_lines.h"
#include "reception_time_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace qav1 {

namespace {

// A signed 64-bit number with its sign: at most 20 characters.
constexpr std::size_t kIntegerMaxChars = 24;
// The longest shortest-form double, with room to spare (see WriteJsonNumber).
constexpr std::size_t kFloatMaxChars = 32;
// The reception time's field, under its JSON Lines key, a string of its JSON Lines text.
constexpr std::string_view kReceivedStart = ",received=\"";

// No bounds check: the caller's buffer must have room, which maxRecordBytes_ guarantees for a
// whole record.
char* WriteText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* WriteInteger(char* out, std::int64_t value)
{
    // The range end is only a bound: a 64-bit value with its sign needs at most 20 of the 24
    // characters.
    return std::to_chars(out, out + kIntegerMaxChars, value).ptr;
}

constexpr std::int64_t kNanosecondsPerMs = 1'000'000;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// The latest reception time InfluxDB can hold with the digest's digits below it: its times
// end at 2^63 - 2 nanoseconds (2262-04-11).
constexpr std::uint64_t kLatestReceptionMs =
    static_cast<std::uint64_t>((std::numeric_limits<std::int64_t>::max() - 1 - kNanosecondsPerMs) / kNanosecondsPerMs);

// Xor-shifts and multiplies spread each input bit over the whole result, so the low digits that
// PointTime keeps depend on every byte of the fields.
std::uint64_t Mixed(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

}  // namespace

bool IsStationName(std::string_view name)
{
    constexpr std::size_t kLongestStation = 32;
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == '_' || c == '.';
    };
    // Only these characters are allowed, so none of the characters that line protocol escapes in a
    // tag (comma, equals sign, space) can appear.
    return !name.empty() && name.size() <= kLongestStation && std::ranges::all_of(name, allowed);
}

std::uint64_t FieldsDigest(std::string_view fields)
{
    // Eight bytes at a time, read as a little-endian number on every machine.
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ fields.size();
    std::size_t at = 0;
    const auto word = [&fields](std::size_t from, std::size_t count) {
        std::uint64_t w = 0;
        // The byte at the highest index is shifted in first, so the byte at from ends up lowest:
        // bytes 01 02 give 0x0201.
        for (std::size_t i = count; i-- > 0;) w = (w << 8) | static_cast<unsigned char>(fields[from + i]);
        return w;
    };
    constexpr std::uint64_t kOdd = 0x9e3779b97f4a7c15ULL;
    for (; at + 8 <= fields.size(); at += 8) h = std::rotl(h ^ word(at, 8), 31) * kOdd;
    // The last 1 to 7 bytes form one shorter word, zero above its bytes.
    if (at < fields.size()) h = std::rotl(h ^ word(at, fields.size() - at), 31) * kOdd;
    return Mixed(h);
}

std::int64_t PointTime(const TelemetryRecord& record, std::uint64_t fieldsDigest)
{
    // Up to kLatestReceptionMs, the milliseconds times 10^6 plus a remainder below 10^6 stays
    // within int64. For example, 1000 ms with a digest remainder of 123456 gives 1000123456 ns. A
    // later or missing reception time falls back to the satellite seconds.
    if (record.hasReceptionTime && record.receptionMs <= kLatestReceptionMs) {
        return static_cast<std::int64_t>(record.receptionMs) * kNanosecondsPerMs +
               static_cast<std::int64_t>(fieldsDigest % kNanosecondsPerMs);
    }
    // Widened before the multiply, so the product is computed in 64 bits: 100 s with a remainder
    // of 5 gives 100000000005 ns.
    return std::int64_t{record.fcpuRtcSeconds} * kNanosecondsPerSecond +
           static_cast<std::int64_t>(fieldsDigest % kNanosecondsPerSecond);
}

InfluxLineRenderer::InfluxLineRenderer(std::string station) : fieldStarts_(kLastEntry + 1)
{
    // With no station, the line has only the reset-count tag.
    if (!station.empty()) tags_ = "," + std::string(kInfluxStationTag) + "=" + station;
    const auto& keys = EntryKeys();
    // The keys are lower-case letters, digits and "_": nothing in them needs escaping.
    maxRecordBytes_ = kInfluxMeasurement.size() + 1 + kInfluxResetTag.size() + 1 + kIntegerMaxChars + tags_.size() + 1;
    for (const int k : Entries()) {
        std::string& start = fieldStarts_[static_cast<std::size_t>(k)];
        // Each prefix carries the comma before it, except kFirstEntry's, so WriteRecord joins
        // fields by concatenation alone.
        start = (k == kFirstEntry ? "" : ",") + keys[static_cast<std::size_t>(k)] + "=";
        // An entry is written either as an integer with its "i" or as a float, so it reserves the
        // larger of the two.
        maxRecordBytes_ += start.size() + std::max(kIntegerMaxChars + 1, kFloatMaxChars);
    }
    // The reception field: its prefix, the time text and the closing quote.
    maxRecordBytes_ += kReceivedStart.size() + kReceptionTimeMaxChars + 1;
    // The space, the timestamp and the newline.
    maxRecordBytes_ += 1 + kIntegerMaxChars + 1;
}

std::string InfluxLineRenderer::FirstBytes()
{
    return std::string(kInfluxMeasurement) + "," + std::string(kInfluxResetTag) + "=";
}

char* InfluxLineRenderer::WriteRecord(char* out, const TelemetryRecord& record) const
{
    out = WriteText(out, kInfluxMeasurement);
    *out++ = ',';
    out = WriteText(out, kInfluxResetTag);
    *out++ = '=';
    out = WriteInteger(out, record.resetCount);
    out = WriteText(out, tags_);
    *out++ = ' ';
    // Marks where the field set begins, so that the digest covers the fields but not the
    // measurement or the tags.
    char* const fields = out;
    for (const int k : IntegerEntries()) {
        out = WriteText(out, fieldStarts_[static_cast<std::size_t>(k)]);
        out = WriteInteger(out, record.*IntegerField(k));
        *out++ = 'i';
    }
    for (const int k : ValueEntries()) {
        const double value = record.values[static_cast<std::size_t>(k)];
        if (!std::isfinite(value)) continue;  // no value, no field
        out = WriteText(out, fieldStarts_[static_cast<std::size_t>(k)]);
        out = WriteJsonNumber(out, value);
    }
    if (record.hasReceptionTime) {
        out = WriteText(out, kReceivedStart);
        out = WriteReceptionTime(out, record.receptionMs);
        *out++ = '"';
    }
    // Taken before the timestamp is written: the digest depends only on the field text, and the
    // timestamp then depends on it.
    const std::uint64_t digest = FieldsDigest(std::string_view(fields, static_cast<std::size_t>(out - fields)));
    *out++ = ' ';
    out = WriteInteger(out, PointTime(record, digest));
    *out++ = '\n';
    return out;
}

void InfluxLineRenderer::AppendRecord(std::string& out, const TelemetryRecord& record) const
{
    const std::size_t used = out.size();
    // Grows by the worst case, writes, then shrinks to the bytes actually written; the pointer is
    // taken after the resize, which may reallocate.
    out.resize(used + maxRecordBytes_);
    const char* end = WriteRecord(out.data() + used, record);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

class InfluxFormatRenderer final : public FormatRenderer {
public:
    explicit InfluxFormatRenderer(const std::string& station) : renderer_(station) {}
    // Used by Copy to give each thread its own renderer with the same tags and field prefixes.
    explicit InfluxFormatRenderer(const InfluxLineRenderer& renderer) : renderer_(renderer) {}

    std::unique_ptr<FormatRenderer> Copy() const override { return std::make_unique<InfluxFormatRenderer>(renderer_); }

    void Append(LineBlock& out, const TelemetryRecord& record) override
    {
        // Reserves the worst case; EndAt then marks where the line really ended.
        char* at = out.Reserve(renderer_.MaxRecordBytes());
        out.EndAt(renderer_.WriteRecord(at, record));
    }

private:
    InfluxLineRenderer renderer_;
};

}  // namespace

std::unique_ptr<FormatRenderer> MakeInfluxRenderer(const std::string& station)
{
    return std::make_unique<InfluxFormatRenderer>(station);
}

std::unique_ptr<OrderedBatchWriter> MakeInfluxWriter(QIODevice& device, int renderThreads, const std::string& station)
{
    // A temporary is enough: MakeFormatWriter only reads its header and gives each thread a Copy
    // of it.
    return MakeFormatWriter(device, InfluxFormatRenderer(station), renderThreads);
}

SaveRequest InfluxExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath)
{
    return ExportRequestFor(ExportFormat::Influx, capturePath, namedPath);
}

InfluxStreamSink::InfluxStreamSink(std::optional<SaveRequest> request, int renderThreads, const std::string& station)
    : ExportStreamSink(std::move(request), [renderThreads, station](QIODevice& device) {
          return MakeInfluxWriter(device, renderThreads, station);
      })
{
}

}  // namespace qav1
