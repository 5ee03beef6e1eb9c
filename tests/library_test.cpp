// libsegue through its C API: the same frames as the plug-ins' frame loop, the effects as
// data, the named parameters, and what it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <cstdint>
#include <climits>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clock/clock.h"
#include "common/frame.h"
#include "crossfade/crossfade.h"
#include "fade_black/fade_black.h"
#include "flip/flip.h"
#include "ripple/ripple.h"
#include "segue/segue.h"
#include "split/split.h"
#include "support/fixtures.h"
#include "support/random.h"

// Every allocation of the process is counted, so a test can see that drawing allocates
// nothing: the library's own calls reach these too.
namespace {
// Atomic because frames may be drawn on several threads at once and each allocation has to be
// counted. Only allocations are added up; releases are not, so the value only grows and two equal
// readings mean nothing was allocated in between.
std::atomic<uint64_t> allocations{0};
}  // namespace

// The replacements below pair with each other; GCC cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t bytes) {
    // Relaxed order is enough: the counter guards no other data, and only its total is read.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may answer a request of 0 bytes with null, which would look like a failure here, so 0
    // is raised to 1. operator new must return a distinct non-null pointer even for size 0.
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array allocation is counted once and not twice.
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // The nothrow form reports failure as null instead of throwing, so malloc's result is passed
    // on unchecked.
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
// Every form of new above takes its memory from malloc, so every form of delete must hand it to
// free. The sized forms ignore the size, which free does not need.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }

