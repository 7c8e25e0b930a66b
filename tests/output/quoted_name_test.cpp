// File names in lines of text: a name with control characters is quoted as `ls` quotes it
// for a shell; every other name is shown as it is. Expected texts are ls's own forms.
#include "quoted_name.h"

#include <gtest/gtest.h>

#include <string>

namespace qav1 {
namespace {

struct QuoteCase {
    const char* name;
    std::string given;
    std::string shown;
};

void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class QuotedNameTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedNameTest, QuotesOnlyNamesWithControlCharacters)
{
    EXPECT_EQ(QuotedName(GetParam().given), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuotedNameTest,
    testing::Values(
        QuoteCase{"Plain", "pass1.kss", "pass1.kss"},
        QuoteCase{"SpacesAndQuotesAlone", "my pass's.kss", "my pass's.kss"},
        QuoteCase{"Utf8", "caf\xc3\xa9.kss", "caf\xc3\xa9.kss"},
        QuoteCase{"NotUtf8Alone", "caf\xe9.kss", "caf\xe9.kss"},
        QuoteCase{"LineEndInside", "a\nb.kss", "'a'$'\\n''b.kss'"},
        QuoteCase{"LineEndFirst", "\nb", "''$'\\n''b'"},
        QuoteCase{"LineEndLast", "a\n", "'a'$'\\n'"},
        QuoteCase{"TwoControlsInARow", "a\n\tb", "'a'$'\\n\\t''b'"},
        QuoteCase{"EscapeSequence", "\x1b[31mred", "''$'\\033''[31mred'"},
        QuoteCase{"Delete", "x\x7fy", "'x'$'\\177''y'"},
        QuoteCase{"C1ControlInUtf8", "c\xc2\x9bz", "'c'$'\\302\\233''z'"},
        // Once quoted, a byte that is not UTF-8 is written out too, and a quote escaped.
        QuoteCase{"NotUtf8BesideAControl", "caf\xe9\n", "'caf'$'\\351\\n'"},
        QuoteCase{"Utf8BesideAControl", "\xc3\xa9\x01", "'\xc3\xa9'$'\\001'"},
        QuoteCase{"QuoteBesideAControl", "it's\n", "'it'\\''s'$'\\n'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qav1
