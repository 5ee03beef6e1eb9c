// Timing curves: CSS's named curves, cubic-beziers and steps, as CSS defines them, never
// going back in time, and the same eased milliseconds on every build.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "library/easing.h"
#include "support/random.h"

namespace segue::library {
namespace {

using testing::Random;

Easing curveOf(const std::string& text) {
    Easing easing;
    const char* problem = nullptr;
    EXPECT_EQ(parseEasing(text.c_str(), easing, problem), SEGUE_OK) << text << ": " << (problem ? problem : "");
    return easing;
}

// The cubic-bezier from (0, 0) to (1, 1) through the given control points, worked out
// apart from the library: x(s) = x solved in long double to far below a double's step.
long double referenceBezierY(long double x1, long double y1, long double x2, long double y2, long double x) {
    const auto at = [](long double p1, long double p2, long double s) {
        const long double r = 1.0L - s;
        return 3.0L * r * r * s * p1 + 3.0L * r * s * s * p2 + s * s * s;
    };
    long double low = 0.0L, high = 1.0L;
    while (high - low > 1e-18L) {
        const long double middle = (low + high) / 2.0L;
        (at(x1, x2, middle) < x ? low : high) = middle;
    }
    return at(y1, y2, (low + high) / 2.0L);
}

struct ControlPoints {
    const char* name;
    double x1, y1, x2, y2;
};

// The control points CSS gives its named curves.
const ControlPoints kCssCurves[] = {
    {"ease", 0.25, 0.1, 0.25, 1.0},
    {"ease-in", 0.42, 0.0, 1.0, 1.0},
    {"ease-out", 0.0, 0.0, 0.58, 1.0},
    {"ease-in-out", 0.42, 0.0, 0.58, 1.0},
    // Beyond them, a curve that rises above 1 on its way and stays below it. (One whose x
    // is flat at an end while y is not, as cubic-bezier(0.1, 0.7, 1, 0.1) is at 1, can only
    // be solved there to the square root of a double's step: it is left to the tests of
    // order and of the pins.)
    {"cubic-bezier(.5, 1.2, .5, .5)", 0.5, 1.2, 0.5, 0.5},
};

TEST(Easing, NamedCurvesFollowCssControlPoints) {
    for (const ControlPoints& c : kCssCurves) {
        SCOPED_TRACE(c.name);
        const Easing easing = curveOf(c.name);
        for (int i = 0; i <= 1000; ++i) {
            const double x = i / 1000.0;
            const auto expected = static_cast<double>(referenceBezierY(c.x1, c.y1, c.x2, c.y2, x));
            EXPECT_NEAR(easedProgress(easing, x), expected, 1e-9) << "x = " << x;
        }
        for (const uint32_t duration : {1u, 7u, 1000u, 4000u}) {
            for (uint32_t t = 0; t <= duration; ++t) {
                const long double scaled =
                    duration * referenceBezierY(c.x1, c.y1, c.x2, c.y2, static_cast<long double>(t) / duration);
                const long double fraction = scaled - std::floor(scaled);
                if (std::fabs(fraction - 0.5L) < 1e-6L) continue;  // on a half, either rounding holds
                ASSERT_EQ(easedMs(easing, duration, t), static_cast<uint32_t>(std::floor(scaled + 0.5L)))
                    << "t = " << t << " of " << duration;
            }
        }
    }
}

// CSS's step algorithm, in whole numbers.
uint32_t referenceSteps(uint32_t steps, const std::string& position, uint32_t duration, uint32_t t) {
    const uint64_t within = std::min(t, duration);
    uint64_t step = within * steps / duration;
    if (position == "jump-start" || position == "jump-both") ++step;
    const uint64_t jumps = position == "jump-none" ? steps - 1 : position == "jump-both" ? steps + 1 : steps;
    step = std::min(step, jumps);
    return static_cast<uint32_t>(
        std::floor(static_cast<double>(duration) * (static_cast<double>(step) / static_cast<double>(jumps)) + 0.5));
}

TEST(Easing, StepsJumpWhereCssPutsThem) {
    struct Case {
        const char* text;
        uint32_t steps;
        const char* position;
    };
    const Case cases[] = {{"steps(4)", 4, "jump-end"},
                          {"steps(4, end)", 4, "jump-end"},
                          {"steps(4, jump-start)", 4, "jump-start"},
                          {"steps(3, start)", 3, "jump-start"},
                          {"steps(5, jump-none)", 5, "jump-none"},
                          {"steps(2, jump-both)", 2, "jump-both"},
                          {"step-start", 1, "jump-start"},
                          {"step-end", 1, "jump-end"},
                          {"STEPS( 7 ,JUMP-BOTH )", 7, "jump-both"}};
    for (const Case& c : cases) {
        const Easing easing = curveOf(c.text);
        for (const uint32_t duration : {1u, 7u, 1000u}) {
            for (uint32_t t = 0; t <= duration + 2; ++t) {
                ASSERT_EQ(easedMs(easing, duration, t), referenceSteps(c.steps, c.position, duration, t))
                    << c.text << " at " << t << " of " << duration;
            }
        }
    }
    // jump-start reaches the end before the duration; step-end stays put until it.
    EXPECT_EQ(easedMs(curveOf("steps(2, jump-start)"), 1000, 500), 1000u);
    EXPECT_EQ(easedMs(curveOf("step-end"), 1000, 999), 0u);
    EXPECT_EQ(easedMs(curveOf("step-end"), 1000, 1000), 1000u);
}

TEST(Easing, LinearIsTheTimeItselfAndNoDurationShowsTheStart) {
    const Easing linear = curveOf("linear");
    for (const uint32_t t : {0u, 1u, 999u, 1000u, 1001u, 4000000000u}) EXPECT_EQ(easedMs(linear, 1000, t), t);
    Easing none;
    const char* problem = nullptr;
    ASSERT_EQ(parseEasing(nullptr, none, problem), SEGUE_OK);
    EXPECT_EQ(easedMs(none, 1000, 1234), 1234u);
    for (const char* curve : {"ease", "steps(3)", "step-start"}) {
        EXPECT_EQ(easedMs(curveOf(curve), 0, 55), 0u) << curve;
        // Late times show the end.
        EXPECT_EQ(easedMs(curveOf(curve), 1000, 5000), 1000u) << curve;
    }
}

// A valid random cubic-bezier: y1 >= 0, y2 <= 1 and y2 - y1 >= -sqrt(y1 (1 - y2)).
std::string randomBezier(Random& random) {
    for (;;) {
        const double x1 = random.below(1001) / 1000.0, x2 = random.below(1001) / 1000.0;
        const double y1 = random.below(3001) / 1000.0, y2 = 1.0 - random.below(3001) / 1000.0;
        if (y2 - y1 < -std::sqrt(y1 * (1.0 - y2))) continue;
        char text[96];
        std::snprintf(text, sizeof text, "cubic-bezier(%.3f, %.3f, %.3f, %.3f)", x1, y1, x2, y2);
        return text;
    }
}

TEST(Easing, NeverGoesBackInTime) {
    Random random(0xEA5E);
    std::vector<std::string> curves;
    for (size_t i = 0; i < namedEasingCount(); ++i) curves.emplace_back(namedEasing(i));
    for (int i = 0; i < 150; ++i) curves.push_back(randomBezier(random));
    for (int i = 0; i < 40; ++i) {
        static const char* const kPositions[] = {"jump-start", "jump-end", "jump-none", "jump-both"};
        curves.push_back("steps(" + std::to_string(random.between(2, 40)) + ", " + kPositions[random.below(4)] + ")");
    }
    for (const std::string& curve : curves) {
        const Easing easing = curveOf(curve);
        for (const uint32_t duration : {1u, 7u, 1000u, 4000u}) {
            uint32_t previous = 0;
            for (uint32_t t = 0; t <= duration + 3; ++t) {
                const uint32_t eased = easedMs(easing, duration, t);
                ASSERT_GE(eased, previous) << curve << " at " << t << " of " << duration;
                // Only linear goes on past the end, as frames at late times do today.
                if (curve != "linear") {
                    ASSERT_LE(eased, duration) << curve;
                }
                previous = eased;
            }
            EXPECT_EQ(easedMs(easing, duration, duration), duration) << curve;
        }
    }
}

// FNV-1a over e(t) for every t from 0 to D + 2.
uint64_t easedTimesHash(const Easing& easing, uint32_t duration) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint32_t t = 0; t <= duration + 2; ++t) {
        uint32_t eased = easedMs(easing, duration, t);
        for (int byte = 0; byte < 4; ++byte, eased >>= 8) hash = (hash ^ (eased & 0xFF)) * 0x100000001B3ull;
    }
    return hash;
}

