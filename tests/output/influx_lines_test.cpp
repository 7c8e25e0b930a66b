#include "influx_lines.h"

#include "capture_generator.h"
#include "decode_run.h"
#include "entry_keys.h"
#include "frame_layout.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qav1 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

TelemetryRecord RecordWithoutValues(std::int32_t clock, std::int32_t ptb, std::int32_t resets)
{
    TelemetryRecord record;
    record.fcpuRtcSeconds = clock;
    record.ptbRtcSeconds = ptb;
    record.resetCount = resets;
    record.values.fill(kNaN);
    return record;
}

std::string Line(const TelemetryRecord& record)
{
    std::string line;
    InfluxLineRenderer().AppendRecord(line, record);
    return line;
}

struct LineCase {
    const char* name;
    TelemetryRecord record;
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

TelemetryRecord WithValues(TelemetryRecord record, std::initializer_list<std::pair<int, double>> values)
{
    for (const auto& [entry, value] : values) record.values[static_cast<std::size_t>(entry)] = value;
    return record;
}

TelemetryRecord WithReceptionTime(TelemetryRecord record, std::uint64_t msSince1970)
{
    SetReceptionTime(record, msSince1970);
    return record;
}

// A line's parts: everything before the time, and the time.
struct SplitLine {
    std::string pointWithoutTime;
    std::int64_t time = 0;
};

SplitLine Split(const std::string& line)
{
    const std::size_t space = line.rfind(' ');
    return {line.substr(0, space), std::stoll(line.substr(space + 1))};
}

// The whole units (seconds, milliseconds) of a nanosecond time, rounded towards the past.
std::int64_t WholeUnits(std::int64_t ns, std::int64_t unit) { return ns >= 0 ? ns / unit : -((-ns + unit - 1) / unit); }

class InfluxLineTest : public testing::TestWithParam<LineCase> {};

// The point up to its time is the table's; the time is the table's second of the satellite
// clock (or millisecond of reception), with the digits below it drawn from the fields.
TEST_P(InfluxLineTest, WritesOnePointPerRecord)
{
    const std::string line = Line(GetParam().record);
    ASSERT_TRUE(line.ends_with('\n'));
    const SplitLine got = Split(line.substr(0, line.size() - 1));
    const std::size_t space = GetParam().line.rfind(' ');
    EXPECT_EQ(got.pointWithoutTime, GetParam().line.substr(0, space));
    const std::int64_t expected = std::stoll(GetParam().line.substr(space + 1));
    if (GetParam().record.hasReceptionTime) {
        EXPECT_EQ(WholeUnits(got.time, 1'000'000), expected / 1'000'000) << got.time;
    } else {
        EXPECT_EQ(WholeUnits(got.time, 1'000'000'000), expected / 1'000'000'000) << got.time;
    }
}

// The keys are those of --list-entries: 4 error_status, 6 uhf_3_3v_current, 10
// 3_3v_current_eps. The time is the satellite clock's seconds followed by nine zeros,
// or the reception's milliseconds followed by six, before the digest's digits.
INSTANTIATE_TEST_SUITE_P(
    Records, InfluxLineTest,
    testing::Values(
        LineCase{"OnlyTheIntegerEntries", RecordWithoutValues(1292769192, 412800, 7),
                 "qav1,reset=7 fcpu_rtc_time=1292769192i,ptb_rtc_time=412800i,resetcount=7i 1292769192000000000"},
        LineCase{"ValuesWithoutTheOnesThatHoldNoNumber",
                 WithValues(RecordWithoutValues(1292769192, 412800, 7),
                            {{4, 3}, {6, 38.9}, {7, std::numeric_limits<double>::infinity()}, {10, -0.25}}),
                 "qav1,reset=7 fcpu_rtc_time=1292769192i,ptb_rtc_time=412800i,resetcount=7i,error_status=3,"
                 "uhf_3_3v_current=38.9,3_3v_current_eps=-0.25 1292769192000000000"},
        LineCase{"SmallAndLargeValuesWithAnExponent", WithValues(RecordWithoutValues(1, 0, 0), {{4, 1e-05}, {5, 2.5e+20}}),
                 "qav1,reset=0 fcpu_rtc_time=1i,ptb_rtc_time=0i,resetcount=0i,error_status=1e-05,"
                 "sd_error_status=2.5e+20 1000000000"},
        // 1683099536077 ms: the timestamp C0 09 00 00 01 87 E0 8C CA CD C0 of gr-satellites.
        LineCase{"HeardAtAKnownTime", WithReceptionTime(RecordWithoutValues(1, 2, 3), 1683099536077),
                 "qav1,reset=3 fcpu_rtc_time=1i,ptb_rtc_time=2i,resetcount=3i,received=\"2023-05-03T07:38:56.077Z\" "
                 "1683099536077000000"},
        LineCase{"HeardAtTheEpoch", WithReceptionTime(RecordWithoutValues(1, 2, 3), 0),
                 "qav1,reset=3 fcpu_rtc_time=1i,ptb_rtc_time=2i,resetcount=3i,received=\"1970-01-01T00:00:00.000Z\" 0"},
        LineCase{"ClockAtZero", RecordWithoutValues(0, 5, 1),
                 "qav1,reset=1 fcpu_rtc_time=0i,ptb_rtc_time=5i,resetcount=1i 0"},
        LineCase{"ClockBefore1970", RecordWithoutValues(-1, 0, -3),
                 "qav1,reset=-3 fcpu_rtc_time=-1i,ptb_rtc_time=0i,resetcount=-3i -1000000000"},
        LineCase{"EarliestClock", RecordWithoutValues(kMin32, kMin32, kMin32),
                 "qav1,reset=-2147483648 fcpu_rtc_time=-2147483648i,ptb_rtc_time=-2147483648i,"
                 "resetcount=-2147483648i -2147483648000000000"},
        LineCase{"LatestClock", RecordWithoutValues(kMax32, kMax32, kMax32),
                 "qav1,reset=2147483647 fcpu_rtc_time=2147483647i,ptb_rtc_time=2147483647i,"
                 "resetcount=2147483647i 2147483647000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// A reception time InfluxDB cannot hold (after 2262-04-11T23:47:16Z, the end of its
// nanosecond times) leaves the point at the satellite clock; the last one it can hold
// is kept.
TEST(InfluxLineRendererTest, ReceptionTimesBeyondInfluxDbsRangeFallBackToTheSatelliteClock)
{
    // 2^63 - 2 ns is 9223372036854.775806 ms; with a millionth of a millisecond to spare
    // for the digest, the last whole millisecond is 9223372036853.
    const std::int64_t latestMs = 9223372036853;
    const SplitLine kept = Split(Line(WithReceptionTime(RecordWithoutValues(5, 0, 0), latestMs)));
    EXPECT_EQ(kept.time / 1'000'000, latestMs);
    const SplitLine beyond = Split(Line(WithReceptionTime(RecordWithoutValues(5, 0, 0), latestMs + 1)));
    EXPECT_EQ(beyond.time / 1'000'000'000, 5);
}

// InfluxDB knows a point by measurement, tags and time: two beacons with other fields
// at one second of the satellite clock (or one millisecond of reception) are two points;
// the same record written again is the same point.
TEST(InfluxLineRendererTest, OnlyTheSameFieldsShareAPoint)
{
    const TelemetryRecord one = WithValues(RecordWithoutValues(1262352192, 100, 7), {{4, 1}});
    const TelemetryRecord other = WithValues(RecordWithoutValues(1262352192, 100, 7), {{4, 2}});
    EXPECT_EQ(Line(one), Line(one));
    EXPECT_NE(Split(Line(one)).time, Split(Line(other)).time);
    EXPECT_EQ(Split(Line(one)).time / 1'000'000'000, Split(Line(other)).time / 1'000'000'000);
    const TelemetryRecord heard = WithReceptionTime(one, 1683099536077);
    const TelemetryRecord heardOther = WithReceptionTime(other, 1683099536077);
    EXPECT_NE(Split(Line(heard)).time, Split(Line(heardOther)).time);
    EXPECT_EQ(Split(Line(heard)).time / 1'000'000, Split(Line(heardOther)).time / 1'000'000);
}

// The digest is part of what a point is: the same fields give the same time in every
// version, or a reception written again by a newer version would be a second point. The
// expected numbers come from a separate implementation of the digest.
TEST(InfluxLineRendererTest, TheDigestStaysTheSame)
{
    EXPECT_EQ(FieldsDigest(""), 0x9ca066f1a4ab2eeaULL);
    EXPECT_EQ(FieldsDigest("fcpu_rtc_time=1i,ptb_rtc_time=2i,resetcount=3i"), 0x45afa6206eb1df04ULL);
}

// The station's tag follows the reset count's; only names that need no escaping are
// stations.
TEST(InfluxLineRendererTest, TheStationIsATag)
{
    std::string line;
    InfluxLineRenderer("DL1ABC-7").AppendRecord(line, RecordWithoutValues(1, 2, 3));
    EXPECT_TRUE(line.starts_with("qav1,reset=3,station=DL1ABC-7 fcpu_rtc_time=1i,")) << line;
    for (const char* name : {"DL1ABC-7", "a/b_c.d", "12345678901234567890123456789012"}) EXPECT_TRUE(IsStationName(name)) << name;
    for (const char* name : {"", "A B", "A,B", "A=B", "A\"B", "A\\B", "123456789012345678901234567890123", "Ä"}) {
        EXPECT_FALSE(IsStationName(name)) << name;
    }
}

// The longest line there can be (every value at the longest shortest form, every integer
// at its widest) stays within the room MaxRecordBytes gives.
TEST(InfluxLineRendererTest, TheLongestLineFitsItsRoom)
{
    TelemetryRecord record = RecordWithoutValues(kMin32, kMin32, kMin32);
    record.values.fill(-2.2250738585072014e-308);
    SetReceptionTime(record, std::numeric_limits<std::uint64_t>::max());
    const InfluxLineRenderer renderer;
    EXPECT_LE(Line(record).size(), renderer.MaxRecordBytes());
    EXPECT_GT(Line(record).size(), renderer.MaxRecordBytes() / 2);
}

// The points of a decoded capture of random beacons: every entry's field has the same
// type on every line (integers for entries 1..3, floats for the rest), every float reads
// back as the very value decoded, and only the entries without a number have no field.
TEST(InfluxLineRendererTest, FieldsKeepTheirTypeAndValue)
{
    std::mt19937 random(31);
    const auto& keys = EntryKeys();
    for (int beacon = 0; beacon < 200; ++beacon) {
        const testsupport::BeaconFrameBuilder frame = testsupport::RandomBeacon(random);
        FrameBuffer buffer;
        frame.LoadInto(buffer);
        TelemetryRecord record;
        DecodeFrame(buffer, record);
        const std::string line = Line(record);
        ASSERT_TRUE(line.ends_with('\n'));
        const std::size_t fieldsAt = line.find(' ') + 1;
        const std::size_t timeAt = line.rfind(' ');
        std::string fields = line.substr(fieldsAt, timeAt - fieldsAt);
        std::size_t at = 0;
        for (const int k : Entries()) {
            const double value = EntryValue(record, k);
            if (!std::isfinite(value)) continue;
            const std::string start = keys[static_cast<std::size_t>(k)] + "=";
            ASSERT_EQ(fields.compare(at, start.size(), start), 0) << "entry " << k << " in " << fields;
            at += start.size();
            const std::size_t end = std::min(fields.find(',', at), fields.size());
            const std::string text = fields.substr(at, end - at);
            if (IsIntegerEntry(k)) {
                EXPECT_EQ(text, std::to_string(record.*IntegerField(k)) + "i");
            } else {
                EXPECT_NE(text.back(), 'i');
                EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)),
                          std::bit_cast<std::uint64_t>(value))
                    << keys[static_cast<std::size_t>(k)] << "=" << text;
            }
            at = end + 1;
        }
        EXPECT_GE(at, fields.size()) << "fields left over: " << fields.substr(std::min(at, fields.size()));
    }
}

// The batch writer's lines are the line renderer's, record after record.
TEST(InfluxLineRendererTest, TheWriterWritesTheRenderersLines)
{
    std::vector<TelemetryRecord> records;
    for (int k = 0; k < 600; ++k) {
        records.push_back(WithValues(RecordWithoutValues(1000 + k, k, k % 3), {{4, k * 0.5}, {148, -k * 1.25}}));
    }
    QBuffer device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    auto writer = MakeInfluxWriter(device, 3);
    writer->Lend(records);
    ASSERT_TRUE(writer->Finish());
    std::string expected;
    for (const TelemetryRecord& record : records) expected += Line(record);
    EXPECT_EQ(device.data().toStdString(), expected);
}

}  // namespace
}  // namespace qav1