namespace segue {
namespace {

using testing::ScriptedClock;
using testing::SurfaceSet;

using testing::Random;

void paintNoise(MemorySurface& surface, Random& random) {
    // One random number is drawn for each byte and its low 8 bits are kept. The number of draws
    // therefore depends on the surface's memory size, and painting surfaces in another order gives
    // them other contents for the same seed.
    for (uint8_t& byte : surface.memory()) byte = static_cast<uint8_t>(random.next());
}

// The plug-in of an effect, as its entry binds it, played through the frame loop with a
// clock that makes it draw exactly the listed frames: every loop test reads 0 (so late
// frames are drawn too) and every frame's reading is its listed time.
template <class Transition>
std::vector<std::vector<uint8_t>> playPlugin(Transition transition, SurfaceSet& set, uint32_t param1, uint32_t param2,
                                             const std::vector<uint32_t>& times) {
    // For times {10, 20} the readings become 0, 0, 10, 0, 20, UINT32_MAX: one 0 to start from, a
    // pair of loop test and frame time for each listed time, and a last reading beyond any
    // duration, which ends the loop.
    std::vector<uint32_t> readings{0};
    for (uint32_t time : times) {
        readings.push_back(0);
        readings.push_back(time);
    }
    readings.push_back(UINT32_MAX);
    std::vector<std::vector<uint8_t>> presents;
    // The work surface is copied at each blt to the screen, because the next frame draws over it.
    // Entry k of the result is thus the picture as it was presented the k-th time.
    set.screen.onBlt([&] { presents.push_back(set.work.memory()); });
    int32_t running = 1;
    // The flag behind running stays 1 for the whole call, so it is the clock's readings that bring
    // the loop to its end.
    const EffectCall call{&set.screen, &set.work, &set.from, &set.to, param1, param2, &running, nullptr};
    playEffect(transition, call, ScriptedClock(readings));
    return presents;
}

std::vector<std::vector<uint8_t>> playPlugin(segue_effect effect, SurfaceSet& set, uint32_t param1, uint32_t param2,
                                             const std::vector<uint32_t>& times) {
    // Each transition is a type of its own, so the effect chosen at run time is turned into a call
    // of the template here. There is no default label: every enumerator is listed, which lets a
    // compiler warn when an effect is added and not handled. Split leaves the switch and shares
    // the return at the end, so every path returns a value.
    switch (effect) {
        case SEGUE_EFFECT_FLIP_BLACK: return playPlugin(FlipTransition(false), set, param1, param2, times);
        case SEGUE_EFFECT_FLIP_WHITE: return playPlugin(FlipTransition(true), set, param1, param2, times);
        case SEGUE_EFFECT_RIPPLE: return playPlugin(RippleTransition{}, set, param1, param2, times);
        case SEGUE_EFFECT_CLOCK: return playPlugin(ClockTransition{}, set, param1, param2, times);
        case SEGUE_EFFECT_CROSSFADE: return playPlugin(CrossfadeTransition{}, set, param1, param2, times);
        case SEGUE_EFFECT_FADE_BLACK: return playPlugin(FadeBlackTransition{}, set, param1, param2, times);
        case SEGUE_EFFECT_SPLIT:
        case SEGUE_EFFECT_MAX_ENUM: break;
    }
    return playPlugin(SplitTransition{}, set, param1, param2, times);
}

struct PackedCall {
    segue_effect effect;
    uint32_t param1;
    uint32_t param2;
};

// Now and then 0: such a call draws no frame at all.
uint32_t randomDuration(Random& random) { return random.below(25) == 0 ? 0 : random.between(1, 3000); }

PackedCall randomCall(Random& random, uint32_t width, uint32_t height) {
    // Drawn from the library's own count, so an effect added to the library is picked here as
    // well, and playPlugin then needs a case for it.
    const auto effect = static_cast<segue_effect>(random.below(static_cast<uint32_t>(segue_effect_count())));
    switch (effect) {
        case SEGUE_EFFECT_RIPPLE: {
            // Rectangles inside, across and beyond the surface, now and then inverted.
            const uint32_t left = random.below(width + 4);
            const uint32_t top = random.below(height + 4);
            const uint32_t right = random.below(width + 8);
            const uint32_t bottom = random.below(height + 8);
            // Two coordinates share one number as first * 1000 + second: left 12 and top 34 give
            // 12034. With widths up to 48 and heights up to 40 every coordinate stays far below
            // 1000, so none spills into its neighbour. The millions are 0, 1 or 2, of which 1 and
            // 2 both mean keep_expanding.
            return {effect, left * 1000 + top, right * 1000 + bottom + random.below(3) * 1000000};
        }
        case SEGUE_EFFECT_SPLIT:
            // The members of a braced list are evaluated from left to right, so the duration is
            // drawn before the second parameter and a seed gives the same call with every
            // compiler. One call in three gets a random slope; the others get 100, the default.
            return {effect, randomDuration(random), random.below(3) == 0 ? random.below(2500) : 100};
        // The second parameter is any 32-bit value here: plug-in and library must draw the same
        // frames whatever it holds.
        case SEGUE_EFFECT_CLOCK: return {effect, randomDuration(random), static_cast<uint32_t>(random.next())};
        default: return {effect, randomDuration(random), random.below(3) == 0 ? random.below(400) : 0};
    }
}

// Increasing times, some repeated, the last ones often at or past the duration.
std::vector<uint32_t> randomTimes(Random& random, uint32_t duration) {
    std::vector<uint32_t> times(random.between(1, 6));
    // For a duration of 1000 the times lie between 0 and 1251, so about a fifth fall at or after
    // the end. The 2 added keeps the bound above zero when the duration is 0: the times are then 0
    // or 1.
    for (uint32_t& time : times) time = random.below(duration + duration / 4 + 2);
    // Sorted because the library refuses a frame earlier than the last one drawn in order. Equal
    // times are accepted, so repeats may stay.
    std::sort(times.begin(), times.end());
    return times;
}

TEST(LibraryFrames, EqualThePluginFramesOnRandomCalls) {
    // A fixed seed makes each run produce the same 300 cases, so the case number in a failure's
    // trace is enough to find it again.
    Random random(0x5E6E11B);
    for (int i = 0; i < 300; ++i) {
        const uint32_t width = random.between(1, 48);
        const uint32_t height = random.between(1, 40);
        const uint32_t bits = random.below(2) == 0 ? 16 : 32;
        // Rows are rounded up to a multiple of 4 bytes, as the library demands of a pitch: 5
        // pixels of 16 bits take 10 bytes, and (10 + 3) & ~3 gives 12. The pitch then adds 0, 4 or
        // 8 bytes of padding.
        const uint32_t rowBytes = (width * bits / 8 + 3) & ~3u;
        const uint32_t pitch = rowBytes + 4 * random.below(3);
        const PackedCall packed = randomCall(random, width, height);
        SCOPED_TRACE("case " + std::to_string(i) + ": effect " + std::to_string(packed.effect) + ", " +
                     std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(bits) + " pitch " +
                     std::to_string(pitch) + ", params " + std::to_string(packed.param1) + "/" +
                     std::to_string(packed.param2));

        SurfaceSet plugin(width, height, bits, pitch);
        paintNoise(plugin.from, random);
        paintNoise(plugin.to, random);
        paintNoise(plugin.work, random);
        // The second set gets the same bytes in all three surfaces, work included. Bytes that an
        // effect leaves alone then compare equal too, and a write in only one of the two sets
        // shows up as a difference.
        SurfaceSet library(width, height, bits, pitch);
        library.from.memory() = plugin.from.memory();
        library.to.memory() = plugin.to.memory();
        library.work.memory() = plugin.work.memory();

        segue_params params;
        ASSERT_EQ(segue_params_from_packed(packed.effect, packed.param1, packed.param2, &params), SEGUE_OK);
        const segue_format format{width, height, bits, pitch};
        segue_transition* transition = nullptr;
        ASSERT_EQ(segue_transition_create(&params, &format, &transition), SEGUE_OK);
        // The duration is asked of the transition and not read from param1, since for the ripple
        // param1 holds the rectangle's corner and no duration.
        const std::vector<uint32_t> times = randomTimes(random, segue_transition_duration_ms(transition));

        // Must be copied before the plug-in runs, because playing it changes its work surface. It
        // is the expected picture for calls whose duration is 0: there the library's draw succeeds
        // but must leave the work buffer as it was.
        const std::vector<uint8_t> workOnEntry = plugin.work.memory();
        const auto presents = playPlugin(packed.effect, plugin, packed.param1, packed.param2, times);
        const bool drawsNoFrame = segue_transition_duration_ms(transition) == 0;
        // Guards the indexing of presents below: at least one present for each listed time, or
        // none required when the duration is 0. Presents beyond the listed times are allowed and
        // are not compared one by one.
        ASSERT_GE(presents.size(), drawsNoFrame ? 0 : times.size());
        for (size_t frame = 0; frame < times.size(); ++frame) {
            ASSERT_EQ(segue_transition_draw(transition, times[frame], library.from.pixels(), library.to.pixels(),
                                            library.work.pixels()),
                      SEGUE_OK);
            ASSERT_EQ(library.work.memory(), drawsNoFrame ? workOnEntry : presents[frame])
                << "frame at " << times[frame] << " ms";
        }
        ASSERT_EQ(segue_transition_finish(transition, library.to.pixels(), library.work.pixels()), SEGUE_OK);
        // By now the plug-in has played to its end, so its work surface holds what its final copy
        // left. The library leaves that copy to a separate call, finish, and both must end with
        // the same bytes.
        EXPECT_EQ(library.work.memory(), plugin.work.memory()) << "after the final copy";
        segue_transition_destroy(transition);
    }
}

// The library binds the buffers of each frame afresh: moving them between frames draws
// what drawing into the same ones would.
TEST(LibraryFrames, BuffersMayMoveBetweenFrames) {
    // A row of 21 pixels of 16 bits takes 42 bytes, so the pitch of 48 leaves 6 bytes of padding
    // in each row.
    const segue_format format{21, 13, 16, 48};
    segue_params params;
    ASSERT_EQ(segue_params_default(SEGUE_EFFECT_CLOCK, format.width, format.height, &params), SEGUE_OK);
    Random random(7);
    SurfaceSet fixed(format.width, format.height, 16, format.pitch);
    paintNoise(fixed.from, random);
    paintNoise(fixed.to, random);
    fixed.work.memory() = fixed.from.memory();
    SurfaceSet moved(format.width, format.height, 16, format.pitch);
    moved.from.memory() = fixed.from.memory();
    moved.to.memory() = fixed.to.memory();
    moved.work.memory() = fixed.work.memory();

    segue_transition* steady = nullptr;
    segue_transition* moving = nullptr;
    ASSERT_EQ(segue_transition_create(&params, &format, &steady), SEGUE_OK);
    ASSERT_EQ(segue_transition_create(&params, &format, &moving), SEGUE_OK);
    // The times increase, as drawing in order requires, and all lie below the clock's default
    // duration of 1500 ms.
    for (uint32_t time : {100u, 500u, 900u, 1400u}) {
        ASSERT_EQ(segue_transition_draw(steady, time, fixed.from.pixels(), fixed.to.pixels(), fixed.work.pixels()),
                  SEGUE_OK);
        std::vector<uint8_t> work = moved.work.memory();  // a new buffer every frame
        ASSERT_EQ(segue_transition_draw(moving, time, moved.from.pixels(), moved.to.pixels(), work.data()), SEGUE_OK);
        // The frame just drawn is carried over as the start of the next one, so both transitions
        // go on from the same picture and differ only in where the buffers lie.
        moved.work.memory() = work;
        EXPECT_EQ(moved.work.memory(), fixed.work.memory()) << time << " ms";
    }
    segue_transition_destroy(steady);
    segue_transition_destroy(moving);
}

TEST(LibraryFrames, DistinctTransitionsDrawTheSameFramesOnTwoThreads) {
    const segue_format format{160, 120, 32, 640};
    // Each call makes its own pictures, parameters and transition, so two threads running it share
    // nothing but the constant format. The pictures come from a formula and not from a shared
    // random source, which makes the input of every run identical without any locking.
    auto drawAll = [&](segue_effect effect, std::vector<uint8_t>& work) {
        std::vector<uint8_t> from(format.pitch * format.height), to(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            from[i] = static_cast<uint8_t>(i * 7);
            to[i] = static_cast<uint8_t>(i * 13 + 5);
        }
        work = from;
        segue_params params;
        segue_params_default(effect, format.width, format.height, &params);
        segue_transition* transition = nullptr;
        if (segue_transition_create(&params, &format, &transition) != SEGUE_OK) return;
        // Steps of 97 ms go through the whole transition: the ripple's 4000 ms give 42 frames, the
        // last at 3977, and the split's 1000 ms give 11, the last at 970.
        for (uint32_t t = 0; t < segue_transition_duration_ms(transition); t += 97) {
            segue_transition_draw(transition, t, from.data(), to.data(), work.data());
        }
        segue_transition_destroy(transition);
    };
    for (segue_effect effect : {SEGUE_EFFECT_RIPPLE, SEGUE_EFFECT_SPLIT}) {
        std::vector<uint8_t> alone;
        // The run on one thread alone comes first and is the reference for both concurrent runs.
        // The two threads are joined before the comparison, so their buffers are complete and no
        // longer written to.
        drawAll(effect, alone);
        std::vector<uint8_t> first, second;
        std::thread a([&] { drawAll(effect, first); });
        std::thread b([&] { drawAll(effect, second); });
        a.join();
        b.join();
        EXPECT_EQ(first, alone);
        EXPECT_EQ(second, alone);
    }
}

// A rectangle packed into param2 stops at column and row 999; named, it covers the picture.
TEST(LibraryRipple, CoversAWholeFullHdPicture) {
    const segue_format format{1920, 1080, 32, 1920 * 4};
    std::vector<uint8_t> from(static_cast<size_t>(format.pitch) * format.height);
    std::vector<uint8_t> to(from.size(), 0xFF);
    // All four bytes of a pixel get the same value between 0 and 250, never 255. Every source
    // pixel is therefore darker than the white it is mixed with, so mixing can show as a change.
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i / 4 % 251);
    std::vector<uint8_t> work = from;
    segue_params params;
    ASSERT_EQ(segue_params_default(SEGUE_EFFECT_RIPPLE, format.width, format.height, &params), SEGUE_OK);
    EXPECT_EQ(params.rect_right, 1920u);
    EXPECT_EQ(params.rect_bottom, 1080u);
    segue_transition* ripple = nullptr;
    ASSERT_EQ(segue_transition_create(&params, &format, &ripple), SEGUE_OK);
    // Half way through, the fade has begun: every pixel inside the disc is mixed with white.
    ASSERT_EQ(segue_transition_draw(ripple, 2000, from.data(), to.data(), work.data()), SEGUE_OK);
    auto changed = [&](uint32_t x, uint32_t y) {
        const size_t at = static_cast<size_t>(y) * format.pitch + x * 4;
        // Compares the first three bytes of the pixel with the source and leaves the fourth out,
        // so a change there alone does not count as drawing.
        return std::memcmp(&work[at], &from[at], 3) != 0;
    };
    // The three points lie beyond what packed coordinates reach: column 1500 and the last column
    // 1919 are past column 999, and row 1050 is past row 999. A rectangle cut off at 999 would
    // leave them untouched.
    EXPECT_TRUE(changed(1500, 540));
    EXPECT_TRUE(changed(960, 1050));
    EXPECT_TRUE(changed(1919, 540));
    segue_transition_destroy(ripple);
}

// What a transition needs is had when it is made, or when it is given threads; a frame only draws, in order or
// on its own, on one thread or several. Tall enough for row tables beyond the ones kept inline, wide enough for a
// ripple past column 999.
TEST(LibraryFrames, DrawingAFrameAllocatesNothing) {
    for (const uint32_t threads : {1u, 3u}) {
        for (const uint32_t bits : {16u, 32u}) {
            const segue_format format{1200, 1000, bits, 1200 * bits / 8};
            const std::vector<uint8_t> from(static_cast<size_t>(format.pitch) * format.height, 0x35);
            const std::vector<uint8_t> to(from.size(), 0xCA);
            std::vector<uint8_t> work = from;
            // A second output buffer, so that frames drawn on their own do not overwrite the
            // picture the in-order frames build on. Both are allocated before the counter is read.
            std::vector<uint8_t> alone = from;
            for (size_t i = 0; i < segue_effect_count(); ++i) {
                const auto effect = static_cast<segue_effect>(i);
                SCOPED_TRACE(std::string(segue_effect_describe(effect)->name) + " at " + std::to_string(bits) +
                             " bits on " + std::to_string(threads) + " threads");
                segue_params params;
                segue_params_default(effect, format.width, format.height, &params);
                segue_transition* transition = nullptr;
                ASSERT_EQ(segue_transition_create(&params, &format, &transition), SEGUE_OK);
                // Threads are set before the count is taken, because this call is allowed to
                // allocate and a frame is not.
                ASSERT_EQ(segue_transition_set_threads(transition, threads), SEGUE_OK);
                const uint32_t duration = segue_transition_duration_ms(transition);
                // From here to the comparison the test itself must not allocate either, for the
                // counter covers the whole process: a string or a trace added inside the loops
                // would make the test fail.
                const uint64_t before = allocations.load();
                // Without this check the test would also pass if the replaced operators were not
                // in use at all, since the counter would then read 0 before and after.
                EXPECT_GT(before, 0u) << "the counter sees allocations";
                for (const uint32_t time : {0u, duration / 3, duration / 2, duration}) {
                    ASSERT_EQ(segue_transition_draw(transition, time, from.data(), to.data(), work.data()), SEGUE_OK);
                }
                std::vector<uint8_t>& out = alone;
                // Deliberately out of order, which only draw_alone accepts: for 4000 ms the times
                // are 3999, 0, 3200 and 4001, the last one past the end.
                for (const uint32_t time : {duration - 1, 0u, duration * 4 / 5, duration + 1}) {
                    ASSERT_EQ(segue_transition_draw_alone(transition, time, from.data(), to.data(), out.data()),
                              SEGUE_OK);
                }
                ASSERT_EQ(segue_transition_finish(transition, to.data(), work.data()), SEGUE_OK);
                EXPECT_EQ(allocations.load(), before);
                segue_transition_destroy(transition);
            }
        }
    }
}

// The effects the build makes plug-ins of, in its one list (SEGUE_EFFECTS), in order.
std::vector<std::string> effectsOfTheBuild() {
    std::vector<std::string> names;
    const std::string list = SEGUE_EFFECT_LIST;
    // For "a,b" the first pass finds the comma at 1 and takes "a"; the second finds none, so the
    // end is clamped to the size 3, "b" is taken and start becomes 4, which ends the loop. The
    // test is <= and not <, so a trailing comma or an empty list yields an empty name, which the
    // comparison with the table then reveals.
    for (size_t start = 0; start <= list.size();) {
        const size_t comma = std::min(list.find(',', start), list.size());
        names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

TEST(LibraryEffects, TableDescribesEveryEffectWithDefaultsInRange) {
    const std::vector<std::string> names = effectsOfTheBuild();
    // Has to stop the test on a mismatch, because the loop indexes names by the library's count.
    ASSERT_EQ(segue_effect_count(), names.size());
    for (size_t i = 0; i < segue_effect_count(); ++i) {
        const segue_effect_info* info = segue_effect_describe(static_cast<segue_effect>(i));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, names[i]);
        EXPECT_EQ(info->effect, static_cast<segue_effect>(i));
        EXPECT_GT(std::strlen(info->description), 10u);
        segue_effect found;
        ASSERT_EQ(segue_effect_find(names[i].c_str(), &found), SEGUE_OK);
        EXPECT_EQ(found, info->effect);
        for (size_t p = 0; p < info->parameter_count; ++p) {
            const segue_parameter_info& parameter = info->parameters[p];
            SCOPED_TRACE(std::string(info->name) + " " + parameter.name);
            EXPECT_LE(parameter.min_value, parameter.default_value);
            EXPECT_LE(parameter.default_value, parameter.max_value);
            segue_params params;
            // Started afresh from the defaults for each parameter, so an extreme value of one
            // cannot influence the checks of the next.
            ASSERT_EQ(segue_params_default(info->effect, 640, 480, &params), SEGUE_OK);
            // Both ends of the range belong to it: the smallest and the largest value are taken,
            // and one step beyond either is refused.
            EXPECT_EQ(segue_params_set(&params, parameter.name, parameter.min_value), SEGUE_OK);
            EXPECT_EQ(segue_params_set(&params, parameter.name, parameter.max_value), SEGUE_OK);
            EXPECT_EQ(segue_params_set(&params, parameter.name, parameter.min_value - 1), SEGUE_ERROR_PARAMETER_RANGE);
            EXPECT_EQ(segue_params_set(&params, parameter.name, parameter.max_value + 1), SEGUE_ERROR_PARAMETER_RANGE);
        }
    }
    // The count itself is the first value that is no effect, and asking for it gives null instead
    // of an entry.
    EXPECT_EQ(segue_effect_describe(static_cast<segue_effect>(segue_effect_count())), nullptr);
    segue_effect found;
    EXPECT_EQ(segue_effect_find("fade", &found), SEGUE_ERROR_UNKNOWN_EFFECT);
}

TEST(LibraryParams, NamedAndPackedParametersMeanTheSame) {
    struct Case {
        segue_effect effect;
        const char* name;
        int64_t value;
        uint32_t param1;
        uint32_t param2;
    };
    // Each named value, and the packed call that asks for the same.
    const Case cases[] = {
        {SEGUE_EFFECT_FLIP_BLACK, "duration", 1234, 1234, 0}, {SEGUE_EFFECT_FLIP_WHITE, "distance", 250, 1000, 250},
        {SEGUE_EFFECT_CLOCK, "duration", 900, 900, 77},       {SEGUE_EFFECT_SPLIT, "slope", 40, 1000, 40},
        {SEGUE_EFFECT_RIPPLE, "keep_expanding", 0, 0, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        segue_params named;
        segue_params_from_packed(c.effect, c.param1, c.param2, &named);
        // Both copies start from the packed call, and then only one is set by name. If the name
        // and value mean what the call says, setting them changes nothing and the bytes stay
        // equal. For example, the ripple's 999 has no millions, so keep_expanding is 0 already.
        segue_params packed = named;
        ASSERT_EQ(segue_params_set(&named, c.name, c.value), SEGUE_OK);
        EXPECT_EQ(std::memcmp(&named, &packed, sizeof named), 0);
    }
    segue_params ripple;
    // The second number is 3567890: 3 millions, then 567 for right and 890 for bottom. Any number
    // of millions above zero reads as keep_expanding 1, so the 3 is not kept.
    ASSERT_EQ(segue_params_from_packed(SEGUE_EFFECT_RIPPLE, 12 * 1000 + 34, 3 * 1000000 + 567 * 1000 + 890, &ripple),
              SEGUE_OK);
    EXPECT_EQ(ripple.rect_left, 12u);
    EXPECT_EQ(ripple.rect_top, 34u);
    EXPECT_EQ(ripple.rect_right, 567u);
    EXPECT_EQ(ripple.rect_bottom, 890u);
    EXPECT_EQ(ripple.keep_expanding, 1);
    segue_params flip;
    segue_params_default(SEGUE_EFFECT_FLIP_BLACK, 640, 480, &flip);
    // Names are looked up within the effect of the parameters: slope exists, but for the split and
    // not for the flip.
    EXPECT_EQ(segue_params_set(&flip, "slope", 100), SEGUE_ERROR_UNKNOWN_PARAMETER);
}

// Every parameter of every effect reads back what was set, and packs and unpacks to the
// same parameters wherever the packed form can carry them.
TEST(LibraryParams, GetAndPackedFormsRoundTripForEveryEffect) {
    Random random(31);
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        const segue_effect_info& info = *segue_effect_describe(effect);
        SCOPED_TRACE(info.name);
        for (int round = 0; round < 200; ++round) {
            segue_params params;
            ASSERT_EQ(segue_params_default(effect, 640, 480, &params), SEGUE_OK);
            for (size_t p = 0; p < info.parameter_count; ++p) {
                const segue_parameter_info& parameter = info.parameters[p];
                // Small values often, so that the ripple's rectangle packs.
                const int64_t most = round % 2 == 0 ? std::min<int64_t>(parameter.max_value, 999) : parameter.max_value;
                // The span is cut to UINT32_MAX - 1 so that adding 1 cannot wrap to 0, which would
                // leave no range to draw from. With a minimum of 0 and a top of 999 this draws
                // below 1000, that is 0 to 999.
                const int64_t value =
                    parameter.min_value + static_cast<int64_t>(random.below(static_cast<uint32_t>(
                                              std::min<int64_t>(most - parameter.min_value, UINT32_MAX - 1) + 1)));
                ASSERT_EQ(segue_params_set(&params, parameter.name, value), SEGUE_OK);
                int64_t read = -1;
                ASSERT_EQ(segue_params_get(&params, parameter.name, &read), SEGUE_OK);
                EXPECT_EQ(read, value) << parameter.name;
            }
            uint32_t param1 = 0;
            uint32_t param2 = 0;
            const segue_status packed = segue_params_to_packed(&params, &param1, &param2);
            // The status and the refusal text must agree: text exactly when the parameters cannot
            // be packed, null when they can. Rounds that do not pack end there, as there is
            // nothing to unpack.
            const char* refusal = segue_params_packing_refusal(&params);
            if (packed == SEGUE_ERROR_NOT_PACKABLE) {
                ASSERT_NE(refusal, nullptr);
                continue;
            }
            ASSERT_EQ(packed, SEGUE_OK);
            EXPECT_EQ(refusal, nullptr);
            segue_params unpacked;
            ASSERT_EQ(segue_params_from_packed(effect, param1, param2, &unpacked), SEGUE_OK);
            EXPECT_EQ(std::memcmp(&unpacked, &params, sizeof params), 0) << param1 << " " << param2;
        }
        // A packed call reads back as the same call.
        for (const auto& [param1, param2] :
             {std::pair<uint32_t, uint32_t>{1000, 0}, {4294967, 999999}, {0, 1000001}, {77, 2000}, {999999, 1999999}}) {
            // These pairs suit every effect but sit at edges of the ripple's packing: 4294967
            // reads as left 4294 and top 967, 999999 is the largest rectangle corner without
            // keep_expanding, and 1000001 is keep_expanding with only bottom at 1.
            segue_params params;
            ASSERT_EQ(segue_params_from_packed(effect, param1, param2, &params), SEGUE_OK);
            uint32_t again1 = 0;
            uint32_t again2 = 0;
            ASSERT_EQ(segue_params_to_packed(&params, &again1, &again2), SEGUE_OK) << param1 << " " << param2;
            segue_params again;
            segue_params_from_packed(effect, again1, again2, &again);
            // The parameters are compared and not the two packed numbers, since different numbers
            // can mean the same call: for the ripple, 3567890 and 1567890 unpack alike.
            EXPECT_EQ(std::memcmp(&again, &params, sizeof params), 0) << param1 << " " << param2;
        }
    }
}

// What the packed form cannot carry is refused, naming the parameter, and nothing is
// written; the packed defaults stop at what it can carry.
TEST(LibraryParams, PackingRefusesWhatThePackedFormCannotCarry) {
    struct Case {
        uint32_t left, top, right, bottom;
        int32_t keepExpanding;
        const char* named;  // the parameter the refusal names; nullptr: it packs
    };
    // Right, bottom and top have three digits each, so 1000 is refused. Left is limited by 32
    // bits: 4294967 * 1000 + 295 is exactly UINT32_MAX and packs, while a top of 296 is one too
    // many. An empty corner with keep_expanding would be exactly 1000000 and is refused, yet with
    // bottom at 1 it packs as 1000001.
    const Case cases[] = {
        {0, 0, 1920, 1080, 1, "right"},       {0, 0, 999, 1000, 0, "bottom"},  {0, 1000, 999, 999, 1, "top"},
        {4294967, 295, 999, 999, 1, nullptr}, {4294967, 296, 5, 5, 1, "left"}, {4294968, 0, 5, 5, 0, "left"},
        {0, 0, 0, 0, 1, "keep_expanding"},    {0, 0, 0, 0, 0, nullptr},        {0, 0, 0, 1, 1, nullptr},
        {0, 0, 999, 999, 1, nullptr},
    };
    for (const Case& c : cases) {
        segue_params params;
        segue_params_default(SEGUE_EFFECT_RIPPLE, 640, 480, &params);
        // The fields are written directly and not through segue_params_set, so the packing check
        // is tried on the values themselves, whatever the setter would say.
        params.rect_left = c.left;
        params.rect_top = c.top;
        params.rect_right = c.right;
        params.rect_bottom = c.bottom;
        params.keep_expanding = c.keepExpanding;
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) + "," +
                     std::to_string(c.bottom));
        // Marker values that no step below sets, so the refused cases can prove that both outputs
        // were left untouched.
        uint32_t param1 = 12345;
        uint32_t param2 = 67890;
        const segue_status status = segue_params_to_packed(&params, &param1, &param2);
        const char* refusal = segue_params_packing_refusal(&params);
        if (c.named == nullptr) {
            EXPECT_EQ(status, SEGUE_OK);
            EXPECT_EQ(refusal, nullptr);
            continue;
        }
        EXPECT_EQ(status, SEGUE_ERROR_NOT_PACKABLE);
        EXPECT_EQ(param1, 12345u);
        EXPECT_EQ(param2, 67890u);
        ASSERT_NE(refusal, nullptr);
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the text begins with the parameter's name and a colon.
        EXPECT_EQ(std::string(refusal).rfind(std::string(c.named) + ":", 0), 0u) << refusal;
    }
    EXPECT_GT(std::strlen(segue_status_message(SEGUE_ERROR_NOT_PACKABLE)), 10u);

