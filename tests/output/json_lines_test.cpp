/*
 * Tests the JSON Lines export in layers: the ISO UTC time text, whole lines decoded from a
 * hand-built capture, byte equality between the streaming sink and the table writer at several
 * thread counts, the trailing limits member, when a derived export name may replace a file already
 * there, and the number writer against std::to_chars. The fixture writes capture bytes to a
 * temporary directory and runs DecodeRun twice: once through JsonLinesStreamSink, which writes the
 * export beside the capture, and once with ExportStep into state_.records. The second run supplies
 * the decoded doubles that each exported line is checked against.
 */
#include "json_lines.h"

#include "decode_run.h"
#include "entry_keys.h"
#include "frame_builder.h"
#include "test_files.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct TimeCase {
    std::int64_t seconds;
    std::string text;
};

// A row's name from its count of seconds: "Seconds90061", "MinusSeconds1".
std::string SecondsName(long long seconds)
{
    // The magnitude of a negative count is formed as -(seconds + 1) + 1 so that no signed value is
    // negated at its lowest: -1 gives 0 + 1, "MinusSeconds1", and kMin32 gives
    // "MinusSeconds2147483648".
    return (seconds < 0 ? "MinusSeconds" : "Seconds") + std::to_string(seconds < 0 ? -(seconds + 1) + 1ULL : static_cast<unsigned long long>(seconds));
}

class IsoUtcTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(IsoUtcTimeTest, WritesTheCalendarTimeInUtc)
{
    // WriteIsoUtcTime returns the end of what it wrote, and the expected text is compared over
    // that range, so no terminating zero is needed or checked.
    char text[kIsoTimeMaxChars];
    const char* end = WriteIsoUtcTime(text, GetParam().seconds);
    EXPECT_EQ(std::string(static_cast<const char*>(text), end), GetParam().text);
}

// 951782400 = (10957 days to 2000-01-01 + 31 + 28) × 86400: the leap day of 2000.
INSTANTIATE_TEST_SUITE_P(Clock, IsoUtcTimeTest,
                         testing::Values(TimeCase{kMin32, "1901-12-13T20:45:52Z"},
                                         TimeCase{kMax32, "2038-01-19T03:14:07Z"},
                                         TimeCase{0, "1970-01-01T00:00:00Z"}, TimeCase{-1, "1969-12-31T23:59:59Z"},
                                         TimeCase{86399, "1970-01-01T23:59:59Z"},
                                         TimeCase{951782400, "2000-02-29T00:00:00Z"},
                                         TimeCase{1292769192, "2010-12-19T14:33:12Z"}),
                         [](const auto& info) { return SecondsName(info.param.seconds); });

// One JSON Lines object split into its members, in order. The keys hold no quote and
// the values no comma, so splitting at "," and the first ":" is exact here.
std::vector<std::pair<std::string, std::string>> Members(const std::string& line)
{
    // An empty result stands for any text that is not such an object, so a malformed line fails
    // the size assertions of the tests that use it.
    std::vector<std::pair<std::string, std::string>> members;
    if (line.size() < 2 || line.front() != '{' || line.back() != '}') return members;
    const std::string body = line.substr(1, line.size() - 2);
    std::size_t from = 0;
    // The loop runs while from is at most the body's size, so a trailing comma produces an empty
    // member and rejects the whole line instead of being dropped.
    while (from <= body.size()) {
        std::size_t comma = body.find(',', from);
        if (comma == std::string::npos) comma = body.size();
        const std::string member = body.substr(from, comma - from);
        const std::size_t colon = member.find(':');
        if (member.size() < 2 || member.front() != '"' || colon == std::string::npos || member[colon - 1] != '"') {
            return {};
        }
        // The key lies between the quote at index 0 and the quote just before the colon: for
        // "ab":1 the colon is at 4 and the key is substr(1, 2).
        members.emplace_back(member.substr(1, colon - 2), member.substr(colon + 1));
        from = comma + 1;
    }
    return members;
}

// The double a JSON number reads back as; NaN when the text is not a whole number.
double ReadNumber(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A whole-text match is demanded, so "null", a quoted time or a trailing character all give
    // NaN, which compares unequal to any finite decoded value.
    return error == std::errc() && end == text.data() + text.size() ? value : std::nan("");
}

