// An archive named by a PostgreSQL connection: told from a file name, shown without its
// password; and the SQL's parameters in PostgreSQL's numbering.
#include "pg_db.h"

#include <gtest/gtest.h>

namespace qav1 {
namespace {

struct ArchiveNameCase {
    const char* label;
    const char* name;
    bool server;
    const char* shown;  // what messages show: never the password
};

class ArchiveNameTest : public testing::TestWithParam<ArchiveNameCase> {};

TEST_P(ArchiveNameTest, IsToldApartAndShownWithoutItsPassword)
{
    const ArchiveNameCase& c = GetParam();
    EXPECT_EQ(IsServerArchiveName(c.name), c.server);
    const std::string shown = ShownArchiveName(c.name);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ArchiveNameTest,
    testing::Values(
        ArchiveNameCase{"UriWithPassword", "postgresql://alice:s3cret@db.example:5433/qav1", true,
                        "postgresql user=alice dbname=qav1 host=db.example port=5433"},
        ArchiveNameCase{"ShortUri", "postgres:///qav1", true, "postgresql dbname=qav1"},
        ArchiveNameCase{"KeywordsWithPassword", "host=/run/pg dbname=team password=s3cret", true,
                        "postgresql dbname=team host=/run/pg"},
        ArchiveNameCase{"QuotedPassword", "dbname=team password='s3cret word'", true, "postgresql dbname=team"},
        ArchiveNameCase{"FileName", "passes.sqlite", false, "passes.sqlite"},
        ArchiveNameCase{"FileWithAnEqualsSign", "./host=x.sqlite", false, "./host=x.sqlite"},
        ArchiveNameCase{"UnknownKeyword", "colour=red", false, "colour=red"}),
    [](const testing::TestParamInfo<ArchiveNameCase>& info) { return std::string(info.param.label); });

TEST(PostgresParametersTest, NumberedParametersBecomeDollarsOutsideQuotes)
{
    std::vector<bool> present;
    EXPECT_EQ(PostgresParameters("SELECT ?1, '?2', \"?3\" FROM t WHERE a = ?10 AND b = 'it''s ?4'", present),
              "SELECT $1, '?2', \"?3\" FROM t WHERE a = $10 AND b = 'it''s ?4'");
    std::vector<bool> expected(10, false);
    expected[0] = true;
    expected[9] = true;
    EXPECT_EQ(present, expected);
}

}  // namespace
}  // namespace qav1
