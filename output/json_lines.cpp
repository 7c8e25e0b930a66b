#include "json_lines.h"

#include "export_formats.h"
#include "entry_catalogue.h"
#include "entry_keys.h"
#include "reception_time_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace qav1 {

namespace {

// The longest shortest-form double, "-2.2250738585072014e-308", with room to spare.
constexpr std::size_t kNumberMaxChars = 32;
constexpr std::string_view kNull = "null";
// Every line begins with the reception time.
constexpr std::string_view kReceivedStart = "{\"received\":";

char* WriteText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Writes value with exactly width digits, leading zeros added.
char* WriteDigits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

char* WriteInteger(char* out, std::int64_t value)
{
    return std::to_chars(out, out + kNumberMaxChars, value).ptr;
}

// Whole numbers below this magnitude have no shorter form with an exponent ("1e+05" is
// shorter than "100000"), so their integer digits are the shortest round-trip form.
constexpr double kPlainIntegerLimit = 100000;

// Numbers from here up to kPlainIntegerLimit are shortest in fixed notation: "0.001" is
// no longer than "1e-03", while "1e-04" is shorter than "0.0001".
constexpr double kPlainFractionLimit = 0.001;

// Up to four decimals are tried by hand; in that range a number's neighbours lie far
// closer together than 0.0001, so at most one such decimal reads back as the number.
constexpr std::array<std::uint32_t, 5> kPowersOfTen{1, 10, 100, 1000, 10000};

// The shortest round-trip form of a number of kPlainFractionLimit..kPlainIntegerLimit in
// magnitude with at most four decimals, or nullptr for any other number: it is the decimal
// with the fewest decimals that reads back as the number, which std::to_chars would also
// give, found here without its general search.
char* WriteShortDecimal(char* out, double value)
{
    const double magnitude = std::abs(value);
    if (!(magnitude >= kPlainFractionLimit && magnitude < kPlainIntegerLimit)) return nullptr;
    for (std::size_t decimals = 1; decimals < kPowersOfTen.size(); ++decimals) {
        const double power = kPowersOfTen[decimals];
        const double scaled = std::nearbyint(magnitude * power);
        // scaled and power are exact, so the quotient is the double nearest the decimal.
        if (scaled / power != magnitude) continue;
        const auto digits = static_cast<std::uint64_t>(scaled);
        if (value < 0) *out++ = '-';
        out = std::to_chars(out, out + kNumberMaxChars, digits / kPowersOfTen[decimals]).ptr;
        *out++ = '.';
        return WriteDigits(out, static_cast<unsigned>(digits % kPowersOfTen[decimals]), static_cast<int>(decimals));
    }
    return nullptr;
}

}  // namespace

char* WriteJsonNumber(char* out, double value)
{
    if (!std::isfinite(value)) return WriteText(out, kNull);
    // Many entries hold raw counts, flags and readings: whole numbers, written far faster
    // as integers. Negative zero keeps its sign through the general path.
    if (std::abs(value) < kPlainIntegerLimit && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
        return WriteInteger(out, static_cast<std::int64_t>(value));
    }
    if (char* end = WriteShortDecimal(out, value)) return end;
    return std::to_chars(out, out + kNumberMaxChars, value).ptr;
}

char* WriteIsoUtcTime(char* out, std::int64_t secondsSince1970)
{
    using namespace std::chrono;
    const sys_seconds time{seconds{secondsSince1970}};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const int year = static_cast<int>(date.year());
    if (year < 0) *out++ = '-';
    out = WriteDigits(out, static_cast<unsigned>(std::abs(year)), 4);
    *out++ = '-';
    out = WriteDigits(out, static_cast<unsigned>(date.month()), 2);
    *out++ = '-';
    out = WriteDigits(out, static_cast<unsigned>(date.day()), 2);
    *out++ = 'T';
    out = WriteDigits(out, static_cast<unsigned>(clock.hours().count()), 2);
    *out++ = ':';
    out = WriteDigits(out, static_cast<unsigned>(clock.minutes().count()), 2);
    *out++ = ':';
    out = WriteDigits(out, static_cast<unsigned>(clock.seconds().count()), 2);
    *out++ = 'Z';
    return out;
}

