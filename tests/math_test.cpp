#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/math.h"
// The side-by-side sine's wider vectors are passed and returned within this file only, so
// GCC's note that their calling convention depends on the instruction set does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#include "common/sine_lanes.h"
#include "support/random.h"

namespace segue {
namespace {

// A fingerprint of many results, bit for bit: the same on every platform and build, or
// frames would differ between them.
uint64_t fingerprint(double (*function)(double), double first, double step, int count) {
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < count; ++i) {
        const double value = function(first + step * i);
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

TEST(Math, ResultsAreTheSameBitsOnEveryPlatform) {
    // The arguments the transitions meet: turning angles, wave phases, hand angles, and
    // large ones that need the long argument reduction.
    EXPECT_EQ(fingerprint(sine, -40.0, 0.000731, 200000), 0xb27c95370060de4eull);
    EXPECT_EQ(fingerprint(cosine, -40.0, 0.000731, 200000), 0x72743e54c1a55086ull);
    EXPECT_EQ(fingerprint(tangent, 1.570796, 0.0000314159, 200000), 0x1472a4c72051188dull);
    EXPECT_EQ(fingerprint(sine, 1e6, 1234567.891, 20000), 0xe58de1519108608dull);
}

TEST(Math, AgreesWithTheTextbookValues) {
    EXPECT_EQ(sine(0.0), 0.0);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(tangent(0.0), 0.0);
    for (double x = -7.0; x < 7.0; x += 0.01) {
        EXPECT_NEAR(sine(x), std::sin(x), 1e-15);
        EXPECT_NEAR(cosine(x), std::cos(x), 1e-15);
        EXPECT_NEAR(tangent(x), std::tan(x), 1e-12 * std::max(1.0, std::fabs(std::tan(x))));
    }
}

// The side-by-side sine of kLanes lanes against the sine, bit for bit.
template <int kLanes>
::testing::AssertionResult sideBySideSineMatches(const std::vector<double>& arguments) {
    using Lanes = SineLanes<kLanes>;
    for (size_t i = 0; i + kLanes <= arguments.size(); i += kLanes) {
        typename Lanes::Doubles lanes{};
        for (int k = 0; k < kLanes; ++k) lanes[k] = arguments[i + k];
        const typename Lanes::Doubles result = Lanes::sine(lanes);
        for (int k = 0; k < kLanes; ++k) {
            const double expected = sine(lanes[k]);
            uint64_t got, want;
            std::memcpy(&got, &result[k], sizeof got);
            std::memcpy(&want, &expected, sizeof want);
            if (got != want) {
                return ::testing::AssertionFailure() << "sine of " << lanes[k] << " in " << kLanes << " lanes";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The side-by-side sine against the sine, bit for bit, two, four and eight arguments at a
// time: the wave phases of every picture size, both sides of every multiple of pi/2 up to
// 2^19 (where the reduction needs its second and third steps), and arguments outside the
// side-by-side range (small, huge, infinite, not a number), which the sine itself takes.
TEST(Math, SineSideBySideIsTheSineBitForBit) {
    std::vector<double> arguments;
    testing::Random random(0x5EED);
    for (int i = 0; i < 200000; ++i) {
        const double phase = static_cast<double>(random.below(4000)) * 0.01;
        const double distance = std::sqrt(static_cast<double>(random.below(1u << 30)));
        arguments.push_back(phase - distance * 0.15);
    }
    for (int n = 1; n < (1 << 19); n += 1 + static_cast<int>(random.below(97))) {
        const double multiple = static_cast<double>(n) * 1.5707963267948966;
        for (const double side : {-INFINITY, INFINITY}) {
            double x = multiple;
            for (int step = 0; step < 4; ++step, x = std::nextafter(x, side)) {
                arguments.push_back(x);
                arguments.push_back(-x);
            }
        }
    }
    for (const double x : {0.0, -0.0, 1e-300, 0.5, -0.785, 2.0, -2.35, 823549.0, 823551.0, 3e9, -1e300,
                           double{INFINITY}, double{-INFINITY}, double{NAN}}) {
        arguments.push_back(x);
    }
    while (arguments.size() % 8 != 0) arguments.push_back(1.0);
    EXPECT_TRUE(sideBySideSineMatches<2>(arguments));
    EXPECT_TRUE(sideBySideSineMatches<4>(arguments));
    EXPECT_TRUE(sideBySideSineMatches<8>(arguments));
}

}  // namespace
}  // namespace segue