// Timestamp frames: type byte 09 and eight big-endian bytes of milliseconds since 1970.
const std::vector<std::uint8_t> kStamp{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xE0, 0x8C, 0xCA, 0xCD, 0xC0};
// All eight time bytes are 0xFF, the largest count of milliseconds the frame can carry, which
// checks that the widest reception time is still written.
const std::vector<std::uint8_t> kLatestStamp{0xC0, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC0};

class JsonLinesFixtureTest : public testing::Test {
protected:
    // Four beacon frames, a rejected one, and timestamp frames before beacons 2 and 4; the
    // hand-picked fields of each are what the expectations below are derived from.
    static std::vector<std::uint8_t> FixtureCapture()
    {
        std::vector<std::uint8_t> capture;
        testsupport::Append(capture, BeaconFrameBuilder()
                                         .S32(29, kMin32)  // fcpu clock
                                         .S32(33, -1)      // PTB clock
                                         .S32(37, 7)       // reset count
                                         .U16(41, 17)      // entry 4, as read
                                         .U16(45, 1)       // entry 6: raw / 10
                                         .F32(101, std::numeric_limits<float>::quiet_NaN())  // entry 34
                                         .Kiss());
        // The second address CQ makes this frame a rejected one, so it adds no line.
        testsupport::Append(capture, BeaconFrameBuilder().SecondAddress("CQ", testsupport::SsidByte(3)).Kiss());
        testsupport::Append(capture, kStamp);
        testsupport::Append(capture, BeaconFrameBuilder()
                                         .S32(29, kMax32)
                                         .S32(33, kMax32)
                                         .S32(37, kMin32)
                                         .U16(85, 1)       // entry 26: (2.5 × raw) / 1000
                                         .F32(101, 0.1F)   // entry 34: the float widened
                                         .Kiss());
        testsupport::Append(capture, BeaconFrameBuilder()
                                         .S32(29, 1292769192)
                                         .F32(101, -std::numeric_limits<float>::infinity())
                                         .Kiss());
        testsupport::Append(capture, kLatestStamp);
        testsupport::Append(capture, BeaconFrameBuilder()
                                         .S32(29, 0)
                                         .F32(101, -97.5F)
                                         .U32(107, 184000)  // entry 36, as read
                                         .Kiss());
        return capture;
    }

    // A failed ASSERT here ends SetUp and the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const std::vector<std::uint8_t> capture = FixtureCapture();
        QFile file(dir_.filePath("pass1.kss"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(capture.data()), static_cast<qint64>(capture.size()));
        file.close();

        // The command line's way: each record written as it is decoded. The numbers do not
        // follow the locale: a decimal comma must not creep in.
        const std::string capturePath = QFile::encodeName(dir_.filePath("pass1.kss")).toStdString();
        // setlocale's returned string can be overwritten by the next call, so the previous locale
        // is copied before switching.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        // The German locale uses a decimal comma, so a number written through the C locale would
        // show up here as 0,1 instead of 0.1.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        JsonLinesStreamSink sink(JsonLinesExportRequest(capturePath, std::nullopt));
        // result_ keeps the streaming run's outcome, which the first test asserts was written.
        result_ = DecodeRun(state_, capturePath, {}, sink);
        // Restored before the second run and before the tests, so only the export is made under
        // the German locale.
        std::setlocale(LC_ALL, previous.c_str());
        // The window's way, into the table, for the decoded values to compare with.
        DecodeRun(state_, capturePath, {}, ExportStep());

        // With no path given, the export is named after the capture: pass1.kss becomes pass1.jsonl
        // in the same directory.
        QFile exported(dir_.filePath("pass1.jsonl"));
        ASSERT_TRUE(exported.open(QIODevice::ReadOnly)) << "no export written";
        const std::string text = exported.readAll().toStdString();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // Lines end in a bare newline; no carriage return may appear anywhere in the file.
        EXPECT_EQ(text.find('\r'), std::string::npos);
        std::size_t from = 0;
        // Each line runs up to its newline; since the text ends in one, nothing is left after the
        // last line.
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
            lines_.push_back(text.substr(from, end - from));
            from = end + 1;
        }
    }

    QTemporaryDir dir_;
    DecoderState state_;
    RunResult result_;
    std::vector<std::string> lines_;
};

