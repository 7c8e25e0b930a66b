// Replays the fuzzer's seed corpus, crash reproducers included, through the fuzzer's own
// checks: in the sanitizer build this runs every stored input under AddressSanitizer and
// UndefinedBehaviorSanitizer on every test run, not only while fuzzing.
#include "capture_fuzz_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace qav1 {
namespace {

TEST(FuzzCorpusTest, EveryStoredInputPassesTheFuzzChecks)
{
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(QAV1_FUZZ_CORPUS)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    ASSERT_GE(inputs.size(), 10u) << "the seed corpus is missing from " << QAV1_FUZZ_CORPUS;

    for (const std::filesystem::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        EXPECT_EQ(fuzzing::CheckCaptureInput(bytes), "") << input.filename();
    }
}

}  // namespace
}  // namespace qav1
