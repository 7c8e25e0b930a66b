// Checks the export's two-decimal writer against std::to_chars(value, fixed, 2) on many
// seeded random doubles (the test suite runs the same check on a moderate number):
//   qav1-check-fixed2 [COUNT [SEED]]     default 50,000,000 values, seed 1
// Prints the number of values checked and every mismatch (up to 20); exits 1 on any.
#include "fixed2_samples.h"
#include "renderings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

namespace {

bool Agrees(double value, std::uint64_t& mismatches)
{
    char fast[qav1::kFixed2MaxChars + 8];
    char reference[qav1::kFixed2MaxChars + 8];
    const std::size_t fastLength = qav1::Fixed2Chars(value, fast);
    std::size_t referenceLength = 4;
    if (value == 0.0) {
        std::memcpy(reference, "0.00", 4);  // negative zero alone is written without its sign
    } else {
        referenceLength = static_cast<std::size_t>(
            std::to_chars(reference, reference + sizeof reference, value, std::chars_format::fixed, 2).ptr - reference);
    }
    const std::string_view a(fast, fastLength);
    const std::string_view b(reference, referenceLength);
    if (a == b) return true;
    if (++mismatches <= 20) {
        std::printf("mismatch: %a: %.*s != %.*s\n", value, static_cast<int>(a.size()), a.data(),
                    static_cast<int>(b.size()), b.data());
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50'000'000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    std::uint64_t checked = 0;
    std::uint64_t mismatches = 0;
    for (const double value : qav1::testsupport::Fixed2EdgeValues()) {
        Agrees(value, mismatches);
        ++checked;
    }
    std::mt19937_64 random(seed);
    for (std::uint64_t k = 0; k < count; ++k, ++checked) Agrees(qav1::testsupport::Fixed2RandomValue(random), mismatches);
    std::printf("%llu values checked (seed %llu), %llu mismatches\n", static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(mismatches));
    return mismatches == 0 ? 0 : 1;
}