TEST_F(JsonLinesFixtureTest, OneObjectPerRecordWithEveryEntryInOrder)
{
    ASSERT_TRUE(result_.exportOutcome.written) << result_.exportOutcome.reason;
    ASSERT_EQ(lines_.size(), 4U);
    const auto& keys = EntryKeys();
    for (std::size_t r = 0; r < lines_.size(); ++r) {
        const auto members = Members(lines_[r]);
        // 149 members means "received" first and then one member per entry, so a member's index
        // equals its entry number.
        ASSERT_EQ(members.size(), 149U) << "line " << r + 1 << ": " << lines_[r].substr(0, 200);
        EXPECT_EQ(members[0].first, "received") << "line " << r + 1;
        for (int k = kFirstEntry; k <= kLastEntry; ++k) {
            const auto& [key, value] = members[static_cast<std::size_t>(k)];
            EXPECT_EQ(key, keys[static_cast<std::size_t>(k)]) << "line " << r + 1;
            // Entry 1, the satellite clock, is written as ISO time text and not as a number, so it
            // cannot be read back with ReadNumber.
            if (k == 1) continue;
            // Every number reads back as exactly the decoded double: nothing is rounded.
            const double decoded = EntryValue(state_.records.Slot(static_cast<std::uint32_t>(r + 1)), k);
            if (std::isfinite(decoded)) {
                EXPECT_EQ(ReadNumber(value), decoded) << "line " << r + 1 << " " << key << ": " << value;
            } else {
                // JSON has no number for NaN or the infinities, so any non-finite decoded value
                // must be written as null.
                EXPECT_EQ(value, "null") << "line " << r + 1 << " " << key;
            }
        }
    }
}

TEST_F(JsonLinesFixtureTest, HandPickedFieldsHaveTheirExactText)
{
    struct FieldCase {
        std::size_t line;  // 1-based
        std::string key;
        std::string text;
    };
    // Line numbers count from 1 and refer to the four records in capture order, as set up in
    // FixtureCapture.
    const std::vector<FieldCase> cases{
        {1, "received", "null"},
        {2, "received", "\"2023-05-03T07:38:56.077Z\""},  // 00 00 01 87 E0 8C CA CD, as the stamp's own example
        {3, "received", "null"},
        {4, "received", "\"+584556019-04-03T14:25:51.615Z\""},  // FF FF FF FF FF FF FF FF
        {1, "fcpu_rtc_time", "\"1901-12-13T20:45:52Z\""},
        {1, "ptb_rtc_time", "-1"},
        {1, "resetcount", "7"},
        {1, "error_status", "17"},
        {1, "uhf_3_3v_current", "0.1"},    // 1 / 10
        {1, "uhf_vbatt_current", "-2500"},  // 0 - 2500
        {1, "uhf_rssi", "null"},            // NaN has no JSON number
        {2, "fcpu_rtc_time", "\"2038-01-19T03:14:07Z\""},
        {2, "ptb_rtc_time", "2147483647"},
        {2, "resetcount", "-2147483648"},
        {2, "bb_battery_voltage", "0.0025"},           // 2.5 / 1000
        {2, "uhf_rssi", "0.10000000149011612"},        // 0.1f widened: 0.100000001490116119384765625
        {3, "fcpu_rtc_time", "\"2010-12-19T14:33:12Z\""},
        {3, "uhf_rssi", "null"},                       // minus infinity
        {4, "fcpu_rtc_time", "\"1970-01-01T00:00:00Z\""},
        {4, "uhf_rssi", "-97.5"},
        {4, "uhf_rx", "184000"},
    };
    ASSERT_EQ(lines_.size(), 4U);
    for (const FieldCase& c : cases) {
        std::map<std::string, std::string> members;
        // A key missing from the line reads from the map as an empty string, which no expected
        // text matches.
        for (const auto& [key, value] : Members(lines_[c.line - 1])) members[key] = value;
        EXPECT_EQ(members[c.key], c.text) << "line " << c.line << " " << c.key;
    }
}

