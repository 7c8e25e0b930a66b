// The export of an archive is the export qav1-decode writes for a capture of the same
// distinct beacons in archive order, byte for byte; ranges choose records of that order.
#include "archive_export.h"

#include "archive_import.h"
#include "archive_test_support.h"
#include "pg_test_server.h"
#include "capture_generator.h"
#include "csv_export.h"
#include "decode_run.h"
#include "json_lines.h"
#include "test_locales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>

#include <QDir>

namespace qav1 {
namespace {

using namespace testsupport;
using Bytes = std::vector<std::uint8_t>;

// The export formats: CSV without and with the reception time's column, JSON Lines.
enum class Format { Csv, CsvWithReceptionTime, JsonLines };

std::unique_ptr<RecordSink> SinkTo(const std::string& origin, const std::string& exportPath, Format format,
                                   const RenderLocale& locale)
{
    switch (format) {
    case Format::JsonLines: return std::make_unique<JsonLinesStreamSink>(JsonLinesExportRequest(origin, exportPath));
    case Format::CsvWithReceptionTime:
        return std::make_unique<CsvStreamSink>(CsvExportRequest(origin, exportPath), locale, 0,
                                               CsvColumns::ReceptionTimeFirst);
    case Format::Csv: break;
    }
    return std::make_unique<CsvStreamSink>(CsvExportRequest(origin, exportPath), locale);
}

// Each case runs on an SQLite file and on a PostgreSQL database.
class ArchiveExportTest : public testing::TestWithParam<ArchiveDatabase> {
protected:
    void SetUp() override { QAV1_ARCHIVE_FOR(GetParam(), folder_.Path("passes.sqlite"), archivePath_); }
    std::string Archive() const { return archivePath_; }

    void Import(const std::string& source)
    {
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Write);
        ASSERT_TRUE(archive);
        const ImportReport report = ImportSource(*archive, folder_.Path(source));
        ASSERT_EQ(report.outcome, ImportReport::Outcome::Imported) << report.reason;
    }

    // Six beacons, tags 1..6 in archive order: tags 1 and 2 of reset 3; 3..6 of reset 4,
    // of which the network heard 3 at 2023-05-03 23:59:59 and 4 a second later.
    void ImportSixTaggedBeacons()
    {
        folder_.Write("pass.kss", CaptureOf({TaggedBeacon(4, 2000, 5), TaggedBeacon(3, 500, 1),
                                             TaggedBeacon(4, 2600, 6), TaggedBeacon(3, 900, 2)}));
        folder_.Write("frames.txt", SatnogsLine("2023-05-04 00:00:00", TaggedBeacon(4, 1000, 4)) +
                                        SatnogsLine("2023-05-03 23:59:59", TaggedBeacon(4, 1000, 3)));
        Import("pass.kss");
        Import("frames.txt");
    }

    // The archive's export, as qav1-archive export writes it.
    std::string ArchiveExport(Format format, const RenderLocale& locale, const ArchiveRange& range = {})
    {
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
        const auto sink = SinkTo(Archive(), folder_.Path("archive.out"), format, locale);
        const ArchiveExportResult result = ExportArchive(*archive, range, *sink);
        EXPECT_EQ(result.outcome, ArchiveExportResult::Outcome::Written) << result.exported.reason;
        return folder_.Read("archive.out");
    }

    // A capture's export, as qav1-decode writes it.
    std::string CaptureExport(const std::string& capture, Format format, const RenderLocale& locale)
    {
        DecoderState state;
        const auto sink = SinkTo(folder_.Path(capture), folder_.Path("capture.out"), format, locale);
        const RunResult result = DecodeRun(state, folder_.Path(capture), {}, *sink);
        EXPECT_TRUE(result.exportOutcome.written) << result.exportOutcome.reason;
        return folder_.Read("capture.out");
    }

