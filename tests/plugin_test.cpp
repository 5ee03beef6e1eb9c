/*
 * Loads effects from shared libraries and calls them through their function pointer, as a host
 * would, with real time passing. Each test paints surfaces, sets the running flag, makes one
 * blocking call, then judges the result by pixels and Blt counts. The LoadedPlugin is declared
 * first and stays in scope until the call has returned. The flag is passed by address, so it can
 * be clear on entry or be cleared from another thread during the call.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/fixtures.h"
#include "support/loaded_plugin.h"

namespace segue {
namespace {

using testing::LoadedPlugin;

struct PluginCase {
    const char* path;
};

class FlipPlugin : public ::testing::TestWithParam<PluginCase> {};

TEST_P(FlipPlugin, PlaysInRealTimeAndEndsOnTheIncomingPicture) {
    LoadedPlugin plugin(GetParam().path);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    // 64 pixels of 16 bits take 128 bytes, so a pitch of 132 leaves 4 bytes of padding per row.
    testing::SurfaceSet set(64, 48, 16, 132);
    testing::paint(set.from, [](uint32_t x, uint32_t y) { return 0x1000 + x + y; });
    testing::paint(set.to, [](uint32_t x, uint32_t y) { return 0x2000 + x * y; });
    int32_t running = 1;
    RECT screenRect{0, 0, 64, 48};
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0xDEADBEEF, 120, 0, &running, &screenRect), 0);
    const auto took = std::chrono::steady_clock::now() - started;
    // One millisecond under the 120 asked for, because whole-millisecond ticks can run out early:
    // a start at 0.9 reads as 0, and tick 120 then comes after 119.1.
    EXPECT_GE(took, std::chrono::milliseconds(119));
    EXPECT_GT(set.screen.bltCount(), 0);
    EXPECT_EQ(set.work.bltCount(), 1);
    EXPECT_TRUE(testing::samePixels(set.work, set.to));
}

TEST_P(FlipPlugin, RunningClearOnEntryDrawsNothingAndStillCopies) {
    LoadedPlugin plugin(GetParam().path);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr);
    testing::SurfaceSet set(7, 5, 32);
    testing::paint(set.to, [](uint32_t x, uint32_t y) { return 0x00102030u + x + 7 * y; });
    int32_t running = 0;
    EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0, 5000, 0, &running, nullptr), 0);
    EXPECT_EQ(set.screen.bltCount(), 0);
    EXPECT_TRUE(testing::samePixels(set.work, set.to));
}

TEST_P(FlipPlugin, ClearingRunningFromAnotherThreadEndsTheCallEarly) {
    LoadedPlugin plugin(GetParam().path);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr);
    testing::SurfaceSet set(32, 24, 32);
    int32_t running = 1;
    std::thread stopper([&running] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The effect reads this plain int32_t while the call runs, so the write is atomic; relaxed
        // order is enough because no other data is handed over with it.
        __atomic_store_n(&running, 0, __ATOMIC_RELAXED);
    });
    const auto started = std::chrono::steady_clock::now();
    effect(&set.screen, &set.work, &set.from, &set.to, 0, 60000, 0, &running, nullptr);
    // Joined before running goes out of scope; destroying a thread that is still joinable would
    // terminate the program.
    stopper.join();
    // Far below the 60 seconds requested, yet loose enough for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// Names follow the order of the values: index 0 is black, any other is white. A third value would
// repeat a name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(BlackAndWhite, FlipPlugin,
                         ::testing::Values(PluginCase{FLIP_BLACK_PATH}, PluginCase{FLIP_WHITE_PATH}),
                         [](const auto& info) { return info.index == 0 ? "flip_black" : "flip_white"; });

TEST(SplitPlugin, RunningClearOnEntryCopiesAndPresentsTheIncomingPicture) {
    LoadedPlugin plugin(SPLIT_PATH);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    testing::SurfaceSet set(7, 5, 16, 20);
    testing::paint(set.from, [](uint32_t x, uint32_t y) { return 0x1000 + x + 7 * y; });
    testing::paint(set.to, [](uint32_t x, uint32_t y) { return 0x2000 + x + 7 * y; });
    int32_t running = 0;
    EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0, 5000, 100, &running, nullptr), 0);
    EXPECT_TRUE(testing::samePixels(set.work, set.to));
    // The single Blt to the screen is the present after the closing copy, as no frame is drawn.
    EXPECT_EQ(set.screen.bltCount(), 1);
    EXPECT_TRUE(testing::samePixels(set.screen, set.to));
}

class EndsOnTheIncomingPicture : public ::testing::TestWithParam<PluginCase> {};

TEST_P(EndsOnTheIncomingPicture, WhenRunningIsClearOnEntry) {
    LoadedPlugin plugin(GetParam().path);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    for (const uint32_t bits : {16u, 32u}) {
        // One pitch serves both depths: a row of 7 pixels takes 14 bytes at 16 bits and 28 at 32.
        testing::SurfaceSet set(7, 5, bits, 32);
        testing::paint(set.from, [](uint32_t x, uint32_t y) { return 0x1000 + x + 7 * y; });
        testing::paint(set.to, [](uint32_t x, uint32_t y) { return 0x2000 + x + 7 * y; });
        int32_t running = 0;
        // The two parameters pack the rectangle's corners as x * 1000 + y: 0 is 0,0 and 7005 is
        // 7,5, the whole surface.
        EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0, 0, 7005, &running, nullptr), 0);
        EXPECT_TRUE(testing::samePixels(set.work, set.to)) << bits;
    }
}

INSTANTIATE_TEST_SUITE_P(Ripple, EndsOnTheIncomingPicture, ::testing::Values(PluginCase{RIPPLE_PATH}),
                         [](const auto&) { return "ripple"; });

TEST(ClockPlugin, RunningClearOnEntryCopiesAndPresentsTheIncomingPicture) {
    LoadedPlugin plugin(CLOCK_PATH);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    testing::SurfaceSet set(7, 5, 32, 32);
    testing::paint(set.to, [](uint32_t x, uint32_t y) { return 0x00204060u + x + 7 * y; });
    int32_t running = 0;
    EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0, 5000, 0, &running, nullptr), 0);
    EXPECT_TRUE(testing::samePixels(set.work, set.to));
    EXPECT_EQ(set.screen.bltCount(), 1);
    EXPECT_TRUE(testing::samePixels(set.screen, set.to));
}

}  // namespace
}  // namespace segue
