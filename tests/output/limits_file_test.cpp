/*
 * Tests for the limits CSV reader. ParseLimits takes the file's text and a name for messages, and
 * returns either a LimitsTable or a LimitsFileError that names the file, the line and the problem.
 * ReadLimitsFile does the same for a path on disk. Parameterized good cases check the limits one
 * entry ends up with, and bad cases check the reported line and the exact wording of the problem.
 * The read tests write real files into a temporary folder made for each test.
 */
#include "limits_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <variant>

namespace qav1 {
namespace {

// The one header every file must have. The cases below add their rows after it through kH.
constexpr std::string_view kHeader = "entry,red_low,yellow_low,yellow_high,red_high\n";

// Records a failure with the refusal's text but still returns a table, a static empty one, so the
// expectations that follow fail on their comparison instead of crashing on a bad variant access.
const LimitsTable& Parsed(const std::variant<LimitsTable, LimitsFileError>& result)
{
    if (const auto* error = std::get_if<LimitsFileError>(&result)) ADD_FAILURE() << "refused: " << error->Text();
    static const LimitsTable kEmpty;
    const auto* table = std::get_if<LimitsTable>(&result);
    return table != nullptr ? *table : kEmpty;
}

// An empty optional, written {} in the cases, means that side of the entry has no limit.
EntryLimits Limits(std::optional<double> redLow, std::optional<double> yellowLow, std::optional<double> yellowHigh,
                   std::optional<double> redHigh)
{
    return EntryLimits{.redLow = redLow, .yellowLow = yellowLow, .yellowHigh = yellowHigh, .redHigh = redHigh};
}

// Files that are read, each with the limits one entry then has.
struct GoodCase {
    std::string name;
    std::string text;
    // The entry number whose limits are checked. A row given by key resolves to a number, as
    // batt_voltage does to 123 in these cases.
    int entry;
    EntryLimits limits;
};

// Prints only the case's name, so a failure shows that name and not the raw bytes of the text.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodLimitsFileTest : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodLimitsFileTest, SetsTheEntrysLimits)
{
    const auto result = ParseLimits(GetParam().text, "limits.csv");
    const LimitsTable& table = Parsed(result);
    EXPECT_EQ(table.Of(GetParam().entry), GetParam().limits);
    // Requiring exactly this one entry also checks that comment, blank and all-empty rows add no
    // entries.
    EXPECT_EQ(table.LimitedEntries(), std::vector<int>{GetParam().entry});
}

// A std::string copy of the header, because operator+ with a string literal works on std::string
// but not on std::string_view.
const std::string kH(kHeader);

// The last argument names each instantiation after its case, so those names must stay unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, GoodLimitsFileTest,
    testing::Values(
        GoodCase{"ByKey", kH + "batt_voltage,7.4,8.1,8.35,8.4\n", 123, Limits(7.4, 8.1, 8.35, 8.4)},
        GoodCase{"ByNumber", kH + "123,7.4,8.1,8.35,8.4\n", 123, Limits(7.4, 8.1, 8.35, 8.4)},
        GoodCase{"AKeyWithItsEntryNumber", kH + "current_x_17,,,100,\n", 17, Limits({}, {}, 100, {})},
        GoodCase{"AnIntegerEntry", kH + "resetcount,,,7,100\n", 3, Limits({}, {}, 7, 100)},
        GoodCase{"LowSideOnly", kH + "uhf_rssi,-111.5,-110,,\n", 34, Limits(-111.5, -110, {}, {})},
        GoodCase{"CNotation", kH + "10,-1e3,+2.5,.5E1,6.\n", 10, Limits(-1000, 2.5, 5, 6)},
        GoodCase{"EqualLimits", kH + "77,,1,1,\n", 77, Limits({}, 1, 1, {})},
        GoodCase{"CommentsAndBlankLinesAnywhere",
                 "# limits for pass 3\n\n  # indented comment\n" + kH + "\n# battery\n123,,8.1,,\n   \n", 123,
                 Limits({}, 8.1, {}, {})},
        GoodCase{"ByteOrderMarkAndCrLf",
                 "\xEF\xBB\xBF"
                 "entry,red_low,yellow_low,yellow_high,red_high\r\n123,7.4,,,8.4\r\n",
                 123, Limits(7.4, {}, {}, 8.4)},
        GoodCase{"BlanksAndQuotesAroundCells",
                 "entry, red_low ,\"yellow_low\",yellow_high,red_high\n \"batt_voltage\" , 7.4 ,\"8.1\",\t,\n", 123,
                 Limits(7.4, 8.1, {}, {})},
        GoodCase{"NoLineEndAtTheEnd", kH + "123,,,,8.4", 123, Limits({}, {}, {}, 8.4)},
        GoodCase{"ASpreadsheetsEmptyRows", kH + "123,,,,8.4\n,,,,\n,,,,\n", 123, Limits({}, {}, {}, 8.4)}),
    [](const testing::TestParamInfo<GoodCase>& info) { return info.param.name; });

TEST(LimitsFileTest, AHeaderAloneSetsNoLimits)
{
    // A header with no rows is accepted and gives an empty table, not an error.
    EXPECT_TRUE(Parsed(ParseLimits(kH, "limits.csv")).Empty());
}

TEST(LimitsFileTest, AnEntryWithEmptyCellsHasNoLimits)
{
    // A row whose four limit cells are all empty is accepted but sets nothing, so the table stays
    // empty.
    EXPECT_TRUE(Parsed(ParseLimits(kH + "123,,,,\n", "limits.csv")).Empty());
}

// A numeric locale with a decimal comma, for the C++ library.
class DecimalComma : public std::numpunct<char> {
protected:
    // Makes the C++ library print and read 7.25 as "7,25".
    char do_decimal_point() const override { return ','; }
};

TEST(LimitsFileTest, NumbersReadTheSameInALocaleWithADecimalComma)
{
    // std::locale::global returns the previous global locale so it can be restored below. The
    // locale takes ownership of the new facet.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    // The C library's locale too, where the system has one with a decimal comma.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // Tries several common locale names. If none is installed, the C locale is left as it was and
    // only the C++ side is exercised.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) break;
    }
    // Parsed while both locales are changed. 7.25 and 8.125 are exact in binary, so the exact
    // equality at the end holds.
    const auto result = ParseLimits(kH + "123,7.25,8.125,,\n", "limits.csv");
    // Both locales are restored before the expectation, so a failure here cannot leave a decimal
    // comma in place for later tests.
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    std::locale::global(before);
    EXPECT_EQ(Parsed(result).Of(123), Limits(7.25, 8.125, {}, {}));
}

