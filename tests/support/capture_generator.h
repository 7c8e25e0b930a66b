#pragma once

#include "frame_builder.h"

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace qav1::testsupport {

// What a generated capture holds.
struct CaptureStats {
    std::uint64_t bytes = 0;
    std::uint64_t beaconFrames = 0;  // frames the beacon filter accepts
    std::uint64_t otherFrames = 0;   // frames it rejects
};

// Receives a generated capture piece by piece, in file order.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// A whole number in lo..hi drawn from the generator; the same on every platform, unlike
// the standard distributions.
std::uint32_t Uniform(std::mt19937& random, std::uint32_t lo, std::uint32_t hi);

// A beacon frame with plausible housekeeping values for a pass; index advances the
// clocks and counters from one beacon to the next.
BeaconFrameBuilder PlausibleBeacon(std::mt19937& random, int index);

// A beacon frame whose telemetry bytes (slots 16..252) are all random.
BeaconFrameBuilder RandomBeacon(std::mt19937& random);

// The content of a frame the beacon filter rejects: another station's frame of random
// length (16..600 bytes) and random content.
std::vector<std::uint8_t> OtherFrameContent(std::mt19937& random);

// A capture of beaconFrames plausible beacon frames, with one or two other stations'
// frames after every few beacons, each frame between its own pair of FENDs.
CaptureStats GenerateSampleCapture(int beaconFrames, std::uint32_t seed, const ByteSink& sink);

// A capture of at least targetBytes in which about 60% of the bytes belong to beacon
// frames with random telemetry and the rest to other frames of random length.
CaptureStats GenerateMixedCapture(std::uint64_t targetBytes, std::uint32_t seed, const ByteSink& sink);

// The same captures collected in memory.
std::vector<std::uint8_t> SampleCapture(int beaconFrames, std::uint32_t seed);
std::vector<std::uint8_t> MixedCapture(std::uint64_t targetBytes, std::uint32_t seed);

}  // namespace qav1::testsupport
