#include "influx_lines.h"

#include "entry_keys.h"
#include "json_lines.h"
#include "reception_time_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qav1 {

namespace {

// A signed 32-bit number with its sign, or a nanosecond time: at most 20 characters.
constexpr std::size_t kIntegerMaxChars = 24;
// The longest shortest-form double, with room to spare (see WriteJsonNumber).
constexpr std::size_t kFloatMaxChars = 32;
constexpr std::string_view kNanosecondZeros = "000000000";
// The reception time's field, under its JSON Lines key, a string of its JSON Lines text.
constexpr std::string_view kReceivedStart = ",received=\"";

char* WriteText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* WriteInteger(char* out, std::int64_t value)
{
    return std::to_chars(out, out + kIntegerMaxChars, value).ptr;
}

// The satellite clock's seconds as nanoseconds, the precision line protocol assumes
// when none is named: the seconds' digits and nine zeros.
char* WriteNanoseconds(char* out, std::int32_t seconds)
{
    out = WriteInteger(out, seconds);
    return seconds == 0 ? out : WriteText(out, kNanosecondZeros);
}

}  // namespace

InfluxLineRenderer::InfluxLineRenderer() : fieldStarts_(kLastEntry + 1)
{
    const auto& keys = EntryKeys();
    // The keys are lower-case letters, digits and "_": nothing in them needs escaping.
    maxRecordBytes_ = kInfluxMeasurement.size() + 1 + kInfluxResetTag.size() + 1 + kIntegerMaxChars + 1;
    for (const int k : Entries()) {
        std::string& start = fieldStarts_[static_cast<std::size_t>(k)];
        start = (k == kFirstEntry ? "" : ",") + keys[static_cast<std::size_t>(k)] + "=";
        maxRecordBytes_ += start.size() + std::max(kIntegerMaxChars + 1, kFloatMaxChars);
    }
    maxRecordBytes_ += kReceivedStart.size() + kReceptionTimeMaxChars + 1;
    maxRecordBytes_ += 1 + kIntegerMaxChars + kNanosecondZeros.size() + 1;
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
    *out++ = ' ';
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
    *out++ = ' ';
    out = WriteNanoseconds(out, record.fcpuRtcSeconds);
    *out++ = '\n';
    return out;
}

void InfluxLineRenderer::AppendRecord(std::string& out, const TelemetryRecord& record) const
{
    const std::size_t used = out.size();
    out.resize(used + maxRecordBytes_);
    const char* end = WriteRecord(out.data() + used, record);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

class InfluxBatchRenderer final : public BatchRenderer {
public:
    void Render(std::span<const TelemetryRecord> records, LineBlock& out) override
    {
        for (const TelemetryRecord& record : records) {
            char* at = out.Reserve(renderer_.MaxRecordBytes());
            out.EndAt(renderer_.WriteRecord(at, record));
        }
    }

private:
    InfluxLineRenderer renderer_;
};

}  // namespace

std::unique_ptr<OrderedBatchWriter> MakeInfluxWriter(QIODevice& device, int renderThreads)
{
    return std::make_unique<OrderedBatchWriter>(device, RenderersForThreads<InfluxBatchRenderer>(renderThreads),
                                                kExportRecordsPerBatch);
}

SaveRequest InfluxExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath)
{
    return ExportRequest(capturePath, namedPath, ".lp", {InfluxLineRenderer::FirstBytes()});
}

InfluxStreamSink::InfluxStreamSink(std::optional<SaveRequest> request, int renderThreads)
    : ExportStreamSink(std::move(request),
                       [renderThreads](QIODevice& device) { return MakeInfluxWriter(device, renderThreads); })
{
}

}  // namespace qav1