namespace {

constexpr std::string_view kLimitsStart = ",\"limits\":{";

}  // namespace

JsonLinesRenderer::JsonLinesRenderer(const LimitsTable* limits)
    : memberStarts_(kLastEntry + 1), limits_(limits), knownNumbers_((kLastEntry + 1) * kNumberSlots)
{
    const auto& keys = EntryKeys();
    maxRecordBytes_ = kReceivedStart.size() + kReceptionTimeMaxChars + 2 + 2;  // the time in quotes; "}\n"
    for (const int k : Entries()) {
        std::string& start = memberStarts_[static_cast<std::size_t>(k)];
        // The keys are lower-case letters, digits and "_": nothing in them needs escaping.
        start = ",\"" + keys[static_cast<std::size_t>(k)] + "\":";
        maxRecordBytes_ += start.size() + std::max(kNumberMaxChars, kIsoTimeMaxChars + 2);
        // Labels have at most 19 characters, so a start never outgrows its block.
        if (start.size() > kStartBlockBytes) throw std::logic_error("JSON key longer than its block: " + start);
        std::memcpy(startBlocks_[static_cast<std::size_t>(k)].data(), start.data(), start.size());
    }
    if (limits_ != nullptr) {
        maxRecordBytes_ += kLimitsStart.size() + 1;  // and the closing "}"
        for (const int k : limits_->LimitedEntries()) {
            // ,"key":"yellow_high"
            maxRecordBytes_ += keys[static_cast<std::size_t>(k)].size() + LimitClassName(LimitClass::YellowHigh).size() + 6;
        }
    }
}

std::string JsonLinesRenderer::FirstBytes() { return std::string(kReceivedStart); }

std::string JsonLinesRenderer::FirstBytesBeforeReceptionTimes()
{
    return "{\"" + EntryKeys()[static_cast<std::size_t>(kFirstEntry)] + "\":\"";
}

char* JsonLinesRenderer::WriteRecord(char* out, const TelemetryRecord& record)
{
    out = WriteText(out, kReceivedStart);
    if (record.hasReceptionTime) {
        *out++ = '"';
        out = WriteReceptionTime(out, record.receptionMs);
        *out++ = '"';
    } else {
        out = WriteText(out, kNull);
    }
    // The integer entries: the satellite time as a UTC date and time, the others whole.
    for (const int k : IntegerEntries()) {
        out = WriteText(out, memberStarts_[static_cast<std::size_t>(k)]);
        const std::int32_t value = record.*IntegerField(k);
        if (EntryCatalogue()[static_cast<std::size_t>(k)].displayClass == DisplayClass::SatelliteTime) {
            *out++ = '"';
            out = WriteIsoUtcTime(out, value);
            *out++ = '"';
        } else {
            out = WriteInteger(out, value);
        }
    }
    for (const int k : ValueEntries()) {
        // The start's whole block is copied (the number then overwrites the rest): the
        // line's room holds 32 bytes for every value.
        std::memcpy(out, startBlocks_[static_cast<std::size_t>(k)].data(), kStartBlockBytes);
        out += memberStarts_[static_cast<std::size_t>(k)].size();
        const double value = record.values[static_cast<std::size_t>(k)];
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const std::size_t slot = (bits * 0x9E3779B97F4A7C15ULL) >> (64 - kNumberSlotBits);
        KnownNumber& last = knownNumbers_[static_cast<std::size_t>(k) * kNumberSlots + slot];
        // Whole 32-byte blocks are copied either way: the line's room has 32 bytes for
        // every value, and a fixed-size copy is a few moves.
        if (last.size == 0 || last.bits != bits) {
            last.bits = bits;
            last.size = static_cast<std::uint8_t>(WriteJsonNumber(out, value) - out);
            std::memcpy(last.text.data(), out, last.text.size());
        } else {
            std::memcpy(out, last.text.data(), last.text.size());
        }
        out += last.size;
    }
    if (limits_ != nullptr) out = WriteLimits(out, record);
    *out++ = '}';
    *out++ = '\n';
    return out;
}

