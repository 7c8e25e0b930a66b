#include "progress_bar.h"

#include <gtest/gtest.h>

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
    EXPECT_LT(static_cast<int>(line.size()), std::max(c.columns, 1));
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
                 ".../pass1.kss: writing export"}),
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