    uint32_t param1 = 0;
    uint32_t param2 = 0;
    ASSERT_EQ(segue_params_default_packed(SEGUE_EFFECT_RIPPLE, 1920, 1080, &param1, &param2), SEGUE_OK);
    EXPECT_EQ(param1, 0u);
    // The picture of 1920x1080 is cut to 999 in both directions, which with keep_expanding gives
    // 1999999. The 640x480 picture below fits and is packed in full as 1640480.
    EXPECT_EQ(param2, 999u * 1000 + 999 + 1000000);
    ASSERT_EQ(segue_params_default_packed(SEGUE_EFFECT_RIPPLE, 640, 480, &param1, &param2), SEGUE_OK);
    EXPECT_EQ(param2, 640u * 1000 + 480 + 1000000);
    ASSERT_EQ(segue_params_default_packed(SEGUE_EFFECT_SPLIT, 640, 480, &param1, &param2), SEGUE_OK);
    EXPECT_EQ(param1, 1000u);
    EXPECT_EQ(param2, 100u);
    EXPECT_EQ(segue_params_default_packed(static_cast<segue_effect>(9), 640, 480, &param1, &param2),
              SEGUE_ERROR_UNKNOWN_EFFECT);
    EXPECT_EQ(segue_params_to_packed(nullptr, &param1, &param2), SEGUE_ERROR_NULL_ARGUMENT);
}

