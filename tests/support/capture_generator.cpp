/*
 * Builds synthetic captures for tests from a seeded mt19937, so a given seed always produces the
 * same bytes. PlausibleBeacon fills a beacon frame's fields with values near fixed centres, with
 * clocks and counters that advance with the frame index. RandomBeacon fills the content with
 * random bytes, and OtherFrameContent builds frames carrying other station addresses. The Generate
 * functions stream each frame through Kiss() or KissFrame to a sink and count frames and bytes,
 * while SampleCapture and MixedCapture collect that stream into a vector. All draws come from one
 * generator in a fixed order, so adding or reordering any draw changes every later byte for that
 * seed.
 */
#include "capture_generator.h"

namespace qav1::testsupport {
namespace {

// This is the share of capture bytes, in percent, that GenerateMixedCapture aims to give to beacon
// frames.
constexpr std::uint64_t kBeaconPercent = 60;

std::uint16_t Around(std::mt19937& random, int centre, int spread)
{
    // Returns a value from centre - spread to centre + spread inclusive; for example, centre 420
    // with spread 40 gives 380 to 460. A spread of 0 returns the centre but still consumes one
    // draw, which keeps later draws aligned.
    return static_cast<std::uint16_t>(centre - spread + static_cast<int>(Uniform(random, 0, 2U * spread)));
}

std::int16_t SignedAround(std::mt19937& random, int centre, int spread)
{
    return static_cast<std::int16_t>(centre - spread + static_cast<int>(Uniform(random, 0, 2U * spread)));
}

std::uint8_t ByteAround(std::mt19937& random, int centre, int spread)
{
    return static_cast<std::uint8_t>(centre - spread + static_cast<int>(Uniform(random, 0, 2U * spread)));
}

std::uint8_t RandomByte(std::mt19937& random)
{
    return static_cast<std::uint8_t>(random() & 0xFF);
}

}  // namespace

std::uint32_t Uniform(std::mt19937& random, std::uint32_t lo, std::uint32_t hi)
{
    // The range size is computed in 64 bits, so lo = 0 and hi = UINT32_MAX give 2^32 rather than
    // wrapping to 0. For example, (16, 600) yields one of 585 values. The function requires lo <=
    // hi.
    return lo + static_cast<std::uint32_t>(random() % (static_cast<std::uint64_t>(hi) - lo + 1));
}

BeaconFrameBuilder PlausibleBeacon(std::mt19937& random, int index)
{
    BeaconFrameBuilder frame;
    const auto step = static_cast<std::uint32_t>(index);
    // Both clocks advance 30 per frame, so index 2 adds 60. Field 43 is 2 on indexes 4, 13, 22 and
    // so on, and 0 otherwise.
    frame.S32(29, static_cast<std::int32_t>(1262347200U + 30U * step))  // flight computer clock
        .S32(33, static_cast<std::int32_t>(412800U + 30U * step))      // second clock
        .S32(37, 7)                                                     // resets
        .U16(41, 0)
        .U16(43, index % 9 == 4 ? 2 : 0);
    // Currents and voltages of entries 6..30.
    frame.U16(45, Around(random, 420, 40))
        .U16(47, Around(random, 2560, 30))
        .U16(49, Around(random, 2200, 150))
        .U16(51, Around(random, 90, 10))
        .U16(53, Around(random, 900, 80))
        .U16(55, Around(random, 180, 20))
        .U16(57, Around(random, 60, 10))
        .U16(59, Around(random, 310, 60));
    // These are four fields, at slots 61, 63, 65 and 67, each drawn from 30 to 270.
    for (int slot = 61; slot <= 67; slot += 2) frame.U16(slot, Around(random, 150, 120));
    // The 120 ± 10 through 700 ± 30 fields continue the currents and voltages in slot order, up to
    // slot 93.
    frame.U16(69, Around(random, 120, 10))
        .U16(71, Around(random, 80, 10))
        .U16(73, Around(random, 1900, 40))
        .U16(75, Around(random, 700, 50))
        .U16(77, Around(random, 300, 250))
        .U16(79, Around(random, 250, 20))
        .U16(81, Around(random, 40, 5))
        .U16(83, Around(random, 550, 30))
        .U16(85, Around(random, 3260, 40))
        .U16(87, Around(random, 1760, 25))
        .U16(89, Around(random, 1910, 20))
        .U16(91, Around(random, 180, 20))
        .U16(93, Around(random, 700, 30));
    // Radio.
    frame.S16(95, static_cast<std::int16_t>(3 + index / 5))
        .S16(97, SignedAround(random, 18, 3))
        .U16(99, Around(random, 21, 3))
        .F32(101, -112.5F + static_cast<float>(Uniform(random, 0, 40)) * 0.25F)
        .U16(105, Around(random, 2, 2))
        .U32(107, 184000U + 252U * step)
        .U32(111, 96000U + 270U * step)
        .U16(115, index % 4 == 0 ? 1 : 0);
    // Attitude board.
    for (int slot = 117; slot <= 121; slot += 2) frame.S16(slot, SignedAround(random, 0, 1500));
    // The attitude board uses three consecutive two-byte fields per group, in five groups from
    // slot 117 to slot 145.
    for (int slot = 123; slot <= 127; slot += 2) frame.S16(slot, SignedAround(random, 0, 400));
    for (int slot = 129; slot <= 133; slot += 2) frame.S16(slot, SignedAround(random, -20, 15));
    for (int slot = 135; slot <= 139; slot += 2) frame.S16(slot, SignedAround(random, 0, 30));
    for (int slot = 141; slot <= 145; slot += 2) frame.S16(slot, SignedAround(random, 0, 800));
    // Side panels +X, -X (unsigned) and +Y, -Y, +Z, -Z (mostly signed), four fields each.
    for (int panel = 0; panel < 6; ++panel) {
        // Panels start at slots 147, 155, …, 187, so the last panel's fourth field sits at slot
        // 193, just before the status bytes.
        const int first = 147 + 8 * panel;
        frame.U16(first, Around(random, 2500, 300))
            .U16(first + 2, Around(random, 2500, 300))
            .U16(first + 4, Around(random, 1200, 1100))
            .U16(first + 6, Around(random, 1570, 60));  // LM20 near 20 C
    }
    // Status bits and byte channels.
    frame.Byte(195, 0b1011'1110).Byte(196, 0b0000'0101).Byte(197, static_cast<std::uint8_t>(Uniform(random, 0, 3)));
    // Slots 198 and 199 are fixed at 2 and 0 on every beacon.
    frame.Byte(198, 2).Byte(199, 0);
    for (int slot = 200; slot <= 203; ++slot) frame.Byte(slot, ByteAround(random, 60, 40));
    for (int slot = 204; slot <= 210; ++slot) frame.Byte(slot, ByteAround(random, 101, 3));
    // Slot 221 is not written by this chain.
    frame.Byte(211, ByteAround(random, 156, 2))
        .Byte(212, ByteAround(random, 206, 2))
        .Byte(213, ByteAround(random, 59, 4))
        .Byte(214, ByteAround(random, 103, 2))
        .Byte(215, ByteAround(random, 118, 3))
        .Byte(216, ByteAround(random, 155, 1))
        .Byte(217, ByteAround(random, 1, 1))
        .Byte(218, ByteAround(random, 1, 1))
        .Byte(219, ByteAround(random, 58, 3))
        .Byte(220, ByteAround(random, 103, 2))
        .Byte(222, ByteAround(random, 155, 1))
        .Byte(223, ByteAround(random, 101, 3))
        .Byte(224, ByteAround(random, 206, 2))
        .Byte(225, ByteAround(random, 206, 2))
        .Byte(226, ByteAround(random, 206, 2))
        .Byte(227, ByteAround(random, 60, 3))
        .Byte(228, ByteAround(random, 155, 1))
        .Byte(229, ByteAround(random, 206, 2))
        .Byte(230, ByteAround(random, 0, 0))
        .Byte(231, ByteAround(random, 2, 1))
        .Byte(232, ByteAround(random, 61, 3))
        .Byte(233, ByteAround(random, 155, 1))
        .Byte(234, ByteAround(random, 103, 2))
        .Byte(235, ByteAround(random, 78, 2))
        .Byte(236, ByteAround(random, 47, 1));
    for (int slot = 237; slot <= 239; ++slot) frame.Byte(slot, ByteAround(random, 11, 3));
    frame.Byte(240, ByteAround(random, 136, 3))
        .Byte(241, ByteAround(random, 125, 2))
        .Byte(242, ByteAround(random, 125, 2))
        .Byte(243, ByteAround(random, 24, 3))
        .Byte(244, ByteAround(random, 128, 40))
        .Byte(245, ByteAround(random, 30, 5));
    return frame;
}

BeaconFrameBuilder RandomBeacon(std::mt19937& random)
{
    BeaconFrameBuilder frame;
    // Only slots 16 through kContentBytes, inclusive, are randomised. The slots below 16 are not
    // written here.
    for (int slot = 16; slot <= BeaconFrameBuilder::kContentBytes; ++slot) frame.Byte(slot, RandomByte(random));
    return frame;
}

std::vector<std::uint8_t> OtherFrameContent(std::mt19937& random)
{
    static constexpr const char* kStations[] = {"N0CALL", "APRS", "BEACON", "WIDE1", "QAV"};
    // The frame content is 16 to 600 bytes long, which is always longer than the 15 header bytes
    // copied below.
    const std::size_t length = Uniform(random, 16, 600);
    BeaconFrameBuilder header;
    const auto station = kStations[Uniform(random, 0, 4)];
    // "QAV" with SSID 2 is the same station name with another SSID: still not the beacon.
    header.FirstAddress(station, SsidByte(static_cast<int>(Uniform(random, 2, 9))))
        .SecondAddress(Uniform(random, 0, 1) == 0 ? "CQ" : "APZ000", SsidByte(0));
    // Keeps the first 15 bytes of the header, which hold the two addresses, then fills the rest up
    // to the chosen length with random bytes.
    std::vector<std::uint8_t> content(header.Content().begin(), header.Content().begin() + 15);
    content.resize(length);
    for (std::size_t k = 15; k < length; ++k) content[k] = RandomByte(random);
    return content;
}

CaptureStats GenerateSampleCapture(int beaconFrames, std::uint32_t seed, const ByteSink& sink)
{
    std::mt19937 random(seed);
    CaptureStats stats;
    // Sends each frame's bytes to the sink and adds them to the running byte count.
    auto emit = [&](std::span<const std::uint8_t> bytes) {
        sink(bytes);
        stats.bytes += bytes.size();
    };
    for (int index = 0; index < beaconFrames; ++index) {
        emit(PlausibleBeacon(random, index).Kiss());
        ++stats.beaconFrames;
        // One or two other frames follow every fourth beacon. For example, 8 beacons get other
        // frames after indexes 3 and 7, for 2 to 4 others in all.
        if (index % 4 == 3) {
            const auto others = Uniform(random, 1, 2);
            for (std::uint32_t k = 0; k < others; ++k) {
                emit(KissFrame(OtherFrameContent(random)));
                ++stats.otherFrames;
            }
        }
    }
    return stats;
}

CaptureStats GenerateMixedCapture(std::uint64_t targetBytes, std::uint32_t seed, const ByteSink& sink)
{
    std::mt19937 random(seed);
    CaptureStats stats;
    std::uint64_t beaconBytes = 0;
    while (stats.bytes < targetBytes) {
        // Keep the beacon share near its target as the capture grows.
        const bool beacon = beaconBytes * 100 <= stats.bytes * kBeaconPercent;
        const auto frame = beacon ? RandomBeacon(random).Kiss() : KissFrame(OtherFrameContent(random));
        sink(frame);
        stats.bytes += frame.size();
        if (beacon) {
            beaconBytes += frame.size();
            ++stats.beaconFrames;
        } else {
            ++stats.otherFrames;
        }
    }
    return stats;
}

std::vector<std::uint8_t> SampleCapture(int beaconFrames, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes;
    // The statistics are discarded, and only the bytes are kept.
    GenerateSampleCapture(beaconFrames, seed, [&](std::span<const std::uint8_t> piece) { Append(bytes, piece); });
    return bytes;
}

std::vector<std::uint8_t> MixedCapture(std::uint64_t targetBytes, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes;
    // Reserves targetBytes plus 1024 because the last frame may end past targetBytes.
    bytes.reserve(targetBytes + 1024);
    GenerateMixedCapture(targetBytes, seed, [&](std::span<const std::uint8_t> piece) { Append(bytes, piece); });
    return bytes;
}

}  // namespace qav1::testsupport
