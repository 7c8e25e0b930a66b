#include "progress_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qav1 {
namespace {

struct LineCase {
    const char* name;
    std::string_view label;
    std::string_view phase;
    std::optional<double> fraction;
    int columns;
    std::string expected;  // derived from the layout: label, ": ", phase, " [bar]", " NNN%"
};

class ProgressLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, FitsTheTerminal)
{
    const LineCase& c = GetParam();
    const std::string line = ProgressLine(c.label, c.phase, c.fraction, c.columns);
    EXPECT_EQ(line, c.expected);
    // Characters, not bytes: a UTF-8 continuation byte adds none.
    const auto characters = std::count_if(line.begin(), line.end(), [](char byte) { return (byte & 0xC0) != 0x80; });
    EXPECT_LT(static_cast<int>(characters), std::max(c.columns, 1));
}

// "pass1.kss: reading" is 18 characters, the percentage " 50%" plus its blank 5.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgressLineTest,
    testing::Values(
        LineCase{"WideTerminalHasTheWidestBar", "pass1.kss", "reading", 0.5, 200,
                 "pass1.kss: reading [" + std::string(20, '#') + std::string(20, '.') + "]  50%"},
        // 39 columns: 38 usable, 18 + 1 + 2 + 5 leaves a bar of 12.
        LineCase{"BarShrinksToTheRoomLeft", "pass1.kss", "reading", 0.5, 39,
                 "pass1.kss: reading [######......]  50%"},
        // 36 columns: 35 usable, a bar of 10 needs 36: the label keeps its last 5 characters.
        LineCase{"LabelLosesItsStart", "pass1.kss", "reading", 1.0, 36, "...1.kss: reading [##########] 100%"},
        LineCase{"NarrowTerminalShowsPhaseAndPercent", "pass1.kss", "reading", 0.25, 20, "reading  25%"},
        LineCase{"TinyTerminalShowsThePercent", "pass1.kss", "reading", 0.25, 8, " 25%"},
        LineCase{"NothingFitsOneColumn", "pass1.kss", "reading", 0.25, 1, ""},
        LineCase{"PhaseWithoutSize", "pass1.kss", "writing export", std::nullopt, 80, "pass1.kss: writing export"},
        // 30 columns: 29 usable, ": writing export" takes 16, "..." 3: ten characters of the name.
        LineCase{"PhaseWithoutSizeElided", "/captures/2026/pass1.kss", "writing export", std::nullopt, 30,
                 ".../pass1.kss: writing export"},
        // A name is counted and cut by characters: "éééé.kss" is 8 characters (12 bytes), so
        // at 39 columns the bar has 38 - 8 - 15 - 2 = 13.
        LineCase{"Utf8NameFitsByCharacters", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.kss", "reading", 0.5, 39,
                 "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.kss: reading [######.......]  50%"},
        // 12 "é" and ".kss" are 16 characters; at 36 columns the label keeps its last 5.
        LineCase{"Utf8NameCutBetweenCharacters",
                 "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.kss",
                 "reading", 1.0, 36, "...\xc3\xa9.kss: reading [##########] 100%"},
        // Three-byte characters: 8 of them and ".kss" are 12; the last 5 are U+754C and ".kss".
        LineCase{"ThreeByteCharactersCut",
                 "\xe4\xb8\x96\xe7\x95\x8c\xe4\xb8\x96\xe7\x95\x8c\xe4\xb8\x96\xe7\x95\x8c\xe4\xb8\x96\xe7\x95\x8c.kss",
                 "reading", 1.0, 36, "...\xe7\x95\x8c.kss: reading [##########] 100%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalColumnsTest, AskTheTerminalFirst)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 40;
    ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(TerminalColumns(terminal, "132"), 40);
    ::close(terminal);
    ::close(master);
}

// A pty pair for a test: the terminal's end, opened a second time for a second stream.
class Terminal {
public:
    Terminal()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) name_ = ::ptsname(master_);
    }
    ~Terminal()
    {
        if (master_ >= 0) ::close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    int OpenEnd() const { return name_.empty() ? -1 : ::open(name_.c_str(), O_RDWR | O_NOCTTY); }

private:
    int master_ = -1;
    std::string name_;
};

enum class ExportGoes { ToAFile, ToTheSameTerminal, ToAnotherTerminal, ToAPipe };

struct WantedCase {
    const char* name;
    bool barOnATerminal;
    ExportGoes exportGoes;
    bool wanted;
};

class ProgressBarWantedTest : public testing::TestWithParam<WantedCase> {};

// The bar goes on a terminal only, and never on the one the export is written to.
TEST_P(ProgressBarWantedTest, OnlyOnATerminalThatDoesNotShowTheExport)
{
    const WantedCase& c = GetParam();
    const Terminal terminal;
    const Terminal other;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const int bar = c.barOnATerminal ? terminal.OpenEnd() : pipeEnds[1];
    ASSERT_GE(bar, 0);
    int exported = -1;
    switch (c.exportGoes) {
    case ExportGoes::ToAFile: break;
    case ExportGoes::ToTheSameTerminal: exported = terminal.OpenEnd(); break;
    case ExportGoes::ToAnotherTerminal: exported = other.OpenEnd(); break;
    case ExportGoes::ToAPipe: exported = pipeEnds[1]; break;
    }
    EXPECT_EQ(ProgressBarWanted(bar, exported), c.wanted);
    for (const int fd : {bar, exported}) {
        if (fd >= 0 && fd != pipeEnds[1]) ::close(fd);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ProgressBarWantedTest,
    testing::Values(WantedCase{"TerminalExportToAFile", true, ExportGoes::ToAFile, true},
                    WantedCase{"TerminalExportOnTheSameTerminal", true, ExportGoes::ToTheSameTerminal, false},
                    WantedCase{"TerminalExportOnAnotherTerminal", true, ExportGoes::ToAnotherTerminal, true},
                    WantedCase{"TerminalExportIntoAPipe", true, ExportGoes::ToAPipe, true},
                    WantedCase{"NoTerminal", false, ExportGoes::ToAFile, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColumnsCase {
    const char* name;
    const char* columnsVariable;
    int expected;
};

class TerminalColumnsFallbackTest : public testing::TestWithParam<ColumnsCase> {};

TEST_P(TerminalColumnsFallbackTest, UsesColumnsOrEighty)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);  // not a terminal: it has no size to tell
    EXPECT_EQ(TerminalColumns(pipeEnds[1], GetParam().columnsVariable), GetParam().expected);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, TerminalColumnsFallbackTest,
                         testing::Values(ColumnsCase{"Columns", "57", 57}, ColumnsCase{"NoVariable", nullptr, 80},
                                         ColumnsCase{"NotANumber", "wide", 80}, ColumnsCase{"Zero", "0", 80},
                                         ColumnsCase{"TrailingText", "40x", 80}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
