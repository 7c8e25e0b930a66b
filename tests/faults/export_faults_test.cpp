// Export faults that the export's own tests leave out: a folder in which nothing can be
// created, and an export name taken by a pipe. The run must report an export it could not
// write, keep its records, and leave an earlier export byte for byte as it was.
#include "csv_export.h"
#include "decode_run.h"

#include "capture_generator.h"
#include "frame_builder.h"
#include "fault_scene.h"
#include "test_locales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/mount.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {
namespace {

using faults::Bytes;
using faults::FaultScene;

// Makes a folder read-only for every process, root included, for as long as it lives. Root
// ignores permission bits, so the folder gets the immutable attribute, which binds root as
// well; where the file system or the process's capabilities refuse that, a normal user's
// folder gets mode 0555. Real() says whether creating a file there now actually fails.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder)
    {
        if (SetImmutable(true)) {
            how_ = "immutable attribute";
        } else if (::geteuid() != 0 && ::chmod(folder_.c_str(), 0555) == 0) {
            how_ = "mode 0555";
            chmodded_ = true;
        }
    }
    ~ReadOnlyFolder()
    {
        if (how_ == "immutable attribute") SetImmutable(false);
        if (chmodded_) ::chmod(folder_.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Real() const
    {
        if (how_.empty()) return false;
        const std::filesystem::path probe = folder_ / ".probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    const std::string& How() const { return how_; }

private:
    bool SetImmutable(bool on) const
    {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path folder_;
    std::string how_;
    bool chmodded_ = false;
};

struct ReadOnlyCase {
    const char* name;
    int beaconFrames;  // 0: the run's ContinueOnFailure mode stays off
    bool earlierExport;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyFolderTest : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFolderTest, ExportIsReportedNotWrittenAndNothingChanges)
{
    const ReadOnlyCase& c = GetParam();
    FaultScene scene;
    const std::string capture =
        scene.Write("pass1.kss", c.beaconFrames > 0 ? testsupport::SampleCapture(c.beaconFrames, 3)
                                                    : testsupport::BeaconFrameBuilder().Type(9).Kiss());
    const std::string earlier = CsvHeaderLine() + "an earlier record;\r\n";
    if (c.earlierExport) scene.Write("pass1.csv", Bytes(earlier.begin(), earlier.end()));
    const std::vector<std::string> filesBefore = scene.Listing();
    const Bytes captureBefore = faults::ReadBytes(capture);

    RunResult result;
    {
        const ReadOnlyFolder readOnly(scene.Dir());
        if (!readOnly.Real()) {
            GTEST_SKIP() << "cannot make " << scene.Dir()
                         << " read-only here: the immutable attribute is refused (no CAP_LINUX_IMMUTABLE, or a "
                            "file system without it) and permission bits do not bind root";
        }
        DecoderState state;
        result = DecodeRun(state, capture, {}, MakeCsvExportStep(testsupport::FixedLocale(u',')));
        EXPECT_EQ(state.records.Count(), static_cast<std::uint32_t>(c.beaconFrames)) << readOnly.How();
    }

    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.recordCount, static_cast<std::uint32_t>(c.beaconFrames));
    EXPECT_FALSE(result.exportOutcome.written);
    EXPECT_EQ(result.exportOutcome.path, scene.Path("pass1.csv"));
    EXPECT_FALSE(result.exportOutcome.reason.empty());
    EXPECT_EQ(scene.Listing(), filesBefore);
    EXPECT_EQ(faults::ReadBytes(capture), captureBefore);
    if (c.earlierExport) {
        EXPECT_EQ(faults::ReadText(scene.Path("pass1.csv")), earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, ReadOnlyFolderTest,
    testing::Values(ReadOnlyCase{.name = "BeaconsAndAnEarlierExport", .beaconFrames = 12, .earlierExport = true},
                    ReadOnlyCase{.name = "BeaconsAndNoExportYet", .beaconFrames = 12, .earlierExport = false},
                    ReadOnlyCase{.name = "NoBeaconsAndAnEarlierExport", .beaconFrames = 0, .earlierExport = true}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO at the export's name. At the name derived from the capture's it is refused whether
// or not a process reads it, and nothing goes into it; at a name the user gave (--output) the
// export goes into the pipe when a process reads it, and is refused at once when none does,
// instead of blocking the run for ever.
struct FifoCase {
    const char* name;
    bool userNamed;
    bool reader;
    const char* reason;  // "" when written
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.name; }

class ExportFifoTest : public testing::TestWithParam<FifoCase> {};

TEST_P(ExportFifoTest, PipeIsWrittenOnlyWhenTheUserNamedItAndAProcessReadsIt)
{
    const FifoCase& c = GetParam();
    FaultScene scene;
    const std::string capture = scene.Write("pass1.kss", testsupport::SampleCapture(3, 5));
    const std::string pipe = scene.Path("pass1.csv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader opened without waiting; the export of three records fits the pipe's buffer.
    const int reader = c.reader ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ASSERT_EQ(reader >= 0, c.reader);

    const RenderLocale locale = testsupport::FixedLocale(u',');
    const ExportStep toNamedPath = [&](const std::string& capturePath, const RecordTable& table,
                                       const ExportContext& context) {
        return WriteCsvExportFile(pipe, capturePath, table, locale, context);
    };
    DecoderState state;
    const RunResult result =
        DecodeRun(state, capture, {}, c.userNamed ? toNamedPath : MakeCsvExportStep(locale));
    EXPECT_EQ(result.recordCount, 3u);

    std::string received;
    if (reader >= 0) {
        char chunk[4096];
        for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<std::size_t>(got));
        ::close(reader);
    }
    if (std::string(c.reason).empty()) {
        EXPECT_TRUE(result.exportOutcome.written) << result.exportOutcome.reason;
        EXPECT_EQ(faults::CountLines(received), 4u);
        EXPECT_TRUE(received.starts_with("FCPU_Time;"));
    } else {
        EXPECT_FALSE(result.exportOutcome.written);
        EXPECT_EQ(result.exportOutcome.reason, c.reason);
        EXPECT_EQ(received, "");
    }
    struct stat after {};
    ASSERT_EQ(::lstat(pipe.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode)) << "the pipe was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, ExportFifoTest,
    testing::Values(FifoCase{"DerivedNameWithAReader", false, true,
                             "pass1.csv is a pipe; the export is written only as a regular file"},
                    FifoCase{"DerivedNameWithoutAReader", false, false,
                             "pass1.csv is a pipe; the export is written only as a regular file"},
                    FifoCase{"UserNamedWithAReader", true, true, ""},
                    FifoCase{"UserNamedWithoutAReader", true, false, "no process reads the pipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// What stands at the export name derived from the capture's, and what a run must leave
// there: a link is never followed (its target, even a device, stays untouched and no target
// is created), a file that is not an earlier export is never replaced, and a full file
// system is reported in the system's words with the earlier export kept.
enum class AtExportName { LinkToFile, DanglingLink, LinkToDevice, UsersOwnFile, EarlierExportOnAFullDisk };

struct DerivedNameCase {
    const char* name;
    AtExportName standing;
    const char* reason;
};

void PrintTo(const DerivedNameCase& c, std::ostream* os) { *os << c.name; }

// A tiny file system of its own for the case, where the process may mount one.
class TinyFileSystem {
public:
    explicit TinyFileSystem(const std::filesystem::path& at) : at_(at)
    {
        std::filesystem::create_directories(at_);
        mounted_ = ::mount("qav1-test", at_.c_str(), "tmpfs", 0, "size=64k") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~TinyFileSystem()
    {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

class DerivedExportNameTest : public testing::TestWithParam<DerivedNameCase> {};

TEST_P(DerivedExportNameTest, RunLeavesWhatStandsThereAndSaysWhy)
{
    const DerivedNameCase& c = GetParam();
    FaultScene scene;
    const std::string victim = scene.Write("precious.txt", Bytes{'m', 'i', 'n', 'e', '\n'});
    std::string folder = scene.Dir().string();
    std::unique_ptr<TinyFileSystem> tiny;
    if (c.standing == AtExportName::EarlierExportOnAFullDisk) {
        tiny = std::make_unique<TinyFileSystem>(scene.Dir() / "tiny");
        if (!tiny->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tiny->Why();
        folder = (scene.Dir() / "tiny").string();
    }
    // 100 beacon frames: a capture of about 30 KB and an export of about 80 KB.
    const std::string capture = folder + "/station.2024-05-01.kss";
    {
        const Bytes bytes = testsupport::SampleCapture(100, 7);
        std::ofstream(capture, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    }
    const std::string exportPath = folder + "/station.csv";
    const std::string earlier = CsvHeaderLine() + "an earlier record;\r\n";
    switch (c.standing) {
    case AtExportName::LinkToFile:
        ASSERT_EQ(::symlink(victim.c_str(), exportPath.c_str()), 0);
        break;
    case AtExportName::DanglingLink:
        ASSERT_EQ(::symlink((folder + "/created-by-the-link.txt").c_str(), exportPath.c_str()), 0);
        break;
    case AtExportName::LinkToDevice:
        ASSERT_EQ(::symlink("/dev/full", exportPath.c_str()), 0);
        break;
    case AtExportName::UsersOwnFile:
        std::filesystem::copy_file(victim, exportPath);
        break;
    case AtExportName::EarlierExportOnAFullDisk:
        std::ofstream(exportPath, std::ios::binary) << earlier;
        break;
    }
    const std::vector<std::string> before = scene.Listing();

    DecoderState state;
    const RunResult result = DecodeRun(state, capture, {}, MakeCsvExportStep(testsupport::FixedLocale(u',')));

    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.recordCount, 100u);
    EXPECT_FALSE(result.exportOutcome.written);
    EXPECT_EQ(result.exportOutcome.path, exportPath);
    EXPECT_EQ(result.exportOutcome.reason, c.reason);
    EXPECT_EQ(scene.Listing(), before);
    EXPECT_EQ(faults::ReadText(victim), "mine\n");
    if (c.standing == AtExportName::EarlierExportOnAFullDisk) {
        EXPECT_EQ(faults::ReadText(exportPath), earlier);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"station.2024-05-01.kss", "station.csv"}));
    }
    if (c.standing == AtExportName::UsersOwnFile) {
        EXPECT_EQ(faults::ReadText(exportPath), "mine\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, DerivedExportNameTest,
    testing::Values(
        DerivedNameCase{"LinkToAFile", AtExportName::LinkToFile,
                        "station.csv is a symbolic link; the export is written only as a regular file"},
        DerivedNameCase{"DanglingLink", AtExportName::DanglingLink,
                        "station.csv is a symbolic link; the export is written only as a regular file"},
        DerivedNameCase{"LinkToADevice", AtExportName::LinkToDevice,
                        "station.csv is a symbolic link; the export is written only as a regular file"},
        DerivedNameCase{"UsersOwnFile", AtExportName::UsersOwnFile,
                        "a file that is not an earlier export of this program stands there; it is left as it is"},
        DerivedNameCase{"FullFileSystem", AtExportName::EarlierExportOnAFullDisk, "No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
