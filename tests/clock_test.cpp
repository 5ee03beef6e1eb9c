#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "clock/clock.h"
#include "common/frame.h"
#include "support/fixtures.h"

namespace segue {
namespace {

using testing::PreparedSurfaces;
using testing::ScriptedClock;
using testing::SurfaceSet;

constexpr uint32_t kParam1 = 1000;
using testing::kFromPicture;
using testing::kToPicture;
constexpr uint8_t kSentinel = 0xA5;

// The outgoing and incoming pictures name their own positions; the work surface is
// all bits clear, which no picture pixel is.
void paintPictures(SurfaceSet& set) {
    testing::paintPositionPictures(set);
    testing::paint(set.work, [](uint32_t, uint32_t) { return 0u; });
}

// The pixels one frame copied. The work surface is cleared just before the frame, so
// afterwards each pixel is either still clear or holds the incoming pixel of its own
// position; anything else is a fault in itself.
class CopiedPixels {
public:
    CopiedPixels(const MemorySurface& work, const MemorySurface& to)
        : width_(work.width()), copied_(static_cast<size_t>(work.width()) * work.height()) {
        for (uint32_t y = 0; y < work.height(); ++y) {
            for (uint32_t x = 0; x < work.width(); ++x) {
                const uint32_t value = testing::pixelAt(work, x, y);
                if (value == testing::pixelAt(to, x, y)) {
                    copied_[y * width_ + x] = true;
                } else if (value != 0) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " holds " << value
                                  << ", not the incoming pixel of its position";
                }
            }
        }
    }
    bool at(uint32_t x, uint32_t y) const { return copied_[y * width_ + x]; }
    bool any() const {
        for (const bool c : copied_)
            if (c) return true;
        return false;
    }

private:
    uint32_t width_;
    std::vector<bool> copied_;
};

// One call's clock driven frame by frame, as the frame loop would.
class ClockRun {
public:
    ClockRun(SurfaceSet& set, uint32_t param1) : set_(set), prepared_(set, param1, 0) {
        // As if left over from an earlier call: prepare has to forget this hand.
        clock_.prevHandAngle = 2.5;
        clock_.prepare(prepared_.context());
    }
    void render(uint32_t elapsedMs) { renderFrameAtDepth(clock_, prepared_.context(), elapsedMs); }
    CopiedPixels renderAndRecord(uint32_t elapsedMs) {
        testing::paint(set_.work, [](uint32_t, uint32_t) { return 0u; });
        render(elapsedMs);
        return CopiedPixels(set_.work, set_.to);
    }

private:
    SurfaceSet& set_;
    PreparedSurfaces prepared_;
    ClockTransition clock_;
};

enum class Line { Row, Column };

// Lines firstLine .. lastLine (rows or columns) each copy positions first .. last along
// the line, both included, and nothing else on the line; last < first: nothing at all.
struct Spans {
    Line line;
    int32_t firstLine, lastLine;
    int32_t first, last;
};

// Columns left .. right and rows top .. bottom, all included: nothing outside is copied.
struct Box {
    int32_t left, top, right, bottom;
    bool contains(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct FrameCase {
    const char* what;
    uint32_t width, height;
    std::vector<uint32_t> earlierFrames;
    uint32_t elapsedMs;
    Box within;
    std::vector<Spans> spans;
};

std::vector<std::string> mismatches(const FrameCase& c, const CopiedPixels& copied) {
    std::vector<std::string> wrong;
    auto check = [&](int32_t x, int32_t y, bool expected) {
        if (copied.at(x, y) != expected)
            wrong.push_back(std::to_string(x) + "," + std::to_string(y) + (expected ? " missed" : " copied"));
    };
    const auto w = static_cast<int32_t>(c.width);
    const auto h = static_cast<int32_t>(c.height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!c.within.contains(x, y)) check(x, y, false);
    for (const Spans& s : c.spans) {
        for (int32_t line = s.firstLine; line <= s.lastLine; ++line) {
            const int32_t length = s.line == Line::Row ? w : h;
            for (int32_t p = 0; p < length; ++p) {
                const bool inSpan = p >= s.first && p <= s.last;
                if (s.line == Line::Row) {
                    check(p, line, inSpan);
                } else {
                    check(line, p, inSpan);
                }
            }
        }
    }
    return wrong;
}

void expectFrameCopies(const std::vector<FrameCase>& cases) {
    for (const uint32_t bits : {16u, 32u}) {
        for (const FrameCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " @" + std::to_string(bits));
            SurfaceSet set(c.width, c.height, bits);
            paintPictures(set);
            ClockRun run(set, kParam1);
            for (const uint32_t ms : c.earlierFrames) run.render(ms);
            const std::vector<std::string> wrong = mismatches(c, run.renderAndRecord(c.elapsedMs));
            std::string shown;
            for (size_t i = 0; i < wrong.size() && i < 8; ++i) shown += " " + wrong[i];
            EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels wrong:" << shown;
        }
    }
}

constexpr int32_t kNothing = -1;  // a span end before any first position

TEST(Clock, WorkedExampleOf40x24) {
    // centreX 20, centreY 12.
    // clang-format off
    expectFrameCopies({
        {"0", 40, 24, {}, 0, {20, 0, 20, 11}, {{Line::Column, 20, 20, 0, 11}}},
        {"100", 40, 24, {}, 100, {20, 0, 39, 11},
         {{Line::Row, 0, 0, 20, 28}, {Line::Row, 5, 5, 20, 25}, {Line::Row, 11, 11, 20, 20}}},
        {"240", 40, 24, {}, 240, {20, 0, 39, 11},
         {{Line::Row, 0, 10, 20, 39}, {Line::Row, 11, 11, 20, 35}}},
        {"250 after 240", 40, 24, {240}, 250, {36, 0, 39, 11},
         {{Line::Column, 36, 39, 0, 11}, {Line::Column, 20, 35, 0, kNothing}}},
        {"300 after 250", 40, 24, {250}, 300, {20, 12, 39, 23},
         {{Line::Column, 30, 30, 12, 14}, {Line::Column, 39, 39, 12, 17}}},
        {"600 after 500", 40, 24, {500}, 600, {0, 12, 20, 23},
         {{Line::Row, 18, 18, 16, 20}, {Line::Row, 23, 23, 13, 20}}},
        {"900 after 750", 40, 24, {750}, 900, {0, 0, 19, 12},
         {{Line::Column, 0, 0, 0, 12}, {Line::Column, 19, 19, 11, 12}}},
    });
    // clang-format on
}

TEST(Clock, AtEachQuarterLimitOnlyTheCatchUpIsCopied) {
    // 10 x 8: centreX 5, centreY 4. The hand at the limit stands a hair before the clock
    // position and adds nothing; what is copied is the rest of the quarter just before,
    // beyond where the previous hand crossed each line.
    // clang-format off
    expectFrameCopies({
        {"0.25 after 0.2", 10, 8, {200}, 250, {9, 0, 9, 3},
         {{Line::Column, 9, 9, 0, 3}, {Line::Column, 5, 8, 0, kNothing}}},
        {"0.5 after 0.4", 10, 8, {400}, 500, {5, 4, 9, 7},
         {{Line::Row, 4, 5, 5, 5}, {Line::Row, 6, 6, 5, 6}, {Line::Row, 7, 7, 5, 7}}},
        {"0.75 after 0.6", 10, 8, {600}, 750, {0, 4, 4, 7},
         {{Line::Column, 0, 2, 4, 7}, {Line::Column, 3, 3, 4, 6}, {Line::Column, 4, 4, 4, 5}}},
        {"1 after 0.9", 10, 8, {900}, 1000, {0, 0, 4, 3},
         {{Line::Column, 0, 1, 0, kNothing}, {Line::Column, 2, 2, 0, 0}, {Line::Column, 3, 3, 0, 2},
          {Line::Column, 4, 4, 0, 3}}},
    });
    // clang-format on
}

TEST(Clock, FirstFrameLateStartsFromAPreviousHandOfZero) {
    // The previous tangent is 0: quarter 2 starts at the 3 o'clock line, quarter 3 divides
    // by 0 and stops at the centre column, quarter 4 stops at the centre row. The
    // quarters before are not drawn.
    // clang-format off
    expectFrameCopies({
        {"first at 0.35", 10, 8, {}, 350, {7, 4, 9, 5},
         {{Line::Column, 5, 6, 0, kNothing}, {Line::Column, 7, 7, 4, 4}, {Line::Column, 8, 9, 4, 5}}},
        {"first at 0.6", 10, 8, {}, 600, {3, 4, 5, 7},
         {{Line::Row, 4, 5, 5, 5}, {Line::Row, 6, 6, 4, 5}, {Line::Row, 7, 7, 3, 5}}},
        {"first at 0.9", 10, 8, {}, 900, {0, 0, 4, 4},
         {{Line::Column, 0, 2, 0, 4}, {Line::Column, 3, 3, 2, 4}, {Line::Column, 4, 4, 3, 4}}},
    });
    // clang-format on
}

TEST(Clock, EachQuarterStaysInItsPartAndOneTurnUncoversEverything) {
    // Odd sizes split unevenly: 41 x 25 gives columns 20..40 to quarters 1 and 2 and
    // 0..19 to quarter 4, rows 0..11 to quarter 1 and 12..24 to quarter 3. A width of 1
    // leaves quarter 4 no column, a height of 1 leaves quarter 1 no row.
    const std::vector<std::pair<uint32_t, uint32_t>> sizes = {{41, 25}, {40, 24}, {1, 5}, {7, 1}, {1, 1}};
    for (const auto& [w, h] : sizes) {
        for (const uint32_t bits : {16u, 32u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " @" + std::to_string(bits));
            SurfaceSet set(w, h, bits);
            paintPictures(set);
            ClockRun run(set, kParam1);
            const uint32_t centreX = w / 2;
            const uint32_t centreY = h / 2;
            std::vector<bool> uncovered(static_cast<size_t>(w) * h);
            for (uint32_t ms = 0; ms <= kParam1; ++ms) {
                const CopiedPixels copied = run.renderAndRecord(ms);
                for (uint32_t y = 0; y < h; ++y) {
                    for (uint32_t x = 0; x < w; ++x) {
                        if (!copied.at(x, y)) continue;
                        uncovered[y * w + x] = true;
                        const bool inPart = ms < 250   ? x >= centreX && y < centreY
                                            : ms < 500 ? x >= centreX
                                            : ms < 750 ? y >= centreY
                                                       : x < centreX;
                        ASSERT_TRUE(inPart) << x << "," << y << " at " << ms;
                    }
                }
            }
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) EXPECT_TRUE(uncovered[y * w + x]) << x << "," << y;
        }
    }
}

TEST(Clock, ZeroWidthOrHeightCopiesNothing) {
    for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {7, 0}}) {
        for (const uint32_t bits : {16u, 32u}) {
            SurfaceSet set(w, h, bits, 32);
            if (!set.work.memory().empty()) std::memset(set.work.pixels(), kSentinel, set.work.memory().size());
            ClockRun run(set, kParam1);
            for (uint32_t ms = 0; ms <= 1010; ms += 10) run.render(ms);
            for (const uint8_t byte : set.work.memory()) ASSERT_EQ(byte, kSentinel) << w << "x" << h;
        }
    }
}

