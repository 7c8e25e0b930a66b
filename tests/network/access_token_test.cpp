// The API token: from a file only its owner may read, or from the environment; what is
// refused, and that no refusal repeats the token.
#include "access_token.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace qav1 {
namespace {

// Fixture that gives each test a fresh temporary folder, so a token file can be written with exact
// permission bits and is removed again afterwards.
class TokenFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six trailing X characters in place, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/qav1-token-XXXXXX";
        // ASSERT here stops the test when no folder could be made, so no case goes on to write
        // beneath an empty path.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes the text to a file named token in the folder, then sets the mode with chmod, because
    // the mode a new file gets is narrowed by the process umask. Returns the path to hand to
    // FindAccessToken.
    std::string Write(const std::string& text, mode_t mode)
    {
        const std::string path = (folder_ / "token").string();
        // The temporary stream is flushed and closed at the end of this statement, before chmod
        // runs.
        std::ofstream(path, std::ios::binary) << text;
        // EXPECT rather than ASSERT: googletest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    std::filesystem::path folder_;
};

// One file case: the bytes written and the mode given to the file, then either the token expected
// or a piece of the refusal's text.
struct FileCase {
    const char* name;
    const char* text;
    mode_t mode;
    const char* token;          // the token read, or nullptr when refused
    // Left empty in the rows that expect a token, where it is not read.
    const char* reasonContains;  // a refusal's words
};

// Joins the temporary-folder fixture with the row parameter, so each row runs in a folder of its
// own.
class TokenFileCaseTest : public TokenFileTest, public testing::WithParamInterface<FileCase> {};

TEST_P(TokenFileCaseTest, ReadsOrRefuses)
{
    const FileCase& c = GetParam();
    // An environment value is passed in every row, so a row expecting s3cr3t also shows that a
    // named file wins over the variable.
    const auto found = FindAccessToken(Write(c.text, c.mode), "from-the-environment");
    if (c.token != nullptr) {
        // The result is a variant: either an optional token or a refusal. A row with a token needs
        // the first alternative with a value inside.
        ASSERT_TRUE(std::holds_alternative<std::optional<AccessToken>>(found));
        ASSERT_TRUE(std::get<std::optional<AccessToken>>(found).has_value());
        EXPECT_EQ(std::get<std::optional<AccessToken>>(found)->text, c.token);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<TokenRefusal>(found));
    const std::string& reason = std::get<TokenRefusal>(found).reason;
    EXPECT_NE(reason.find(c.reasonContains), std::string::npos) << reason;
    // For the rows whose file holds s3cr3t, this catches a reason that quotes the file's contents.
    EXPECT_EQ(reason.find("s3cr3t"), std::string::npos) << "the refusal shows the token: " << reason;
}

// Only the first line counts, trimmed of blanks and CR LF, so the second line is never used. This
// holds even when the first line is blank. Modes 0600 and 0400 are accepted. Group read, read for
// all, and write for others are each refused, and the reason gives the mode in octal. An inner
// blank or tab is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, TokenFileCaseTest,
    testing::Values(FileCase{"OwnerOnly", "s3cr3t\n", 0600, "s3cr3t", ""},
                    FileCase{"OwnerReadOnly", "s3cr3t", 0400, "s3cr3t", ""},
                    FileCase{"BlanksAndCrLfTrimmed", "  s3cr3t \r\nsecond line\r\n", 0600, "s3cr3t", ""},
                    FileCase{"GroupMayRead", "s3cr3t\n", 0640, nullptr, "permissions 0640 are too open"},
                    FileCase{"AllMayRead", "s3cr3t\n", 0644, nullptr, "permissions 0644 are too open"},
                    FileCase{"OthersMayWrite", "s3cr3t\n", 0602, nullptr, "permissions 0602 are too open"},
                    FileCase{"Empty", "", 0600, nullptr, "holds no token"},
                    FileCase{"BlankLine", "  \nx\n", 0600, nullptr, "holds no token"},
                    FileCase{"BlankInside", "s3cr3t s3cr3t\n", 0600, nullptr, "a blank or a character"},
                    FileCase{"ControlInside", "s3cr3t\ts3cr3t\n", 0600, nullptr, "a blank or a character"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder is refused as no regular file. A missing file is refused with the system's ENOENT text
// even though an environment value is given, so a named file that fails never falls back to the
// variable.
TEST_F(TokenFileTest, RefusesWhatIsNoRegularFile)
{
    const auto folder = FindAccessToken(folder_.string(), nullptr);
    ASSERT_TRUE(std::holds_alternative<TokenRefusal>(folder));
    EXPECT_NE(std::get<TokenRefusal>(folder).reason.find("not a regular file"), std::string::npos);
    const auto missing = FindAccessToken((folder_ / "missing").string(), "from-the-environment");
    ASSERT_TRUE(std::holds_alternative<TokenRefusal>(missing));
    EXPECT_NE(std::get<TokenRefusal>(missing).reason.find("No such file or directory"), std::string::npos);
}

// With no file named, the variable is used after trimming, so " from-the-environment\n" gives the
// bare word. A null variable means no token and no refusal. An empty one is refused.
TEST(TokenEnvironmentTest, TakesTheVariableWhenNoFileIsGiven)
{
    const auto found = FindAccessToken(std::nullopt, " from-the-environment\n");
    ASSERT_TRUE(std::holds_alternative<std::optional<AccessToken>>(found));
    EXPECT_EQ(std::get<std::optional<AccessToken>>(found)->text, "from-the-environment");

    const auto none = FindAccessToken(std::nullopt, nullptr);
    ASSERT_TRUE(std::holds_alternative<std::optional<AccessToken>>(none));
    EXPECT_FALSE(std::get<std::optional<AccessToken>>(none).has_value());

    const auto empty = FindAccessToken(std::nullopt, "");
    ASSERT_TRUE(std::holds_alternative<TokenRefusal>(empty));
    // Compared whole: the reason names the variable and carries nothing from its value.
    EXPECT_EQ(std::get<TokenRefusal>(empty).reason, "SATNOGS_DB_TOKEN holds no token");
}

}  // namespace
}  // namespace qav1
