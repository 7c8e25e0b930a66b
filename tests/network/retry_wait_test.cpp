// How long to wait before asking a server again: its Retry-After, or a doubling wait.
#include "retry_wait.h"

#include <gtest/gtest.h>

#include <string>

namespace qav1 {
namespace {

using std::chrono::milliseconds;

// The fixed "now" that dates in Retry-After are measured against, so no case depends on the clock.
const QDateTime kNow = QDateTime::fromString("2023-05-03T07:38:56Z", Qt::ISODate);

// A header value and the wait expected from it, or nullopt when the value is refused.
struct RetryCase {
    const char* name;
    const char* value;
    std::optional<milliseconds> wait;
};

class RetryAfterTest : public testing::TestWithParam<RetryCase> {};

TEST_P(RetryAfterTest, ReadsTheWait) { EXPECT_EQ(RetryAfter(GetParam().value, kNow), GetParam().wait); }

// Only whole, non-negative seconds are accepted, with blanks around them allowed. An HTTP date 10
// s after kNow gives 10,000 ms. A date already passed gives 0, not a negative wait. Fractions,
// words and an empty value give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterTest,
    testing::Values(RetryCase{"Seconds", "120", milliseconds(120000)}, RetryCase{"Zero", "0", milliseconds(0)},
                    RetryCase{"Blanks", " 5 ", milliseconds(5000)},
                    RetryCase{"DateAhead", "Wed, 03 May 2023 07:39:06 GMT", milliseconds(10000)},
                    RetryCase{"DatePassed", "Wed, 03 May 2023 07:00:00 GMT", milliseconds(0)},
                    RetryCase{"Negative", "-1", std::nullopt}, RetryCase{"Fraction", "1.5", std::nullopt},
                    RetryCase{"Words", "later", std::nullopt}, RetryCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Starting at 500 ms, each wait without a server value doubles: 500, 1000, 2000, then 4000, which
// is held to the longest, 3000. A server's wait is returned as given, but two hours is cut to
// Backoff::kLongestWish.
TEST(BackoffTest, DoublesUpToTheLongestAndHeedsTheServer)
{
    Backoff backoff(milliseconds(500), milliseconds(3000));
    EXPECT_EQ(backoff.Next(std::nullopt), milliseconds(500));
    EXPECT_EQ(backoff.Next(std::nullopt), milliseconds(1000));
    // The server's wish does not move the doubling on.
    EXPECT_EQ(backoff.Next(milliseconds(7)), milliseconds(7));
    // The doubling resumes from 1000 as if the server's 7 ms had not come in between.
    EXPECT_EQ(backoff.Next(std::nullopt), milliseconds(2000));
    EXPECT_EQ(backoff.Next(std::nullopt), milliseconds(3000));
    EXPECT_EQ(backoff.Next(std::nullopt), milliseconds(3000));
    EXPECT_EQ(backoff.Next(std::chrono::hours(2)), Backoff::kLongestWish);
}

}  // namespace
}  // namespace qav1