TEST(Clock, WritesNothingOutsideTheWorkSurfacesColumnsAndRows) {
    // The surfaces have padded rows and two rows more than they report: all of that,
    // and both pictures, must come out of a whole turn (and past it) untouched.
    for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{7, 5}, {6, 4}, {1, 1}}) {
        for (const uint32_t bits : {16u, 32u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " @" + std::to_string(bits));
            SurfaceSet set(w, h + 2, bits, 40);
            paintPictures(set);
            std::memset(set.work.pixels(), kSentinel, set.work.memory().size());
            for (MemorySurface* s : {&set.work, &set.from, &set.to}) {
                MemorySurface::LockReport report = s->truthfulReport();
                report.dwHeight = h;
                s->reportOnLock(report);
            }
            const auto fromBefore = set.from.memory();
            const auto toBefore = set.to.memory();
            ClockRun run(set, kParam1);
            for (uint32_t ms = 0; ms <= 1100; ms += 7) run.render(ms);
            const size_t rowBytes = static_cast<size_t>(w) * (bits / 8);
            const std::vector<uint8_t>& work = set.work.memory();
            for (size_t i = 0; i < work.size(); ++i) {
                const bool outside = i % 40 >= rowBytes || i / 40 >= h;
                if (outside) {
                    ASSERT_EQ(work[i], kSentinel) << "byte " << i;
                }
            }
            EXPECT_EQ(set.from.memory(), fromBefore);
            EXPECT_EQ(set.to.memory(), toBefore);
        }
    }
}

