/*
 * Tests DecodeRun, which reads a capture file, calls a yield callback after each reader step,
 * hands each accepted frame to a RecordSink and ends with an export. The fixture writes captures
 * into a temporary directory of its own for each test. It runs them through a TableSink wrapped in
 * a ProgressProbe, so the RunProbe sees each yield, the byte count the run last reported, and each
 * export with the table's count at that moment. Parameterized suites check step, frame and record
 * counts and the exact order of sink calls. Single tests cover failed opens and reads,
 * abandonment, a throwing export, long steps and kept raw frames.
 */
#include "decode_run.h"

#include "capture_generator.h"
#include "frame_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;
using testsupport::Join;
using Bytes = std::vector<std::uint8_t>;

// Records what the run hands to its callbacks.
struct RunProbe {
    int yields = 0;
    // Written only through ProgressProbe::ReadTo, so it lags until the run next reports progress.
    std::uint64_t bytesRead = 0;  // as the run last told its sink
    // One entry per yield, so its size always equals yields and its last entry shows how far the
    // run had read at the end.
    std::vector<std::uint64_t> bytesAtYield;
    std::vector<std::string> exportedCaptures;
    // Parallel to exportedCaptures: the table's Count() at the moment of each export.
    std::vector<std::uint32_t> countsAtExport;
};

// The window's table sink, with the run's progress written down.
class ProgressProbe final : public RecordSink {
public:
    // Holds references only: the TableSink and the probe must outlive this object, which Run
    // ensures by building all three on its stack.
    ProgressProbe(TableSink& table, RunProbe& probe) : table_(table), probe_(probe) {}
    TelemetryRecord* NextRecord() override { return table_.NextRecord(); }
    void RecordDecoded() override { table_.RecordDecoded(); }
    ExportOutcome Finish(const std::string& capturePath, const ExportContext& context) override
    {
        return table_.Finish(capturePath, context);
    }
    // The one call not passed on to the table, since TableSink's own ReadTo would not reach the
    // probe.
    void ReadTo(std::uint64_t bytesRead) override { probe_.bytesRead = bytesRead; }

private:
    TableSink& table_;
    RunProbe& probe_;
};

class DecodeRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The pid and the test name together keep concurrent test processes and different tests
        // from sharing files.
        dir_ = std::filesystem::temp_directory_path() /
               ("decode_run_test_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string WriteCapture(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream file(path, std::ios::binary);
        // Writes bytes.size() bytes from a string copy of the vector, in binary mode so nothing is
        // translated.
        file.write(std::string(bytes.begin(), bytes.end()).data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A fresh TableSink and ProgressProbe are built for each call, but state_, rawFrames_ and
    // probe_ carry over between calls within one test.
    RunResult Run(const std::string& path, YieldAnswer answer = YieldAnswer::Continue, int abandonAtYield = 0)
    {
        const YieldToWindow yield = [this, answer, abandonAtYield] {
            ++probe_.yields;
            probe_.bytesAtYield.push_back(probe_.bytesRead);
            // Yields are counted from 1, so the default abandonAtYield of 0 never matches and the
            // run always continues.
            return probe_.yields == abandonAtYield ? answer : YieldAnswer::Continue;
        };
        // The export does not write a file; it records the capture path and the table count, and
        // reports success with the path plus ".out".
        const ExportStep exportStep = [this](const std::string& capture, const RecordTable& table,
                                             const ExportContext&) {
            probe_.exportedCaptures.push_back(capture);
            probe_.countsAtExport.push_back(table.Count());
            return ExportOutcome{.written = true, .path = capture + ".out", .reason = {}};
        };
        // rawFrames_ is null unless a test sets it, so most runs keep no raw frames.
        TableSink table(state_.records, exportStep, rawFrames_, &state_.frameBuffer);
        ProgressProbe sink(table, probe_);
        return DecodeRun(state_, path, yield, sink);
    }

    std::filesystem::path dir_;
    DecoderState state_;
    RawFrameStore* rawFrames_ = nullptr;  // where the run keeps each record's frame, if anywhere
    RunProbe probe_;
};

struct StepCase {
    const char* name;
    Bytes capture;
    // One per reader step; the test expects exactly one yield per step when no step is long.
    std::uint64_t steps;
    std::uint64_t framesRead;
    std::uint32_t records;
};

class DecodeRunStepTest : public DecodeRunTest, public testing::WithParamInterface<StepCase> {};

// Worked cases: one beacon takes 2 steps; three junk bytes ending in 0xC0 before it add a third;
// an empty file still takes 1 step, with no frame read.
TEST_P(DecodeRunStepTest, YieldsOnceAfterEveryReaderStep)
{
    const StepCase& c = GetParam();
    const RunResult result = Run(WriteCapture("capture.kss", c.capture));
    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.steps, c.steps);
    EXPECT_EQ(probe_.yields, static_cast<int>(c.steps));
    EXPECT_EQ(result.framesRead, c.framesRead);
    // RejectedOnly reads one frame but stores no record, so framesRead and records count different
    // things.
    EXPECT_EQ(result.recordCount, c.records);
    // The export is written once, whatever the count, after the last yield.
    EXPECT_EQ(probe_.exportedCaptures.size(), 1u);
    // Even a run with no records exports once, with a count of 0.
    EXPECT_EQ(probe_.countsAtExport, std::vector<std::uint32_t>{c.records});
    EXPECT_TRUE(result.exportOutcome.written);
    // Progress is known at every yield and reaches the whole file.
    ASSERT_FALSE(probe_.bytesAtYield.empty());
    // On an empty capture the last yield sees 0 bytes read, which matches its size.
    EXPECT_EQ(probe_.bytesAtYield.back(), c.capture.size());
}

