// The frame on its own, held to its definition: what the in-order frames at every
// millisecond from 0 leave in a work buffer that started as the outgoing picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "segue/segue.h"
#include "support/random.h"

namespace {

using segue::testing::Random;

// Differs from the 0x5A that drawAlone puts in the pixels, so padding and untouched pixels can be
// told apart in a dump.
constexpr uint8_t kPadding = 0xA5;

// Two random pictures in one layout. Their row padding is random as well, so padding bytes copied
// by mistake do not look like the expected marker.
struct Buffers {
    segue_format format;
    std::vector<uint8_t> from, to;

    // Members are initialised in the order they are declared, so from already has its size when to
    // asks for it. The cast makes the product a size_t before it is computed, not after it might
    // have wrapped.
    Buffers(const segue_format& f, Random& random)
        : format(f), from(static_cast<size_t>(f.pitch) * f.height), to(from.size()) {
        for (uint8_t& byte : from) byte = static_cast<uint8_t>(random.next());
        for (uint8_t& byte : to) byte = static_cast<uint8_t>(random.next());
    }
    // The bytes of a row that are pixels: 7 pixels at 16 bits take 14, and with a pitch of 20 the
    // other 6 are padding.
    size_t rowBytes() const { return static_cast<size_t>(format.width) * format.bits_per_pixel / 8; }
    // The pixels of a buffer, its row padding left out.
    std::vector<uint8_t> pixelsOf(const std::vector<uint8_t>& buffer) const {
        std::vector<uint8_t> pixels;
        for (uint32_t y = 0; y < format.height; ++y) {
            // Rows start a pitch apart but only rowBytes of each are copied, so the result is
            // tightly packed and two buffers can be compared whatever their padding holds.
            const auto row = buffer.begin() + static_cast<ptrdiff_t>(y) * format.pitch;
            pixels.insert(pixels.end(), row, row + static_cast<ptrdiff_t>(rowBytes()));
        }
        return pixels;
    }
    // Expects the padding to have been filled with kPadding beforehand. Where the pitch equals the
    // row there is nothing to check and the answer is true.
    bool paddingIntact(const std::vector<uint8_t>& buffer) const {
        for (uint32_t y = 0; y < format.height; ++y)
            for (size_t i = rowBytes(); i < format.pitch; ++i)
                if (buffer[static_cast<size_t>(y) * format.pitch + i] != kPadding) return false;
        return true;
    }
};

// The caller owns the result and must pass it to segue_transition_destroy. A failed creation is
// recorded by EXPECT, because ASSERT returns without a value and cannot be used in a function that
// returns one.
segue_transition* create(const segue_params& params, const segue_format& format) {
    segue_transition* transition = nullptr;
    EXPECT_EQ(segue_transition_create(&params, &format, &transition), SEGUE_OK);
    return transition;
}

// The definition itself: in-order frames at every millisecond 0, 1, ... into a copy of
// the outgoing picture, the pixels noted at each of the asked times (in increasing
// order); the incoming picture at or past the duration.
std::map<uint32_t, std::vector<uint8_t>> everyMillisecond(const segue_params& params, const Buffers& buffers,
                                                          std::vector<uint32_t> times) {
    // times is a copy, so sorting it leaves the caller's order alone. The loop below needs rising
    // times because an in-order work buffer cannot go back.
    std::sort(times.begin(), times.end());
    segue_transition* transition = create(params, buffers.format);
    // Asked of the transition rather than read from params, so it also holds for the ripple, whose
    // length does not follow duration_ms.
    const uint32_t duration = segue_transition_duration_ms(transition);
    std::vector<uint8_t> work = buffers.from;
    std::map<uint32_t, std::vector<uint8_t>> frames;
    // The next millisecond to draw, carried over from one asked time to the next. For 90, 250 and
    // 399 the loop draws 0 to 90, then 91 to 250, then 251 to 399. A repeated time draws nothing
    // and notes the same pixels again.
    uint32_t next = 0;
    for (uint32_t time : times) {
        // From the duration on, the expected frame is the incoming picture itself, so no draw call
        // is made. As the times are sorted, the remaining ones end up here too.
        if (time >= duration) {
            frames[time] = buffers.pixelsOf(buffers.to);
            continue;
        }
        for (; next <= time; ++next) {
            EXPECT_EQ(segue_transition_draw(transition, next, buffers.from.data(), buffers.to.data(), work.data()),
                      SEGUE_OK);
        }
        frames[time] = buffers.pixelsOf(work);
    }
    segue_transition_destroy(transition);
    return frames;
}

// Draws each time on its own into a buffer whose pixels and padding hold other bytes.
std::vector<uint8_t> drawAlone(segue_transition* transition, const Buffers& buffers, uint32_t time,
                               segue_status expected = SEGUE_OK) {
    // First the whole buffer gets the padding marker, then the loop overwrites just the pixels
    // with 0x5A. A draw that relied on the outgoing picture or an earlier frame being in the
    // buffer would leave wrong pixels behind.
    std::vector<uint8_t> out(buffers.from.size(), kPadding);
    for (uint32_t y = 0; y < buffers.format.height; ++y)
        std::memset(&out[static_cast<size_t>(y) * buffers.format.pitch], 0x5A, buffers.rowBytes());
    EXPECT_EQ(segue_transition_draw_alone(transition, time, buffers.from.data(), buffers.to.data(), out.data()),
              expected);
    // Checked on every call, since pixelsOf drops the padding and the callers could not notice a
    // stray write there.
    EXPECT_TRUE(buffers.paddingIntact(out)) << "row padding written at " << time << " ms";
    return buffers.pixelsOf(out);
}

std::string describe(const segue_params& params, const segue_format& format) {
    return std::string(segue_effect_describe(params.effect)->name) + " " + std::to_string(format.width) + "x" +
           std::to_string(format.height) + "@" + std::to_string(format.bits_per_pixel) + " pitch " +
           std::to_string(format.pitch) + ", " + std::to_string(params.duration_ms) + " ms";
}

// Every effect, both pixel sizes, odd and padded sizes, short and ordinary durations, and
// times at the start, in each quarter, just before, at and past the end.
TEST(FrameAlone, EqualsEveryMillisecondDrawnInOrder) {
    Random random(0xA10E);
    // Width, height, bits and pitch. Each pitch is larger than its row, for example 33 x 2 = 66
    // bytes in 72, so paddingIntact has bytes to check in all of them.
    const segue_format formats[] = {{7, 5, 16, 20}, {7, 5, 32, 32}, {1, 1, 16, 4}, {13, 9, 32, 60}, {33, 21, 16, 72}};
    const uint32_t durations[] = {1, 2, 3, 4, 37, 600};
    for (const segue_format& format : formats) {
        for (size_t e = 0; e < segue_effect_count(); ++e) {
            const auto effect = static_cast<segue_effect>(e);
            for (const uint32_t duration : durations) {
                segue_params params;
                ASSERT_EQ(segue_params_default(effect, format.width, format.height, &params), SEGUE_OK);
                // The ripple keeps its default duration. It runs for the first entry of durations
                // only, as further rounds would repeat the same long case.
                if (effect != SEGUE_EFFECT_RIPPLE)
                    params.duration_ms = duration;
                else if (duration != durations[0])
                    continue;  // the ripple always lasts 4000 ms
                SCOPED_TRACE(describe(params, format));
                const Buffers buffers(format, random);
                const uint32_t d = effect == SEGUE_EFFECT_RIPPLE ? 4000 : duration;
                // For 600 ms these are 0, 75, 150, 151, 225, 300, 375, 450, 525, 599, 600, 601 and
                // 1600. For 1 ms most of them fall together at 0, and d - 1 is 0 rather than a
                // wrapped value because no duration is 0.
                std::vector<uint32_t> times = {0,         d / 8,     d / 4, d / 4 + 1, d * 3 / 8, d / 2,   d * 5 / 8,
                                               d * 3 / 4, d * 7 / 8, d - 1, d,         d + 1,     d + 1000};
                const auto expected = everyMillisecond(params, buffers, times);
                // A fresh transition, so nothing the in-order run has built up can help the frames
                // drawn on their own.
                segue_transition* transition = create(params, format);
                // Out of order, and each time twice.
                std::reverse(times.begin(), times.end());
                times.insert(times.end(), times.begin(), times.end());
                for (const uint32_t time : times) {
                    EXPECT_EQ(drawAlone(transition, buffers, time), expected.at(time)) << "at " << time << " ms";
                }
                segue_transition_destroy(transition);
            }
        }
    }
}

// Packed parameters as plug-ins take them, random sizes and times: rectangles inside,
// across and beyond the picture, inverted ones, slopes and distances out of range.
TEST(FrameAlone, EqualsEveryMillisecondOnRandomCalls) {
    Random random(0xF4A3E);
    for (int i = 0; i < 120; ++i) {
        const uint32_t bits = random.oneIn(2) ? 16 : 32;
        const uint32_t width = random.between(1, 40);
        const uint32_t height = random.between(1, 30);
        // The row is rounded up to a multiple of 4 and then widened by up to two more steps of 4.
        // A width of 5 at 16 bits takes 10 bytes, rounded to 12. A width of 4 takes exactly 8, so
        // some cases have no padding at all.
        const segue_format format{width, height, bits, (width * bits / 8 + 3) / 4 * 4 + 4 * random.below(3)};
        const auto effect = static_cast<segue_effect>(random.below(static_cast<uint32_t>(segue_effect_count())));
        // For the effects other than the ripple this is the duration in milliseconds, which is why
        // d is taken from it below.
        uint32_t param1 = random.between(1, 400);
        uint32_t param2 = static_cast<uint32_t>(random.next());
        if (effect == SEGUE_EFFECT_RIPPLE) {
            // Each parameter packs two numbers as first * 1000 + second, so 12 and 7 become 12007.
            // The bounds let the numbers run a little past the picture's width and height.
            param1 = random.below(width + 4) * 1000 + random.below(height + 4);
            param2 = random.below(width + 8) * 1000 + random.below(height + 8) + random.below(3) * 1000000;
        } else if (random.oneIn(2)) {
            // Half of these calls get a small value instead of any 32-bit one, because small
            // values would hardly ever come up among four billion.
            param2 = random.below(2500);
        }
        segue_params params;
        ASSERT_EQ(segue_params_from_packed(effect, param1, param2, &params), SEGUE_OK);
        SCOPED_TRACE("case " + std::to_string(i) + ": " + describe(params, format) + ", params " +
                     std::to_string(param1) + "/" + std::to_string(param2));
        const Buffers buffers(format, random);
        const uint32_t d = effect == SEGUE_EFFECT_RIPPLE ? 4000 : param1;
        std::vector<uint32_t> times;
        // Reaches about an eighth past the end: with d = 400 the bound is 452. With d = 1 it is 3,
        // so even the shortest effect can be asked for a time past its end.
        for (int k = 0; k < 4; ++k) times.push_back(random.below(d + d / 8 + 2));
        const auto expected = everyMillisecond(params, buffers, times);
        segue_transition* transition = create(params, format);
        // Drawn in the random order they were picked, since everyMillisecond sorted only its own
        // copy.
        for (const uint32_t time : times) {
            EXPECT_EQ(drawAlone(transition, buffers, time), expected.at(time)) << "at " << time << " ms";
        }
        segue_transition_destroy(transition);
    }
}

// In-order frames and frames on their own share a transition without touching each
// other: the in-order work buffer goes on as if no frame on its own had been drawn, and
// after the finish frames on their own still come, while in-order ones are refused.
TEST(FrameAlone, LeavesInOrderDrawingAlone) {
    Random random(0xC10C);
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        const segue_format format{13, 9, 32, 56};
        segue_params params;
        ASSERT_EQ(segue_params_default(effect, format.width, format.height, &params), SEGUE_OK);
        // The asked times 90, 250 and 399 lie before the end for every effect, also for the
        // ripple, which runs longer than this value.
        params.duration_ms = 400;
        SCOPED_TRACE(describe(params, format));
        const Buffers buffers(format, random);
        const auto expected = everyMillisecond(params, buffers, {90, 250, 399});

        // plain sees in-order calls only and serves as the yardstick. mixed gets the same calls
        // with drawAlone between them, so any difference between the work buffers comes from those
        // extra frames.
        segue_transition* plain = create(params, format);
        segue_transition* mixed = create(params, format);
        std::vector<uint8_t> plainWork = buffers.from, mixedWork = buffers.from;
        for (const uint32_t time : {100u, 200u, 300u}) {
            ASSERT_EQ(segue_transition_draw(plain, time, buffers.from.data(), buffers.to.data(), plainWork.data()),
                      SEGUE_OK);
            // 250 ms lies ahead of the in-order frames at first and behind them in the last round,
            // while the 90 ms below is always behind. Both directions must leave the in-order
            // state as it was.
            EXPECT_EQ(drawAlone(mixed, buffers, 250), expected.at(250));
            ASSERT_EQ(segue_transition_draw(mixed, time, buffers.from.data(), buffers.to.data(), mixedWork.data()),
                      SEGUE_OK);
            EXPECT_EQ(drawAlone(mixed, buffers, 90), expected.at(90)) << "an earlier time after " << time << " ms";
            // Compares the entire buffers, padding included. Both started as copies of the same
            // outgoing picture.
            EXPECT_EQ(mixedWork, plainWork) << "in-order frame at " << time << " ms";
        }
        ASSERT_EQ(segue_transition_finish(mixed, buffers.to.data(), mixedWork.data()), SEGUE_OK);
        // A refused call must also leave the buffer alone, so the pixels are compared with the
        // incoming picture afterwards.
        EXPECT_EQ(segue_transition_draw(mixed, 350, buffers.from.data(), buffers.to.data(), mixedWork.data()),
                  SEGUE_ERROR_FINISHED);
        EXPECT_EQ(buffers.pixelsOf(mixedWork), buffers.pixelsOf(buffers.to)) << "nothing drawn after the finish";
        EXPECT_EQ(drawAlone(mixed, buffers, 399), expected.at(399)) << "after the finish";
        segue_transition_destroy(plain);
        segue_transition_destroy(mixed);
    }
}