// Files that are refused as a whole: the line named and the words of the problem.
struct BadCase {
    std::string name;
    std::string text;
    // The 1-based line of the problem, counting comment and blank lines. It is 0 when the problem
    // concerns the whole file, as with an empty file or one holding only comments.
    int line;
    std::string problem;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadLimitsFileTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadLimitsFileTest, IsRefusedWithFileLineAndProblem)
{
    // Uses a different name from the good cases, so the checks below show that the error carries
    // the name it was given.
    const auto result = ParseLimits(GetParam().text, "pass3-limits.csv");
    const auto* error = std::get_if<LimitsFileError>(&result);
    // ASSERT stops the test here, so a null error is never dereferenced below.
    ASSERT_NE(error, nullptr) << "the file was read";
    EXPECT_EQ(error->fileName, "pass3-limits.csv");
    EXPECT_EQ(error->line, GetParam().line);
    EXPECT_EQ(error->problem, GetParam().problem);
}

// The wording that ends every header refusal.
const std::string kWantHeader = "the first line must be entry,red_low,yellow_low,yellow_high,red_high";

// Two things these cases show. An entry given by number is still named by its key in the message,
// so 123 appears as batt_voltage. The order check also compares across a missing side: red_low 9
// against red_high 8.4 when both yellow limits are empty.
INSTANTIATE_TEST_SUITE_P(
    Files, BadLimitsFileTest,
    testing::Values(
        BadCase{"UnknownKey", kH + "123,,,,8.4\nbatt_voltag,1,2,3,4\n", 3,
                "unknown entry \"batt_voltag\": not a JSON Lines key nor an entry number 1..148"},
        BadCase{"EntryNumberZero", kH + "0,1,2,3,4\n", 2,
                "unknown entry \"0\": not a JSON Lines key nor an entry number 1..148"},
        BadCase{"EntryNumberAfterTheLast", kH + "149,1,2,3,4\n", 2,
                "unknown entry \"149\": not a JSON Lines key nor an entry number 1..148"},
        BadCase{"ALabelIsNoKey", kH + "Batt Voltage,1,2,3,4\n", 2,
                "unknown entry \"Batt Voltage\": not a JSON Lines key nor an entry number 1..148"},
        BadCase{"NoEntry", kH + ",1,2,3,4\n", 2, "no entry named before the limits"},
        BadCase{"NotANumber", kH + "123,7.4,low,,\n", 2, "yellow_low \"low\" is not a number"},
        BadCase{"TrailingCharacters", kH + "123,,,8.4V,\n", 2, "yellow_high \"8.4V\" is not a number"},
        BadCase{"HexadecimalIsNotTaken", kH + "123,,,,0x10\n", 2, "red_high \"0x10\" is not a number"},
        BadCase{"TwoSigns", kH + "123,+-1,,,\n", 2, "red_low \"+-1\" is not a number"},
        BadCase{"NotFinite", kH + "123,,,,inf\n", 2, "red_high \"inf\" is not a finite number"},
        BadCase{"NotANumberAtAll", kH + "123,nan,,,\n", 2, "red_low \"nan\" is not a finite number"},
        BadCase{"TooLarge", kH + "123,,,,1e999\n", 2, "red_high \"1e999\" is out of range"},
        BadCase{"DecimalCommaMakesASixthCell", kH + "123,7,4,8.1,8.35,8.4\n", 2,
                "expected 5 cells (entry,red_low,yellow_low,yellow_high,red_high), found 6"},
        BadCase{"TooFewCells", kH + "123,7.4,8.1\n", 2,
                "expected 5 cells (entry,red_low,yellow_low,yellow_high,red_high), found 3"},
        BadCase{"RedLowAboveYellowLow", kH + "123,8.2,8.1,,\n", 2,
                "entry batt_voltage: limits out of order: red_low 8.2 is above yellow_low 8.1"},
        BadCase{"YellowLowAboveYellowHigh", kH + "123,,8.5,8.35,\n", 2,
                "entry batt_voltage: limits out of order: yellow_low 8.5 is above yellow_high 8.35"},
        BadCase{"YellowHighAboveRedHigh", kH + "123,,,8.5,8.4\n", 2,
                "entry batt_voltage: limits out of order: yellow_high 8.5 is above red_high 8.4"},
        BadCase{"OrderAcrossAMissingSide", kH + "123,9,,,8.4\n", 2,
                "entry batt_voltage: limits out of order: red_low 9 is above red_high 8.4"},
        BadCase{"ListedTwice", kH + "batt_voltage,,,,8.4\n# again\nbatt_voltage,,,,8.5\n", 4,
                "entry batt_voltage listed twice, first on line 2"},
        BadCase{"ListedTwiceByKeyAndNumber", kH + "batt_voltage,,,,8.4\n123,,,,8.5\n", 3,
                "entry batt_voltage listed twice, first on line 2"},
        BadCase{"WrongHeader", "entry,red_low,yellow_low,red_high,yellow_high\n123,,,,8.4\n", 1,
                "wrong header \"entry,red_low,yellow_low,red_high,yellow_high\": " + kWantHeader},
        BadCase{"SemicolonHeader", "# exported\nentry;red_low;yellow_low;yellow_high;red_high\n", 2,
                "wrong header \"entry;red_low;yellow_low;yellow_high;red_high\": " + kWantHeader},
        BadCase{"NoHeaderBeforeTheEntries", "batt_voltage,7.4,8.1,8.35,8.4\n", 1,
                "wrong header \"batt_voltage,7.4,8.1,8.35,8.4\": " + kWantHeader},
        BadCase{"ABinaryFile", std::string("\xC0\x00\x82\xA0\x0A", 5), 1,
                std::string("wrong header \"\xC0?\x82\xA0\": ") + kWantHeader},
        BadCase{"EmptyFile", "", 0, "no header: " + kWantHeader},
        BadCase{"OnlyComments", "# nothing yet\n\n", 0, "no header: " + kWantHeader}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST(LimitsFileTest, TheErrorTextNamesFileAndLine)
{
    EXPECT_EQ((LimitsFileError{.fileName = "a/l.csv", .line = 4, .problem = "x"}).Text(), "a/l.csv:4: x");
    EXPECT_EQ((LimitsFileError{.fileName = "a/l.csv", .line = 0, .problem = "x"}).Text(), "a/l.csv: x");
    // A line end in the name cannot break the message's line.
    EXPECT_EQ((LimitsFileError{.fileName = "a\nl.csv", .line = 2, .problem = "x"}).Text(), "'a'$'\\n''l.csv':2: x");
}

// Each test gets its own folder, named after the process id and the test, so concurrent runs and
// different tests never share files. TearDown deletes the folder and everything in it.
class LimitsFileReadTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("qav1-limits-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (folder_ / name).string();
        // Binary mode writes the bytes as given, with no line-end translation. The temporary
        // stream is closed at the end of this statement, so the file is complete before the path
        // is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(LimitsFileReadTest, ReadsTheFileAtThePath)
{
    const std::string path = Write("limits.csv", kH + "batt_voltage,7.4,8.1,8.35,8.4\n");
    EXPECT_EQ(Parsed(ReadLimitsFile(path)).Of(123), Limits(7.4, 8.1, 8.35, 8.4));
}

TEST_F(LimitsFileReadTest, NamesTheFileByItsPathWhenRefused)
{
    const std::string path = Write("limits.csv", kH + "nothing,1,2,3,4\n");
    const auto result = ReadLimitsFile(path);
    ASSERT_TRUE(std::holds_alternative<LimitsFileError>(result));
    // Only the "path:2:" prefix is compared, because the problem's wording is already covered by
    // the bad cases.
    EXPECT_EQ(std::get<LimitsFileError>(result).Text().substr(0, path.size() + 3), path + ":2:");
}

TEST_F(LimitsFileReadTest, AMissingFileGivesTheSystemsReason)
{
    const std::string path = (folder_ / "missing.csv").string();
    const auto result = ReadLimitsFile(path);
    ASSERT_TRUE(std::holds_alternative<LimitsFileError>(result));
    // The reason is the system's error message for a file that does not exist.
    EXPECT_EQ(std::get<LimitsFileError>(result).Text(), path + ": cannot be read: No such file or directory");
}

TEST_F(LimitsFileReadTest, AFolderCannotBeRead)
{
    const auto result = ReadLimitsFile(folder_.string());
    ASSERT_TRUE(std::holds_alternative<LimitsFileError>(result));
    EXPECT_EQ(std::get<LimitsFileError>(result).Text(), folder_.string() + ": cannot be read: Is a directory");
}

// A named pipe is read only when a program writes to it: one without a writer is refused
// at once instead of holding the program until a signal.
TEST_F(LimitsFileReadTest, APipeThatNoProgramWritesToIsRefusedAtOnce)
{
    const std::string path = (folder_ / "limits.fifo").string();
    // Creates a named pipe that nothing ever opens for writing.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const auto result = ReadLimitsFile(path);
    ASSERT_TRUE(std::holds_alternative<LimitsFileError>(result));
    EXPECT_EQ(std::get<LimitsFileError>(result).Text(), path + ": a pipe that no program writes to: not a limits file");
}

TEST_F(LimitsFileReadTest, AFileOfMoreThanAMebibyteIsNoLimitsFile)
{
    // kH is 46 bytes. The first file is the header plus 1048530 newlines, exactly 1048576 bytes,
    // and is accepted. The second is 46 bytes longer and is refused, so a file of exactly 1 MiB is
    // still read.
    const std::string header = kH;
    const std::string comments(std::size_t{1} << 20, '\n');
    EXPECT_TRUE(std::holds_alternative<LimitsTable>(ReadLimitsFile(Write("full.csv", header + comments.substr(header.size())))));
    const auto result = ReadLimitsFile(Write("large.csv", header + comments));
    ASSERT_TRUE(std::holds_alternative<LimitsFileError>(result));
    EXPECT_EQ(std::get<LimitsFileError>(result).problem, "larger than 1 MiB: not a limits file");
}

}  // namespace
}  // namespace qav1