// Through the frame: whatever the frames drew, the call ends with the incoming picture
// in the work surface and presents it once more.
struct FramedCall {
    const char* what;
    uint32_t param1;
    int32_t running;
    std::vector<uint32_t> ticks;
    int frames;
};

TEST(Clock, CallEndsWithTheIncomingPictureInWorkAndOnTheScreen) {
    const std::vector<FramedCall> calls = {
        // Frames at 0, 240 and 1010 ms; the last time test sees 1010.
        {"three frames", 1000, 1, {5000, 5000, 5000, 5100, 5240, 5990, 6010, 6010}, 3},
        {"running clear on entry", 1000, 0, {7, 7}, 0},
        {"duration 0", 0, 1, {7, 7}, 0},
    };
    for (const FramedCall& c : calls) {
        for (const uint32_t bits : {16u, 32u}) {
            SCOPED_TRACE(std::string(c.what) + " @" + std::to_string(bits));
            SurfaceSet set(40, 24, bits);
            paintPictures(set);
            int32_t running = c.running;
            const EffectCall call{&set.screen, &set.work, &set.from, &set.to, c.param1, 0, &running, nullptr};
            ClockTransition clock{};
            ScriptedClock ticks(c.ticks);
            EXPECT_EQ(playEffect(clock, call, ticks), 0);
            EXPECT_EQ(ticks.reads(), c.ticks.size());
            EXPECT_EQ(set.screen.bltCount(), c.frames + 1);
            EXPECT_EQ(set.work.bltCount(), 1);
            EXPECT_TRUE(testing::samePixels(set.work, set.to));
            EXPECT_TRUE(testing::samePixels(set.screen, set.to));
        }
    }
}

