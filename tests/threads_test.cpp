// Frames drawn on several threads: the same bytes as on one, in order and on their own,
// for every effect, both pixel sizes and sizes that split unevenly; and what
// segue_transition_set_threads refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "segue/segue.h"
#include "support/random.h"

namespace {

using segue::testing::Random;

constexpr uint8_t kPadding = 0xA5;

// The three buffers of a transition, noise in every pixel and kPadding in every row's
// padding.
struct Buffers {
    segue_format format;
    std::vector<uint8_t> from, to, work;

    Buffers(const segue_format& f, Random& random) : format(f) {
        from = noise(random);
        to = noise(random);
        work = noise(random);
    }
    size_t rowBytes() const { return static_cast<size_t>(format.width) * format.bits_per_pixel / 8; }
    std::vector<uint8_t> noise(Random& random) const {
        std::vector<uint8_t> buffer(static_cast<size_t>(format.pitch) * format.height, kPadding);
        for (uint32_t y = 0; y < format.height; ++y)
            for (size_t i = 0; i < rowBytes(); ++i)
                buffer[static_cast<size_t>(y) * format.pitch + i] = static_cast<uint8_t>(random.next());
        return buffer;
    }
    bool paddingIntact(const std::vector<uint8_t>& buffer) const {
        for (uint32_t y = 0; y < format.height; ++y)
            for (size_t i = rowBytes(); i < format.pitch; ++i)
                if (buffer[static_cast<size_t>(y) * format.pitch + i] != kPadding) return false;
        return true;
    }
};

segue_transition* create(segue_effect effect, const segue_format& format, uint32_t threads) {
    segue_params params;
    EXPECT_EQ(segue_params_default(effect, format.width, format.height, &params), SEGUE_OK);
    segue_transition* transition = nullptr;
    EXPECT_EQ(segue_transition_create(&params, &format, &transition), SEGUE_OK);
    EXPECT_EQ(segue_transition_set_threads(transition, threads), SEGUE_OK);
    return transition;
}

// In-order frames across the whole duration, a time now and then repeated, and a late one.
std::vector<uint32_t> inOrderTimes(uint32_t duration) {
    std::vector<uint32_t> times;
    for (uint32_t step = 0; step <= 12; ++step) times.push_back(duration * step / 11);
    times.insert(times.begin() + 5, times[4]);
    return times;
}

// Frames on their own, out of order, the first and the last included.
std::vector<uint32_t> aloneTimes(uint32_t duration) {
    return {duration / 2, 0, duration - 1, duration / 7, duration * 3 / 4, duration / 3, duration};
}

// Every frame of `transition`, in order and on its own, into the buffers' pictures: the
// work buffer after each in-order frame, then each frame on its own.
std::vector<std::vector<uint8_t>> drawFrames(segue_transition* transition, const Buffers& start) {
    Buffers buffers = start;
    const uint32_t duration = segue_transition_duration_ms(transition);
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t time : inOrderTimes(duration)) {
        EXPECT_EQ(segue_transition_draw(transition, time, buffers.from.data(), buffers.to.data(), buffers.work.data()),
                  SEGUE_OK);
        frames.push_back(buffers.work);
    }
    std::vector<uint8_t> out = start.work;
    for (uint32_t time : aloneTimes(duration)) {
        EXPECT_EQ(segue_transition_draw_alone(transition, time, buffers.from.data(), buffers.to.data(), out.data()),
                  SEGUE_OK);
        frames.push_back(out);
    }
    return frames;
}

struct Size {
    uint32_t width, height;
    uint32_t paddingBytes;
};

// A tiny picture, one with padded rows, a tall one, and one wider than the flip's strip of
// columns; each splits unevenly among the thread counts.
const Size kSizes[] = {{7, 5, 0}, {37, 23, 12}, {64, 301, 0}, {2100, 9, 8}};
const uint32_t kThreadCounts[] = {2, 3, 7};

TEST(ThreadsFrames, EqualTheOneThreadFramesForEveryEffectAndSize) {
    Random random(0x7412EAD5);
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        for (const uint32_t bits : {16u, 32u}) {
            for (const Size& size : kSizes) {
                const uint32_t pitch = (size.width * bits / 8 + 3) / 4 * 4 + size.paddingBytes;
                const segue_format format{size.width, size.height, bits, pitch};
                const Buffers buffers(format, random);
                segue_transition* single = create(effect, format, 1);
                const auto expected = drawFrames(single, buffers);
                segue_transition_destroy(single);
                for (const uint32_t threads : kThreadCounts) {
                    SCOPED_TRACE(std::string(segue_effect_describe(effect)->name) + " " + std::to_string(size.width) +
                                 "x" + std::to_string(size.height) + "@" + std::to_string(bits) + " pitch " +
                                 std::to_string(pitch) + " on " + std::to_string(threads) + " threads");
                    // Twice: the workers' timing differs from one run to the next.
                    for (int round = 0; round < 2; ++round) {
                        segue_transition* threaded = create(effect, format, threads);
                        const auto frames = drawFrames(threaded, buffers);
                        segue_transition_destroy(threaded);
                        ASSERT_EQ(frames.size(), expected.size());
                        for (size_t i = 0; i < frames.size(); ++i) {
                            ASSERT_EQ(frames[i], expected[i]) << "frame " << i << ", round " << round;
                            ASSERT_TRUE(buffers.paddingIntact(frames[i])) << "frame " << i;
                        }
                    }
                }
            }
        }
    }
}

