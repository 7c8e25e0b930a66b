// Writes generated KISS captures for examples, manual checks and benchmarks.
//
//   qav1-make-capture <output> <beacon-frames> [seed]
//       plausible beacon frames with other stations' frames between them
//   qav1-make-capture --mixed <output> <megabytes> [seed]
//       about 60% of the bytes in beacon frames with random telemetry
//   qav1-make-capture --packet-texts <folder> <beacon-frames> [seed]
//       beacon frames with random telemetry as a TNC hears them over the air: AX.25 UI
//       frames from CQ to QAV-1, each in <folder>/beacon-<n>.txt as the monitor line that
//       Dire Wolf's gen_packets turns into audio, and all of them in <folder>/beacons.kss
//       as Dire Wolf passes them on in KISS. Beacon n (from 1) has the satellite clock
//       2010-01-01T12:00:00Z plus 30 (n - 1) seconds and the reset count 7.

#include "capture_generator.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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
               "       qav1-make-capture --mixed <output> <megabytes> [seed]\n"
               "       qav1-make-capture --packet-texts <folder> <beacon-frames> [seed]\n",
               stderr);
    return 2;
}

// The line gen_packets reads as one frame: "SOURCE>DESTINATION:" and the information
// field. A line keeps its line end, so a frame is a file of one line without one, and
// only its first 399 bytes count. The information field's bytes stand as they are, except
// those the line cannot hold (NUL, LF, CR) and "<", which are written <0xNN>: random
// telemetry needs few of them, where plausible values, with their many zeros, would not fit.
constexpr std::size_t kLongestMonitorLine = 399;

std::string MonitorLine(const qav1::testsupport::BeaconFrameBuilder& frame)
{
    // Slots 2..8 and 9..15 are the destination and the source; 16 and 17 the control
    // and protocol bytes; the information field is the rest.
    std::string line = "CQ>QAV-1:";
    for (int slot = 18; slot <= qav1::testsupport::BeaconFrameBuilder::kContentBytes; ++slot) {
        const std::uint8_t byte = frame.At(slot);
        if (byte == 0x00 || byte == '\n' || byte == '\r' || byte == '<') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "<0x%02x>", byte);
            line += escaped;
        } else {
            line += static_cast<char>(byte);
        }
    }
    return line;
}

int WritePacketTexts(const std::filesystem::path& folder, int beaconFrames, std::uint32_t seed)
{
    using namespace qav1::testsupport;
    std::mt19937 random(seed);
    std::ofstream capture(folder / "beacons.kss", std::ios::binary);
    for (int index = 0; index < beaconFrames; ++index) {
        // As Dire Wolf sends a UI frame: the command bit set in both address fields, the
        // last address's extension bit, control 03 (UI) and protocol F0 (no layer 3).
        BeaconFrameBuilder frame = RandomBeacon(random);
        frame.S32(29, 1262347200 + 30 * index).S32(37, 7);
        frame.Byte(8, 0xE2).Byte(15, 0xE1).Byte(16, 0x03).Byte(17, 0xF0);
        const std::string line = MonitorLine(frame);
        if (line.size() > kLongestMonitorLine) {
            std::fprintf(stderr, "qav1-make-capture: beacon %d needs a monitor line of %zu bytes\n", index + 1,
                         line.size());
            return 1;
        }
        std::ofstream text(folder / ("beacon-" + std::to_string(index + 1) + ".txt"), std::ios::binary);
        text << line;
        const std::vector<std::uint8_t> kiss = frame.Kiss();
        capture.write(static_cast<const char*>(static_cast<const void*>(kiss.data())),
                      static_cast<std::streamsize>(kiss.size()));
        if (!text || !capture) {
            std::fprintf(stderr, "qav1-make-capture: %s: write failed\n", folder.c_str());
            return 1;
        }
    }
    std::printf("%s: %d beacon frames\n", folder.c_str(), beaconFrames);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace qav1::testsupport;
    const bool mixed = argc > 1 && std::string_view(argv[1]) == "--mixed";
    const bool packetTexts = argc > 1 && std::string_view(argv[1]) == "--packet-texts";
    const int first = mixed || packetTexts ? 2 : 1;
    if (argc < first + 2 || argc > first + 3) return Usage();

    std::uint64_t amount = 0;
    std::uint32_t seed = 1;
    if (!ParseNumber(std::string_view(argv[first + 1]), amount)) return Usage();
    if (argc == first + 3 && !ParseNumber(std::string_view(argv[first + 2]), seed)) return Usage();

    if (packetTexts) return WritePacketTexts(argv[first], static_cast<int>(amount), seed);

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