TEST(JsonLinesTest, TableAndStreamGiveTheSameBytes)
{
    QTemporaryDir dir;
    std::vector<std::uint8_t> capture;
    // 300 records go past the writer's block size, so the equality also covers where one block
    // ends and the next begins.
    for (int i = 0; i < 300; ++i) {  // more than one block of the writer
        testsupport::Append(capture, BeaconFrameBuilder().S32(29, 1292769192 + i).U16(41, i).Kiss());
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("pass.kss"), capture));
    const std::string capturePath = QFile::encodeName(dir.filePath("pass.kss")).toStdString();

    DecoderState state;
    JsonLinesStreamSink sink(JsonLinesExportRequest(capturePath, QFile::encodeName(dir.filePath("stream.jsonl")).toStdString()));
    ASSERT_TRUE(DecodeRun(state, capturePath, {}, sink).exportOutcome.written);
    // This second run fills state.records, from which WriteJsonLines writes the table's file for
    // comparison.
    DecodeRun(state, capturePath, {}, ExportStep());
    ASSERT_EQ(state.records.Count(), 300U);
    QFile table(dir.filePath("table.jsonl"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteJsonLines(table, state.records));
    table.close();

    QFile stream(dir.filePath("stream.jsonl"));
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // The table file was closed after writing and is reopened only for reading.
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray streamed = stream.readAll();
    EXPECT_EQ(streamed.count('\n'), 300);
    EXPECT_EQ(streamed, table.readAll());
}

// However many threads render, the lines are those one renderer appends record by record.
TEST(JsonLinesTest, EveryThreadCountGivesTheLinesOfOneRendererInOrder)
{
    QTemporaryDir dir;
    std::vector<std::uint8_t> capture;
    for (int i = 0; i < 777; ++i) {  // three batches and a part
        // The clock steps by one hour and seven seconds per frame, so hours, seconds and, after 24
        // frames, dates all change along the capture.
        testsupport::Append(capture, BeaconFrameBuilder().S32(29, 1292769192 + 3607 * i).U16(41, 7 * i).Kiss());
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("pass.kss"), capture));
    const std::string capturePath = QFile::encodeName(dir.filePath("pass.kss")).toStdString();
    DecoderState state;
    DecodeRun(state, capturePath, {}, ExportStep());
    ASSERT_EQ(state.records.Count(), 777U);
    std::string expected;
    JsonLinesRenderer renderer;
    // The expected bytes come from one renderer appending slots 1 to Count in order, the reference
    // every thread count must match.
    for (std::uint32_t r = 1; r <= state.records.Count(); ++r) renderer.AppendRecord(expected, state.records.Slot(r));

    for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        QBuffer table;
        table.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteJsonLines(table, state.records, threads));
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing both large exports.
        EXPECT_TRUE(table.data().toStdString() == expected) << "the table's lines differ";

        DecoderState streamState;
        const QString streamPath = dir.filePath("stream.jsonl");
        // Every pass writes the same explicit path, so the file read back below is the one this
        // pass wrote.
        JsonLinesStreamSink sink(JsonLinesExportRequest(capturePath, QFile::encodeName(streamPath).toStdString()), threads);
        ASSERT_TRUE(DecodeRun(streamState, capturePath, {}, sink).exportOutcome.written);
        QFile stream(streamPath);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        EXPECT_TRUE(stream.readAll().toStdString() == expected) << "the streamed lines differ";
    }
}

TEST(JsonLinesTest, CaptureWithoutBeaconFramesGivesAnEmptyExport)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("quiet.kss"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no frames here");
    file.close();
    DecoderState state;
    const std::string capturePath = QFile::encodeName(dir.filePath("quiet.kss")).toStdString();
    JsonLinesStreamSink sink(JsonLinesExportRequest(capturePath, std::nullopt));
    const RunResult result = DecodeRun(state, capturePath, {}, sink);
    // A capture with no frames still counts as written and leaves an empty file under the derived
    // name.
    EXPECT_TRUE(result.exportOutcome.written) << result.exportOutcome.reason;
    EXPECT_TRUE(QFile::exists(dir.filePath("quiet.jsonl")));
    EXPECT_EQ(QFile(dir.filePath("quiet.jsonl")).size(), 0);
}