TEST(LibraryParams, GetAndDurationRefuseWhatIsNoParameter) {
    segue_params clock;
    segue_params_default(SEGUE_EFFECT_CLOCK, 64, 48, &clock);
    int64_t value = 7;
    EXPECT_EQ(segue_params_get(&clock, "slope", &value), SEGUE_ERROR_UNKNOWN_PARAMETER);
    EXPECT_EQ(segue_params_get(&clock, nullptr, &value), SEGUE_ERROR_NULL_ARGUMENT);
    // Two refused reads have gone by, and the 7 from above is still there: a failed get does not
    // touch its output.
    EXPECT_EQ(value, 7);
    uint32_t duration = 0;
    ASSERT_EQ(segue_params_duration(&clock, &duration), SEGUE_OK);
    EXPECT_EQ(duration, 1500u);
    segue_params ripple;
    segue_params_default(SEGUE_EFFECT_RIPPLE, 64, 48, &ripple);
    ASSERT_EQ(segue_params_duration(&ripple, &duration), SEGUE_OK);
    EXPECT_EQ(duration, 4000u);
    // Only the effect is spoiled while the other fields stay good, so the refusals below can come
    // from the effect alone.
    ripple.effect = static_cast<segue_effect>(77);
    EXPECT_EQ(segue_params_get(&ripple, "left", &value), SEGUE_ERROR_UNKNOWN_EFFECT);
    EXPECT_EQ(segue_params_duration(&ripple, &duration), SEGUE_ERROR_UNKNOWN_EFFECT);
}

