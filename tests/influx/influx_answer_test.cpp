/*
 * Tests how an InfluxDB write answer is read. VerdictOf maps an HTTP status to what becomes of the
 * points sent. InfluxMessage pulls the server's own words out of a response body, RefusedCount
 * counts the points a partial write dropped, and NamedLines finds the batch lines a message names.
 * Each table is a parameterised gtest suite whose cases carry a name, used both by PrintTo and as
 * the test's suffix, so a failing case is reported by that name. The four functions are tested
 * separately, with no state shared between suites.
 */
#include "influx_answer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qav1 {
namespace {

// One status and the verdict it must give; status 0, the NoAnswer case, is a request that got no
// HTTP answer at all.
struct VerdictCase {
    const char* name;
    long status;
    InfluxVerdict verdict;
};
// Printing only the name keeps gtest's failure output short and matches the suffix the name
// generator gives.
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

class VerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, TellsWhatBecameOfThePoints) { EXPECT_EQ(VerdictOf(GetParam().status), GetParam().verdict); }

// The cases give 200 and 204 Accepted, 400 and 422 Refused, and 413 TooLarge. 0, 408, 429, 500 and
// 503 give TryAgain, while 401, 403, 404 and a 301 redirect give Halt.
INSTANTIATE_TEST_SUITE_P(
    Statuses, VerdictTest,
    testing::Values(VerdictCase{"NoContent", 204, InfluxVerdict::Accepted}, VerdictCase{"Ok", 200, InfluxVerdict::Accepted},
                    VerdictCase{"BadRequest", 400, InfluxVerdict::Refused},
                    VerdictCase{"Unprocessable", 422, InfluxVerdict::Refused},
                    VerdictCase{"BodyTooLarge", 413, InfluxVerdict::TooLarge},
                    VerdictCase{"NoAnswer", 0, InfluxVerdict::TryAgain},
                    VerdictCase{"RequestTimeout", 408, InfluxVerdict::TryAgain},
                    VerdictCase{"TooManyRequests", 429, InfluxVerdict::TryAgain},
                    VerdictCase{"ServerError", 500, InfluxVerdict::TryAgain},
                    VerdictCase{"Unavailable", 503, InfluxVerdict::TryAgain},
                    VerdictCase{"Unauthorized", 401, InfluxVerdict::Halt},
                    VerdictCase{"Forbidden", 403, InfluxVerdict::Halt},
                    VerdictCase{"DatabaseNotFound", 404, InfluxVerdict::Halt},
                    VerdictCase{"Redirect", 301, InfluxVerdict::Halt}),
    [](const auto& info) { return std::string(info.param.name); });

// A response body and the message expected from it; a std::string body can hold the 1500-byte
// case.
struct MessageCase {
    const char* name;
    std::string body;
    std::string message;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, IsInfluxDbsOwn) { EXPECT_EQ(InfluxMessage(GetParam().body), GetParam().message); }

// The JSON "error" field (version 1) or "message" field (version 2) is taken with its quotes
// unescaped. Plain text loses its line end, and JSON without either field comes back whole. A
// 1500-character plain body is cut to its first 1000.
INSTANTIATE_TEST_SUITE_P(
    Bodies, MessageTest,
    testing::Values(
        MessageCase{"Version1", "{\"error\":\"database not found: \\\"x\\\"\"}\n", "database not found: \"x\""},
        MessageCase{"Version2", "{\"code\":\"invalid\",\"message\":\"unable to parse 'a b': bad\"}",
                    "unable to parse 'a b': bad"},
        MessageCase{"PlainText", "Request Entity Too Large\r\n", "Request Entity Too Large"},
        MessageCase{"JsonWithoutMessage", "{\"code\":\"x\"}", "{\"code\":\"x\"}"},
        MessageCase{"Empty", "", ""},
        MessageCase{"LongPlainTextIsCut", std::string(1500, 'x'), std::string(1000, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// A partial-write message and the number of points it says were refused.
struct RefusedCase {
    const char* name;
    const char* message;
    std::uint64_t refused;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedCountTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCountTest, CountsTheRefusedPoints) { EXPECT_EQ(RefusedCount(GetParam().message), GetParam().refused); }

// A dropped=N suffix gives N. Without one, each "unable to parse" line counts one point, so two
// lines give 2, and a message with neither gives 0.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedCountTest,
    testing::Values(RefusedCase{"Retention", "partial write: points beyond retention policy dropped=25", 25},
                    RefusedCase{"TypeConflict",
                                "partial write: field type conflict: input field \"x\" on measurement \"qav1\" is "
                                "type float, already exists as type string dropped=3",
                                3},
                    RefusedCase{"TwoLinesNotParsed",
                                "partial write: unable to parse 'a': missing fields\nunable to parse 'b c': bad "
                                "timestamp",
                                2},
                    RefusedCase{"NothingCounted", "partial write: something else", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines named are found by their whole text, each once, as offsets into the batch.
TEST(NamedLinesTest, FindsEachLineNamed)
{
    // The first line is 20 bytes with its newline, so the damaged line starts at 20. That line is
    // 21 bytes and the next 20, so "qav1 x" starts at 20 + 21 + 20 = 61.
    const std::string batch = "qav1,reset=1 a=1i 5\nqav1,reset=7 damaged\nqav1,reset=1 a=2i 6\nqav1 x\n";
    const std::string message =
        "unable to parse 'qav1,reset=7 damaged': missing fields\nunable to parse 'qav1 x': invalid field format";
    EXPECT_EQ(NamedLines(message, batch), (std::vector<std::size_t>{20, 61}));
    // A line named that the batch does not hold, or only the start of one, is none of its.
    EXPECT_TRUE(NamedLines("unable to parse 'qav1,reset=7': x", batch).empty());
    // A message that names no line gives an empty list, not an error.
    EXPECT_TRUE(NamedLines("partial write: points beyond retention policy dropped=1", batch).empty());
}

}  // namespace
}  // namespace qav1