TEST(JsonLinesTest, AppendedLineIsTheWrittenLine)
{
    TelemetryRecord record;
    record.fcpuRtcSeconds = 60;
    record.values[148] = -0.5;
    JsonLinesRenderer renderer;
    // The renderer appends to what the string already holds, so the leading "x" must stay in front
    // of the line.
    std::string line = "x";
    renderer.AppendRecord(line, record);
    EXPECT_TRUE(line.starts_with("x{\"received\":null,\"fcpu_rtc_time\":\"1970-01-01T00:01:00Z\",\"ptb_rtc_time\":0,"))
        << line;
    EXPECT_TRUE(line.ends_with(",\"command_queue\":-0.5}\n")) << line;
    // One is subtracted for the leading "x", so only the rendered line is measured against
    // MaxRecordBytes.
    EXPECT_LE(line.size() - 1, renderer.MaxRecordBytes());

    // The longest reception time still fits the room of a line.
    SetReceptionTime(record, 0xFFFFFFFFFFFFFFFFULL);
    // The smallest normal double, negated, has a 24-character shortest form; filling every value
    // with it, together with the largest reception time, gives a line as long as any the renderer
    // writes.
    record.values.fill(-2.2250738585072014e-308);
    line.clear();
    renderer.AppendRecord(line, record);
    EXPECT_TRUE(line.starts_with("{\"received\":\"+584556019-04-03T14:25:51.615Z\",\"fcpu_rtc_time\":")) << line;
    EXPECT_LE(line.size(), renderer.MaxRecordBytes());
}

// Sets only the two upper limits; the lower limits are left empty and never apply.
EntryLimits HighLimits(std::optional<double> yellowHigh, std::optional<double> redHigh)
{
    return EntryLimits{.redLow = std::nullopt, .yellowLow = std::nullopt, .yellowHigh = yellowHigh, .redHigh = redHigh};
}

TEST(JsonLinesLimitsTest, TheLastMemberNamesTheEntriesOutsideInEntryOrder)
{
    LimitsTable limits;
    limits.Set(123, HighLimits(8.35, 8.4));   // batt_voltage
    limits.Set(3, HighLimits(7, std::nullopt));  // resetcount
    limits.Set(10, HighLimits(192, 198));     // 3_3v_current_eps
    limits.Set(34, EntryLimits{.redLow = -111.5, .yellowLow = -110, .yellowHigh = std::nullopt, .redHigh = std::nullopt});
    TelemetryRecord record;
    // A class is given only when a value lies strictly beyond a limit; a value exactly at a limit,
    // or one that is NaN, counts as inside.
    record.resetCount = 8;                                          // above 7: yellow
    record.values[10] = 192;                                        // at its limit: inside
    record.values[34] = std::numeric_limits<double>::quiet_NaN();   // no value: inside
    record.values[123] = 8.5;                                       // above 8.4: red
    JsonLinesRenderer renderer(&limits);
    std::string line;
    renderer.AppendRecord(line, record);
    // Classes are listed in entry order, so resetcount (entry 3) comes before batt_voltage (entry
    // 123), whatever order the limits were set in.
    EXPECT_TRUE(line.ends_with(",\"command_queue\":0,\"limits\":{\"resetcount\":\"yellow_high\","
                               "\"batt_voltage\":\"red_high\"}}\n"))
        << line.substr(line.size() - 120);

    record.resetCount = 7;      // at its limit
    // 8.4 is not beyond the red limit of 8.4 but is above the yellow limit of 8.35, so the class
    // falls back to yellow_high.
    record.values[123] = 8.4;  // at the red limit, above the yellow one
    line.clear();
    renderer.AppendRecord(line, record);
    EXPECT_TRUE(line.ends_with(",\"command_queue\":0,\"limits\":{\"batt_voltage\":\"yellow_high\"}}\n"))
        << line.substr(line.size() - 120);

    record.values[123] = 8.35;
    line.clear();
    renderer.AppendRecord(line, record);
    // When no entry is outside, the member is still written, as an empty object.
    EXPECT_TRUE(line.ends_with(",\"command_queue\":0,\"limits\":{}}\n")) << line.substr(line.size() - 120);
}

TEST(JsonLinesLimitsTest, WithoutLimitsThereIsNoLimitsMember)
{
    TelemetryRecord record;
    std::string line;
    JsonLinesRenderer().AppendRecord(line, record);
    EXPECT_EQ(line.find("limits"), std::string::npos);
}