TEST(FrameAlone, RefusesBadBuffersAndWritesNothing) {
    const segue_format format{7, 5, 16, 16};
    segue_params params;
    ASSERT_EQ(segue_params_default(SEGUE_EFFECT_CLOCK, format.width, format.height, &params), SEGUE_OK);
    segue_transition* transition = create(params, format);
    // Three surfaces of 5 rows x 16 bytes = 80 bytes lie back to back in one block. This allows
    // the overlapping cases to be built with plain offsets that stay within the block.
    std::vector<uint8_t> memory(3 * 80, 0x11);
    uint8_t* from = memory.data();
    uint8_t* to = memory.data() + 80;
    uint8_t* out = memory.data() + 160;
    const std::vector<uint8_t> before = memory;
    struct Case {
        const char* what;
        const void* from;
        const void* to;
        void* out;
        segue_status expected;
    };
    // to + 76 starts at byte 156 of the block, while the incoming picture ends at byte 159. The
    // last row's pixels are bytes 144 to 157, so only two bytes of pixels are hit, the narrowest
    // overlap tried here.
    const Case cases[] = {
        {"no outgoing picture", nullptr, to, out, SEGUE_ERROR_BUFFERS},
        {"no incoming picture", from, nullptr, out, SEGUE_ERROR_BUFFERS},
        {"no out buffer", from, to, nullptr, SEGUE_ERROR_BUFFERS},
        {"out over the outgoing picture", from, to, from + 2, SEGUE_ERROR_BUFFERS},
        {"out over the last row of the incoming picture", from, to, to + 76, SEGUE_ERROR_BUFFERS},
        {"out is the incoming picture, past the end", from, to, to, SEGUE_ERROR_BUFFERS},
    };
    for (const Case& c : cases) {
        // The refusal must not depend on the time, not even where a frame would be a mere copy of
        // the incoming picture.
        for (const uint32_t time : {0u, 700u, 5000u}) {
            EXPECT_EQ(segue_transition_draw_alone(transition, time, c.from, c.to, c.out), c.expected)
                << c.what << " at " << time << " ms";
        }
    }
    // Has to stand before the successful call at the end, which does write to out.
    EXPECT_EQ(memory, before);
    // A missing transition has a status of its own, distinct from the one for bad buffers.
    EXPECT_EQ(segue_transition_draw_alone(nullptr, 0, from, to, out), SEGUE_ERROR_NULL_ARGUMENT);
    // Only out must be separate. The two pictures are just read, so one buffer may serve as both.
    EXPECT_EQ(segue_transition_draw_alone(transition, 700, from, from, out), SEGUE_OK) << "the pictures may overlap";
    segue_transition_destroy(transition);
}

}  // namespace
