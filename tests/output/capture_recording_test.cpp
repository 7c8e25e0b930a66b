// The recording of a live link: made only as a new file or continuing a capture, locked
// while it is written, and counting the bytes that reached the file.
#include "capture_recording.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qav1 {
namespace {

namespace fs = std::filesystem;

using namespace std::string_literals;

// The literal is split after \x00 because 'e' is a hex digit and would otherwise extend the
// escape. The s suffix keeps the zero byte inside the std::string.
const std::string kEarlier = "\xC0\x00" "earlier frame\xC0"s;
const std::string kReceived = "\xC0\x00" "received\xC0"s;

// Reads the whole file as bytes. A missing file reads as an empty string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Creates the file or truncates it to the given bytes.
void WriteAll(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Views the string's bytes without copying, so the span is valid only while text lives and is not
// changed.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class CaptureRecordingTest : public testing::Test {
protected:
    // Each test gets a folder named by process id and test name, so parallel runs do not share
    // one. Leftovers from an earlier run are removed first.
    CaptureRecordingTest()
    {
        dir_ = fs::temp_directory_path() / ("qav1-recording-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~CaptureRecordingTest() override { fs::remove_all(dir_); }
    std::string Path() const { return (dir_ / "rec.kss").string(); }

    fs::path dir_;
};

// What lies at the path before Open is called.
enum class Laid { Nothing, Empty, Capture, Text, WriteProtectedCapture };

struct StartCase {
    const char* name;
    Laid laid;
    CaptureRecording::Start start;
    const char* reasonPart;  // "" when the recording opens
    std::string after;       // the file after kReceived was recorded, or as it was laid when refused
};

// NewFile accepts only a missing or empty file. Continue appends to an earlier capture and refuses
// text and a write-protected file. Each refused case checks that the file is still as it was laid.
TEST_F(CaptureRecordingTest, MakesANewFileOrContinuesACaptureAndLeavesEverythingElse)
{
    using Start = CaptureRecording::Start;
    const StartCase cases[] = {
        {"NewName", Laid::Nothing, Start::NewFile, "", kReceived},
        {"NewOverAnEmptyFile", Laid::Empty, Start::NewFile, "", kReceived},
        {"NewOverACapture", Laid::Capture, Start::NewFile, "already exists and is left as it is", kEarlier},
        {"NewOverText", Laid::Text, Start::NewFile, "already exists and is left as it is", "notes\n"},
        {"NewOverWriteProtected", Laid::WriteProtectedCapture, Start::NewFile, "already exists", kEarlier},
        {"ContinueNothing", Laid::Nothing, Start::Continue, "", kReceived},
        {"ContinueEmpty", Laid::Empty, Start::Continue, "", kReceived},
        {"ContinueACapture", Laid::Capture, Start::Continue, "", kEarlier + kReceived},
        {"ContinueText", Laid::Text, Start::Continue, "not an earlier recording", "notes\n"},
        {"ContinueWriteProtected", Laid::WriteProtectedCapture, Start::Continue, "is write-protected", kEarlier},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so each case starts from its own laid file.
        fs::remove(Path());
        switch (c.laid) {
        case Laid::Nothing: break;
        case Laid::Empty: WriteAll(Path(), ""); break;
        case Laid::Capture: WriteAll(Path(), kEarlier); break;
        case Laid::Text: WriteAll(Path(), "notes\n"); break;
        case Laid::WriteProtectedCapture:
            WriteAll(Path(), kEarlier);
            ::chmod(Path().c_str(), 0444);
            break;
        }
        CaptureRecording recording;
        const bool opened = recording.Open(Path(), c.start);
        // An empty reasonPart means the case expects Open to succeed.
        if (*c.reasonPart != '\0') {
            EXPECT_FALSE(opened);
            EXPECT_NE(recording.Failure().find(c.reasonPart), std::string::npos) << recording.Failure();
        } else {
            ASSERT_TRUE(opened) << recording.Failure();
            EXPECT_TRUE(recording.Write(Bytes(kReceived)));
            EXPECT_TRUE(recording.Close()) << recording.Failure();
            // Counts only this run's bytes: ContinueACapture still expects kReceived.size(), not
            // the size with kEarlier added.
            EXPECT_EQ(recording.BytesWritten(), kReceived.size());
        }
        EXPECT_EQ(ReadAll(Path()), c.after);
        ::chmod(Path().c_str(), 0644);
    }
}

// While the first recorder holds the file, a second is refused and the first can still write.
// After Close, a later Continue opens, so the hold ends with Close.
TEST_F(CaptureRecordingTest, SecondRecorderIsRefusedAndTheFirstGoesOn)
{
    CaptureRecording first;
    ASSERT_TRUE(first.Open(Path()));
    ASSERT_TRUE(first.Write(Bytes(kEarlier)));
    CaptureRecording second;
    EXPECT_FALSE(second.Open(Path(), CaptureRecording::Start::Continue));
    EXPECT_NE(second.Failure().find("is being written by another run of the program"), std::string::npos)
        << second.Failure();
    EXPECT_TRUE(first.Write(Bytes(kReceived)));
    EXPECT_TRUE(first.Close());
    EXPECT_EQ(ReadAll(Path()), kEarlier + kReceived);
    // Once the first has finished, the recording may be continued.
    CaptureRecording later;
    EXPECT_TRUE(later.Open(Path(), CaptureRecording::Start::Continue)) << later.Failure();
}

// Drop before any byte is written removes a file that Open made, but leaves a continued file with
// its earlier bytes.
TEST_F(CaptureRecordingTest, DroppedBeforeAByteLeavesNoNewFileAndAContinuedOneAsItWas)
{
    CaptureRecording made;
    ASSERT_TRUE(made.Open(Path()));
    made.Drop();
    EXPECT_FALSE(fs::exists(Path()));

    WriteAll(Path(), kEarlier);
    CaptureRecording continued;
    ASSERT_TRUE(continued.Open(Path(), CaptureRecording::Start::Continue));
    continued.Drop();
    EXPECT_EQ(ReadAll(Path()), kEarlier);
}

// Writes past 4 KiB fail (EFBIG), as on a full disk: the count is what the file holds,
// the piece of the write that went in included, and the reason is the system's.
TEST_F(CaptureRecordingTest, FailedWriteCountsTheBytesInTheFile)
{
    CaptureRecording recording;
    ASSERT_TRUE(recording.Open(Path()));
    const std::string block(3000, '\x55');
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored, so writing past the limit makes write fail with EFBIG instead of ending
    // the process.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 4096 bytes: the first 3000-byte block fits, and the second has room for only 1096 more.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool firstWritten = recording.Write(Bytes(block));
    const bool secondWritten = recording.Write(Bytes(block));
    // The limit and the handler are restored straight after the writes, so Close, the checks and
    // later tests are not held to 4 KiB.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_TRUE(firstWritten);
    EXPECT_FALSE(secondWritten);
    EXPECT_EQ(recording.Failure(), std::strerror(EFBIG));
    // 3000 + 1096 = 4096: the part of the failed write that reached the file is counted.
    EXPECT_EQ(recording.BytesWritten(), 4096u);
    // Close still reports failure after the failed write.
    EXPECT_FALSE(recording.Close());
    EXPECT_EQ(fs::file_size(Path()), 4096u);
}

}  // namespace
}  // namespace qav1
