// What is not an archive of ours is refused with the reason and never changed; an import
// that is killed half way leaves the archive as it was.
#include "archive_file.h"

#include "archive_export.h"
#include "archive_export_target.h"
#include "archive_import.h"
#include "archive_test_support.h"
#include "capture_generator.h"
#include "csv_export.h"
#include "json_lines.h"
#include "sqlite_db.h"
#include "sqlite_words.h"
#include "test_locales.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace qav1 {
namespace {

using namespace testsupport;

// Makes an SQLite database at path with the statements.
void MakeDatabase(const std::string& path, const std::string& statements)
{
    SqliteDb db(path, SqliteDb::Access::ReadWriteCreate);
    db.Execute(statements);
}

// An archive with one beacon in it.
void MakeArchive(const ScratchFolder& folder, const std::string& name)
{
    folder.Write("one.kss", CaptureOf({TaggedBeacon(7, 1000, 1)}));
    auto archive = OpenArchive(folder.Path(name), ArchiveFile::Use::Write);
    ASSERT_TRUE(archive);
    ASSERT_EQ(ImportSource(*archive, folder.Path("one.kss")).outcome, ImportReport::Outcome::Imported);
}

struct Foreign {
    const char* name;
    std::function<void(const ScratchFolder&, const std::string& path)> make;
    const char* reason;  // the refusal's words, for reading and for writing alike
};

class ForeignFileTest : public testing::TestWithParam<Foreign> {};

TEST_P(ForeignFileTest, IsRefusedWithTheReasonAndNeverChanged)
{
    ScratchFolder folder;
    const std::string path = folder.Path("target");
    GetParam().make(folder, path);
    const std::string before = folder.Read("target");
    folder.Write("one.kss", CaptureOf({TaggedBeacon(7, 1000, 1)}));

    for (const ArchiveFile::Use use : {ArchiveFile::Use::Read, ArchiveFile::Use::Write}) {
        SCOPED_TRACE(use == ArchiveFile::Use::Read ? "read" : "write");
        auto opened = ArchiveFile::Open(path, use);
        std::string reason;
        if (const auto* refusal = std::get_if<ArchiveRefusal>(&opened)) {
            reason = refusal->reason;
        } else if (use == ArchiveFile::Use::Read) {
            try {
                std::get<std::unique_ptr<ArchiveFile>>(opened)->BeginRead();
                ADD_FAILURE() << "read as an archive";
            } catch (const ArchiveRefused& refused) {
                reason = refused.what();
            }
        } else {
            const ImportReport report = ImportSource(*std::get<std::unique_ptr<ArchiveFile>>(opened), folder.Path("one.kss"));
            EXPECT_EQ(report.outcome, ImportReport::Outcome::ArchiveRefused);
            reason = report.reason;
        }
        EXPECT_EQ(reason, GetParam().reason);
    }
    EXPECT_EQ(folder.Read("target"), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ForeignFileTest,
    testing::Values(
        Foreign{"Text", [](const ScratchFolder& f, const std::string&) { f.Write("target", std::string("notes\n")); },
                "not an SQLite database, so not an archive"},
        Foreign{"OtherProgramsDatabase",
                [](const ScratchFolder&, const std::string& path) {
                    MakeDatabase(path, "CREATE TABLE notes(text); INSERT INTO notes VALUES ('kept');");
                },
                "an SQLite database of another program, not an archive"},
        // Tables made and dropped leave pages: the file is another program's, not empty.
        Foreign{"OtherProgramsDatabaseWithoutTables",
                [](const ScratchFolder&, const std::string& path) {
                    MakeDatabase(path, "CREATE TABLE notes(text); DROP TABLE notes;");
                },
                "an SQLite database of another program (without tables), not an archive"},
        Foreign{"OtherApplicationId",
                [](const ScratchFolder&, const std::string& path) {
                    MakeDatabase(path, "PRAGMA application_id = 42; CREATE TABLE records(frame);");
                },
                "an SQLite database of another program (application id 0x0000002a), not an archive"},
        Foreign{"NewerSchema",
                [](const ScratchFolder& f, const std::string& path) {
                    MakeArchive(f, "target");
                    MakeDatabase(path, "PRAGMA user_version = 3;");
                },
                "an archive of schema 3, newer than this program knows (2)"},
        Foreign{"ColumnMissing",
                [](const ScratchFolder& f, const std::string& path) {
                    MakeArchive(f, "target");
                    MakeDatabase(path, "DROP VIEW receptions_utc; DROP INDEX receptions_once; "
                                       "ALTER TABLE receptions DROP COLUMN received;");
                },
                "damaged or altered: table receptions has no column received"},
        Foreign{"TableMissing",
                [](const ScratchFolder& f, const std::string& path) {
                    MakeArchive(f, "target");
                    MakeDatabase(path, "DROP TABLE sources;");
                },
                "damaged or altered: it has no table sources"},
        Foreign{"Folder",
                [](const ScratchFolder&, const std::string& path) { std::filesystem::create_directory(path); },
                "a folder, not an archive"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveFileTest, DamagedArchiveIsRefusedWhereTheDamageIsFoundAndNeverChanged)
{
    ScratchFolder folder;
    MakeArchive(folder, "passes.sqlite");
    const std::string path = folder.Path("passes.sqlite");
    // The page of the frames' index, where every import looks first, overwritten.
    const std::int64_t page = QueryInt(path, "SELECT rootpage FROM sqlite_master WHERE name = 'frames_by_digest'");
    std::string bytes = folder.Read("passes.sqlite");
    const std::size_t pageBytes = 4096;
    ASSERT_GE(bytes.size(), static_cast<std::size_t>(page) * pageBytes);
    bytes.replace(static_cast<std::size_t>(page - 1) * pageBytes, pageBytes, pageBytes, '\x5A');
    folder.Write("passes.sqlite", bytes);

    folder.Write("two.kss", CaptureOf({TaggedBeacon(7, 1030, 2)}));
    auto archive = OpenArchive(path, ArchiveFile::Use::Write);
    ASSERT_TRUE(archive);
    const ImportReport report = ImportSource(*archive, folder.Path("two.kss"));
    EXPECT_EQ(report.outcome, ImportReport::Outcome::ArchiveRefused);
    EXPECT_EQ(report.reason.rfind("damaged: ", 0), 0U) << report.reason;
    archive.reset();
    EXPECT_EQ(folder.Read("passes.sqlite"), bytes);
}

TEST(ArchiveFileTest, EmptyOrMissingFileBecomesAnArchiveOnlyForWriting)
{
    ScratchFolder folder;
    folder.Write("empty.sqlite", std::string());
    const auto empty = ArchiveFile::Open(folder.Path("empty.sqlite"), ArchiveFile::Use::Read);
    ASSERT_TRUE(std::holds_alternative<ArchiveRefusal>(empty));
    EXPECT_EQ(std::get<ArchiveRefusal>(empty).reason, "an empty file, not an archive");
    const auto missing = ArchiveFile::Open(folder.Path("missing.sqlite"), ArchiveFile::Use::Read);
    ASSERT_TRUE(std::holds_alternative<ArchiveRefusal>(missing));
    EXPECT_EQ(std::get<ArchiveRefusal>(missing).reason, "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(folder.Path("missing.sqlite")));

    folder.Write("one.kss", CaptureOf({TaggedBeacon(7, 1000, 1)}));
    for (const char* name : {"empty.sqlite", "missing.sqlite"}) {
        auto archive = OpenArchive(folder.Path(name), ArchiveFile::Use::Write);
        ASSERT_TRUE(archive);
        EXPECT_EQ(ImportSource(*archive, folder.Path("one.kss")).outcome, ImportReport::Outcome::Imported) << name;
        EXPECT_EQ(QueryInt(folder.Path(name), "PRAGMA application_id"), 0x51415631) << name;
        EXPECT_EQ(QueryInt(folder.Path(name), "PRAGMA user_version"), kArchiveSchemaVersion) << name;
    }
}

// Runs fn in a child process and returns its wait status.
int InChild(const std::function<void()>& fn)
{
    const pid_t child = ::fork();
    if (child == 0) {
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(ArchiveFileTest, KilledImportLeavesTheArchiveAsItWas)
{
    ScratchFolder folder;
    MakeArchive(folder, "passes.sqlite");
    const std::string path = folder.Path("passes.sqlite");
    const std::string before = folder.Read("passes.sqlite");
    folder.Write("long.kss", testsupport::SampleCapture(3000, 11));

    const int status = InChild([&] {
        auto archive = OpenArchive(path, ArchiveFile::Use::Write);
        // A small cache spills the changed pages into the archive long before the end.
        archive->Db().Execute("PRAGMA cache_size = 20");
        int steps = 0;
        const ImportHooks hooks{.keepGoing =
                                    [&steps] {
                                        if (++steps == 4000) ::kill(::getpid(), SIGKILL);
                                        return true;
                                    },
                                .progress = {}};
        ImportSource(*archive, folder.Path("long.kss"), hooks);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the import was not killed: " << status;
    // The kill left the half-written pages and the journal that undoes them.
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
    EXPECT_NE(folder.Read("passes.sqlite"), before);

    // The next reader of the archive finds it as it was, byte for byte.
    EXPECT_EQ(TagsInArchiveOrder(path), std::vector<int>{1});
    EXPECT_EQ(folder.Read("passes.sqlite"), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST(ArchiveFileTest, DamageWhereTheImportNeverReadsIsFoundBeforeAnythingIsWritten)
{
    ScratchFolder folder;
    std::vector<BeaconFrameBuilder> beacons;
    for (std::uint8_t tag = 1; tag <= 20; ++tag) beacons.push_back(TaggedBeacon(7, 1000 + 30 * tag, tag));
    folder.Write("pass.kss", CaptureOf(beacons));
    const std::string path = folder.Path("passes.sqlite");
    {
        auto archive = OpenArchive(path, ArchiveFile::Use::Write);
        ASSERT_EQ(ImportSource(*archive, folder.Path("pass.kss")).outcome, ImportReport::Outcome::Imported);
    }
    // The first leaf of the records, which a new beacon (added at the end) never reaches.
    const std::int64_t page = QueryInt(
        path, "SELECT min(pageno) FROM dbstat WHERE name = 'records' AND pagetype = 'leaf'");
    const std::int64_t root = QueryInt(path, "SELECT rootpage FROM sqlite_master WHERE name = 'records'");
    ASSERT_NE(page, root) << "the records fit one page: nothing is out of the import's way";
    std::string bytes = folder.Read("passes.sqlite");
    const std::size_t pageBytes = 4096;
    bytes.replace(static_cast<std::size_t>(page - 1) * pageBytes, pageBytes, pageBytes, '\x5A');
    folder.Write("passes.sqlite", bytes);

    folder.Write("new.kss", CaptureOf({TaggedBeacon(7, 9000, 99)}));
    auto archive = OpenArchive(path, ArchiveFile::Use::Write);
    const ImportReport report = ImportSource(*archive, folder.Path("new.kss"));
    EXPECT_EQ(report.outcome, ImportReport::Outcome::ArchiveRefused);
    EXPECT_EQ(report.reason.rfind("damaged: ", 0), 0U) << report.reason;
    EXPECT_TRUE(report.reason.ends_with("; nothing was written to it")) << report.reason;
    archive.reset();
    EXPECT_EQ(folder.Read("passes.sqlite"), bytes);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

// A process that holds the archive's exclusive lock until it is told to let go.
class LockHolderProcess {
public:
    explicit LockHolderProcess(const std::string& path)
    {
        if (::pipe(locked_) != 0 || ::pipe(release_) != 0) throw std::runtime_error("no pipes");
        pid_ = ::fork();
        if (pid_ == 0) {
            SqliteDb db(path, SqliteDb::Access::ReadWrite);
            db.Execute("BEGIN EXCLUSIVE");
            char byte = 1;
            if (::write(locked_[1], &byte, 1) != 1) ::_exit(2);
            if (::read(release_[0], &byte, 1) != 1) ::_exit(3);
            db.Execute("COMMIT");
            ::_exit(0);
        }
        char byte = 0;
        if (::read(locked_[0], &byte, 1) != 1) throw std::runtime_error("the lock holder did not start");
    }
    ~LockHolderProcess()
    {
        Release();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        for (const int fd : {locked_[0], locked_[1], release_[0], release_[1]}) ::close(fd);
    }
    pid_t Pid() const { return pid_; }
    void Release()
    {
        if (released_) return;
        released_ = true;
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(release_[1], &byte, 1);
    }

private:
    int locked_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool released_ = false;
};

TEST(ArchiveFileTest, AnImportWaitsForAnotherWriterAndNamesItWhenTheWaitIsLong)
{
    ScratchFolder folder;
    MakeArchive(folder, "passes.sqlite");
    const std::string path = folder.Path("passes.sqlite");
    LockHolderProcess holder(path);

    // The note comes at once here; the holder lets go when it has been named.
    std::vector<std::string> notes;
    auto opened = ArchiveFile::Open(
        path, ArchiveFile::Use::Write,
        [&](const std::string& who) {
            notes.push_back(who);
            holder.Release();
        },
        std::chrono::milliseconds(0));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArchiveFile>>(opened)) << std::get<ArchiveRefusal>(opened).reason;
    folder.Write("two.kss", CaptureOf({TaggedBeacon(7, 1030, 2)}));
    const ImportReport report = ImportSource(*std::get<std::unique_ptr<ArchiveFile>>(opened), folder.Path("two.kss"));
    EXPECT_EQ(report.outcome, ImportReport::Outcome::Imported) << report.reason;
    EXPECT_EQ(notes, std::vector<std::string>{"process " + std::to_string(holder.Pid()) + " (archive_test)"});
    EXPECT_EQ(TagsInArchiveOrder(path), (std::vector<int>{1, 2}));
}

TEST(ArchiveFileTest, AnArchivePastTheFileSizeLimitIsReportedInTheSystemsWords)
{
    ScratchFolder folder;
    folder.Write("long.kss", testsupport::SampleCapture(3000, 11));
    const std::string path = folder.Path("passes.sqlite");
    const int status = InChild([&] {
        // 64 KiB: the archive of 3000 beacons needs megabytes. SIGXFSZ ignored, as the
        // command ignores it, makes the write fail instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
        auto archive = OpenArchive(path, ArchiveFile::Use::Write);
        const ImportReport report = ImportSource(*archive, folder.Path("long.kss"));
        folder.Write("reason.txt", report.reason);
        ::_exit(report.outcome == ImportReport::Outcome::ArchiveFailed ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(folder.Read("reason.txt"), "File too large: the archive may not grow past the largest file allowed here "
                                         "(ulimit -f, or the file system's own limit)");
}

TEST(ArchiveFileTest, ALinkIntoAMissingFolderIsNamed)
{
    ScratchFolder folder;
    std::filesystem::create_symlink("gone/passes.sqlite", folder.Path("passes.sqlite"));
    const auto opened = ArchiveFile::Open(folder.Path("passes.sqlite"), ArchiveFile::Use::Write);
    ASSERT_TRUE(std::holds_alternative<ArchiveRefusal>(opened));
    EXPECT_EQ(std::get<ArchiveRefusal>(opened).reason,
              "a link to gone/passes.sqlite, in a folder that does not exist: make the folder, or name the archive "
              "itself");
}

// What stands at the export's name: the export replaces only an empty file or an earlier
// export, at the name the user gave as next to the archive.
struct ExportTarget {
    const char* name;
    std::function<void(const ScratchFolder&)> make;  // makes "target"
    const char* refusal;                             // empty: the export is written there
};

class ExportTargetTest : public testing::TestWithParam<ExportTarget> {};

TEST_P(ExportTargetTest, OnlyAnEarlierExportIsReplaced)
{
    ScratchFolder folder;
    MakeArchive(folder, "passes.sqlite");
    GetParam().make(folder);
    const std::string before = folder.Read("target");
    auto archive = OpenArchive(folder.Path("passes.sqlite"), ArchiveFile::Use::Read);
    ASSERT_TRUE(archive);
    const std::string target = folder.Path("target");
    CsvStreamSink sink(ArchiveExportRequest(folder.Path("passes.sqlite"), target, ExportFormat::Csv), German());
    const ArchiveExportResult result = ExportArchive(*archive, {}, sink);
    const std::string after = folder.Read("target");
    if (*GetParam().refusal == '\0') {
        EXPECT_TRUE(result.exported.written) << result.exported.reason;
        EXPECT_EQ(after.rfind(CsvHeaderLine(CsvColumns::Standard), 0), 0U) << after.substr(0, 80);
        EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);  // the header and the one record
    } else {
        EXPECT_FALSE(result.exported.written);
        EXPECT_EQ(result.exported.reason, GetParam().refusal);
        EXPECT_EQ(after, before);
    }
}

constexpr const char* kNotAnExport = "a file that is not an earlier export of this program stands there; it is left as it is";

INSTANTIATE_TEST_SUITE_P(
    Targets, ExportTargetTest,
    testing::Values(
        ExportTarget{"AnotherArchive", [](const ScratchFolder& f) { MakeArchive(f, "target"); }, kNotAnExport},
        ExportTarget{"ACapture",
                     [](const ScratchFolder& f) { f.Write("target", CaptureOf({TaggedBeacon(7, 1000, 1)})); },
                     kNotAnExport},
        ExportTarget{"ANotesFile", [](const ScratchFolder& f) { f.Write("target", std::string("my notes\n")); },
                     kNotAnExport},
        ExportTarget{"ALinkToTheArchive",
                     [](const ScratchFolder& f) { std::filesystem::create_symlink("passes.sqlite", f.Path("target")); },
                     "the export would replace the archive itself"},
        ExportTarget{"AnEarlierExport",
                     [](const ScratchFolder& f) {
                         f.Write("target", CsvHeaderLine(CsvColumns::ReceptionTimeFirst) + "old record\n");
                     },
                     ""},
        ExportTarget{"AnEarlierJsonLinesExport",
                     [](const ScratchFolder& f) { f.Write("target", JsonLinesRenderer::FirstBytes() + "old\"}\n"); },
                     ""},
        ExportTarget{"AnEmptyFile", [](const ScratchFolder& f) { f.Write("target", std::string()); }, ""},
        ExportTarget{"NothingThere", [](const ScratchFolder&) {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// SQLite's failures in the words of what happened and what to do, the system's first.
struct Failure {
    const char* name;
    int code;         // SQLite's extended result code
    int systemError;  // sqlite3_system_errno
    const char* words;
};

class FailureWordsTest : public testing::TestWithParam<Failure> {};

TEST_P(FailureWordsTest, SayWhatHappenedAndWhatToDo)
{
    EXPECT_EQ(FailureWords(GetParam().code, GetParam().systemError, "SQLite's own words"), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureWordsTest,
    testing::Values(
        Failure{"FileTooLarge", SQLITE_IOERR_WRITE, EFBIG,
                "File too large: the archive may not grow past the largest file allowed here (ulimit -f, or the "
                "file system's own limit)"},
        Failure{"DiskFullOnAWrite", SQLITE_IOERR_WRITE, ENOSPC,
                "No space left on device: make room on the archive's disk and import again"},
        Failure{"DiskFull", SQLITE_FULL, 0, "No space left on device: make room on the archive's disk and import again"},
        Failure{"OtherInputOutputError", SQLITE_IOERR_FSYNC, EIO, "Input/output error (SQLite's own words)"},
        Failure{"InputOutputErrorWithoutTheSystemsWords", SQLITE_IOERR_READ, 0, "SQLite's own words"},
        Failure{"CannotOpen", SQLITE_CANTOPEN, EACCES, "Permission denied (SQLite's own words)"},
        Failure{"FolderWithoutRoomForTheJournal", SQLITE_READONLY_DIRECTORY, 0,
                "its folder does not let the journal be created beside it, and an import is all or nothing only "
                "with one: allow writing to the folder, or move the archive to a folder that does"},
        Failure{"JournalOnlyAWriterCanRollBack", SQLITE_READONLY_ROLLBACK, 0,
                "an import into it was interrupted and left a journal that only a user who may write the archive "
                "can roll back: run qav1-archive info on it once as such a user"},
        // A busy archive or a damaged one has no system error behind it: SQLite's words stand.
        Failure{"Busy", SQLITE_BUSY, ENOENT, "SQLite's own words"},
        Failure{"Damaged", SQLITE_CORRUPT, 0, "SQLite's own words"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
