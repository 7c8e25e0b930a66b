/*
 * Produces doubles for testing a two-decimal writer: a fixed list of edge magnitudes, each paired
 * with its negation, and a seeded random draw from six kinds of values. The helpers Unit, Nudge
 * and Signed shape each draw. They use only the raw 64-bit output of mt19937_64, whose sequence
 * the standard fixes, together with bit operations, nextafter and ldexp, so no library
 * distribution enters the result.
 */
#include "fixed2_samples.h"

#include <bit>
#include <cmath>
#include <limits>

namespace qav1::testsupport {

namespace {

// A double in [0, 1) from 53 random bits.
double Unit(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1.0p-53; }

// The value moved by -2..2 units in the last place.
double Nudge(std::mt19937_64& random, double value)
{
    // random() % 5 gives 0..4, and subtracting 2 gives -2..2. For example, a draw of 4 gives steps
    // 2, which moves the value two doubles toward +infinity.
    const int steps = static_cast<int>(random() % 5) - 2;
    // At most one of the two loops runs, and neither runs for steps 0, so the value comes back
    // unchanged.
    for (int k = 0; k < steps; ++k) value = std::nextafter(value, std::numeric_limits<double>::infinity());
    for (int k = 0; k > steps; --k) value = std::nextafter(value, -std::numeric_limits<double>::infinity());
    return value;
}

// The lowest random bit chooses the sign, so a zero can come back as -0.0.
double Signed(std::mt19937_64& random, double value) { return (random() & 1) != 0 ? -value : value; }

}  // namespace

std::vector<double> Fixed2EdgeValues()
{
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kMinNormal = std::numeric_limits<double>::min();
    constexpr double kTrueMin = std::numeric_limits<double>::denorm_min();
    const std::vector<double> magnitudes = {
        0.0, 0.125, 0.375, 0.625, 0.875, 2.675, 1.005, 1.015, 0.005, 0.015, 0.025, 0.045,
        0.004, 0.0049999999999999999, 0.004999999999999999, 0.0050000000000000001, 0.001, 1e-10, 1e-300,
        0.995, 0.9949999999999999, 9.995, 99.995, 999999.995, 1234567.125,
        10995116277.76, std::nextafter(10995116277.76, 0.0), std::nextafter(10995116277.76, kMax),  // 2^40 cents
        4503599627370495.5, 4503599627370496.0,                                                    // 2^52
        9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 18014398509481984.0,           // 2^53, 2^54
        92233720368547758.0, std::nextafter(92233720368547758.0, 0.0),                            // 2^63 cents
        std::nextafter(92233720368547758.0, kMax), 9223372036854775808.0, 18446744073709551616.0,
        1e17, 9.3e18, 1.8e19, 1e20, 1e22, 1e23, 1e300, kMax,
        kTrueMin, 2 * kTrueMin, kMinNormal, std::nextafter(kMinNormal, 0.0)};
    std::vector<double> values;
    // Each magnitude is followed by its negation, so the list doubles in length and 0.0 also
    // yields -0.0.
    for (const double magnitude : magnitudes) {
        values.push_back(magnitude);
        values.push_back(-magnitude);
    }
    return values;
}

double Fixed2RandomValue(std::mt19937_64& random)
{
    // Six modes, chosen by the draw modulo 6; mode 5 and any other remainder fall to the default.
    switch (random() % 6) {
    case 0:
        for (;;) {
            // 64 random bits taken as a double. The loop rejects only the patterns with an
            // all-ones exponent (infinities and NaNs), about 1 in 2048.
            const double value = std::bit_cast<double>(random());
            if (std::isfinite(value)) return value;
        }
    case 1:  // telemetry-sized
        return Signed(random, Unit(random) * 100000.0);
    case 2:  // exact ties at the third decimal and their neighbours
        // Multiples of 0.125 below 2^37. The odd multiples are exact ties at the third decimal,
        // for example 5/8 = 0.625, and Nudge then steps up to two doubles either side.
        return Nudge(random, Signed(random, static_cast<double>(random() % (std::uint64_t{1} << 40)) / 8.0));
    case 3:  // next to a half-cent
        // (n + 0.5) / 100 lands next to a half-cent. For example, n = 267 gives the nearest double
        // to 2.675, which binary cannot hold exactly.
        return Nudge(random, Signed(random, (static_cast<double>(random() % 100000000) + 0.5) / 100.0));
    case 4:  // large whole numbers and beyond 2^53
        // (1 + u) * 2^e with e in 40..79 gives magnitudes from 2^40 up to just under 2^80, much of
        // it past 2^53, where every double is a whole number.
        return Signed(random, std::ldexp(1.0 + Unit(random), static_cast<int>(40 + random() % 40)));
    default:  // tiny and subnormal
        // u * 2^-k with k in 0..1079. Scales past -1022 give subnormals, and the deepest ones can
        // round to zero.
        return Signed(random, std::ldexp(Unit(random), -static_cast<int>(random() % 1080)));
    }
}

}  // namespace qav1::testsupport