char* JsonLinesRenderer::WriteLimits(char* out, const TelemetryRecord& record) const
{
    out = WriteText(out, kLimitsStart);
    bool first = true;
    for (const int k : limits_->LimitedEntries()) {
        const LimitClass c = limits_->Classify(record, k);
        if (!IsOutside(c)) continue;
        if (!first) *out++ = ',';
        first = false;
        *out++ = '"';
        out = WriteText(out, EntryKeys()[static_cast<std::size_t>(k)]);
        out = WriteText(out, "\":\"");
        out = WriteText(out, LimitClassName(c));
        *out++ = '"';
    }
    *out++ = '}';
    return out;
}

void JsonLinesRenderer::AppendRecord(std::string& out, const TelemetryRecord& record)
{
    const std::size_t used = out.size();
    out.resize(used + maxRecordBytes_);
    const char* end = WriteRecord(out.data() + used, record);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

// Each copy keeps the texts of the numbers it wrote lately.
class JsonLinesFormatRenderer final : public FormatRenderer {
public:
    explicit JsonLinesFormatRenderer(const LimitsTable* limits) : limits_(limits), renderer_(limits) {}

    // A fresh renderer: the texts kept are only a cache.
    std::unique_ptr<FormatRenderer> Copy() const override { return std::make_unique<JsonLinesFormatRenderer>(limits_); }

    void Append(LineBlock& out, const TelemetryRecord& record) override
    {
        char* at = out.Reserve(renderer_.MaxRecordBytes());
        out.EndAt(renderer_.WriteRecord(at, record));
    }

    // The reception time (member 0), the satellite time (member 1, entry 1) and entry k's
    // member (k). Keys and values hold no commas; a line with limits is not cut.
    bool AppendEntriesOnly(std::string& out, std::string_view line, const std::vector<int>& entries) const override
    {
        if (limits_ != nullptr) return false;
        const std::size_t close = line.rfind('}');
        const std::vector<std::string_view> members = SeparatedFields(line.substr(1, close - 1), ',');
        out += '{';
        out += members[0];
        out += ',';
        out += members[static_cast<std::size_t>(kFirstEntry)];
        for (int k : entries) {
            out += ',';
            out += members[static_cast<std::size_t>(k)];
        }
        out += line.substr(close);
        return true;
    }

private:
    const LimitsTable* limits_;
    JsonLinesRenderer renderer_;
};

}  // namespace

std::unique_ptr<FormatRenderer> MakeJsonLinesRenderer(const LimitsTable* limits)
{
    return std::make_unique<JsonLinesFormatRenderer>(limits);
}

std::unique_ptr<OrderedBatchWriter> MakeJsonLinesWriter(QIODevice& device, int renderThreads,
                                                        const LimitsTable* limits)
{
    return MakeFormatWriter(device, JsonLinesFormatRenderer(limits), renderThreads);
}

bool WriteJsonLines(QIODevice& device, const RecordTable& table, int renderThreads)
{
    return WriteTableLines(*MakeJsonLinesWriter(device, renderThreads), table) == WriteEnd::Finished;
}

SaveRequest JsonLinesExportRequest(const std::string& capturePath, const std::optional<std::string>& namedPath)
{
    return ExportRequestFor(ExportFormat::JsonLines, capturePath, namedPath);
}

JsonLinesStreamSink::JsonLinesStreamSink(std::optional<SaveRequest> request, int renderThreads,
                                         const LimitsTable* limits)
    : ExportStreamSink(std::move(request), [renderThreads, limits](QIODevice& device) {
          return MakeJsonLinesWriter(device, renderThreads, limits);
      })
{
}

}  // namespace qav1