const Bytes kBeacon = BeaconFrameBuilder().Kiss();

INSTANTIATE_TEST_SUITE_P(
    Captures, DecodeRunStepTest,
    testing::Values(StepCase{.name = "OneBeacon", .capture = kBeacon, .steps = 2, .framesRead = 1, .records = 1},
                    StepCase{.name = "SkipThenBeacon",
                             .capture = Join({{0x11, 0x22, 0xC0}, kBeacon}),
                             .steps = 3,
                             .framesRead = 1,
                             .records = 1},
                    StepCase{.name = "SharedFend",  // the second beacon is skipped through its FEND
                             .capture = Join({kBeacon, Bytes(kBeacon.begin() + 1, kBeacon.end())}),
                             .steps = 3,
                             .framesRead = 1,
                             .records = 1},
                    StepCase{.name = "RejectedOnly",
                             .capture = BeaconFrameBuilder().Type(9).Kiss(),
                             .steps = 2,
                             .framesRead = 1,
                             .records = 0},
                    StepCase{.name = "EmptyFile", .capture = {}, .steps = 1, .framesRead = 0, .records = 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecodeRunTest, RecordsFollowFileOrder)
{
    const std::string path = WriteCapture(
        "three.kss", Join({BeaconFrameBuilder().S32(29, 100).Kiss(), BeaconFrameBuilder().Type(9).S32(29, 999).Kiss(),
                           BeaconFrameBuilder().S32(29, 200).Kiss(), BeaconFrameBuilder().S32(29, 300).Kiss()}));
    const RunResult result = Run(path);
    ASSERT_EQ(result.recordCount, 3u);
    EXPECT_EQ(result.framesRead, 4u);
    EXPECT_EQ(state_.records.Slot(1).fcpuRtcSeconds, 100);
    EXPECT_EQ(state_.records.Slot(2).fcpuRtcSeconds, 200);
    EXPECT_EQ(state_.records.Slot(3).fcpuRtcSeconds, 300);
}

TEST_F(DecodeRunTest, KeepsEachAcceptedFrameBesideItsRecord)
{
    // The second beacon carries a FEND and a FESC in its content, escaped on the wire: the
    // kept frame holds them unescaped.
    const BeaconFrameBuilder first = BeaconFrameBuilder().S32(29, 100).Bytes(246, {'H', 'i'});
    const BeaconFrameBuilder second = BeaconFrameBuilder().S32(29, 200).Byte(200, 0xC0).Byte(201, 0xDB);
    // The frame is kept as its unescaped content plus the closing FEND byte 0xC0.
    const auto frameOf = [](const BeaconFrameBuilder& frame) {
        Bytes bytes = frame.Content();
        bytes.push_back(0xC0);
        return bytes;
    };
    const auto kept = [](const RawFrameStore& store, std::uint32_t k) {
        const auto frame = store.Find(k);
        return Bytes(frame.begin(), frame.end());
    };
    RawFrameStore store;
    rawFrames_ = &store;
    Run(WriteCapture("two.kss", Join({first.Kiss(), BeaconFrameBuilder().Type(9).Kiss(), second.Kiss()})));
    // Two, not three: the rejected type-9 frame in between is not kept.
    ASSERT_EQ(store.FramesKept(), 2u);
    EXPECT_EQ(kept(store, 1), frameOf(first));
    EXPECT_EQ(kept(store, 2), frameOf(second));

    // A later run replaces record 1's frame; record 2's stays, like its record.
    const BeaconFrameBuilder third = BeaconFrameBuilder().S32(29, 300);
    // This run holds one beacon, so only slot 1's frame changes.
    Run(WriteCapture("one.kss", third.Kiss()));
    EXPECT_EQ(kept(store, 1), frameOf(third));
    EXPECT_EQ(kept(store, 2), frameOf(second));
}

TEST_F(DecodeRunTest, MissingCaptureGivesTheSystemsReasonAndExportsNothing)
{
    // Leaves a count of 1, so the zero checked below is not simply the fixture's starting state.
    Run(WriteCapture("earlier.kss", kBeacon));  // a count from an earlier run
    // Resets the probe so only the failed run's yields and exports are counted.
    probe_ = {};
    const std::string missing = (dir_ / "missing.kss").string();
    const RunResult result = Run(missing);

    EXPECT_EQ(result.outcome, RunOutcome::OpenFailed);
    EXPECT_EQ(result.recordCount, 0u);
    // The fresh TableSink built by Run already zeroed the count before the open failed.
    EXPECT_EQ(state_.records.Count(), 0u);
    EXPECT_EQ(probe_.yields, 0);
    EXPECT_TRUE(probe_.exportedCaptures.empty());
    ASSERT_TRUE(result.openError.has_value());
    EXPECT_EQ(result.openError->number, ENOENT);
    // The description is the system's strerror text for the same errno, not a message of the run's
    // own.
    EXPECT_EQ(result.openError->description, std::strerror(ENOENT));
}

// A long stretch without FEND and a long frame are each one reader step of several blocks:
// the run yields inside them as well, the bytes at each yield never go back, and the
// records are those of a run that never yields.
TEST_F(DecodeRunTest, LongStepsYieldInsideAndDecodeTheSame)
{
    // 3 MiB of 'x' with no FEND until the final byte: one reader step spanning many blocks.
    Bytes gap(3u << 20, 'x');  // twelve of the reader's blocks, skipped through the FEND that ends it
    gap.push_back(0xC0);
    Bytes longFrame(1u << 20, 0x11);  // a frame far past the buffer's 512 slots
    longFrame.insert(longFrame.begin(), 0xC0);
    longFrame.push_back(0xC0);
    const std::string path = WriteCapture(
        "long.kss", Join({BeaconFrameBuilder().S32(29, 100).Kiss(), gap, BeaconFrameBuilder().S32(29, 200).Kiss(),
                          longFrame, BeaconFrameBuilder().S32(29, 300).Kiss()}));

    DecoderState quiet;
    // The overload taking an ExportStep, with an empty yield and an empty export, serves as the
    // reference run with no yields.
    const RunResult unyielded = DecodeRun(quiet, path, {}, ExportStep{});
    const RunResult yielded = Run(path);

    ASSERT_EQ(yielded.recordCount, 3u);
    EXPECT_EQ(unyielded.recordCount, 3u);
    EXPECT_EQ(yielded.steps, unyielded.steps);
    for (std::uint32_t r = 1; r <= 3; ++r) {
        // The yielding run must decode the same clocks as the reference run: 100, 200 and 300.
        EXPECT_EQ(state_.records.Slot(r).fcpuRtcSeconds, quiet.records.Slot(r).fcpuRtcSeconds);
        EXPECT_EQ(state_.records.Slot(r).fcpuRtcSeconds, 100 * r);
    }
    // More yields than steps: the two long steps yielded on the way.
    EXPECT_GT(probe_.yields, static_cast<int>(yielded.steps) + 2 * 3);
    // The byte counts seen at the yields never decrease, including inside long steps.
    EXPECT_TRUE(std::is_sorted(probe_.bytesAtYield.begin(), probe_.bytesAtYield.end()));
}

TEST_F(DecodeRunTest, AbandonedRunClosesWithoutExport)
{
    const std::string path = WriteCapture("two.kss", Join({kBeacon, kBeacon, kBeacon}));
    // Abandons at the second yield: the run stops there with two of the three beacons stored, and
    // no export happens.
    const RunResult result = Run(path, YieldAnswer::Abandon, 2);
    EXPECT_EQ(result.outcome, RunOutcome::Abandoned);
    EXPECT_EQ(probe_.yields, 2);
    EXPECT_EQ(result.recordCount, 2u);
    EXPECT_TRUE(probe_.exportedCaptures.empty());
}

TEST_F(DecodeRunTest, FailingExportIsReportedAndTheRecordsStay)
{
    const std::string path = WriteCapture("one.kss", kBeacon);
    const RunResult result = DecodeRun(
        state_, path, {},
        [](const std::string&, const RecordTable&, const ExportContext&) -> ExportOutcome { throw std::runtime_error("disk on fire"); });
    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.recordCount, 1u);
    EXPECT_FALSE(result.exportOutcome.written);
    EXPECT_EQ(result.exportOutcome.reason, "disk on fire");
}

TEST_F(DecodeRunTest, ReadFailureEndsTheRunAndIsReported)
{
    // Reading the process's own memory from address 0 fails with EIO after a good open.
    const RunResult result = Run("/proc/self/mem");
    // A read error does not change the outcome: the run still completes, reports the errno and
    // exports once.
    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    ASSERT_TRUE(result.readError.has_value());
    EXPECT_EQ(result.readError->number, EIO);
    EXPECT_EQ(probe_.exportedCaptures.size(), 1u);
}

TEST_F(DecodeRunTest, MoreThanAThousandBeaconsAreAllKept)
{
    const std::string path = WriteCapture("long.kss", testsupport::SampleCapture(1500, 11));
    const RunResult result = Run(path);
    ASSERT_EQ(result.recordCount, 1500u);
    EXPECT_EQ(result.beaconFramesLost, 0u);
    // The sample's clock advances 30 s a beacon.
    EXPECT_EQ(state_.records.Slot(1500).fcpuRtcSeconds - state_.records.Slot(1001).fcpuRtcSeconds, 499 * 30);
}

// Writes down every call a run makes to its sink: "N" NextRecord, "D<clock>" RecordDecoded
// with the decoded record's flight computer clock, "F" Finish.
class RecordingSink final : public RecordSink {
public:
    explicit RecordingSink(int room) : room_(room) {}

    TelemetryRecord* NextRecord() override
    {
        calls += "N";
        // Post-decrement: with room 1 the first call gets the record and every later call gets
        // nullptr. All records share one record_ object.
        return room_-- > 0 ? &record_ : nullptr;
    }
    // Reads the clock from record_ at once, since the next NextRecord hands out the same object
    // again.
    void RecordDecoded() override { calls += "D" + std::to_string(record_.fcpuRtcSeconds); }
    ExportOutcome Finish(const std::string& capturePath, const ExportContext&) override
    {
        calls += "F";
        return ExportOutcome{.written = true, .path = capturePath, .reason = {}};
    }

    std::string calls;

private:
    int room_;
    TelemetryRecord record_;
};

struct SinkCase {
    const char* name;
    // An empty vector makes the test open a path that is never written, so the open fails.
    Bytes capture;  // written to capture.kss; empty means no file
    int room;       // records the sink takes
    int abandonAtYield;
    std::string calls;
    std::uint32_t records;
    std::uint64_t lost;
};

// Prints only the case name, so that gtest failure messages do not dump the capture bytes.
void PrintTo(const SinkCase& c, std::ostream* os) { *os << c.name; }

class DecodeRunSinkTest : public DecodeRunTest, public testing::WithParamInterface<SinkCase> {};

TEST_P(DecodeRunSinkTest, HandsEachAcceptedFrameToTheSinkInFileOrder)
{
    const SinkCase& c = GetParam();
    const std::string path =
        c.capture.empty() ? (dir_ / "missing.kss").string() : WriteCapture("capture.kss", c.capture);
    RecordingSink sink(c.room);
    int yields = 0;
    const RunResult result = DecodeRun(
        state_, path, [&] { return ++yields == c.abandonAtYield ? YieldAnswer::Abandon : YieldAnswer::Continue; },
        sink);
    EXPECT_EQ(sink.calls, c.calls);
    EXPECT_EQ(result.recordCount, c.records);
    EXPECT_EQ(result.beaconFramesLost, c.lost);
    // The run writes only to the given sink, so it creates no slot in state_.records.
    EXPECT_EQ(state_.records.SlotsCreated(), 0u);  // the table is not the sink
}

INSTANTIATE_TEST_SUITE_P(
    Captures, DecodeRunSinkTest,
    testing::Values(
        SinkCase{.name = "ThreeBeaconsAndARejectedFrame",
                 .capture = Join({BeaconFrameBuilder().S32(29, 100).Kiss(), BeaconFrameBuilder().Type(9).Kiss(),
                                  BeaconFrameBuilder().S32(29, 200).Kiss(), BeaconFrameBuilder().S32(29, 300).Kiss()}),
                 .room = 10, .abandonAtYield = 0, .calls = "ND100ND200ND300F", .records = 3, .lost = 0},
        SinkCase{.name = "NoBeaconStillFinishes", .capture = BeaconFrameBuilder().Type(9).Kiss(),
                 .room = 10, .abandonAtYield = 0, .calls = "F", .records = 0, .lost = 0},
        SinkCase{.name = "SinkFullLosesTheRest",  // asked once, then never again
                 .capture = Join({BeaconFrameBuilder().S32(29, 1).Kiss(), BeaconFrameBuilder().S32(29, 2).Kiss(),
                                  BeaconFrameBuilder().S32(29, 3).Kiss()}),
                 .room = 1, .abandonAtYield = 0, .calls = "ND1NF", .records = 1, .lost = 2},
        SinkCase{.name = "AbandonedNeverFinishes",
                 .capture = Join({BeaconFrameBuilder().S32(29, 1).Kiss(), BeaconFrameBuilder().S32(29, 2).Kiss()}),
                 .room = 10, .abandonAtYield = 1, .calls = "ND1", .records = 1, .lost = 0},
        SinkCase{.name = "UnopenedCaptureNeverFinishes", .capture = {},
                 .room = 10, .abandonAtYield = 0, .calls = "", .records = 0, .lost = 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecodeRunTest, TableSinkStartsTheCountAtZeroAndExportsTheTable)
{
    Run(WriteCapture("earlier.kss", Join({kBeacon, kBeacon})));
    ASSERT_EQ(state_.records.Count(), 2u);
    std::vector<std::uint32_t> countsAtExport;
    // Built without a raw frame store or frame buffer; the count drops to zero as soon as the sink
    // is constructed, before any run.
    TableSink sink(state_.records, [&](const std::string& capture, const RecordTable& table, const ExportContext&) {
        countsAtExport.push_back(table.Count());
        return ExportOutcome{.written = true, .path = capture, .reason = {}};
    });
    EXPECT_EQ(state_.records.Count(), 0u);
    const RunResult result =
        DecodeRun(state_, WriteCapture("one.kss", BeaconFrameBuilder().S32(29, 77).Kiss()), {}, sink);
    EXPECT_EQ(result.recordCount, 1u);
    EXPECT_EQ(countsAtExport, std::vector<std::uint32_t>{1});
    EXPECT_EQ(state_.records.Slot(1).fcpuRtcSeconds, 77);
    // Slots are reused rather than freed: after the earlier run created two, the one-beacon run
    // overwrites slot 1 and leaves slot 2 as it was.
    EXPECT_EQ(state_.records.SlotsCreated(), 2u);  // slot 2 keeps the earlier record
}

}  // namespace
}  // namespace qav1