    ScratchFolder folder_;
    std::string archivePath_;
};

INSTANTIATE_TEST_SUITE_P(BothDatabases, ArchiveExportTest,
                         testing::Values(ArchiveDatabase::Sqlite, ArchiveDatabase::Postgres), DatabaseName);

TEST_P(ArchiveExportTest, HandBuiltPassesExportAsTheCaptureOfTheirDistinctBeaconsInArchiveOrder)
{
    auto a = TaggedBeacon(5, 1262347200, 1);
    auto b = TaggedBeacon(5, 1262349200, 2);
    auto c = TaggedBeacon(4, 1262356200, 3);
    auto d = TaggedBeacon(5, 1262347200, 4);
    auto e = TaggedBeacon(5, 1262348700, 5);
    // Values that every rendering must agree on: a negative current, a float, an empty
    // temperature.
    a.U16(47, 2400).F32(101, -112.25F);
    d.U16(153, 20000);
    e.U16(45, 4321);
    folder_.Write("pass1.kss", CaptureOf({b, a, c, a}));
    folder_.Write("frames.txt", SatnogsLine("2023-05-03 07:40:00", b) + SatnogsLine("2023-05-03 07:38:56", d));
    folder_.Write("pass2.kss", CaptureOf({e, c}));
    Import("pass1.kss");
    Import("frames.txt");
    Import("pass2.kss");
    // Reset 4 first (c); then by the clock: d and a share a time and d was received, so d
    // comes first; then e, then b. The beacons the network heard come in the capture right
    // after a timestamp frame of their first reception: 2023-05-03T07:38:56Z is
    // 1,683,099,536 s since 1970, and 07:40:00 64 s later.
    folder_.Write("expected.kss", Join({c.Kiss(), TimestampFrame(1'683'099'536'000), d.Kiss(), a.Kiss(), e.Kiss(),
                                        TimestampFrame(1'683'099'600'000), b.Kiss()}));
    for (const Format format : {Format::Csv, Format::CsvWithReceptionTime, Format::JsonLines}) {
        for (const RenderLocale& locale : {German(), American()}) {
            EXPECT_TRUE(ArchiveExport(format, locale) == CaptureExport("expected.kss", format, locale))
                << "the exports differ in format " << static_cast<int>(format);
        }
    }
}

// The beacon frames of a capture, read by the window's way of keeping them.
std::vector<Bytes> BeaconFramesOf(const std::string& capturePath)
{
    auto state = std::make_unique<DecoderState>();
    RawFrameStore frames;
    DecodeRun(*state, capturePath, {}, ExportStep{}, &frames);
    std::vector<Bytes> result;
    for (std::uint32_t k = 1; k <= frames.FramesKept(); ++k) {
        const auto frame = frames.Find(k);
        result.emplace_back(frame.begin(), frame.begin() + 252);
    }
    return result;
}

std::int32_t S32At(const Bytes& frame, int slot)
{
    const auto at = static_cast<std::size_t>(slot - 1);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(frame[at]) | static_cast<std::uint32_t>(frame[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(frame[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(frame[at + 3]) << 24);
}

TEST_P(ArchiveExportTest, RandomTelemetryExportsAsTheCaptureOfItsDistinctBeaconsInArchiveOrder)
{
    // Random telemetry: random clocks and reset counts, empty temperatures, long numbers.
    folder_.Write("mixed.kss", MixedCapture(700'000, 29));
    folder_.Write("sample.kss", SampleCapture(300, 3));
    Import("mixed.kss");
    Import("sample.kss");
    Import("mixed.kss");

    // A plain model of the order: the distinct frames in the order they were first seen,
    // sorted stably by reset count and clock (no beacon here has a reception time).
    std::vector<Bytes> frames = BeaconFramesOf(folder_.Path("mixed.kss"));
    const std::vector<Bytes> sample = BeaconFramesOf(folder_.Path("sample.kss"));
    frames.insert(frames.end(), sample.begin(), sample.end());
    std::set<Bytes> seen;
    std::vector<Bytes> distinct;
    for (const Bytes& frame : frames) {
        if (seen.insert(frame).second) distinct.push_back(frame);
    }
    ASSERT_GT(distinct.size(), 1000U);
    std::ranges::stable_sort(distinct, [](const Bytes& x, const Bytes& y) {
        return std::pair(S32At(x, 37), S32At(x, 29)) < std::pair(S32At(y, 37), S32At(y, 29));
    });
    Bytes capture;
    for (const Bytes& frame : distinct) Append(capture, KissFrame(frame));
    folder_.Write("expected.kss", capture);

    for (const Format format : {Format::Csv, Format::CsvWithReceptionTime, Format::JsonLines}) {
        EXPECT_TRUE(ArchiveExport(format, German()) == CaptureExport("expected.kss", format, German()))
            << "the exports differ";
    }
}

TEST_P(ArchiveExportTest, RangesChooseRecordsOfTheArchiveOrder)
{
    ImportSixTaggedBeacons();
    ASSERT_EQ(TagsInArchiveOrder(Archive()), (std::vector<int>{1, 2, 3, 4, 5, 6}));

    const std::int64_t may3 = 1683072000000;  // 2023-05-03T00:00:00Z
    const std::int64_t day = 86'400'000;
    struct Case {
        const char* name;
        ArchiveRange range;
        std::vector<int> tags;
    };
    // A range with the parts set that the case names.
    const auto range = [](auto set) {
        ArchiveRange r;
        set(r);
        return r;
    };
    const std::vector<Case> cases{
        {"RecordsTwoToFour", range([](ArchiveRange& r) { r.firstRecord = 2, r.lastRecord = 4; }), {2, 3, 4}},
        {"FromRecordFive", range([](ArchiveRange& r) { r.firstRecord = 5; }), {5, 6}},
        {"UpToRecordOne", range([](ArchiveRange& r) { r.lastRecord = 1; }), {1}},
        {"BeyondTheEnd", range([](ArchiveRange& r) { r.firstRecord = 7; }), {}},
        {"ReceivedOnMay3", range([&](ArchiveRange& r) { r.receivedFrom = may3, r.receivedTo = may3 + day - 1; }), {3}},
        {"ReceivedFromMay4", range([&](ArchiveRange& r) { r.receivedFrom = may3 + day; }), {4}},
        {"ResetFour", range([](ArchiveRange& r) { r.resetCount = 4; }), {3, 4, 5, 6}},
        {"ResetFourFrom2000", range([](ArchiveRange& r) { r.resetCount = 4, r.satelliteFrom = 2000; }), {5, 6}},
        {"ResetThreeUpTo500", range([](ArchiveRange& r) { r.resetCount = 3, r.satelliteTo = 500; }), {1}},
        // Record numbers stay those of the whole archive when other parts narrow the range.
        {"RecordsThreeToFiveOfResetFour",
         range([](ArchiveRange& r) { r.firstRecord = 3, r.lastRecord = 5, r.resetCount = 4; }), {3, 4, 5}},
        {"RecordsOneToThreeReceived",
         range([&](ArchiveRange& r) { r.firstRecord = 1, r.lastRecord = 3, r.receivedFrom = may3; }), {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
        archive->BeginRead();
        ArchiveReader reader(archive->Db(), c.range);
        EXPECT_EQ(reader.Count(), c.tags.size());
        std::vector<int> tags;
        while (reader.Next()) tags.push_back(TagOf(reader.Frame()));
        EXPECT_EQ(tags, c.tags);
        archive->Rollback();
    }
}

TEST_P(ArchiveExportTest, TheWindowsReadTakesEachFrameInArchiveOrderWithItsFirstReception)
{
    ImportSixTaggedBeacons();

    struct Taken {
        int tag;
        std::uint8_t closing;  // slot 253: the FEND that closes a frame as the reader leaves it
        std::optional<std::uint64_t> receivedMs;
    };
    const auto read = [&](std::size_t room, std::vector<Taken>& taken) {
        auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
        FrameBuffer buffer;
        return ReadArchiveFrames(*archive, ArchiveRange{}, buffer,
                                 [&](const FrameBuffer& frame, std::optional<std::uint64_t> receivedMs) {
                                     if (taken.size() == room) return false;
                                     taken.push_back({TagOf(std::span(frame.Slots() + 1, 252)), frame.At(253), receivedMs});
                                     return true;
                                 });
    };
    std::vector<Taken> taken;
    const ArchiveExportResult whole = read(100, taken);
    EXPECT_EQ(whole.outcome, ArchiveExportResult::Outcome::Written);
    EXPECT_EQ(whole.records, 6u);
    ASSERT_EQ(taken.size(), 6u);
    // 2023-05-03T23:59:59Z is 1,683,158,399 s since 1970.
    const std::optional<std::uint64_t> heard[] = {std::nullopt, std::nullopt, 1'683'158'399'000u, 1'683'158'400'000u,
                                                  std::nullopt, std::nullopt};
    for (std::size_t n = 0; n < taken.size(); ++n) {
        EXPECT_EQ(taken[n].tag, static_cast<int>(n) + 1);
        EXPECT_EQ(taken[n].closing, 0xC0);
        EXPECT_EQ(taken[n].receivedMs, heard[n]) << "tag " << n + 1;
    }

    // No room for a third frame: the read stops and says why.
    taken.clear();
    const ArchiveExportResult full = read(2, taken);
    EXPECT_EQ(full.outcome, ArchiveExportResult::Outcome::ArchiveNotRead);
    EXPECT_EQ(full.exported.reason, "out of memory for another record");
    EXPECT_EQ(taken.size(), 2u);
}

TEST_P(ArchiveExportTest, AnInterruptedExportLeavesNoFile)
{
    folder_.Write("sample.kss", SampleCapture(600, 3));
    Import("sample.kss");
    auto archive = OpenArchive(Archive(), ArchiveFile::Use::Read);
    {
        const auto sink = SinkTo(Archive(), folder_.Path("archive.out"), Format::Csv, German());
        const ArchiveExportResult result =
            ExportArchive(*archive, {}, *sink, {.keepGoing = [] { return false; }, .progress = {}});
        EXPECT_EQ(result.outcome, ArchiveExportResult::Outcome::Interrupted);
    }
    EXPECT_EQ(folder_.Read("archive.out"), "<missing>");
    EXPECT_TRUE(QDir(QString::fromStdString(folder_.Path(""))).entryList({"*.out*"}, QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace qav1
