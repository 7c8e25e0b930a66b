/*
 * Checks two rewrites of locale date and time patterns, and that RenderLocale::From takes its
 * short date, long time and decimal point from one QLocale. Each parameterized suite runs every
 * row's pattern through one function and compares the result as UTF-8 with the expected pattern.
 */
#include "render_locale.h"

#include <gtest/gtest.h>

#include <string>

namespace qav1 {
namespace {

// One row: the gtest name, the input pattern in the locale's format syntax, and the pattern the
// function must return.
struct FormatCase {
    const char* name;
    const char* format;
    const char* expected;
};

class WidenTwoDigitYearsTest : public testing::TestWithParam<FormatCase> {};

// Only unquoted two-letter year fields grow to four letters. Quoted text such as 'yy' stays
// literal, and a pattern already at four letters or with no year field comes back unchanged.
TEST_P(WidenTwoDigitYearsTest, WidensOnlyTwoDigitYearFields)
{
    EXPECT_EQ(WidenTwoDigitYears(QString::fromUtf8(GetParam().format)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WidenTwoDigitYearsTest,
    testing::Values(FormatCase{"DayMonthYear", "dd.MM.yy", "dd.MM.yyyy"},
                    FormatCase{"MonthDayYear", "M/d/yy", "M/d/yyyy"},
                    FormatCase{"YearFirst", "yy. M. d.", "yyyy. M. d."},
                    FormatCase{"AlreadyFourDigits", "yyyy/MM/dd", "yyyy/MM/dd"},
                    FormatCase{"QuotedLetters", "dd 'yy' MM yy", "dd 'yy' MM yyyy"},
                    FormatCase{"NoYear", "dd.MM.", "dd.MM."}),
    [](const auto& info) { return std::string(info.param.name); });

class WithoutTimeZoneTest : public testing::TestWithParam<FormatCase> {};

// The zone field is dropped together with the space beside it and any parentheses around it, so
// "HH:mm:ss (t)" becomes "HH:mm:ss". A quoted t is literal text and stays.
TEST_P(WithoutTimeZoneTest, DropsTheZoneField)
{
    EXPECT_EQ(WithoutTimeZone(QString::fromUtf8(GetParam().format)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WithoutTimeZoneTest,
    testing::Values(FormatCase{"ZoneLast", "HH:mm:ss t", "HH:mm:ss"},
                    FormatCase{"ZoneAfterMeridiem", "h:mm:ss AP t", "h:mm:ss AP"},
                    FormatCase{"ZoneFirst", "t HH:mm:ss", "HH:mm:ss"},
                    FormatCase{"ZoneInParentheses", "HH:mm:ss (t)", "HH:mm:ss"},
                    FormatCase{"ZoneBetweenFields", "AP t h:mm:ss", "AP h:mm:ss"},
                    FormatCase{"QuotedT", "HH 'at' mm t", "HH 'at' mm"},
                    FormatCase{"NoZone", "HH:mm:ss", "HH:mm:ss"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both expected short dates show four-digit years, the form WidenTwoDigitYears gives. The American
// time pattern keeps its AP field while neither time keeps a zone.
TEST(RenderLocaleTest, TakesAllThreeFromOneLocale)
{
    const RenderLocale german = RenderLocale::From(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.shortDateFormat.toStdString(), "dd.MM.yyyy");
    EXPECT_EQ(german.longTimeFormat.toStdString(), "HH:mm:ss");
    EXPECT_EQ(german.decimalPoint, QChar(u','));

    const RenderLocale american = RenderLocale::From(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(american.shortDateFormat.toStdString(), "M/d/yyyy");
    EXPECT_EQ(american.longTimeFormat.toStdString(), "h:mm:ss AP");
    EXPECT_EQ(american.decimalPoint, QChar(u'.'));
}

}  // namespace
}  // namespace qav1
