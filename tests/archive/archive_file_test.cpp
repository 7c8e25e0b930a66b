// What is not an archive of ours is refused with the reason and never changed; an import
// that is killed half way leaves the archive as it was.
#include "archive_file.h"

#include "archive_import.h"
#include "archive_test_support.h"
#include "capture_generator.h"
#include "sqlite_db.h"

#include <gtest/gtest.h>

#include <csignal>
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

}  // namespace
}  // namespace qav1