// Every build draws these very milliseconds: native, 32-bit x86, ARM64, Windows and
// WebAssembly (whose tests hold it to the native library).
TEST(Easing, EveryBuildEasesToTheSameMilliseconds) {
    struct Pin {
        const char* curve;
        uint32_t duration;
        uint64_t hash;
    };
    const Pin pins[] = {
#include "easing_pins.inc"
    };
    for (const Pin& pin : pins) {
        EXPECT_EQ(easedTimesHash(curveOf(pin.curve), pin.duration), pin.hash)
            << "{\"" << pin.curve << "\", " << pin.duration << ", 0x" << std::hex
            << easedTimesHash(curveOf(pin.curve), pin.duration) << "ull},";
    }
}

TEST(Easing, RefusesWhatIsNoCurveOrGoesBack) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"cubic-bezier(1.2, 0, 0, 1)", "x1 and x2"},
        {"cubic-bezier(0, -0.2, 1, 1)", "y1 below 0"},
        {"cubic-bezier(0, 0, 1, 1.2)", "y2 above 1"},
        {"cubic-bezier(0, 1, 1, -1)", "back in time between"},
        {"steps(0)", "at least 1"},
        {"steps(-3)", "at least 1"},
        {"steps(1, jump-none)", "jump-none needs at least 2"},
        {"steps(2.5)", "whole number"},
        {"steps(3, sideways)", "jump-start"},
        {"ease-sideways", "not a timing curve"},
        {"", "not a timing curve"},
        {"cubic-bezier(0.1, 0.2, 0.3, 0.4", "then )"},
        {"cubic-bezier(0.1, 0.2, 0.3)", "four numbers"},
        {"cubic-bezier(nan, 0, 1, 1)", "four numbers"},
        {"cubic-bezier(0, inf, 1, 1)", "four numbers"},
        {"cubic-bezier(0, 1e999, 1, 1)", "four numbers"},
        {"cubic-bezier(0x1, 0, 1, 1)", "four numbers"},
        {"ease-in x", "after the timing curve"},
        {"linear()", "not a timing curve"},
        {"steps  (1)", "not a timing curve"},
        {"cubic-bezier (0, 0, 1, 1)", "not a timing curve"},
    };
    for (const Case& c : cases) {
        Easing easing = curveOf("ease");
        const char* problem = nullptr;
        EXPECT_EQ(parseEasing(c.text, easing, problem), SEGUE_ERROR_EASING) << c.text;
        ASSERT_NE(problem, nullptr) << c.text;
        EXPECT_NE(std::string(problem).find(c.mentions), std::string::npos) << c.text << ": " << problem;
        char spelling[64];
        spellEasing(easing, spelling, sizeof spelling);
        EXPECT_STREQ(spelling, "ease") << "a refusal leaves the curve as it was";
    }
}