TEST(JsonLinesLimitsTest, EveryEntryOutsideFitsTheRoomOfALine)
{
    LimitsTable limits;
    // The longest class of all, and the longest numbers.
    for (const int k : Entries()) limits.Set(k, HighLimits(-1e300, std::nullopt));
    TelemetryRecord record;
    record.ptbRtcSeconds = kMin32;
    record.resetCount = kMin32;
    for (const int k : ValueEntries()) record.values[static_cast<std::size_t>(k)] = -2.2250738585072014e-308;
    JsonLinesRenderer renderer(&limits);
    std::string line;
    renderer.AppendRecord(line, record);
    std::size_t members = 0;
    for (std::size_t at = line.find("\"yellow_high\""); at != std::string::npos;
         at = line.find("\"yellow_high\"", at + 1)) {
        ++members;
    }
    // Counting occurrences of "yellow_high" confirms that every entry, including the integer ones,
    // was classed.
    EXPECT_EQ(members, 148U);
    EXPECT_LE(line.size(), renderer.MaxRecordBytes());
}

// Lines rendered on other threads tell the same classes as one renderer does.
TEST(JsonLinesLimitsTest, StreamedLinesTellTheClassesOnEveryThreadCount)
{
    QTemporaryDir dir;
    std::vector<std::uint8_t> capture;
    for (int i = 0; i < 300; ++i) {  // entry 4 counts 0..299
        testsupport::Append(capture, BeaconFrameBuilder().S32(29, 1292769192 + i).U16(41, i).Kiss());
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("pass.kss"), capture));
    const std::string capturePath = QFile::encodeName(dir.filePath("pass.kss")).toStdString();
    LimitsTable limits;
    limits.Set(4, HighLimits(100, 200));  // error_status
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        DecoderState state;
        const QString streamPath = dir.filePath("stream.jsonl");
        JsonLinesStreamSink sink(JsonLinesExportRequest(capturePath, QFile::encodeName(streamPath).toStdString()),
                                 threads, &limits);
        ASSERT_TRUE(DecodeRun(state, capturePath, {}, sink).exportOutcome.written);
        QFile stream(streamPath);
        ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = stream.readAll().split('\n');
        // split also returns the empty piece after the final newline, so 300 lines give 301 parts.
        ASSERT_EQ(lines.size(), 301);  // and the empty rest after the last line end
        for (int i = 0; i < 300; ++i) {
            // 0..100 inside, 101..200 yellow, 201..299 red.
            const char* expected = i <= 100   ? ",\"limits\":{}}"
                                   : i <= 200 ? ",\"limits\":{\"error_status\":\"yellow_high\"}}"
                                              : ",\"limits\":{\"error_status\":\"red_high\"}}";
            EXPECT_TRUE(lines[i].endsWith(expected)) << "record " << i + 1 << ": " << lines[i].right(60).toStdString();
        }
    }
}

}  // namespace
}  // namespace qav1

namespace qav1 {
namespace {

// A file already at the derived name is replaced only when it is empty or begins the way an
// earlier JSON Lines export does, with or without the received member; any other file is kept byte
// for byte and the outcome is not written.
TEST(JsonLinesTest, DerivedNameReplacesOnlyAnEarlierExport)
{
    struct StandingCase {
        const char* name;
        QByteArray standing;
        bool replaced;
    };
    const std::vector<StandingCase> cases{
        {"earlier export", "{\"received\":null,\"fcpu_rtc_time\":\"1970-01-01T00:00:00Z\",\"ptb_rtc_time\":0}\n", true},
        {"export from before reception times", "{\"fcpu_rtc_time\":\"1970-01-01T00:00:00Z\",\"ptb_rtc_time\":0}\n", true},
        {"empty file", "", true},
        {"someone's notes", "my notes on the pass\n", false},
        {"CSV export", "FCPU_Time;Error Status       ;\r\n", false},
    };
    for (const StandingCase& c : cases) {
        QTemporaryDir dir;
        QFile capture(dir.filePath("pass1.kss"));
        ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
        const std::vector<std::uint8_t> frame = BeaconFrameBuilder().S32(29, 60).Kiss();
        capture.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        capture.close();
        QFile standing(dir.filePath("pass1.jsonl"));
        ASSERT_TRUE(standing.open(QIODevice::WriteOnly));
        standing.write(c.standing);
        standing.close();

        DecoderState state;
        const std::string capturePath = QFile::encodeName(dir.filePath("pass1.kss")).toStdString();
        JsonLinesStreamSink sink(JsonLinesExportRequest(capturePath, std::nullopt));
        const RunResult result = DecodeRun(state, capturePath, {}, sink);

        EXPECT_EQ(result.exportOutcome.written, c.replaced) << c.name << ": " << result.exportOutcome.reason;
        ASSERT_TRUE(standing.open(QIODevice::ReadOnly));
        const QByteArray now = standing.readAll();
        standing.close();
        if (c.replaced) {
            // The capture's clock of 60 s appears as 00:01:00, which shows the file now holds this
            // run's export.
            EXPECT_TRUE(now.startsWith("{\"received\":null,\"fcpu_rtc_time\":\"1970-01-01T00:01:00Z\",")) << c.name;
        } else {
            EXPECT_EQ(now, c.standing) << c.name;
        }
    }
}

}  // namespace
}  // namespace qav1