// A transition of the effect's defaults on 7x5 pictures of 32 bits, rows padded.
struct SmallTransition {
    // Seven pixels of 4 bytes take 28 bytes, so the pitch of 32 leaves 4 bytes of padding in each
    // row.
    static constexpr uint32_t kWidth = 7, kHeight = 5, kPitch = 32;
    segue_transition* handle = nullptr;
    explicit SmallTransition(segue_effect effect, uint32_t durationMs = 0) {
        segue_params params;
        segue_params_default(effect, kWidth, kHeight, &params);
        // A duration of 0 keeps the effect's default. The status is not looked at: an effect
        // without a parameter of that name refuses it and keeps its own duration, so tests must
        // ask the transition how long it lasts.
        if (durationMs != 0) segue_params_set(&params, "duration", durationMs);
        const segue_format format{kWidth, kHeight, 32, kPitch};
        // A constructor cannot use the ASSERT macros, which return from the function they stand
        // in. On failure the test is marked as failed and goes on.
        EXPECT_EQ(segue_transition_create(&params, &format, &handle), SEGUE_OK);
    }
    // The object owns the handle and destroys it once, also when an ASSERT leaves the test early.
    // It must therefore not be copied, and it has to outlive every use of the handle.
    ~SmallTransition() { segue_transition_destroy(handle); }
    static std::vector<uint8_t> picture(uint32_t seed) {
        Random random(seed);
        std::vector<uint8_t> bytes(kPitch * kHeight);
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.next());
        return bytes;
    }
};

