// Decoding a capture while it is being written gives the records of a single decode of
// the finished file; a capture cut short or replaced is noticed.

#include "capture_generator.h"
#include "capture_watch.h"
#include "decode_run.h"
#include "decode_session.h"
#include "frame_builder.h"
#include "record_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using testsupport::BeaconFrameBuilder;
using Bytes = std::vector<std::uint8_t>;

bool SameRecord(const TelemetryRecord& a, const TelemetryRecord& b)
{
    // Bit for bit, so that two NaNs of one decode compare equal.
    return a.fcpuRtcSeconds == b.fcpuRtcSeconds && a.ptbRtcSeconds == b.ptbRtcSeconds &&
           a.resetCount == b.resetCount && ReceptionTime(a) == ReceptionTime(b) && std::memcmp(a.values.data(), b.values.data(), sizeof a.values) == 0;
}

class FollowedRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("followed_run_test_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "pass.kss").string();
        Append({});
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

public:
    void AppendPiece(const Bytes& bytes) const { Append(bytes); }

protected:

    void Append(const Bytes& bytes) const
    {
        std::ofstream file(path_, std::ios::binary | std::ios::app);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path dir_;
    std::string path_;
};

// A pass of beacon frames and other stations' frames, with escaped FENDs and FESCs and
// a pair of FENDs, written in seeded random chunk sizes while the session follows it.
TEST_F(FollowedRunTest, RandomAppendsGiveTheRecordsOfOneDecode)
{
    Bytes capture = testsupport::MixedCapture(300 * 1024, 7);
    const auto stats = testsupport::GenerateMixedCapture(300 * 1024, 7, [](std::span<const std::uint8_t>) {});
    const Bytes escapes = testsupport::KissFrame(BeaconFrameBuilder().Byte(100, 0xC0).Byte(101, 0xDB).Content());
    // A timestamp frame (type byte 09, eight bytes of time, one of them escaped) gives
    // the beacon after it a reception time.
    const Bytes stamp{0xC0, 0x09, 0x00, 0x00, 0x01, 0x87, 0xDB, 0xDC, 0x8C, 0xCA, 0xCD, 0xC0};
    capture.insert(capture.end(), stamp.begin(), stamp.end());
    capture.insert(capture.end(), escapes.begin(), escapes.end());
    capture.push_back(testsupport::kFend);  // an empty frame between two FENDs of its own
    capture.push_back(testsupport::kFend);
    capture.insert(capture.end(), escapes.begin(), escapes.end());
    const std::uint64_t beacons = stats.beaconFrames + 2;

    DecoderState followedState;
    TableSink table(followedState.records, {});
    DecodeSession session(followedState, table);
    ASSERT_FALSE(session.Open(path_, true).has_value());
    std::mt19937 random(4242);
    std::uint32_t lastCount = 0;
    for (std::size_t at = 0; at < capture.size();) {
        const std::size_t size = std::min<std::size_t>(testsupport::Uniform(random, 1, 900), capture.size() - at);
        Append(Bytes(capture.begin() + static_cast<std::ptrdiff_t>(at),
                     capture.begin() + static_cast<std::ptrdiff_t>(at + size)));
        at += size;
        ASSERT_EQ(session.ReadAvailable({}), ReadStop::AwaitingBytes);
        EXPECT_GE(followedState.records.Count(), lastCount);
        lastCount = followedState.records.Count();
        EXPECT_EQ(session.BytesConsumed(), at);
    }
    session.StopFollowing();
    ASSERT_EQ(session.ReadAvailable({}), ReadStop::EndOfCapture);
    session.Close();

    DecoderState wholeState;
    const RunResult whole = DecodeRun(wholeState, path_, {}, {});
    ASSERT_EQ(whole.recordCount, beacons);
    ASSERT_EQ(followedState.records.Count(), beacons);
    EXPECT_EQ(session.Result().recordCount, beacons);
    EXPECT_EQ(session.Result().framesRead, whole.framesRead);
    for (std::uint32_t r = 1; r <= beacons; ++r) {
        EXPECT_TRUE(SameRecord(followedState.records.Slot(r), wholeState.records.Slot(r))) << "record " << r;
    }
    EXPECT_EQ(ReceptionTime(followedState.records.Slot(beacons - 1)), 0x00000187C08CCACDULL);
}

// A beacon frame that has not been closed yet makes no record while it is held; the
// FEND that closes it does, and a frame still open when following stops makes none.
TEST_F(FollowedRunTest, HeldFrameBecomesARecordOnlyWhenClosed)
{
    const Bytes beacon = BeaconFrameBuilder().S32(29, 1234).Kiss();  // FEND, content, FEND
    DecoderState state;
    TableSink table(state.records, {});
    DecodeSession session(state, table);
    ASSERT_FALSE(session.Open(path_, true).has_value());

    Append(Bytes(beacon.begin(), beacon.end() - 1));
    EXPECT_EQ(session.ReadAvailable({}), ReadStop::AwaitingBytes);
    EXPECT_TRUE(session.HoldsOpenFrame());
    EXPECT_EQ(state.records.Count(), 0u);

    Append({testsupport::kFend});
    EXPECT_EQ(session.ReadAvailable({}), ReadStop::AwaitingBytes);
    ASSERT_EQ(state.records.Count(), 1u);
    EXPECT_EQ(state.records.Slot(1).fcpuRtcSeconds, 1234);

    Append(Bytes(beacon.begin(), beacon.end() - 1));  // no closing FEND, ever
    EXPECT_EQ(session.ReadAvailable({}), ReadStop::AwaitingBytes);
    session.StopFollowing();
    EXPECT_EQ(session.ReadAvailable({}), ReadStop::EndOfCapture);
    EXPECT_FALSE(session.HoldsOpenFrame());
    EXPECT_EQ(state.records.Count(), 1u);
    EXPECT_EQ(session.Result().framesRead, 2u);
}

// Where a capture ends when its first reading is finished: the cut between what is read
// then and what the writer appends once following has started.
struct ResumeCase {
    const char* name;
    std::size_t (*cut)(const Bytes& first, const Bytes& second);  // bytes of the whole before the cut
    Bytes noise;  // other bytes between the two beacons, without a FEND
};

Bytes SecondBeacon() { return BeaconFrameBuilder().S32(29, 2).Byte(100, 0xC0).Byte(101, 0xDB).Kiss(); }

class ResumedReadingTest : public FollowedRunTest, public testing::WithParamInterface<ResumeCase> {};

// A reading finished with its capture kept open goes on following from where it ended:
// the frame, escape or run of other bytes that the end cut is taken up again, and the
// records, frames and steps are those of one plain reading of the finished capture.
TEST_P(ResumedReadingTest, FinishedReadingGoesOnWhereItEnded)
{
    const Bytes first = BeaconFrameBuilder().S32(29, 1).Kiss();
    Bytes whole = first;
    whole.insert(whole.end(), GetParam().noise.begin(), GetParam().noise.end());
    if (!GetParam().noise.empty()) whole.push_back(testsupport::kFend);  // ends the other bytes
    const Bytes second = SecondBeacon();
    whole.insert(whole.end(), second.begin(), second.end());
    const auto cut = static_cast<std::ptrdiff_t>(GetParam().cut(first, second) + GetParam().noise.size());
    Append(Bytes(whole.begin(), whole.begin() + cut));

    DecoderState state;
    TableSink table(state.records, {});
    DecodeSession session(state, table);
    ASSERT_FALSE(session.Open(path_, false).has_value());
    const RunResult finished = session.Finish({}, AfterFinish::KeepOpen);
    EXPECT_EQ(finished.outcome, RunOutcome::Completed);
    EXPECT_EQ(finished.recordCount, cut >= std::ssize(first) ? 1u : 0u);
    ASSERT_TRUE(session.ResumeFollowing());
    EXPECT_FALSE(session.ResumeFollowing());  // it follows already

    Append(Bytes(whole.begin() + cut, whole.end()));
    EXPECT_EQ(session.ReadAvailable({}), ReadStop::AwaitingBytes);
    session.StopFollowing();
    EXPECT_EQ(session.ReadAvailable({}), ReadStop::EndOfCapture);

    DecoderState plainState;
    const RunResult plain = DecodeRun(plainState, path_, {}, {}, {});
    ASSERT_EQ(plain.recordCount, 2u);
    ASSERT_EQ(state.records.Count(), 2u);
    EXPECT_EQ(session.Result().recordCount, 2u);
    EXPECT_EQ(session.Result().framesRead, plain.framesRead);
    EXPECT_EQ(session.Result().steps, plain.steps);
    for (std::uint32_t r = 1; r <= 2; ++r) {
        EXPECT_TRUE(SameRecord(state.records.Slot(r), plainState.records.Slot(r))) << "record " << r;
    }
    session.Close();
    EXPECT_FALSE(session.ResumeFollowing());
}

std::size_t AfterFirstEscape(const Bytes& first, const Bytes& second)
{
    const auto escape = std::find(second.begin() + 1, second.end(), std::uint8_t{0xDB});
    return first.size() + static_cast<std::size_t>(escape - second.begin()) + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ResumedReadingTest,
    testing::Values(
        ResumeCase{.name = "NothingReadYet", .cut = [](const Bytes&, const Bytes&) { return std::size_t{0}; }, .noise = {}},
        ResumeCase{.name = "BetweenFrames", .cut = [](const Bytes& first, const Bytes&) { return first.size(); }, .noise = {}},
        ResumeCase{.name = "InsideAFrame",
                   .cut = [](const Bytes& first, const Bytes&) { return first.size() + 150; },
                   .noise = {}},
        ResumeCase{.name = "RightAfterAnEscape", .cut = AfterFirstEscape, .noise = {}},
        ResumeCase{.name = "InsideOtherBytes",
                   // all five read, not yet the FEND that ends them
                   .cut = [](const Bytes& first, const Bytes&) { return first.size(); },
                   .noise = {1, 2, 3, 4, 5}}),
    [](const testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

// A stop that appends one piece of the capture at each wait, as a writer between two
// looks would, and asks to finish once every piece is written.
class AppendingStop final : public FollowStop {
public:
    AppendingStop(FollowedRunTest& test, std::vector<Bytes> pieces, bool askToStop)
        : test_(test), pieces_(std::move(pieces)), askToStop_(askToStop)
    {
    }
    bool WaitForRequest(std::chrono::milliseconds /*atMost*/) override
    {
        ++waits;
        if (next_ < pieces_.size()) {
            test_.AppendPiece(pieces_[next_++]);
            return false;
        }
        return askToStop_;
    }
    int waits = 0;

private:
    FollowedRunTest& test_;
    std::vector<Bytes> pieces_;
    std::size_t next_ = 0;
    bool askToStop_;
};

// The loop of a front-end that waits between looks: every piece appended while it waits
// is decoded, a request ends it, and a frame still open then is judged as the end of the
// file judges it; the sink's export comes last.
TEST_F(FollowedRunTest, FollowUntilStoppedReadsEveryPieceThenFinishes)
{
    const Bytes beacon = BeaconFrameBuilder().S32(29, 1).Kiss();
    const Bytes second = BeaconFrameBuilder().S32(29, 2).Kiss();
    AppendingStop stop(*this,
                       {Bytes(beacon.begin(), beacon.begin() + 100), Bytes(beacon.begin() + 100, beacon.end()), second,
                        Bytes(beacon.begin(), beacon.end() - 1)},  // the last one never closed
                       true);
    DecoderState state;
    int exports = 0;
    TableSink table(state.records, [&exports](const std::string&, const RecordTable& records, const ExportContext&) {
        ++exports;
        return ExportOutcome{.written = records.Count() == 2, .path = "x", .reason = {}};
    });
    DecodeSession session(state, table);
    ASSERT_FALSE(session.Open(path_, true).has_value());
    FollowEnd ended;
    const RunResult result = FollowUntilStopped(session, {}, stop, FollowPace{}, ended);
    EXPECT_EQ(stop.waits, 5);  // four pieces, then the request
    EXPECT_EQ(ended.state, FollowState::Growing);
    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.recordCount, 2u);
    EXPECT_EQ(result.framesRead, 3u);  // the open one is read, and rejected, at the end
    ASSERT_EQ(state.records.Count(), 2u);
    EXPECT_EQ(state.records.Slot(2).fcpuRtcSeconds, 2);
    EXPECT_EQ(exports, 1);
    EXPECT_TRUE(result.exportOutcome.written);
}

// Without a request, the idle time ends the following; a capture cut short ends it at
// the next look, and says so.
TEST_F(FollowedRunTest, FollowUntilStoppedEndsOnIdleTimeAndOnAChangedCapture)
{
    DecoderState state;
    TableSink table(state.records, {});
    {
        AppendingStop never(*this, {BeaconFrameBuilder().Kiss()}, false);
        DecodeSession session(state, table);
        ASSERT_FALSE(session.Open(path_, true).has_value());
        FollowEnd ended;
        const RunResult result =
            FollowUntilStopped(session, {}, never, FollowPace{.pollInterval{}, .idleExitSeconds = 0.0}, ended);
        EXPECT_EQ(ended.state, FollowState::Growing);
        EXPECT_EQ(never.waits, 0);  // idle at once: no wait at all
        EXPECT_EQ(result.recordCount, 0u);
    }
    AppendingStop cutter(*this, {}, false);
    DecodeSession session(state, table);
    Append(BeaconFrameBuilder().Kiss());
    ASSERT_FALSE(session.Open(path_, true).has_value());
    ASSERT_EQ(session.Look({}), FollowState::Growing);
    std::filesystem::resize_file(path_, 10);
    FollowEnd ended;
    const RunResult result = FollowUntilStopped(session, {}, cutter, FollowPace{}, ended);
    EXPECT_EQ(ended.state, FollowState::Changed);
    EXPECT_EQ(ended.change, CaptureChange::Shrunk);
    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.recordCount, 1u);
}

struct ChangeCase {
    const char* name;
    std::function<void(const std::string& path)> change;
    CaptureChange expected;
};

class CaptureWatchTest : public FollowedRunTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(CaptureWatchTest, TellsWhatBecameOfTheCapture)
{
    Append(BeaconFrameBuilder().Kiss());
    CaptureWatch watch(path_);
    const auto bytesRead = std::filesystem::file_size(path_);
    EXPECT_EQ(watch.Check(bytesRead), CaptureChange::None);
    GetParam().change(path_);
    EXPECT_EQ(watch.Check(bytesRead), GetParam().expected);
}

void WriteNewFile(const std::string& path, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << std::string(size, 'x');
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CaptureWatchTest,
    testing::Values(
        ChangeCase{.name = "Grown",
                   .change = [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; },
                   .expected = CaptureChange::None},
        ChangeCase{.name = "Truncated",
                   .change = [](const std::string& path) { std::filesystem::resize_file(path, 10); },
                   .expected = CaptureChange::Shrunk},
        ChangeCase{.name = "ReplacedByRename",
                   .change =
                       [](const std::string& path) {
                           WriteNewFile(path + ".new", 1000);
                           std::filesystem::rename(path + ".new", path);
                       },
                   .expected = CaptureChange::Replaced},
        ChangeCase{.name = "Removed",
                   .change = [](const std::string& path) { std::filesystem::remove(path); },
                   .expected = CaptureChange::Replaced}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
