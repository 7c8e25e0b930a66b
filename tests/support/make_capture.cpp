// Writes generated KISS captures for examples, manual checks and benchmarks.
//
//   qav1-make-capture <output> <beacon-frames> [seed]
//       plausible beacon frames with other stations' frames between them
//   qav1-make-capture --mixed <output> <megabytes> [seed]
//       about 60% of the bytes in beacon frames with random telemetry

#include "capture_generator.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

template <typename Number>
bool ParseNumber(std::string_view text, Number& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size();
}

int Usage()
{
    std::fputs("usage: qav1-make-capture <output> <beacon-frames> [seed]\n"
               "       qav1-make-capture --mixed <output> <megabytes> [seed]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace qav1::testsupport;
    const bool mixed = argc > 1 && std::string_view(argv[1]) == "--mixed";
    const int first = mixed ? 2 : 1;
    if (argc < first + 2 || argc > first + 3) return Usage();

    std::uint64_t amount = 0;
    std::uint32_t seed = 1;
    if (!ParseNumber(std::string_view(argv[first + 1]), amount)) return Usage();
    if (argc == first + 3 && !ParseNumber(std::string_view(argv[first + 2]), seed)) return Usage();

    const char* path = argv[first];
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
    if (!file) {
        std::fprintf(stderr, "qav1-make-capture: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    bool writeFailed = false;
    const ByteSink sink = [&](std::span<const std::uint8_t> bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) writeFailed = true;
    };
    const CaptureStats stats = mixed ? GenerateMixedCapture(amount * 1024 * 1024, seed, sink)
                                     : GenerateSampleCapture(static_cast<int>(amount), seed, sink);
    if (std::fclose(file.release()) != 0 || writeFailed) {
        std::fprintf(stderr, "qav1-make-capture: %s: write failed\n", path);
        return 1;
    }
    std::printf("%s: %llu bytes, %llu beacon frames, %llu other frames\n", path,
                static_cast<unsigned long long>(stats.bytes),
                static_cast<unsigned long long>(stats.beaconFrames),
                static_cast<unsigned long long>(stats.otherFrames));
    return 0;
}