// An eased transition shows the linear transition's own frames at the eased times: in
// order, as the linear in-order frames at e(t1) <= e(t2) <= ..., repeats included, and on
// their own, as the linear frame on its own at e(t).
TEST(LibraryEasing, FramesAreTheLinearFramesAtTheEasedTimes) {
    const std::vector<uint8_t> from = SmallTransition::picture(1);
    const std::vector<uint8_t> to = SmallTransition::picture(2);
    // The curves cover different shapes: a smooth one, one with a control value above 1 that still
    // never falls, and two that stand still and jump. The steps make many times fall together,
    // which tests drawing one time repeatedly; step-end, as CSS defines it, stays at 0 until the
    // very end.
    for (const char* curve : {"ease-in-out", "cubic-bezier(0.5, 1.2, 0.5, 0.5)", "steps(3, jump-start)", "step-end"}) {
        for (size_t e = 0; e < segue_effect_count(); ++e) {
            const auto effect = static_cast<segue_effect>(e);
            SCOPED_TRACE(std::string(segue_effect_describe(effect)->name) + " " + curve);
            SmallTransition eased(effect, 900);
            SmallTransition linear(effect, 900);
            ASSERT_EQ(segue_transition_set_easing(eased.handle, curve), SEGUE_OK);
            const uint32_t duration = segue_transition_duration_ms(eased.handle);
            std::vector<uint8_t> easedWork = from;
            std::vector<uint8_t> linearWork = from;
            std::vector<uint8_t> easedAlone(from.size());
            std::vector<uint8_t> linearAlone(from.size());
            // The list must not decrease, so the duration has to be at least 300 for duration / 3
            // not to come before 100. With 900 it goes on with 300, 450, 899 and 900.
            for (const uint32_t t : {0u, 1u, 100u, 100u, duration / 3, duration / 2, duration - 1, duration}) {
                uint32_t at = 0;
                // The eased time is worked out apart from the transitions, and the linear one is
                // given the result. It must never decrease over the list, or the linear draw would
                // be refused.
                ASSERT_EQ(segue_easing_time(curve, duration, t, &at), SEGUE_OK);
                ASSERT_EQ(segue_transition_draw(eased.handle, t, from.data(), to.data(), easedWork.data()), SEGUE_OK);
                ASSERT_EQ(segue_transition_draw(linear.handle, at, from.data(), to.data(), linearWork.data()),
                          SEGUE_OK);
                // Compared inside EXPECT_TRUE so that a failure does not print the bytes of both
                // pictures.
                EXPECT_TRUE(easedWork == linearWork) << "in order at " << t;
                // Frames on their own are drawn between the in-order ones with the same handles.
                // They go to separate buffers and must not disturb the order: the next in-order
                // frame still has to match.
                ASSERT_EQ(segue_transition_draw_alone(eased.handle, t, from.data(), to.data(), easedAlone.data()),
                          SEGUE_OK);
                ASSERT_EQ(segue_transition_draw_alone(linear.handle, at, from.data(), to.data(), linearAlone.data()),
                          SEGUE_OK);
                EXPECT_TRUE(easedAlone == linearAlone) << "alone at " << t;
            }
        }
    }
}

