#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace qav1::testsupport {

// Doubles where a two-decimal writer is most likely to go wrong: exact ties at the third
// decimal (0.125, 0.375), near-ties (2.675, 1.005), values rounding to zero from below,
// the edges of a writer's fast ranges, 2^53 and beyond, subnormals and the extremes; each
// also negated.
std::vector<double> Fixed2EdgeValues();

// One finite double drawn from a mixture: raw bit patterns, telemetry-sized values, exact
// ties and their neighbouring doubles, doubles next to the half-cents, large whole
// numbers, and tiny and subnormal values. The same sequence for a seed on every platform.
double Fixed2RandomValue(std::mt19937_64& random);

}  // namespace qav1::testsupport
