/*
 * Checks that SatelliteTimeWriter produces the same local 8-bit bytes as QLocale-based
 * SatelliteTimeText for many clock readings, and that it reports through Resolved() whether it
 * could take a pattern apart. Parameterised cases set a short date and a long time pattern on
 * three languages. A sweep covers every locale Qt lists, using each locale's own patterns.
 * Hand-worked readings pin down the exact text. A copy test checks that a copied writer and its
 * source render their own days independently and survive each other's destruction.
 */
#include "satellite_time_writer.h"

#include "renderings.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qav1 {
namespace {

// Clock readings that walk every field: every hour with minutes and seconds of one and
// two digits, midnights, noon, days before 1970, the ends of the 32-bit range and a leap day.
std::vector<std::int32_t> ProbeSeconds()
{
    // The hourly loop yields 24 × 4 = 96 readings on one day, and the edge list adds 12 more, for
    // 108 in all.
    std::vector<std::int32_t> seconds;
    for (std::int32_t hour = 0; hour < 24; ++hour) {
        for (const std::int32_t minute : {0, 5, 10, 59}) {
            // The seconds field is (hour * 17 + minute) % 60, so it takes both one-digit and
            // two-digit values. For example, hour 3, minute 5 gives 56 seconds, and hour 23,
            // minute 59 gives 450 % 60 = 30.
            seconds.push_back(1292716800 + hour * 3600 + minute * 60 + (hour * 17 + minute) % 60);
        }
    }
    // Edge readings are zero, the last second of a day and the next midnight, negatives whose day
    // lies before zero (-86401 reaches two days back), the leap-day reading, that reading plus
    // 43199 seconds, and both ends of int32.
    for (const std::int32_t s : {0, 1, 86399, 86400, -1, -86400, -86401, 43200, 1330473600 /* 2012-02-29 */,
                                 1330516799, std::numeric_limits<std::int32_t>::max(),
                                 std::numeric_limits<std::int32_t>::min()}) {
        seconds.push_back(s);
    }
    return seconds;
}

// Builds the reference text: the reading is widened to double, rendered by SatelliteTimeText, then
// converted to local 8-bit so it compares directly with writer.Text.
std::string QLocaleBytes(std::int32_t seconds, const RenderLocale& locale)
{
    return SatelliteTimeText(static_cast<double>(seconds), locale).toLocal8Bit().toStdString();
}

// The date field goes into shortDateFormat and the time field into longTimeFormat. The resolved
// field is what Resolved() must report for every language.
struct PatternCase {
    const char* name;
    const char* date;
    const char* time;
    bool resolved;  // rendered from pieces, not by QLocale every time
};

// Makes gtest print a failing case by its name instead of by the bytes of the struct.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class SatelliteTimeWriterPatternTest : public testing::TestWithParam<PatternCase> {};

// Only the two patterns are overridden, so each language keeps its own names, AM/PM texts and
// digits. The same pattern therefore yields different bytes per language, while Resolved() must
// stay the same. ASSERT_EQ ends the test at the first reading that differs.
TEST_P(SatelliteTimeWriterPatternTest, EqualsQLocaleForEveryReading)
{
    const PatternCase& c = GetParam();
    for (const QLocale::Language language : {QLocale::English, QLocale::German, QLocale::Arabic}) {
        RenderLocale locale = RenderLocale::From(QLocale(language));
        locale.shortDateFormat = QString::fromUtf8(c.date);
        locale.longTimeFormat = QString::fromUtf8(c.time);
        SatelliteTimeWriter writer(locale);
        EXPECT_EQ(writer.Resolved(), c.resolved) << QLocale::languageToString(language).toStdString();
        for (const std::int32_t s : ProbeSeconds()) {
            ASSERT_EQ(writer.Text(s), QLocaleBytes(s, locale)) << s << " in " << QLocale::languageToString(language).toStdString();
        }
    }
}

// The last three cases expect Resolved() to be false: a day letter inside the time pattern, an
// AM/PM letter in the date, and an unclosed quote. Their text must still equal QLocale's. The
// lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SatelliteTimeWriterPatternTest,
    testing::Values(
        PatternCase{"DayMonthYear24h", "dd.MM.yyyy", "HH:mm:ss", true},
        PatternCase{"MonthDayYear12h", "M/d/yyyy", "h:mm:ss AP", true},
        PatternCase{"LowerCaseAmPmFirst", "yyyy-MM-dd", "ap h:m:s", true},
        PatternCase{"SingleAmPmLetters", "d MMM yyyy", "hh:mm:ss a", true},
        PatternCase{"MixedCaseAmPm", "dddd d MMMM yyyy", "h:mm:ss Ap", true},
        PatternCase{"QuotedTextAndQuote", "d 'de' MMMM 'de' yyyy", "H 'h' mm 'min' ss 's'''", true},
        PatternCase{"QuotedLetters", "yyyy'y'MM'M'dd'd'", "HH'h'mm'm'ss's' 'AP'", true},
        PatternCase{"LongRunsAndMilliseconds", "ddd yyyyy", "hhh:mmm:sss.zzz z", true},
        PatternCase{"TwelveHourWithH", "dd/MM/yyyy", "H:mm:ss AP (hh)", true},
        PatternCase{"OtherLetters", "dd.MM.yyyy", "HH:mm:ss x e", true},
        PatternCase{"EmptyTime", "dd.MM.yyyy", "", true},
        PatternCase{"DateFieldInTheTime", "dd.MM.yyyy", "HH:mm:ss d", false},
        PatternCase{"AmPmInTheDate", "dd.MM.yyyy a", "HH:mm:ss", false},
        PatternCase{"UnclosedQuoteInTheDate", "dd.MM.yyyy 'x", "h:mm:ss AP", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every locale Qt knows, with its own patterns: the pieces give QLocale's bytes, and the
// patterns of the locales the program is tried in are resolved.
TEST(SatelliteTimeWriterTest, EveryLocaleGivesQLocaleBytes)
{
    const std::vector<std::int32_t> probes = ProbeSeconds();
    int resolved = 0;
    // Asking for any language, script and territory lists every locale. The size check ensures the
    // sweep really covers many locales.
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& qlocale : locales) {
        const RenderLocale locale = RenderLocale::From(qlocale);
        SatelliteTimeWriter writer(locale);
        resolved += writer.Resolved() ? 1 : 0;
        // Stepping by 7 through the 108 readings tries indexes 0, 7, …, 105, which is 16 readings
        // per locale.
        for (std::size_t k = 0; k < probes.size(); k += 7) {
            ASSERT_EQ(writer.Text(probes[k]), QLocaleBytes(probes[k], locale)) << qlocale.name().toStdString();
        }
    }
    EXPECT_EQ(resolved, locales.size()) << "locales whose patterns fall back to QLocale";
}

TEST(SatelliteTimeWriterTest, WritesTheHandWorkedReadings)
{
    struct Case {
        QLocale locale;
        std::int32_t seconds;
        std::string text;
    };
    // Per the expected texts, a reading that falls exactly on the start of a day is written as the
    // date alone. The US case with a time of exactly 1292716800 shows this.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 1292769192, "12/19/2010 2:33:12 PM"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1292716800 + 12 * 3600 + 5, "12/19/2010 12:00:05 PM"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1292716800 + 30, "12/19/2010 12:00:30 AM"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1292716800, "12/19/2010"},
        {QLocale(QLocale::German, QLocale::Germany), 1292769192, "19.12.2010 14:33:12"},
        {QLocale(QLocale::German, QLocale::Germany), -1, "31.12.1969 23:59:59"},
        {QLocale(QLocale::German, QLocale::Germany), 1292716800 + 86400 + 61, "20.12.2010 00:01:01"},
    };
    for (const Case& c : cases) {
        SatelliteTimeWriter writer(RenderLocale::From(c.locale));
        ASSERT_TRUE(writer.Resolved());
        // Because another day is already cached when the case's reading is rendered, the writer
        // must recompute the day rather than reuse a stale one.
        writer.Text(0);  // another day in the cache first
        EXPECT_EQ(writer.Text(c.seconds), c.text);
    }
}

// A copy shares the resolved pattern but keeps a day of its own: each writes its own
// readings, whichever day the other rendered last, and outlives or is outlived by it.
TEST(SatelliteTimeWriterTest, CopiesWriteTheHandWorkedReadingsEachOnItsOwnDay)
{
    struct Case {
        QLocale locale;
        std::int32_t originalSeconds;
        std::string originalText;
        std::int32_t copySeconds;
        std::string copyText;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), 61, "01.01.1970 00:01:01", 1292769192, "19.12.2010 14:33:12"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1292716800 + 30, "12/19/2010 12:00:30 AM", -1,
         "12/31/1969 11:59:59 PM"},
    };
    for (const Case& c : cases) {
        // The original lives on the heap so that reset() can destroy it while the copy is still in
        // use.
        auto original = std::make_unique<SatelliteTimeWriter>(RenderLocale::From(c.locale));
        original->Text(c.originalSeconds);
        // The copy is taken after the original has already cached a day.
        SatelliteTimeWriter copy = *original;
        EXPECT_TRUE(copy.Resolved());
        EXPECT_EQ(copy.Text(c.copySeconds), c.copyText);
        // The original must still write its own reading even though the copy has just rendered a
        // different day.
        EXPECT_EQ(original->Text(c.originalSeconds), c.originalText);
        {
            // This second copy is destroyed at the end of the block. The checks that follow show
            // that the first copy is unaffected by that destruction.
            const SatelliteTimeWriter gone = copy;
        }
        EXPECT_EQ(copy.Text(c.originalSeconds), c.originalText);
        original.reset();
        EXPECT_EQ(copy.Text(c.copySeconds), c.copyText);
    }
}

}  // namespace
}  // namespace qav1
