// The one loop both command lines read their options with.
#include "option_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qav1 {
namespace {

// Collects what the row handlers were given, in call order, so a case can check both which options
// were read and the order they were read in.
struct Toy {
    std::vector<std::string> said;  // each option read, as "name=value"
};

// Every row uses this handler. The value "bad" is refused with a UsageError that names the
// argument. Any other value is recorded as the argument up to its first '=', then "=", then the
// value. For example, "--output=D" is recorded as "--output=D". "-oA" with value "A" has no '=',
// so it is kept whole as "-oA=A". The flag "-q" gets an empty value and is recorded as "-q=".
std::optional<UsageError> Note(Toy& toy, std::string_view value, std::string_view argument)
{
    if (value == "bad") return UsageError{"bad value for " + std::string(argument)};
    // When there is no '=', find gives npos and substr keeps the whole argument.
    toy.said.push_back(std::string(argument.substr(0, argument.find('='))) + "=" + std::string(value));
    return std::nullopt;
}

// The middle field says whether the option takes a value. "--queue" has no short name, and it
// shares its start "--qu" with "--quiet", so a prefix match would pick the wrong row.
const std::vector<OptionRow<Toy>> kRows{
    {{"--output", "-o"}, true, Note},
    {{"--quiet", "-q"}, false, Note},
    {{"--queue", ""}, true, Note},
};

struct LoopCase {
    const char* label;
    std::vector<std::string_view> arguments;
    std::vector<std::string> said;
    std::vector<std::string> operands;
    std::string error;  // empty: none
};

// Lets gtest print a failing case by its label.
void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.label; }

class OptionLoopTest : public ::testing::TestWithParam<LoopCase> {};

TEST_P(OptionLoopTest, ReadsAsGetoptLongWould)
{
    Toy toy;
    std::vector<std::string> operands;
    // --extra is known to another reader only, and takes no value.
    const OtherOptions others = [&toy](std::span<const std::string_view> all,
                                       std::size_t& i) -> std::optional<std::variant<bool, UsageError>> {
        // Any other argument gets nullopt, which lets ReadArguments report it as unknown.
        // Returning true leaves i as it is, because "--extra" consumes nothing after itself.
        if (all[i] != "--extra") return std::nullopt;
        toy.said.emplace_back("--extra");
        return true;
    };
    // The error, when present, carries a message. The test compares it against the case's text,
    // which is empty when no error is expected.
    const auto error = ReadArguments<Toy>(GetParam().arguments, kRows, toy, operands, others);
    EXPECT_EQ(error ? error->message : std::string(), GetParam().error);
    EXPECT_EQ(toy.said, GetParam().said);
    EXPECT_EQ(operands, GetParam().operands);
}

// The error cases show that reading stops at the first error. After "--what", the later
// "--output=x" is never handed to a row. After "bad", the "-q" is never handed to a row. Operands
// read before the error stay collected, as "a" does.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionLoopTest,
    ::testing::Values(
        LoopCase{"ValueForms", {"-oA", "-o", "B", "--output", "C", "--output=D"},
                 {"-oA=A", "-o=B", "--output=C", "--output=D"}, {}, ""},
        LoopCase{"OperandsAnywhere", {"a", "-q", "-", "b"}, {"-q="}, {"a", "-", "b"}, ""},
        LoopCase{"DoubleDashEndsOptions", {"-q", "--", "-q", "--output=x"}, {"-q="}, {"-q", "--output=x"}, ""},
        LoopCase{"ValueMayLookLikeAnOption", {"--output", "-q", "c"}, {"--output=-q"}, {"c"}, ""},
        LoopCase{"LongerNameIsNotAPrefixMatch", {"--queue=1", "--quiet"}, {"--queue=1", "--quiet="}, {}, ""},
        LoopCase{"OtherReaderAfterTheRows", {"--extra", "x"}, {"--extra"}, {"x"}, ""},
        LoopCase{"UnknownOption", {"-q", "--what", "--output=x"}, {"-q="}, {}, "unknown option --what"},
        LoopCase{"FlagWithAValueIsUnknown", {"--quiet=yes"}, {}, {}, "unknown option --quiet=yes"},
        LoopCase{"MissingValue", {"a", "--output"}, {}, {"a"}, "option --output needs a value"},
        LoopCase{"EmptyAttachedValue", {"--output="}, {}, {}, "option --output needs a value"},
        LoopCase{"RowErrorEndsTheReading", {"--queue", "bad", "-q"}, {}, {}, "bad value for --queue"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qav1
