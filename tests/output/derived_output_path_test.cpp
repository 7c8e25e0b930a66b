/*
 * Table-driven checks of DerivedOutputPath: the capture's file name is cut at its first dot and
 * the given extension is appended, while dots in folder names are ignored.
 */
#include "derived_output_path.h"

#include <gtest/gtest.h>

#include <string>

namespace qav1 {
namespace {

struct PathCase {
    const char* name;
    const char* capture;
    const char* extension;
    const char* expected;
};

class DerivedOutputPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(DerivedOutputPathTest, CutsTheFileNameAtItsFirstDot)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(DerivedOutputPath(QString::fromUtf8(c.capture), QString::fromUtf8(c.extension)).toStdString(),
              c.expected);
}

// The cases cover several dots (pass1.2010.kss gives pass1.csv) and a name that is only an
// extension, which keeps just the new one. They also cover a capture already named .csv, whose
// derived path equals its own. Each case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Paths, DerivedOutputPathTest,
    testing::Values(PathCase{"Plain", "/logs/pass1.kss", ".csv", "/logs/pass1.csv"},
                    PathCase{"Report", "/logs/pass1.kss", ".tlm", "/logs/pass1.tlm"},
                    PathCase{"TwoDots", "/logs/pass1.2010.kss", ".csv", "/logs/pass1.csv"},
                    PathCase{"DotInFolder", "/my.logs/pass1.kss", ".csv", "/my.logs/pass1.csv"},
                    PathCase{"DotInFolderNoneInName", "/my.logs/pass1", ".csv", "/my.logs/pass1.csv"},
                    PathCase{"NoDot", "/logs/pass1", ".csv", "/logs/pass1.csv"},
                    PathCase{"OnlyExtension", ".kss", ".csv", ".csv"},
                    PathCase{"HiddenFileInFolder", "/logs/.kss", ".csv", "/logs/.csv"},
                    PathCase{"Relative", "pass1.kss", ".csv", "pass1.csv"},
                    PathCase{"CaptureIsCsv", "/logs/pass1.csv", ".csv", "/logs/pass1.csv"},
                    PathCase{"NonAscii", "/logs/\xC3\xBC" "berflug.kss", ".csv", "/logs/\xC3\xBC" "berflug.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