// Next to a quarter limit, on a wide or tall picture with a long duration, the hand's
// offsets pass 32 bits and wrap, so line ends stop moving one way from frame to frame:
// frames joined there must still leave exactly what drawing each in turn leaves.
TEST(ClockJoinedFrames, EqualFramesDrawnInTurnWhereOffsetsWrap) {
    constexpr uint32_t kDuration = 30000000;
    struct Case {
        const char* what;
        uint32_t width, height;
        uint32_t quarter;  // whose end the frames straddle
    };
    const Case cases[] = {
        {"end of the first quarter, tall", 3, 16384, 1},   {"end of the second quarter, wide", 14000, 3, 2},
        {"end of the third quarter, tall", 3, 16384, 3},   {"end of the fourth quarter, wide", 14000, 3, 4},
        {"start of the first quarter, tall", 3, 16384, 0},
    };
    for (const Case& c : cases) {
        for (const uint32_t bits : {16u, 32u}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(bits) + " bits");
            const uint32_t limit = c.quarter == 4 ? kDuration : kDuration / 4 * c.quarter;
            const uint32_t first = limit > 40 ? limit - 40 : 1;
            const uint32_t last = std::min(limit + 40, kDuration - 1);
            SurfaceSet inTurn(c.width, c.height, bits);
            SurfaceSet joined(c.width, c.height, bits);
            for (SurfaceSet* set : {&inTurn, &joined}) {
                testing::paintPositionPictures(*set);
                set->work.memory() = set->from.memory();
            }
            PreparedSurfaces inTurnSurfaces(inTurn, kDuration, 0);
            ClockTransition clock;
            clock.prepare(inTurnSurfaces.context());
            renderFrameAtDepth(clock, inTurnSurfaces.context(), first - 1);
            const double tanBefore = tangent(clock.prevHandAngle);
            inTurn.work.memory() = inTurn.from.memory();
            for (uint32_t ms = first; ms <= last; ++ms) renderFrameAtDepth(clock, inTurnSurfaces.context(), ms);

            PreparedSurfaces joinedSurfaces(joined, kDuration, 0);
            ClockTransition joiner;
            joiner.prepare(joinedSurfaces.context());
            if (bits == 16) {
                joiner.renderFramesBetween<uint16_t>(joinedSurfaces.context(), first, last, tanBefore);
            } else {
                joiner.renderFramesBetween<uint32_t>(joinedSurfaces.context(), first, last, tanBefore);
            }
            EXPECT_TRUE(testing::samePixels(joined.work, inTurn.work));
        }
    }
}

