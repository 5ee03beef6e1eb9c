/*
 * Tests a transition in which the outgoing picture parts from the centre, its halves sliding left
 * and right while the incoming picture shows in the gap, with lower rows starting later. Tests
 * paint surfaces with known values, prepare a SplitTransition against their context, draw a frame
 * at a chosen elapsed time and compare the work surface with a picture, a list of source columns
 * or a snapshot taken beforehand. Since undrawn rows keep what the work surface held, its starting
 * content is part of what is checked. The last test plays the effect through playEffect with a
 * scripted clock instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/frame.h"
#include "split/split.h"
#include "support/fixtures.h"

namespace segue {
namespace {

using testing::PreparedSurfaces;
using testing::SurfaceSet;

using testing::kFromPicture;
using testing::kToPicture;

// Outgoing and incoming pictures whose pixels name their place, and a work surface that
// is neither, so an untouched row is told from a written one.
void paintPictures(SurfaceSet& set) {
    testing::paintPositionPictures(set);
    testing::paint(set.work, [](uint32_t x, uint32_t y) { return 0x7000 + 16 * y + x; });
}

void renderFrame(SplitTransition& split, const EffectContext& context, uint32_t elapsedMs) {
    renderFrameAtDepth(split, context, elapsedMs);
}

// Prepares a split over the set and draws one frame, as the frame would.
void renderOneFrame(SurfaceSet& set, uint32_t param1, uint32_t param2, uint32_t elapsedMs) {
    // The split and its context are new on each call, while the work surface belongs to the caller
    // and keeps its earlier pixels where the frame draws nothing.
    PreparedSurfaces prepared(set, param1, param2);
    SplitTransition split;
    split.prepare(prepared.context());
    renderFrame(split, prepared.context(), elapsedMs);
}

// Compares width times bytesPerPixel bytes, so padding at the end of a row cannot cause a
// mismatch. bMemory must hold row y at y * pitch with the same pixel size, as a snapshot of a
// surface's memory does.
bool rowEquals(const MemorySurface& a, const std::vector<uint8_t>& bMemory, uint32_t pitch, uint32_t y) {
    const uint32_t rowBytes = a.width() * a.bytesPerPixel();
    return std::equal(a.row(y), a.row(y) + rowBytes, bMemory.begin() + static_cast<ptrdiff_t>(y) * pitch);
}

// Uses b's own pitch, so the two surfaces may be padded differently; the width comes from a, and b
// must be at least as wide.
bool rowEquals(const MemorySurface& a, const MemorySurface& b, uint32_t y) {
    return rowEquals(a, b.memory(), b.pitch(), y);
}

// Where one pixel of a drawn row was taken from: the picture and the column in it. Its position in
// the list is the column on the work surface.
struct Source {
    uint32_t picture;
    uint32_t column;
};

// The width must be that of the painted pictures, because positionCode takes it into account when
// naming a place.
std::vector<uint32_t> expectedRow(const std::vector<Source>& sources, uint32_t y, uint32_t width) {
    std::vector<uint32_t> row;
    for (const Source& s : sources) row.push_back(testing::positionCode(s.column, y, width, s.picture));
    return row;
}

std::vector<uint32_t> rowOf(const MemorySurface& surface, uint32_t y) {
    std::vector<uint32_t> row;
    for (uint32_t x = 0; x < surface.width(); ++x) row.push_back(testing::pixelAt(surface, x, y));
    return row;
}

// Width 800, height 600, param2 100, param1 1000: slope 1, halfWidth 400, totalTravel
// 1000, so progress is elapsedMs and row i has travelled elapsedMs - i pixels.
struct RowMoment {
    uint32_t row;
    uint32_t elapsedMs;
    // True while the row's travel is zero or less: row 299 at 299 ms has travelled 0.
    bool untouched;
    // Twice the travel, capped at the width: row 299 at 698 ms has travelled 399, giving 798
    // columns; at 699 ms it has travelled 400, giving all 800.
    uint32_t incomingColumns;  // how many columns show the incoming picture
};

TEST(Split, WorkedExampleRowsStartAndOpenOnTime) {
    const std::vector<RowMoment> moments = {
        {0, 0, true, 0},     {0, 1, false, 2},     {0, 399, false, 798},   {0, 400, false, 800},
        {299, 299, true, 0}, {299, 300, false, 2}, {299, 698, false, 798}, {299, 699, false, 800},
        {599, 599, true, 0}, {599, 600, false, 2}, {599, 998, false, 798}, {599, 999, false, 800},
    };
    for (const uint32_t bits : {16u, 32u}) {
        SurfaceSet set(800, 600, bits);
        // Each picture in its own range of values, whatever the pixel size.
        testing::paint(set.from, [](uint32_t x, uint32_t) { return 0x4000 + x; });
        // The ranges start 0x4000 apart and 800 columns add at most 0x31F, so they cannot overlap
        // and the values still fit a 16-bit pixel.
        testing::paint(set.to, [](uint32_t x, uint32_t) { return 0x8000 + x; });
        testing::paint(set.work, [](uint32_t x, uint32_t) { return 0xC000 + x; });
        const std::vector<uint8_t> initialWork = set.work.memory();
        PreparedSurfaces prepared(set, 1000, 100);
        SplitTransition split;
        split.prepare(prepared.context());
        for (const RowMoment& m : moments) {
            // Moments share one surface, so it is restored first. Otherwise row 299, already
            // opened by the frame at 400 ms, would not count as untouched at 299 ms.
            set.work.memory() = initialWork;
            renderFrame(split, prepared.context(), m.elapsedMs);
            EXPECT_EQ(rowEquals(set.work, initialWork, set.work.pitch(), m.row), m.untouched)
                << bits << " bits, row " << m.row << " at " << m.elapsedMs;
            uint32_t incoming = 0;
            for (uint32_t x = 0; x < 800; ++x) {
                const uint32_t p = testing::pixelAt(set.work, x, m.row);
                // The upper bound keeps out the work surface's own values, which start at 0xC000.
                if (p >= 0x8000 && p < 0xC000) {
                    ASSERT_EQ(p, 0x8000 + x) << "the incoming picture stays in its place";
                    ++incoming;
                }
            }
            EXPECT_EQ(incoming, m.incomingColumns) << bits << " bits, row " << m.row << " at " << m.elapsedMs;
        }
    }
}

// One row, slope 1. Width 5 (halfWidth 2): totalTravel 3 and param1 4 make progress
// exactly 3/4 of elapsedMs, so rowOffset is 1, 2 and 3 at 2, 3 and 4 ms. Width 6
// (halfWidth 3): totalTravel 4 and param1 4 make rowOffset elapsedMs.
struct NarrowRow {
    uint32_t width;
    uint32_t elapsedMs;
    std::vector<Source> sources;
};

// The outgoing halves move; the incoming picture does not. Width 5 at 2 ms has rowOffset 1: column
// 0 takes outgoing column 1, columns 1 and 2 show the incoming picture in place, and columns 3 and
// 4 take outgoing columns 2 and 3.
TEST(Split, NarrowRowsTakeExactSourceColumns) {
    constexpr uint32_t F = kFromPicture, T = kToPicture;
    const std::vector<NarrowRow> cases = {
        {5, 2, {{F, 1}, {T, 1}, {T, 2}, {F, 2}, {F, 3}}},
        {5, 3, {{T, 0}, {T, 1}, {T, 2}, {T, 3}, {F, 2}}},  // the centre column belongs to the right half
        {5, 4, {{T, 0}, {T, 1}, {T, 2}, {T, 3}, {T, 4}}},
        {6, 1, {{F, 1}, {F, 2}, {T, 2}, {T, 3}, {F, 3}, {F, 4}}},
        {6, 3, {{T, 0}, {T, 1}, {T, 2}, {T, 3}, {T, 4}, {T, 5}}},
    };
    for (const uint32_t bits : {16u, 32u}) {
        for (const NarrowRow& c : cases) {
            // A height of 1 adds just 1 to halfWidth in totalTravel, giving the 3 and 4 worked out
            // above.
            SurfaceSet set(c.width, 1, bits);
            paintPictures(set);
            renderOneFrame(set, 4, 100, c.elapsedMs);
            EXPECT_EQ(rowOf(set.work, 0), expectedRow(c.sources, 0, c.width))
                << "width " << c.width << ", " << bits << " bits at " << c.elapsedMs;
        }
    }
}

TEST(Split, WidthOneShowsTheIncomingPictureOnceTheRowHasStarted) {
    // halfWidth 0, slope 1, height 4: totalTravel 4 and param1 4 make progress elapsedMs.
    for (const uint32_t bits : {16u, 32u}) {
        for (const uint32_t ms : {1u, 2u, 3u}) {
            SurfaceSet set(1, 4, bits);
            paintPictures(set);
            const std::vector<uint8_t> initialWork = set.work.memory();
            renderOneFrame(set, 4, 100, ms);
            for (uint32_t y = 0; y < 4; ++y) {
                // Row y has travelled ms - y: at 2 ms rows 0 and 1 have travelled 2 and 1 and are
                // covered, while rows 2 and 3 are at 0 and -1 and stay as painted.
                if (y < ms) {
                    EXPECT_TRUE(rowEquals(set.work, set.to, y)) << bits << " bits, row " << y << " at " << ms;
                } else {
                    EXPECT_TRUE(rowEquals(set.work, initialWork, set.work.pitch(), y))
                        << bits << " bits, row " << y << " at " << ms;
                }
            }
        }
    }
}

struct SlopeCase {
    uint32_t param2;
    uint32_t slopePercentUsed;
};

TEST(Split, SlopePercentOutsideFiveToTwoThousandBecomesOneHundred) {
    // Covers both limits and their outer neighbours. The values with the top bit set include
    // 0x80000005 and 0x800007D0, whose low bits alone would read as the valid 5 and 2000.
    const std::vector<SlopeCase> cases = {
        {0, 100},           {4, 100},           {5, 5},
        {100, 100},         {2000, 2000},       {2001, 100},
        {0x80000000u, 100}, {0x80000005u, 100}, {0x800007D0u, 100},
        {0xFFFFFFFFu, 100},
    };
    for (const SlopeCase& c : cases) {
        SurfaceSet given(16, 40, 32);
        SurfaceSet used(16, 40, 32);
        paintPictures(given);
        paintPictures(used);
        PreparedSurfaces prepared(given, 1000, c.param2);
        SplitTransition split;
        split.prepare(prepared.context());
        EXPECT_EQ(split.slopePercent, c.slopePercentUsed) << c.param2;
        // Halfway through, the wedge is partly open. At slope 1, totalTravel is 8 + 40 = 48 and
        // progress 24, so row 0 is fully open, row 20 has travelled 4 and rows from 24 down are
        // untouched.
        renderFrame(split, prepared.context(), 500);
        renderOneFrame(used, 1000, c.slopePercentUsed, 500);
        EXPECT_TRUE(testing::samePixels(given.work, used.work)) << c.param2;
    }
}

TEST(Split, SlopesOfFiveAndTwoThousandDrawDifferentWedges) {
    // Guards the table above: the frame at 500 ms tells the three slopes apart.
    SurfaceSet gentle(16, 40, 32), middle(16, 40, 32), steep(16, 40, 32);
    for (SurfaceSet* set : {&gentle, &middle, &steep}) paintPictures(*set);
    renderOneFrame(gentle, 1000, 5, 500);
    renderOneFrame(middle, 1000, 100, 500);
    renderOneFrame(steep, 1000, 2000, 500);
    EXPECT_FALSE(testing::samePixels(gentle.work, middle.work));
    EXPECT_FALSE(testing::samePixels(steep.work, middle.work));
}

TEST(Split, ElapsedZeroWritesNothing) {
    for (const uint32_t bits : {16u, 32u}) {
        for (const uint32_t param2 : {5u, 100u, 2000u}) {
            SurfaceSet set(7, 5, bits, 40);
            paintPictures(set);
            testing::paintPadding(set.work, 0xA5);
            // The snapshot takes in the painted padding, so a stray write past the end of a row
            // fails the comparison too.
            const std::vector<uint8_t> before = set.work.memory();
            renderOneFrame(set, 1000, param2, 0);
            EXPECT_EQ(set.work.memory(), before) << bits << " bits, param2 " << param2;
        }
    }
}

TEST(Split, RowOffsetTruncatedToZeroLeavesTheRowUntouched) {
    // 7 x 5, slope 1: totalTravel 3 + 5 = 8; at 3 of 16 ms progress is exactly 1.5, so
    // row 0 travels 1, row 1 (0.5) and row 2 (-0.5) both truncate to 0.
    for (const uint32_t bits : {16u, 32u}) {
        SurfaceSet set(7, 5, bits);
        paintPictures(set);
        const std::vector<uint8_t> before = set.work.memory();
        renderOneFrame(set, 16, 100, 3);
        // Shows that the frame did draw; without this, a split that drew nothing would pass the
        // checks on the other rows.
        EXPECT_FALSE(rowEquals(set.work, before, set.work.pitch(), 0));
        // Row 1 tells truncation from rounding: 0.5 rounded up would open it by one pixel on each
        // side.
        for (uint32_t y = 1; y < 5; ++y) EXPECT_TRUE(rowEquals(set.work, before, set.work.pitch(), y)) << y;
    }
}

struct LateFrame {
    uint32_t param1;
    uint32_t elapsedMs;
};

TEST(Split, LateFrameShowsTheIncomingPictureAndWritesNothingOutsideTheRows) {
    // 7 x 5, slope 1: halfWidth 3, totalTravel 8. Past param1 every rowOffset exceeds
    // halfWidth; at 0x0FFFFFFF of 1 ms it comes within 8 of the largest 32-bit integer.
    const std::vector<LateFrame> cases = {{1000, 1000}, {1000, 1010}, {1000, 0xFFFFFFFFu}, {1, 0x0FFFFFFFu}};
    // For the last case progress is 0x0FFFFFFF * 8 = 0x7FFFFFF8, 7 below the signed 32-bit
    // maximum, so rowOffset must be limited to halfWidth before it is used to address columns.
    for (const uint32_t bits : {16u, 32u}) {
        for (const LateFrame& c : cases) {
            SurfaceSet set(7, 5, bits, 40);
            paintPictures(set);
            for (MemorySurface* s : {&set.work, &set.from, &set.to}) testing::paintPadding(*s, 0xA5);
            const std::vector<uint8_t> fromBefore = set.from.memory();
            const std::vector<uint8_t> toBefore = set.to.memory();
            renderOneFrame(set, c.param1, 100, c.elapsedMs);
            EXPECT_TRUE(testing::samePixels(set.work, set.to)) << bits << " bits at " << c.elapsedMs;
            EXPECT_TRUE(testing::paddingIntact(set.work, 0xA5));
            // The pictures are sources only, so their whole memory, padding included, must come
            // through unchanged.
            EXPECT_EQ(set.from.memory(), fromBefore);
            EXPECT_EQ(set.to.memory(), toBefore);
        }
    }
}

TEST(Split, PlayedThroughTheFrameEndsOnTheIncomingPictureWithOneMorePresent) {
    for (const uint32_t bits : {16u, 32u}) {
        SurfaceSet set(7, 5, bits, 40);
        paintPictures(set);
        int32_t running = 1;
        const EffectCall call{&set.screen, &set.work, &set.from, &set.to, 1000, 100, &running, nullptr};
        // Start 0; frames at 5 and 600 ms; the time test at 1000 ends the loop.
        testing::ScriptedClock clock({0, 0, 5, 500, 600, 1000});
        SplitTransition split;
        EXPECT_EQ(playEffect(split, call, clock), 0);
        EXPECT_EQ(set.screen.bltCount(), 3) << "two frames and the present after the final copy";
        // This is the final copy; the two drawn frames add nothing to the work surface's count.
        EXPECT_EQ(set.work.bltCount(), 1);
        // Depends on the final copy: at 600 of 1000 ms progress is 4.8, so row 4 has travelled
        // 0.8, which truncates to 0, and the last drawn frame leaves it untouched.
        EXPECT_TRUE(testing::samePixels(set.work, set.to));
        EXPECT_TRUE(testing::samePixels(set.screen, set.to));
    }
}

}  // namespace
}  // namespace segue