// A ripple large enough to be drawn in wedges, each thread from its own copy of the
// wedges it takes (or, with more threads than wedges, rows of every wedge): frames on
// their own, the same as one thread's.
TEST(ThreadsFrames, RippleWedgesOnThreadsEqualTheOneThreadFrames) {
    Random random(0x5EDCE11A);
    for (const uint32_t bits : {16u, 32u}) {
        const segue_format format{1700, 1300, bits, 1700 * bits / 8 + 8};
        const Buffers buffers(format, random);
        const auto drawAlone = [&](uint32_t threads) {
            segue_transition* transition = create(SEGUE_EFFECT_RIPPLE, format, threads);
            std::vector<std::vector<uint8_t>> frames;
            for (const uint32_t time : {700u, 2500u, 3600u}) {
                std::vector<uint8_t> out = buffers.work;
                EXPECT_EQ(segue_transition_draw_alone(transition, time, buffers.from.data(), buffers.to.data(),
                                                      out.data()),
                          SEGUE_OK);
                frames.push_back(std::move(out));
            }
            segue_transition_destroy(transition);
            return frames;
        };
        const auto expected = drawAlone(1);
        for (const uint32_t threads : kThreadCounts) {
            const auto frames = drawAlone(threads);
            for (size_t i = 0; i < frames.size(); ++i) {
                ASSERT_TRUE(frames[i] == expected[i]) << bits << " bits, " << threads << " threads, frame " << i;
                ASSERT_TRUE(buffers.paddingIntact(frames[i])) << bits << " bits, frame " << i;
            }
        }
    }
}

// Two transitions, each with threads of its own, drawn at once from two threads of the
// caller's, give the frames one thread gives.
TEST(ThreadsFrames, TwoThreadedTransitionsDrawAtOnce) {
    const segue_format format{96, 61, 32, 96 * 4 + 4};
    Random random(31);
    const Buffers buffers(format, random);
    for (const segue_effect effect : {SEGUE_EFFECT_CLOCK, SEGUE_EFFECT_FLIP_WHITE, SEGUE_EFFECT_SPLIT}) {
        SCOPED_TRACE(segue_effect_describe(effect)->name);
        segue_transition* single = create(effect, format, 1);
        const auto expected = drawFrames(single, buffers);
        segue_transition_destroy(single);
        std::vector<std::vector<uint8_t>> first, second;
        segue_transition* a = create(effect, format, 3);
        segue_transition* b = create(effect, format, 2);
        std::thread drawsA([&] { first = drawFrames(a, buffers); });
        std::thread drawsB([&] { second = drawFrames(b, buffers); });
        drawsA.join();
        drawsB.join();
        segue_transition_destroy(a);
        segue_transition_destroy(b);
        EXPECT_EQ(first, expected);
        EXPECT_EQ(second, expected);
    }
}

// The thread count is checked, may be changed between frames, and the workers go with the
// transition.
TEST(ThreadsSetThreads, RefusesReplacesAndEndsWithTheTransition) {
    EXPECT_EQ(segue_transition_set_threads(nullptr, 2), SEGUE_ERROR_NULL_ARGUMENT);
    const segue_format format{37, 23, 16, 84};
    Random random(5);
    const Buffers buffers(format, random);
    segue_transition* single = create(SEGUE_EFFECT_CLOCK, format, 1);
    const auto expected = drawFrames(single, buffers);
    segue_transition_destroy(single);

    segue_transition* clock = create(SEGUE_EFFECT_CLOCK, format, 0);
    EXPECT_EQ(segue_transition_set_threads(clock, SEGUE_MAX_THREADS + 1), SEGUE_ERROR_PARAMETER_RANGE);
    EXPECT_EQ(segue_transition_set_threads(clock, UINT32_MAX), SEGUE_ERROR_PARAMETER_RANGE);
    EXPECT_EQ(segue_transition_set_threads(clock, SEGUE_MAX_THREADS), SEGUE_OK);
    EXPECT_EQ(segue_transition_set_threads(clock, 4), SEGUE_OK) << "the workers replaced";
    EXPECT_EQ(segue_transition_set_threads(clock, 3), SEGUE_OK) << "and again";
    EXPECT_EQ(drawFrames(clock, buffers), expected);
    segue_transition_destroy(clock);

    // Destroyed with its workers waiting, before and after drawing.
    segue_transition* idle = create(SEGUE_EFFECT_FLIP_BLACK, format, 5);
    segue_transition_destroy(idle);
    segue_transition* drawn = create(SEGUE_EFFECT_SPLIT, format, 5);
    drawFrames(drawn, buffers);
    segue_transition_destroy(drawn);

    EXPECT_STRNE(segue_status_message(SEGUE_ERROR_THREADS), segue_status_message(SEGUE_STATUS_MAX_ENUM));
}

}  // namespace
