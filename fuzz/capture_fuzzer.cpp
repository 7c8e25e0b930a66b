// libFuzzer target: arbitrary bytes as captures through the whole decoding path (see
// CheckCaptureInput). A failed check aborts, so that libFuzzer keeps the input.

#include "capture_fuzz_input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string failure = qav1::fuzzing::CheckCaptureInput(std::span<const std::uint8_t>(data, size));
    if (!failure.empty()) {
        std::fprintf(stderr, "capture fuzzer: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
