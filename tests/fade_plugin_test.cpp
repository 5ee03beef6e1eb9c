// The crossfade and fade_black plug-ins as a host sees them: loaded by path, CGEffect found
// by name, called with real time.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "support/fixtures.h"
#include "support/loaded_plugin.h"

namespace segue {
namespace {

using testing::LoadedPlugin;

struct FadePlugin {
    const char* name;
    const char* path;
};

class FadePluginTest : public ::testing::TestWithParam<FadePlugin> {};

// A picture whose byte 3 differs from the other's, so that the final copy shows in it.
void paintPictures(testing::SurfaceSet& set) {
    testing::paint(set.from, [](uint32_t x, uint32_t y) { return 0x11C08040u + x + 9 * y; });
    testing::paint(set.to, [](uint32_t x, uint32_t y) { return 0xEE102030u + 3 * x + y; });
}

// The frames of the call lie between the two pictures, the last present is the incoming
// picture itself, byte 3 included, and one present follows the final copy.
TEST_P(FadePluginTest, PlaysInRealTimeAndShowsTheIncomingPictureLast) {
    LoadedPlugin plugin(GetParam().path);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    for (const uint32_t bits : {16u, 32u}) {
        testing::SurfaceSet set(37, 23, bits, ((37 * bits / 8 + 3) & ~3u) + 20);
        paintPictures(set);
        std::vector<int> worksSeen;
        bool sawABlend = false;
        set.screen.onBlt([&] {
            worksSeen.push_back(set.work.bltCount());
            sawABlend = sawABlend ||
                        (!testing::samePixels(set.screen, set.from) && !testing::samePixels(set.screen, set.to));
        });
        int32_t running = 1;
        RECT screenRect{0, 0, 37, 23};
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0xDEADBEEF, 120, 0xFFFFFFFF, &running,
                         &screenRect),
                  0);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(119));
        ASSERT_GE(worksSeen.size(), 2u);
        EXPECT_TRUE(sawABlend) << bits;
        // Every present but the last came before the final copy; the last after it.
        EXPECT_EQ(worksSeen.back(), 1);
        EXPECT_EQ(worksSeen[worksSeen.size() - 2], 0);
        EXPECT_TRUE(testing::samePixels(set.work, set.to)) << bits;
        EXPECT_TRUE(testing::samePixels(set.screen, set.to)) << bits;
    }
}

TEST_P(FadePluginTest, RunningClearOnEntryCopiesAndPresentsTheIncomingPicture) {
    LoadedPlugin plugin(GetParam().path);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    for (const uint32_t bits : {16u, 32u}) {
        testing::SurfaceSet set(7, 5, bits, 32);
        paintPictures(set);
        int32_t running = 0;
        EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0, 5000, 0, &running, nullptr), 0);
        EXPECT_TRUE(testing::samePixels(set.work, set.to)) << bits;
        EXPECT_EQ(set.screen.bltCount(), 1);
        EXPECT_TRUE(testing::samePixels(set.screen, set.to)) << bits;
    }
}

TEST_P(FadePluginTest, ADurationOfZeroDrawsNoFrameAndStillPresentsTheIncomingPicture) {
    LoadedPlugin plugin(GetParam().path);
    const CGEffectFunction effect = plugin.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    testing::SurfaceSet set(7, 5, 32);
    paintPictures(set);
    int32_t running = 1;
    EXPECT_EQ(effect(&set.screen, &set.work, &set.from, &set.to, 0, 0, 0, &running, nullptr), 0);
    EXPECT_EQ(set.screen.bltCount(), 1);
    EXPECT_TRUE(testing::samePixels(set.screen, set.to));
}

INSTANTIATE_TEST_SUITE_P(Fades, FadePluginTest,
                         ::testing::Values(FadePlugin{"crossfade", CROSSFADE_PATH},
                                           FadePlugin{"fade_black", FADE_BLACK_PATH}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace segue