TEST(LibraryEasing, CurvesChangeBetweenFramesButNeverBackInTime) {
    const std::vector<uint8_t> from = SmallTransition::picture(3);
    const std::vector<uint8_t> to = SmallTransition::picture(4);
    std::vector<uint8_t> work = from;
    SmallTransition clock(SEGUE_EFFECT_CLOCK, 1000);
    char spelling[64];
    // The result is the length of the name without its terminator: 6 for linear, 7 for ease-in.
    EXPECT_EQ(segue_transition_easing(clock.handle, spelling, sizeof spelling), 6u);
    EXPECT_STREQ(spelling, "linear");
    ASSERT_EQ(segue_transition_draw(clock.handle, 500, from.data(), to.data(), work.data()), SEGUE_OK);
    // ease-in shows an earlier frame at 600 ms than the 500 ms drawn: refused.
    ASSERT_EQ(segue_transition_set_easing(clock.handle, "ease-in"), SEGUE_OK);
    EXPECT_EQ(segue_transition_draw(clock.handle, 600, from.data(), to.data(), work.data()), SEGUE_ERROR_TIME_ORDER);
    // The order is judged by eased time: with CSS's ease-in, 600 ms becomes about 430, before the
    // 500 already drawn, while 900 becomes about 840 and is fine. The refused call does not end
    // the transition.
    EXPECT_EQ(segue_transition_draw(clock.handle, 900, from.data(), to.data(), work.data()), SEGUE_OK);
    // A curve that is not taken leaves the one there was.
    EXPECT_EQ(segue_transition_set_easing(clock.handle, "cubic-bezier(0, -0.2, 1, 1)"), SEGUE_ERROR_EASING);
    EXPECT_EQ(segue_transition_easing(clock.handle, spelling, sizeof spelling), 7u);
    EXPECT_STREQ(spelling, "ease-in");
    EXPECT_NE(segue_easing_problem("cubic-bezier(0, -0.2, 1, 1)"), nullptr);
    EXPECT_EQ(segue_easing_problem("ease"), nullptr);
    EXPECT_EQ(segue_transition_set_easing(nullptr, "ease"), SEGUE_ERROR_NULL_ARGUMENT);
    // A null curve is no error here but returns the transition to linear, whereas a null
    // transition is refused.
    EXPECT_EQ(segue_transition_set_easing(clock.handle, nullptr), SEGUE_OK);
    EXPECT_EQ(segue_transition_easing(clock.handle, spelling, sizeof spelling), 6u);
    uint32_t eased = 7;
    EXPECT_EQ(segue_easing_time("steps(0)", 1000, 5, &eased), SEGUE_ERROR_EASING);
    EXPECT_EQ(eased, 7u);
    // Without a curve the time comes back unchanged and is not cut to the duration: 5000 of 1000
    // ms stays 5000.
    EXPECT_EQ(segue_easing_time(nullptr, 1000, 5000, &eased), SEGUE_OK);
    EXPECT_EQ(eased, 5000u);
    ASSERT_GE(segue_easing_count(), 7u);
    EXPECT_STREQ(segue_easing_name(0), "linear");
    EXPECT_EQ(segue_easing_name(segue_easing_count()), nullptr);
    EXPECT_GT(std::strlen(segue_status_message(SEGUE_ERROR_EASING)), 10u);
}

