// What changes at a save's name, or to its folder, while the content is written: the save
// was opened when the name looked one way, and is committed after someone else changed
// it. Each row names the change and what the name and the folder must hold afterwards. A
// save replaces only the very file it checked, and only while it is still the program's
// own; anything that appeared or changed meanwhile is left, and no temporary file stays.
#include "safe_save.h"

#include "fault_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qav1 {
namespace {

using faults::Bytes;
using faults::FaultScene;

const std::string kOwnLine = "OUR HEADER;\r\n";
const std::string kEarlier = kOwnLine + "earlier;\r\n";
const std::string kNew = kOwnLine + "new;\r\n";
const std::string kNotes = "the user's notes\n";

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

enum class Before { Nothing, EarlierOutput, UsersFile };
enum class Meanwhile {
    Nothing,
    FileAppears,        // a new file at the name
    LinkAppears,        // a link at the name, to the user's file elsewhere
    ReplacedByAnother,  // another file renamed onto the name
    RewrittenInPlace,   // the same file emptied and written with other content
    Removed,            // the earlier file removed
};

struct RaceCase {
    const char* name;
    Before before;
    bool derivedName;
    Meanwhile meanwhile;
    const char* reason;     // "" when saved
    const char* atTheName;  // what the name holds afterwards: "new", "notes", "link"
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class SaveRaceTest : public testing::TestWithParam<RaceCase> {};

TEST_P(SaveRaceTest, ReplacesOnlyTheFileItCheckedAndLeavesNoTemporary)
{
    const RaceCase& c = GetParam();
    FaultScene scene;
    const std::string name = scene.Path("pass1.csv");
    const std::string elsewhere = scene.Write("notes.txt", BytesOf(kNotes));
    if (c.before == Before::EarlierOutput) scene.Write("pass1.csv", BytesOf(kEarlier));
    if (c.before == Before::UsersFile) scene.Write("pass1.csv", BytesOf(kNotes));

    SaveRequest request;
    request.path = name;
    request.derivedName = c.derivedName;
    request.ownFirstLines = {kOwnLine};
    request.what = "export";
    SaveOutcome notOpened;
    const std::unique_ptr<PendingSave> save = PendingSave::Open(request, notOpened);
    ASSERT_NE(save, nullptr) << notOpened.reason;
    ASSERT_EQ(save->Device().write(kNew.data(), static_cast<qint64>(kNew.size())), static_cast<qint64>(kNew.size()));

    switch (c.meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::FileAppears:
    case Meanwhile::RewrittenInPlace:  // the shell's "echo notes > pass1.csv" does both
        scene.Write("pass1.csv", BytesOf(kNotes));
        break;
    case Meanwhile::LinkAppears:
        ::unlink(name.c_str());  // where an earlier file stood
        ASSERT_EQ(::symlink(elsewhere.c_str(), name.c_str()), 0);
        break;
    case Meanwhile::ReplacedByAnother:
        scene.Write("other.csv", BytesOf(kNotes));
        ASSERT_EQ(::rename(scene.Path("other.csv").c_str(), name.c_str()), 0);
        break;
    case Meanwhile::Removed:
        ASSERT_EQ(::unlink(name.c_str()), 0);
        break;
    }
    const SaveOutcome outcome = save->Commit();

    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.Saved(), std::string(c.reason).empty());
    const std::string at = c.atTheName;
    if (at == "link") {
        struct stat link {};
        ASSERT_EQ(::lstat(name.c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode));
    } else {
        EXPECT_EQ(faults::ReadText(name), at == "new" ? kNew : kNotes);
    }
    EXPECT_EQ(faults::ReadText(elsewhere), kNotes);
    for (const std::string& file : scene.Listing()) EXPECT_FALSE(file.ends_with(".part")) << file;
}

constexpr const char* kAppeared = "a file appeared at pass1.csv while the export was written; it is left as it is";
constexpr const char* kChanged = "the file at pass1.csv was changed while the export was written; it is left as it is";

INSTANTIATE_TEST_SUITE_P(
    Races, SaveRaceTest,
    testing::Values(
        RaceCase{"NothingStillNothing", Before::Nothing, true, Meanwhile::Nothing, "", "new"},
        RaceCase{"NothingThenAFile", Before::Nothing, true, Meanwhile::FileAppears, kAppeared, "notes"},
        RaceCase{"NothingThenALink", Before::Nothing, true, Meanwhile::LinkAppears, kAppeared, "link"},
        RaceCase{"NamedNothingThenAFile", Before::Nothing, false, Meanwhile::FileAppears, kAppeared, "notes"},
        RaceCase{"EarlierOutputUnchanged", Before::EarlierOutput, true, Meanwhile::Nothing, "", "new"},
        RaceCase{"EarlierOutputReplacedByAnother", Before::EarlierOutput, true, Meanwhile::ReplacedByAnother,
                 kChanged, "notes"},
        RaceCase{"EarlierOutputRewrittenInPlace", Before::EarlierOutput, true, Meanwhile::RewrittenInPlace, kChanged,
                 "notes"},
        RaceCase{"EarlierOutputReplacedByALink", Before::EarlierOutput, true, Meanwhile::LinkAppears, kChanged,
                 "link"},
        RaceCase{"EarlierOutputRemoved", Before::EarlierOutput, true, Meanwhile::Removed, "", "new"},
        // A name the user gave: any regular file there may be replaced, but only that one.
        RaceCase{"NamedFileRewrittenInPlace", Before::UsersFile, false, Meanwhile::RewrittenInPlace, "", "new"},
        RaceCase{"NamedFileReplacedByAnother", Before::UsersFile, false, Meanwhile::ReplacedByAnother, kChanged,
                 "notes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder renamed while the content is written: the save goes on in the folder under
// its new name, where the file lands when committed, or from where the temporary is removed
// when the save is dropped.
class SaveFolderRenamedTest : public testing::TestWithParam<bool> {};

TEST_P(SaveFolderRenamedTest, TemporaryFollowsTheFolder)
{
    const bool committed = GetParam();
    FaultScene scene;
    scene.Folder("before");
    SaveRequest request;
    request.path = scene.Path("before/pass1.csv");
    request.derivedName = true;
    request.ownFirstLines = {kOwnLine};
    SaveOutcome notOpened;
    std::unique_ptr<PendingSave> save = PendingSave::Open(request, notOpened);
    ASSERT_NE(save, nullptr) << notOpened.reason;
    ASSERT_EQ(save->Device().write(kNew.data(), static_cast<qint64>(kNew.size())), static_cast<qint64>(kNew.size()));
    ASSERT_EQ(::rename(scene.Path("before").c_str(), scene.Path("after").c_str()), 0);

    if (committed) {
        const SaveOutcome outcome = save->Commit();
        EXPECT_TRUE(outcome.Saved()) << outcome.reason;
    } else {
        save.reset();
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scene.Path("after"))) names.push_back(entry.path().filename());
    EXPECT_EQ(names, committed ? std::vector<std::string>{"pass1.csv"} : std::vector<std::string>{});
    if (committed) {
        EXPECT_EQ(faults::ReadText(scene.Path("after/pass1.csv")), kNew);
    }
    EXPECT_EQ(scene.Listing(), std::vector<std::string>{"after"});
}

INSTANTIATE_TEST_SUITE_P(Folders, SaveFolderRenamedTest, testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Committed" : "Dropped"); });

// What the earlier file's owner, group and permissions become: kept where they may be, and
// a write-protected earlier export at a derived name is not replaced. Owners other than
// the process's own can be given only by root.
struct OwnerCase {
    const char* name;
    mode_t mode;
    bool otherOwner;  // the earlier export belongs to nobody:nogroup (65534)
    const char* reason;
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class SaveOwnerTest : public testing::TestWithParam<OwnerCase> {};

TEST_P(SaveOwnerTest, KeepsOwnerGroupAndModeAndLeavesWriteProtectedExports)
{
    const OwnerCase& c = GetParam();
    if (c.otherOwner && ::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
    FaultScene scene;
    const std::string name = scene.Write("pass1.csv", BytesOf(kEarlier));
    constexpr uid_t kNobody = 65534;
    if (c.otherOwner) {
        ASSERT_EQ(::chown(name.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);

    SaveRequest request;
    request.path = name;
    request.derivedName = true;
    request.ownFirstLines = {kOwnLine};
    request.what = "export";
    const SaveOutcome outcome = SaveFile(request, [](QIODevice& device, std::string&) {
        device.write(kNew.data(), static_cast<qint64>(kNew.size()));
        return WriteEnd::Finished;
    });

    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.note, "");
    EXPECT_EQ(faults::ReadText(name), std::string(c.reason).empty() ? kNew : kEarlier);
    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(scene.Listing(), std::vector<std::string>{"pass1.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SaveOwnerTest,
    testing::Values(OwnerCase{"OwnFile0640", 0640, false, ""}, OwnerCase{"OtherOwner0640", 0640, true, ""},
                    OwnerCase{"OtherOwnerSetGroupId", 02750, true, ""},
                    OwnerCase{"WriteProtected0444", 0444, false, "pass1.csv is write-protected; it is left as it is"},
                    OwnerCase{"WriteProtectedOtherOwner", 0444, true,
                              "pass1.csv is write-protected; it is left as it is"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
