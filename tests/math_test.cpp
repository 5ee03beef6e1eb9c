#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/math.h"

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

}  // namespace
}  // namespace segue
