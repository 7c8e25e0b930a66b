// Faulty captures through the whole run and the real export: each row names the fault and
// the outcome it must have. A fault gives a clear error or a complete result, and nothing is
// lost: the capture is never changed, and no export or stray file appears where none belongs.
#include "csv_export.h"
#include "decode_run.h"
#include "user_message.h"

#include "capture_generator.h"
#include "frame_builder.h"
#include "fault_scene.h"
#include "test_locales.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

using faults::Bytes;
using faults::FaultScene;
using testsupport::BeaconFrameBuilder;

// Three beacon frames, each between its own pair of FENDs.
Bytes ThreeBeacons()
{
    Bytes capture;
    for (int r = 0; r < 3; ++r) testsupport::Append(capture, BeaconFrameBuilder().S32(29, 1000 + r).Kiss());
    return capture;
}

// Seeded random bytes; with noFend, every FEND is replaced so the bytes end inside one skip.
Bytes Garbage(std::size_t size, std::uint32_t seed, bool noFend)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(testsupport::Uniform(random, 0, 255));
        if (noFend && byte == testsupport::kFend) byte = 0x11;
    }
    return bytes;
}

// Writes bytes into a FIFO from another thread, in small pieces with pauses, as a terminal
// node controller would hand them over. The writer waits at most ten seconds for a reader,
// so a reader that never comes fails the test instead of hanging it.
void FeedFifo(const std::string& path, Bytes bytes)
{
    int fd = -1;
    for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    constexpr std::size_t kPiece = 97;  // frames cross many pieces
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::size_t size = std::min(kPiece, bytes.size() - at);
        if (::write(fd, bytes.data() + at, size) != static_cast<ssize_t>(size)) break;
        if (at % (kPiece * 8) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
}

struct CaptureFaultCase {
    const char* name;
    // Lays out the scene in its folder and returns the capture path given to the run.
    std::string (*make)(FaultScene& scene);
    RunOutcome outcome;
    int openError = 0;           // OpenFailed: the error number the "Open Error" shows
    std::uint32_t records = 0;   // Completed: the records decoded
};

void PrintTo(const CaptureFaultCase& c, std::ostream* os) { *os << c.name; }

class CaptureFaultTest : public testing::TestWithParam<CaptureFaultCase> {};

TEST_P(CaptureFaultTest, EndsWithAClearOutcomeAndLosesNothing)
{
    const CaptureFaultCase& c = GetParam();
    FaultScene scene;
    const std::string capture = c.make(scene);
    // A regular file is compared before and after; a FIFO can be read only once.
    const bool captureIsFile = std::filesystem::is_regular_file(capture);
    const Bytes captureBefore = captureIsFile ? faults::ReadBytes(capture) : Bytes{};
    const std::vector<std::string> filesBefore = scene.Listing();

    DecoderState state;
    const RunResult result = DecodeRun(state, capture, [] { return YieldAnswer::Continue; },
                                       MakeCsvExportStep(testsupport::FixedLocale(u',')));
    scene.JoinHelpers();

    ASSERT_EQ(result.outcome, c.outcome);
    EXPECT_FALSE(result.readError.has_value());
    if (c.outcome == RunOutcome::OpenFailed) {
        ASSERT_TRUE(result.openError.has_value());
        // The window's box ends its lines with CR LF, the command line with LF.
        const UserMessage box = OpenErrorMessage(capture, *result.openError);
        EXPECT_EQ(box.icon, UserMessage::Icon::Critical);
        EXPECT_EQ(box.caption, "Open Error");
        EXPECT_EQ(box.text, "The following error with " + capture + " occured: \r\nError # " +
                                std::to_string(c.openError) + "\r\n" + std::strerror(c.openError));
        EXPECT_EQ(OpenErrorMessage(capture, *result.openError, "\n").text,
                  "The following error with " + capture + " occured: \nError # " + std::to_string(c.openError) +
                      "\n" + std::strerror(c.openError));
        EXPECT_EQ(result.recordCount, 0u);
        EXPECT_EQ(scene.Listing(), filesBefore) << "a failed open must create nothing";
        return;
    }

    EXPECT_FALSE(result.openError.has_value());
    EXPECT_EQ(result.recordCount, c.records);
    ASSERT_TRUE(result.exportOutcome.written) << result.exportOutcome.reason;
    const std::string exported = faults::ReadText(result.exportOutcome.path);
    EXPECT_TRUE(exported.starts_with("FCPU_Time;Error Status       ;"));
    EXPECT_EQ(faults::CountLines(exported), c.records + 1);
    if (captureIsFile) {
        EXPECT_EQ(faults::ReadBytes(capture), captureBefore) << "the capture was changed";
    }
    // The capture and its export, no temporary file left behind.
    std::vector<std::string> expected = filesBefore;
    expected.push_back("pass1.csv");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scene.Listing(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureFaultTest,
    testing::Values(
        CaptureFaultCase{.name = "EmptyFile",
                         .make = [](FaultScene& s) { return s.Write("pass1.kss", {}); },
                         .outcome = RunOutcome::Completed,
                         .records = 0},
        CaptureFaultCase{.name = "Folder",
                         .make = [](FaultScene& s) { return s.Folder("pass1.kss"); },
                         .outcome = RunOutcome::OpenFailed,
                         .openError = EISDIR},
        CaptureFaultCase{.name = "PathThatDoesNotExist",
                         .make = [](FaultScene& s) { return s.Path("pass1.kss"); },
                         .outcome = RunOutcome::OpenFailed,
                         .openError = ENOENT},
        CaptureFaultCase{.name = "PathThroughAFile",
                         .make = [](FaultScene& s) { return s.Write("pass0.kss", ThreeBeacons()) + "/pass1.kss"; },
                         .outcome = RunOutcome::OpenFailed,
                         .openError = ENOTDIR},
        CaptureFaultCase{.name = "LastFrameLacksItsClosingFend",
                         .make =
                             [](FaultScene& s) {
                                 Bytes capture = ThreeBeacons();
                                 capture.pop_back();
                                 return s.Write("pass1.kss", capture);
                             },
                         .outcome = RunOutcome::Completed,
                         .records = 2},
        CaptureFaultCase{.name = "LastFrameCutInTheMiddle",
                         .make =
                             [](FaultScene& s) {
                                 Bytes capture = ThreeBeacons();
                                 capture.resize(capture.size() - 120);
                                 return s.Write("pass1.kss", capture);
                             },
                         .outcome = RunOutcome::Completed,
                         .records = 2},
        CaptureFaultCase{.name = "Fifo",
                         .make =
                             [](FaultScene& s) {
                                 const std::string path = s.Path("pass1.kss");
                                 if (::mkfifo(path.c_str(), 0600) != 0) return std::string("mkfifo failed");
                                 s.StartHelper([path] { FeedFifo(path, testsupport::SampleCapture(40, 7)); });
                                 return path;
                             },
                         .outcome = RunOutcome::Completed,
                         .records = 40},
        CaptureFaultCase{.name = "RandomGarbage",
                         .make = [](FaultScene& s) { return s.Write("pass1.kss", Garbage(1 << 20, 2024, false)); },
                         .outcome = RunOutcome::Completed,
                         .records = 0},
        CaptureFaultCase{.name = "GarbageInFrontOfBeacons",
                         .make =
                             [](FaultScene& s) {
                                 // The garbage ends inside a skip, which the FEND after it closes.
                                 Bytes capture = Garbage(64 * 1024, 77, true);
                                 capture.push_back(testsupport::kFend);
                                 testsupport::Append(capture, ThreeBeacons());
                                 return s.Write("pass1.kss", capture);
                             },
                         .outcome = RunOutcome::Completed,
                         .records = 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Two runs in a row on one state, the second on a fault: the records of the first are
// replaced by the second's (none), and its export is the header alone.
TEST(CaptureFaultSequenceTest, FaultyCaptureAfterAGoodOneLeavesNoStaleRecordsCounted)
{
    FaultScene scene;
    DecoderState state;
    const ExportStep exportStep = MakeCsvExportStep(testsupport::FixedLocale(u','));
    const RunResult good = DecodeRun(state, scene.Write("good.kss", ThreeBeacons()), {}, exportStep);
    ASSERT_EQ(good.recordCount, 3u);

    const RunResult empty = DecodeRun(state, scene.Write("pass1.kss", {}), {}, exportStep);
    EXPECT_EQ(empty.recordCount, 0u);
    EXPECT_EQ(state.records.Count(), 0u);
    EXPECT_EQ(faults::CountLines(faults::ReadText(scene.Path("pass1.csv"))), 1u);

    const RunResult missing = DecodeRun(state, scene.Path("gone.kss"), {}, exportStep);
    EXPECT_EQ(missing.outcome, RunOutcome::OpenFailed);
    EXPECT_EQ(state.records.Count(), 0u);
    // The first capture's export is untouched by the later runs.
    EXPECT_EQ(faults::CountLines(faults::ReadText(scene.Path("good.csv"))), 4u);
}

}  // namespace
}  // namespace qav1
