// What SaveFile does with each thing that can stand at the name it is given: one row per
// thing and kind of name, with what must be at the name (and at a link's target) afterwards.
#include "safe_save.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qav1 {
namespace {

namespace fs = std::filesystem;

// A derived name may be overwritten only when it holds nothing, an empty file or a file beginning
// with one of the request's ownFirstLines. This line fills that role, and it also begins the new
// content, so a replaced file counts as earlier output too.
const std::string kOwnLine = "OUR HEADER;\r\n";
const std::string kNewContent = kOwnLine + "new line;\r\n";

// What Lay puts at the save name before SaveFile runs; each value has one branch in Lay.
enum class Standing {
    Nothing,
    EmptyFile,
    EarlierOutput,  // a regular file that begins with kOwnLine
    ForeignFile,    // a regular file of the user's
    LinkToForeignFile,
    DanglingLink,
    LinkToDevice,
    Fifo,
    FifoWithReader,
    Socket,
    Folder,
    Device,  // the name itself is /dev/null
    TheCapture,
};

// The four results a row can demand; each is checked by one branch of the switch in the
// parameterized test.
enum class Expect {
    Replaced,       // the name holds the new content, a regular file
    WrittenInPlace, // the new content went into the device or pipe, which stays
    TargetReplaced, // the link stays and the file it leads to holds the new content
    LeftAlone,      // not written, and everything is as it was
};

struct SaveCase {
    const char* name;
    Standing standing;
    bool derivedName;
    // keepExistingFile stands for a read that stopped early. The rows show that an existing file
    // is then refused under any name, while a name with nothing at it is still written.
    bool keepExistingFile;
    Expect expect;
    const char* reasonPart;  // a part of the refusal's text; "" when saved
};

// Lets gtest print a row by its name instead of as the raw bytes of the struct.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

std::string ReadAll(const fs::path& path)
{
    // A path that cannot be opened, such as a missing one, reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the next step.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class SaveFileTest : public testing::TestWithParam<SaveCase> {
protected:
    SaveFileTest()
    {
        // Each test gets its own folder named by process id and test name, cleared first, so
        // leftovers and parallel runs do not collide. The folder holds a victim subfolder and the
        // capture file pass1.kss.
        dir_ = fs::temp_directory_path() / ("qav1-save-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "victim");
        WriteAll(dir_ / "pass1.kss", "capture bytes");
    }
    ~SaveFileTest() override
    {
        // The FIFO reader and the socket that Lay may have opened are closed before the folder
        // goes. Removal errors go to an error_code, so teardown never throws.
        if (reader_ >= 0) ::close(reader_);
        if (socket_ >= 0) ::close(socket_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Lays out what stands at the name; returns the name to save to.
    fs::path Lay(Standing standing)
    {
        const fs::path name = dir_ / "pass1.csv";
        const fs::path victim = dir_ / "victim" / "precious.txt";
        switch (standing) {
        case Standing::Nothing:
            break;
        case Standing::EmptyFile:
            WriteAll(name, "");
            break;
        case Standing::EarlierOutput:
            WriteAll(name, kOwnLine + "old line;\r\n");
            break;
        case Standing::ForeignFile:
            WriteAll(name, "the user's own table\n");
            break;
        case Standing::LinkToForeignFile:
            WriteAll(victim, "the user's own table\n");
            // The link target is relative, so it resolves to the victim file inside this test's
            // folder.
            fs::create_symlink("victim/precious.txt", name);
            break;
        case Standing::DanglingLink:
            // The same link without its target file laid, so it dangles.
            fs::create_symlink("victim/precious.txt", name);
            break;
        case Standing::LinkToDevice:
            fs::create_symlink("/dev/null", name);
            break;
        case Standing::Fifo:
        case Standing::FifoWithReader:
            EXPECT_EQ(::mkfifo(name.c_str(), 0600), 0);
            // O_NONBLOCK lets the read end open at once instead of waiting for a writer. This open
            // reader is what separates FifoWithReader from Fifo, whose named row is refused with
            // "no process reads the pipe".
            if (standing == Standing::FifoWithReader) reader_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
            break;
        case Standing::Socket: {
            socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The zero-initialized address and the copy limit of one less than sun_path's size
            // keep the path terminated.
            std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
            // Binding the Unix socket to the path creates a socket file at the name.
            EXPECT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case Standing::Folder:
            fs::create_directory(name);
            break;
        case Standing::Device:
            // /dev/null is used by its own name; nothing is laid in the folder.
            return "/dev/null";
        case Standing::TheCapture:
            // The capture file written by the constructor is itself the name to save to.
            return dir_ / "pass1.kss";
        }
        return name;
    }

    // Everything in the folder, each with its kind and content, to compare before and after.
    std::string Snapshot() const
    {
        std::string shot;
        // symlink_status lists links as links without following them. Regular files add their
        // content and links their target text, while pipes and sockets are listed by type only,
        // since reading them could block.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            const auto status = fs::symlink_status(entry.path());
            shot += entry.path().string() + " " + std::to_string(static_cast<int>(status.type()));
            if (status.type() == fs::file_type::regular) shot += " " + ReadAll(entry.path());
            if (status.type() == fs::file_type::symlink) shot += " -> " + fs::read_symlink(entry.path()).string();
            shot += "\n";
        }
        return shot;
    }

    std::string Drain() const
    {
        std::string received;
        char chunk[256];
        // The reader is non-blocking, so the loop ends when read returns 0 or -1, as soon as no
        // more data waits.
        for (ssize_t got; (got = ::read(reader_, chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<std::size_t>(got));
        return received;
    }

    fs::path dir_;
    // reader_ and socket_ stay -1 unless Lay opened them, which the destructor relies on.
    int reader_ = -1;
    int socket_ = -1;
};

TEST_P(SaveFileTest, WritesOnlyWhatItMayAndLeavesEverythingElseAsItWas)
{
    const SaveCase& c = GetParam();
    const fs::path name = Lay(c.standing);
    // The snapshot is taken after laying and before saving, so LeftAlone and WrittenInPlace rows
    // can require the folder to be unchanged.
    const std::string before = Snapshot();

    SaveRequest request;
    request.path = name.string();
    request.derivedName = c.derivedName;
    request.ownFirstLines = {kOwnLine};
    request.what = "export";
    request.capturePath = (dir_ / "pass1.kss").string();
    request.keepExistingFile = c.keepExistingFile;
    // The writer writes the whole new content and reports Finished only if every byte was
    // accepted.
    const SaveOutcome outcome = SaveFile(request, [](QIODevice& device, std::string&) {
        return device.write(kNewContent.data(), static_cast<qint64>(kNewContent.size())) ==
                       static_cast<qint64>(kNewContent.size())
                   ? WriteEnd::Finished
                   : WriteEnd::Failed;
    });

    switch (c.expect) {
    case Expect::Replaced:
        EXPECT_TRUE(outcome.Saved()) << outcome.reason;
        EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::regular);
        EXPECT_EQ(ReadAll(name), kNewContent);
        break;
    case Expect::WrittenInPlace:
        EXPECT_TRUE(outcome.Saved()) << outcome.reason;
        // Only a FIFO with a reader can be drained. A write to /dev/null is checked only by the
        // unchanged folder.
        if (reader_ >= 0) {
            EXPECT_EQ(Drain(), kNewContent);
        }
        EXPECT_EQ(Snapshot(), before);
        break;
    case Expect::TargetReplaced:
        EXPECT_TRUE(outcome.Saved()) << outcome.reason;
        EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::symlink);
        EXPECT_EQ(ReadAll(dir_ / "victim" / "precious.txt"), kNewContent);
        break;
    case Expect::LeftAlone:
        EXPECT_FALSE(outcome.Saved());
        // The refusal's reason must contain the row's text, so each refusal is told apart by its
        // cause.
        EXPECT_NE(outcome.reason.find(c.reasonPart), std::string::npos) << outcome.reason;
        EXPECT_EQ(Snapshot(), before);
        break;
    }
    // No half-written file is ever left beside the name.
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// Derived names are written only when they hold nothing, an empty file or earlier output, and
// every other standing is refused. Names the user gave may also overwrite a foreign file, write
// into a pipe with a reader or into a device, and follow a link to replace its target. Folders and
// the capture are refused for both kinds of name, as is any existing file after a read error.
INSTANTIATE_TEST_SUITE_P(
    Names, SaveFileTest,
    testing::Values(
        // Names the program derived from the capture's.
        SaveCase{"DerivedNothing", Standing::Nothing, true, false, Expect::Replaced, ""},
        SaveCase{"DerivedEmptyFile", Standing::EmptyFile, true, false, Expect::Replaced, ""},
        SaveCase{"DerivedEarlierOutput", Standing::EarlierOutput, true, false, Expect::Replaced, ""},
        SaveCase{"DerivedForeignFile", Standing::ForeignFile, true, false, Expect::LeftAlone,
                 "not an earlier export of this program"},
        SaveCase{"DerivedLinkToFile", Standing::LinkToForeignFile, true, false, Expect::LeftAlone,
                 "pass1.csv is a symbolic link"},
        SaveCase{"DerivedDanglingLink", Standing::DanglingLink, true, false, Expect::LeftAlone,
                 "pass1.csv is a symbolic link"},
        SaveCase{"DerivedLinkToDevice", Standing::LinkToDevice, true, false, Expect::LeftAlone,
                 "pass1.csv is a symbolic link"},
        SaveCase{"DerivedFifo", Standing::FifoWithReader, true, false, Expect::LeftAlone, "pass1.csv is a pipe"},
        SaveCase{"DerivedSocket", Standing::Socket, true, false, Expect::LeftAlone, "pass1.csv is a socket"},
        SaveCase{"DerivedFolder", Standing::Folder, true, false, Expect::LeftAlone, "pass1.csv is a folder"},
        SaveCase{"DerivedCapture", Standing::TheCapture, true, false, Expect::LeftAlone,
                 "the export would replace the capture itself"},
        SaveCase{"DerivedEarlierOutputAfterReadError", Standing::EarlierOutput, true, true, Expect::LeftAlone,
                 "reading stopped early"},
        SaveCase{"DerivedNothingAfterReadError", Standing::Nothing, true, true, Expect::Replaced, ""},
        // Names the user gave.
        SaveCase{"NamedForeignFile", Standing::ForeignFile, false, false, Expect::Replaced, ""},
        SaveCase{"NamedFifo", Standing::FifoWithReader, false, false, Expect::WrittenInPlace, ""},
        SaveCase{"NamedFifoWithoutReader", Standing::Fifo, false, false, Expect::LeftAlone,
                 "no process reads the pipe"},
        SaveCase{"NamedLinkToFile", Standing::LinkToForeignFile, false, false, Expect::TargetReplaced, ""},
        SaveCase{"NamedDevice", Standing::Device, false, false, Expect::WrittenInPlace, ""},
        SaveCase{"NamedFolder", Standing::Folder, false, false, Expect::LeftAlone, "pass1.csv is a folder"},
        SaveCase{"NamedCapture", Standing::TheCapture, false, false, Expect::LeftAlone,
                 "the export would replace the capture itself"},
        SaveCase{"NamedForeignFileAfterReadError", Standing::ForeignFile, false, true, Expect::LeftAlone,
                 "reading stopped early"}),
    [](const auto& info) { return std::string(info.param.name); });

// A write that fails or is abandoned half-way leaves the earlier file byte for byte and no
// temporary file; a replaced file keeps its permissions.
struct WriterCase {
    // whyNot is what the writer reports on failure; kind and reason are the outcome SaveFile must
    // return for that writer ending.
    const char* name;
    WriteEnd end;
    const char* whyNot;
    SaveOutcome::Kind kind;
    const char* reason;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class SaveFileWriterTest : public testing::TestWithParam<WriterCase> {};

TEST_P(SaveFileWriterTest, KeepsTheEarlierFileUnlessTheWholeNewOneIsWritten)
{
    const WriterCase& c = GetParam();
    // Each row gets its own folder, cleared first, holding only the earlier file.
    const fs::path dir = fs::temp_directory_path() / ("qav1-writer-" + std::to_string(::getpid()) + "-" + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path name = dir / "pass1.csv";
    const std::string earlier = kOwnLine + "earlier;\r\n";
    WriteAll(name, earlier);
    // A non-default mode lets the later stat tell that a replacement kept the earlier file's
    // permissions.
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);

    SaveRequest request;
    request.path = name.string();
    request.derivedName = true;
    request.ownFirstLines = {kOwnLine};
    const SaveOutcome outcome = SaveFile(request, [&c](QIODevice& device, std::string& whyNot) {
                                             // A partial piece is always written first, so a
                                             // failed or abandoned save has bytes that must not
                                             // reach the name.
                                             device.write("half a ");  // the start of the new content
                                             whyNot = c.whyNot;
                                             return c.end;
                                         });

    EXPECT_EQ(outcome.kind, c.kind);
    // A failed save passes the writer's whyNot through unchanged; an abandoned one carries
    // SaveOutcome's own text.
    EXPECT_EQ(outcome.reason, c.reason);
    // Only a Finished write replaces the file, here with just the partial piece; otherwise the
    // earlier bytes remain untouched.
    EXPECT_EQ(ReadAll(name), c.kind == SaveOutcome::Kind::Saved ? std::string("half a ") : earlier);
    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // Exactly one entry remains in the folder, so no temporary is left beside the name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SaveFileWriterTest,
    testing::Values(WriterCase{"Finished", WriteEnd::Finished, "", SaveOutcome::Kind::Saved, ""},
                    WriterCase{"FailedWithItsReason", WriteEnd::Failed, "the texts are incomplete",
                               SaveOutcome::Kind::Failed, "the texts are incomplete"},
                    WriterCase{"Abandoned", WriteEnd::Abandoned, "", SaveOutcome::Kind::Abandoned,
                               "the program was closed before the file was complete"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1

namespace qav1 {
namespace {

struct GrowCase {
    const char* name;
    Standing standing;
    bool derivedName;
    Expect expect;  // Replaced here means: the name is a regular file holding the new content
    const char* reasonPart;
};

// Reuses SaveFileTest's folder and Lay; as a TEST_F it has no parameter, so its cases run in a
// loop.
class GrowInPlaceTest : public SaveFileTest {};

// A file that grows in place (a followed export) is refused at the same names as a
// replaced one; where it is written, each piece is at the name as soon as it is written,
// before the save is completed, and no temporary is ever made.
TEST_F(GrowInPlaceTest, RefusesTheSameNamesAndShowsEachPieceAtOnce)
{
    const GrowCase cases[] = {
        {"DerivedNothing", Standing::Nothing, true, Expect::Replaced, ""},
        {"DerivedEarlierOutput", Standing::EarlierOutput, true, Expect::Replaced, ""},
        {"DerivedForeignFile", Standing::ForeignFile, true, Expect::LeftAlone, "not an earlier export"},
        {"DerivedLink", Standing::LinkToForeignFile, true, Expect::LeftAlone, "is a symbolic link"},
        {"NamedLinkToAFile", Standing::LinkToForeignFile, false, Expect::TargetReplaced, ""},
        {"NamedCapture", Standing::TheCapture, false, Expect::LeftAlone, "would replace the capture itself"},
    };
    for (const GrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // All cases share one folder, so the name and the victim file left by the previous case
        // are cleared first; the capture file stays.
        fs::remove_all(dir_ / "pass1.csv", ignored);
        fs::remove_all(dir_ / "victim" / "precious.txt", ignored);
        const fs::path name = Lay(c.standing);
        const std::string before = Snapshot();
        SaveRequest request;
        request.path = name.string();
        request.derivedName = c.derivedName;
        request.ownFirstLines = {kOwnLine};
        request.what = "export";
        request.capturePath = (dir_ / "pass1.kss").string();
        request.growInPlace = true;
        SaveOutcome notOpened;
        // Open checks the name before anything is written. On refusal it returns null and leaves
        // the reason in notOpened.
        std::unique_ptr<PendingSave> save = PendingSave::Open(request, notOpened);
        if (c.expect == Expect::LeftAlone) {
            EXPECT_EQ(save, nullptr);
            EXPECT_NE(notOpened.reason.find(c.reasonPart), std::string::npos) << notOpened.reason;
            EXPECT_EQ(Snapshot(), before);
            continue;
        }
        ASSERT_NE(save, nullptr) << notOpened.reason;
        // For a user-named link, the content goes to the link's target, so that is where it is
        // read back.
        const fs::path written = c.expect == Expect::TargetReplaced ? dir_ / "victim" / "precious.txt" : name;
        ASSERT_EQ(save->Device().write(kOwnLine.data(), static_cast<qint64>(kOwnLine.size())),
                  static_cast<qint64>(kOwnLine.size()));
        EXPECT_EQ(ReadAll(written), kOwnLine);  // the earlier content is gone, the first piece there
        const std::string rest = kNewContent.substr(kOwnLine.size());
        ASSERT_EQ(save->Device().write(rest.data(), static_cast<qint64>(rest.size())), static_cast<qint64>(rest.size()));
        EXPECT_EQ(ReadAll(written), kNewContent);
        // The content is the same before and after Commit, and no .part entry is found at the end
        // of any case.
        EXPECT_TRUE(save->Commit().Saved());
        EXPECT_EQ(ReadAll(written), kNewContent);
        if (c.expect == Expect::TargetReplaced) {
            EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::symlink);
        }
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
        }
    }
}

}  // namespace
}  // namespace qav1