namespace qav1 {
namespace {

std::string JsonNumber(double value)
{
    char text[32];
    // 32 characters leave room for the longest shortest form, which is 24; WriteJsonNumber returns
    // the end of its text.
    const char* end = WriteJsonNumber(text, value);
    return std::string(static_cast<const char*>(text), end);
}

std::string ShortestForm(double value)
{
    char text[32];
    // std::to_chars with no format or precision gives the shortest text that reads back as the
    // same double, the reference form.
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(static_cast<const char*>(text), end);
}

// The quick paths (whole numbers, up to four decimals) must give what the general
// shortest form gives, byte for byte: at their edges, and on a few million numbers drawn
// from a fixed seed across every magnitude and the decimals telemetry values have.
TEST(JsonNumberTest, IsTheShortestRoundTripForm)
{
    // The list holds the boundaries around the quick paths (1e5, 0.001, four decimals) and their
    // nearest neighbours, signed zero, subnormals and the largest finite double.
    std::vector<double> values{0.0,      -0.0,      1.0,      -1.0,     99999.0,  100000.0, -99999.0,  -100000.0,
                               1e5 - 0.5, 99999.9999, 99999.99999, 0.001,   -0.001,   0.0011,   0.00099,  0.0001,
                               0.0025,   0.1,       0.2,      0.3,      1.0 / 3,  2.675,    12.5,      -3.14159,
                               1e15,     1e16,      1e21,     1e-7,     5e-324,   1.7976931348623157e308,
                               std::nextafter(0.001, 0.0), std::nextafter(0.001, 1.0),
                               std::nextafter(100000.0, 0.0), std::nextafter(0.1, 1.0)};
    // A fixed seed draws the same values on every run, so a failure can be reproduced.
    std::mt19937_64 random(20261213);
    for (int i = 0; i < 1'000'000; ++i) {
        // Decimals of up to six places in the ranges the quick path covers and around it.
        const auto decimals = static_cast<int>(random() % 7);
        const double scale = std::pow(10.0, decimals);
        const auto magnitudeDigits = static_cast<int>(random() % 10);  // up to 1e9 before scaling
        // The whole part lies in 0..10^d for d up to 9; dividing by 10^decimals then gives values
        // with up to six decimal places.
        const double whole = static_cast<double>(random() % static_cast<std::uint64_t>(std::pow(10.0, magnitudeDigits) + 1));
        const double value = (random() % 2 ? -1 : 1) * whole / scale;
        values.push_back(value);
        // The next double above each decimal value has no short decimal form, which tests that the
        // quick paths step aside for it.
        values.push_back(std::nextafter(value, 1e300));
        // Any bit pattern.
        double bits;
        const std::uint64_t pattern = random();
        std::memcpy(&bits, &pattern, sizeof bits);
        // A random bit pattern can be NaN or an infinity, which the loop below expects to be
        // written as null.
        values.push_back(bits);
    }
    int differing = 0;
    for (const double value : values) {
        if (!std::isfinite(value)) {
            EXPECT_EQ(JsonNumber(value), "null");
            continue;
        }
        // Differences keep being counted, but only the first ten are reported, so a broken path
        // does not flood the output.
        if (JsonNumber(value) != ShortestForm(value) && ++differing <= 10) {
            ADD_FAILURE() << ShortestForm(value) << " written as " << JsonNumber(value);
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace qav1