TEST(Easing, SpellsCurvesSoTheyReadBackTheSame) {
    struct Case {
        const char* text;
        const char* spelling;
    };
    const Case cases[] = {
        {"EASE-IN-OUT", "ease-in-out"},
        {"  linear ", "linear"},
        {"cubic-bezier( .1 ,0.7,1,+0.1 )", "cubic-bezier(0.1, 0.7, 1, 0.1)"},
        {"cubic-bezier(0, 0, 1e-3, 1)", "cubic-bezier(0, 0, 0.001, 1)"},
        {"steps(4)", "steps(4)"},
        {"steps(4, end)", "steps(4)"},
        {"steps(3, start)", "steps(3, jump-start)"},
        {"steps(5, JUMP-NONE)", "steps(5, jump-none)"},
        {"step-start", "step-start"},
    };
    for (const Case& c : cases) {
        const Easing easing = curveOf(c.text);
        char spelling[64];
        EXPECT_EQ(spellEasing(easing, spelling, sizeof spelling), std::string(c.spelling).size());
        EXPECT_STREQ(spelling, c.spelling);
        const Easing again = curveOf(spelling);
        for (const uint32_t t : {0u, 137u, 500u, 999u}) EXPECT_EQ(easedMs(again, 1000, t), easedMs(easing, 1000, t));
    }
    // Cut to the room there is, always ended.
    char small[6];
    EXPECT_EQ(spellEasing(curveOf("ease-in-out"), small, sizeof small), 11u);
    EXPECT_STREQ(small, "ease-");
}

}  // namespace
}  // namespace segue::library