// The frame on its own, with marks reserved and without, is what every millisecond's frame
// up to it leaves on the outgoing picture; rows of several mark words, odd sizes, padding.
TEST(ClockFrameAlone, WithAndWithoutMarksEqualsEveryMillisecondInTurn) {
    struct Size {
        uint32_t width, height, pitch;
    };
    const Size sizes[] = {{7, 5, 32}, {33, 21, 0}, {130, 3, 528}, {65, 9, 0}};
    for (const Size& size : sizes) {
        for (const uint32_t bits : {16u, 32u}) {
            for (const uint32_t duration : {1u, 3u, 40u, 400u}) {
                for (const uint32_t time : {0u, duration / 4, duration / 2, duration * 3 / 4, duration - 1}) {
                    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + "@" +
                                 std::to_string(bits) + ", " + std::to_string(duration) + " ms, at " +
                                 std::to_string(time));
                    SurfaceSet inTurn(size.width, size.height, bits, size.pitch);
                    testing::paintPositionPictures(inTurn);
                    inTurn.work.memory() = inTurn.from.memory();
                    PreparedSurfaces inTurnSurfaces(inTurn, duration, 0);
                    ClockTransition clock;
                    clock.prepare(inTurnSurfaces.context());
                    for (uint32_t ms = 0; ms <= time; ++ms) renderFrameAtDepth(clock, inTurnSurfaces.context(), ms);

                    for (const bool withMarks : {true, false}) {
                        SurfaceSet alone(size.width, size.height, bits, size.pitch);
                        testing::paintPositionPictures(alone);
                        testing::paintPadding(alone.work, kSentinel);
                        PreparedSurfaces aloneSurfaces(alone, duration, 0);
                        ClockTransition joiner;
                        joiner.prepare(aloneSurfaces.context());
                        if (withMarks) {
                            ASSERT_TRUE(joiner.reserveAloneMarks(aloneSurfaces.context()));
                        }
                        ASSERT_EQ(joiner.holdsAloneMarks(), withMarks);
                        renderFrameAloneAtDepth(joiner, aloneSurfaces.context(), time);
                        EXPECT_TRUE(testing::samePixels(alone.work, inTurn.work))
                            << (withMarks ? "with marks" : "without");
                        EXPECT_TRUE(testing::paddingIntact(alone.work, kSentinel));
                    }
                }
            }
        }
    }
}

// A plug-in's call never draws a frame on its own: neither its preparation nor its
// frames reserve marks for one.
TEST(ClockFrameAlone, PluginCallReservesNoMarks) {
    SurfaceSet set(40, 24, 32);
    paintPictures(set);
    int32_t running = 1;
    const EffectCall call{&set.screen, &set.work, &set.from, &set.to, 1000, 0, &running, nullptr};
    ClockTransition clock{};
    ScriptedClock ticks({5000, 5000, 5000, 5100, 5240, 5990, 6010, 6010});
    EXPECT_EQ(playEffect(clock, call, ticks), 0);
    EXPECT_FALSE(clock.holdsAloneMarks());
}

// Past 64 MiB of marks none are reserved, and those held before are let go.
TEST(ClockFrameAlone, NoMarksPastTheirLimit) {
    ClockTransition clock;
    EffectContext small;
    small.width = 7;
    small.height = 5;
    ASSERT_TRUE(clock.reserveAloneMarks(small));
    EXPECT_TRUE(clock.holdsAloneMarks());
    // 2^14 words a row: 512 rows are the limit.
    EffectContext pastLimit;
    pastLimit.width = uint32_t{1} << 20;
    pastLimit.height = 513;
    EXPECT_FALSE(clock.reserveAloneMarks(pastLimit));
    EXPECT_FALSE(clock.holdsAloneMarks());
}

// Marks reserved for a smaller picture would be overrun by a larger one's frame on its
// own: that frame is drawn without them, the same.
TEST(ClockFrameAlone, MarksForASmallerPictureAreLeftAlone) {
    constexpr uint32_t kDuration = 400;
    constexpr uint32_t kTime = 250;
    SurfaceSet inTurn(33, 21, 32);
    testing::paintPositionPictures(inTurn);
    inTurn.work.memory() = inTurn.from.memory();
    PreparedSurfaces inTurnSurfaces(inTurn, kDuration, 0);
    ClockTransition clock;
    clock.prepare(inTurnSurfaces.context());
    for (uint32_t ms = 0; ms <= kTime; ++ms) renderFrameAtDepth(clock, inTurnSurfaces.context(), ms);

    SurfaceSet small(7, 5, 32);
    const PreparedSurfaces smallSurfaces(small, kDuration, 0);
    SurfaceSet alone(33, 21, 32);
    testing::paintPositionPictures(alone);
    const PreparedSurfaces aloneSurfaces(alone, kDuration, 0);
    ClockTransition joiner;
    joiner.prepare(aloneSurfaces.context());
    ASSERT_TRUE(joiner.reserveAloneMarks(smallSurfaces.context()));
    renderFrameAloneAtDepth(joiner, aloneSurfaces.context(), kTime);
    EXPECT_TRUE(testing::samePixels(alone.work, inTurn.work));
}

}  // namespace
}  // namespace segue