TEST(LibraryRefuses, BadInputWithAStatusAndWritesNothing) {
    segue_params clock;
    segue_params_default(SEGUE_EFFECT_CLOCK, 7, 5, &clock);
    segue_params ripple;
    segue_params_default(SEGUE_EFFECT_RIPPLE, 7, 5, &ripple);
    segue_params unknown = clock;
    unknown.effect = static_cast<segue_effect>(9);
    struct Case {
        const char* what;
        const segue_params* params;
        segue_format format;
        segue_status expected;
    };
    // Each refused case has one thing wrong, so the expected status does not depend on the order
    // of the checks. A row of 7 pixels takes 14 bytes at 16 bits, so 18 is long enough but no
    // multiple of 4; at 32 bits it takes 28, so 24 is a multiple of 4 but too short. The clock's
    // limit is 16384 rows, and 16385 is the first height refused.
    const Case creates[] = {
        {"24 bits", &clock, {7, 5, 24, 24}, SEGUE_ERROR_BITS_PER_PIXEL},
        {"pitch not a multiple of 4", &clock, {7, 5, 16, 18}, SEGUE_ERROR_PITCH},
        {"pitch shorter than a row", &clock, {7, 5, 32, 24}, SEGUE_ERROR_PITCH},
        {"more rows than the tables hold", &clock, {7, 16385, 16, 16}, SEGUE_ERROR_SIZE},
        {"unknown effect", &unknown, {7, 5, 16, 16}, SEGUE_ERROR_UNKNOWN_EFFECT},
        {"the ripple keeps no row tables", &ripple, {7, 16385, 16, 16}, SEGUE_OK},
    };
    for (const Case& c : creates) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null pointer that is never followed, so the null found after a refusal
        // must have been written by create. Destroy is then called with that null too.
        segue_transition* transition = reinterpret_cast<segue_transition*>(&clock);
        EXPECT_EQ(segue_transition_create(c.params, &c.format, &transition), c.expected);
        if (c.expected != SEGUE_OK) {
            EXPECT_EQ(transition, nullptr);
        }
        segue_transition_destroy(transition);
    }
    const segue_format format{7, 5, 16, 16};
    EXPECT_EQ(segue_transition_create(nullptr, &format, nullptr), SEGUE_ERROR_NULL_ARGUMENT);

    segue_transition* transition = nullptr;
    ASSERT_EQ(segue_transition_create(&clock, &format, &transition), SEGUE_OK);
    // Three pictures of 16 * 5 = 80 bytes lie in one block at 0, 80 and 160. Shifted pointers can
    // thus overlap a neighbour and still stay inside the block.
    std::vector<uint8_t> memory(3 * 80, 0x11);
    uint8_t* from = memory.data();
    uint8_t* to = memory.data() + 80;
    uint8_t* work = memory.data() + 160;
    const std::vector<uint8_t> before = memory;
    EXPECT_EQ(segue_transition_draw(transition, 10, nullptr, to, work), SEGUE_ERROR_BUFFERS);
    EXPECT_EQ(segue_transition_draw(transition, 10, from, to, from + 2), SEGUE_ERROR_BUFFERS) << "work over from";
    // The last row of to covers its bytes 64 to 79, so a work buffer starting at 76 shares only
    // the last pixel and the padding with it. Even this small overlap is refused.
    EXPECT_EQ(segue_transition_draw(transition, 10, from, to, to + 76), SEGUE_ERROR_BUFFERS)
        << "work over the last row of to";
    // The refused finish does not count as one: the draws below are still accepted.
    EXPECT_EQ(segue_transition_finish(transition, to, to), SEGUE_ERROR_BUFFERS);
    EXPECT_EQ(memory, before);
    EXPECT_EQ(segue_transition_draw(transition, 700, from, to, work), SEGUE_OK);
    EXPECT_EQ(segue_transition_draw(transition, 699, from, to, work), SEGUE_ERROR_TIME_ORDER);
    // The refusal of 699 leaves the last time at 700, and drawing that time once more is allowed.
    EXPECT_EQ(segue_transition_draw(transition, 700, from, to, work), SEGUE_OK) << "the same time again";
    ASSERT_EQ(segue_transition_finish(transition, to, work), SEGUE_OK);
    const std::vector<uint8_t> finished = memory;
    EXPECT_EQ(segue_transition_draw(transition, 800, from, to, work), SEGUE_ERROR_FINISHED)
        << "a frame after the finish";
    EXPECT_EQ(memory, finished) << "nothing drawn over the finished picture";
    segue_transition_destroy(transition);

    // Runs one past the last error on purpose: a number that is no status must still get some
    // text.
    for (int status = SEGUE_OK; status <= SEGUE_ERROR_THREADS + 1; ++status) {
        EXPECT_GT(std::strlen(segue_status_message(static_cast<segue_status>(status))), 0u);
    }
}

// The enumerators of segue_status as the header spells them, in order, less the one that
// is no status.
std::vector<std::string> statusEnumerators() {
    std::ifstream in(SEGUE_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    // Block comments are removed first, so that a name mentioned in one is not taken for an
    // enumerator. The class [^] matches line breaks as well, and the lazy repeat stops at the
    // first end of a comment instead of swallowing the code up to the last.
    const std::string header = std::regex_replace(text.str(), std::regex(R"(/\*[^]*?\*/)"), "");
    const size_t begin = header.find("typedef enum segue_status {");
    const size_t end = header.find("} segue_status;", begin);
    // A header that cannot be opened gives empty text and ends here too. The empty list then fails
    // the test's minimum of 15 names instead of passing unnoticed.
    if (begin == std::string::npos || end == std::string::npos) return {};
    const std::string body = header.substr(begin, end - begin);
    // The optional part swallows a value such as "= 3" up to the comma, so a name used within a
    // value is not listed as an enumerator of its own. The opening words of the body are in lower
    // case and do not match.
    const std::regex enumerator(R"(\b(SEGUE_[A-Z0-9_]+)\s*(=[^,]*)?,?)");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), enumerator); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] != "SEGUE_STATUS_MAX_ENUM") names.push_back((*it)[1]);
    }
    return names;
}

TEST(LibraryStatuses, NamedAsTheHeaderSpellsThemAndWordedEachItsOwnWay) {
    const std::vector<std::string> enumerators = statusEnumerators();
    ASSERT_GE(enumerators.size(), 15u) << "the enum of " << SEGUE_HEADER;
    // Stops the test on a mismatch, since the loop uses the status as an index into this list.
    // That also fixes the numbering: statuses run from 0 without gaps, in the header's order.
    ASSERT_EQ(segue_status_count(), static_cast<int>(enumerators.size()));
    // The text given for a number that is no status. A real status that gets it has no message of
    // its own, which the loop reports.
    const std::string unknown = segue_status_message(SEGUE_STATUS_MAX_ENUM);
    std::vector<std::string> messages;
    for (int status = 0; status < segue_status_count(); ++status) {
        SCOPED_TRACE(enumerators[status]);
        ASSERT_NE(segue_status_name(status), nullptr);
        EXPECT_EQ(segue_status_name(status), enumerators[status]);
        const std::string message = segue_status_message(static_cast<segue_status>(status));
        EXPECT_NE(message, unknown);
        // Looks only at the messages of earlier statuses, as this one is added afterwards, so a
        // count above 0 means two statuses share a wording.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), message), 0) << message;
        messages.push_back(message);
    }
    EXPECT_STREQ(segue_status_name(SEGUE_ERROR_TIME_ORDER), "SEGUE_ERROR_TIME_ORDER");
    EXPECT_STREQ(segue_status_message(SEGUE_ERROR_TIME_ORDER), "frames must be drawn in increasing time");
    EXPECT_EQ(segue_status_message(static_cast<segue_status>(segue_status_count())), unknown);
    // Values below, just past and far past the range have no name and give null, unlike the
    // message function, which answers with its text for unknown ones.
    for (int none : {-1, INT_MIN, segue_status_count(), static_cast<int>(SEGUE_STATUS_MAX_ENUM)}) {
        EXPECT_EQ(segue_status_name(none), nullptr) << none;
    }
}

}  // namespace
}  // namespace segue
