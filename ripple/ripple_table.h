#pragma once

// What the ripple's fast path knows about the drawn area, built once per call, and what
// the pixels of one row need: read by the plain steps in ripple/ripple.h and by the vector
// forms in ripple/ripple_avx2.cpp and ripple/ripple_avx512.cpp. No pixel is drawn here.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace segue::ripple {

// The pixels drawn: the rectangle cut to the work surface. Empty when left >= right or
// top >= bottom.
struct DrawArea {
    int32_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
    bool operator==(const DrawArea&) const = default;
};

constexpr double kPhasePerPixel = 0.15;
constexpr double kAmplitudeScale = 0.001;

// The vector forms read each picture a 32-bit word at a time. A 16-bit pixel is the low
// half of the word at its byte offset, except in a row's last column, where that word would
// reach past the row: there the vector forms keep its offset less one, and read the high
// half of the word that ends with it. The pixel's own offset, from either.
inline size_t vectorSampleOffset(uint32_t vectorSample) { return size_t{vectorSample} + (vectorSample & 1u); }

// Everything the pixels of a row need, in plain values. The moves are those of the
// row of offsets, this frame: w a / d and w b / d, from a = firstA on.
struct RowPass {
    const double* moveA;
    const double* moveB;
    uint8_t* workBase;
    const uint8_t* fromBase;
    const uint8_t* toBase;
    uint32_t stride;
    int32_t lastColumn;
    int32_t lastRow;
    int32_t fadeWeight;
    int32_t cx;
    int32_t firstA;
};

// What the waves of one frame are, for the moves of its rows.
struct FrameWave {
    double radius;     // half the rectangle's diagonal
    double innerEdge;  // the envelope's inner edge, as a distance from the centre
    double phase;      // the wave's phase at the centre, in radians
};

// What bounds where any sample of a call lies: the centre, the surface, and how far from
// the centre a sample's point can lie along either axis before it is brought onto the
// surface.
struct SampleReach {
    int64_t cx, cy;
    int32_t lastColumn, lastRow;
    double farthest;
};

// Scratch rows as wide as the area, written afresh by every row drawn: its moves, where
// its pixels sample, and the words read there and blended. One set for each share of a
// frame that is drawn at the same time as the others.
struct RowScratch {
    std::unique_ptr<double[]> moveA;
    std::unique_ptr<double[]> moveB;
    std::unique_ptr<size_t[]> samples;
    std::unique_ptr<uint32_t[]> vectorSamples;
    std::unique_ptr<uint16_t[]> words16[3];  // from, to, blended
    std::unique_ptr<uint32_t[]> words32[3];

    template <class Pixel>
    Pixel* words(int which) const {
        if constexpr (sizeof(Pixel) == sizeof(uint16_t)) {
            return words16[which].get();
        } else {
            return words32[which].get();
        }
    }

    // One wedge's spans of both pictures, blended for the frame (WedgeCopy), and where each
    // row's lie; empty where the share draws from the pictures themselves.
    std::unique_ptr<uint8_t[]> wedgeCopy;
    std::unique_ptr<int32_t[]> copyRowStarts;
    // The copy ends in a word more: a 16-bit sample is read in the word it begins.
    static constexpr uint64_t kCopyPadding = sizeof(uint32_t);

    static uint64_t copyBytesFor(uint64_t copyBytes, uint64_t surfaceRows) {
        if (copyBytes == 0) return 0;
        return copyBytes + kCopyPadding + 2 * surfaceRows * sizeof(int32_t);
    }

    bool allocateCopy(uint64_t copyBytes, uint64_t surfaceRows) {
        // Zeroed, so that the words the 16-bit samples read past a wedge's last span are
        // never undefined.
        wedgeCopy.reset(new (std::nothrow) uint8_t[copyBytes + kCopyPadding]());
        copyRowStarts.reset(new (std::nothrow) int32_t[2 * surfaceRows]);
        if (wedgeCopy && copyRowStarts) return true;
        dropCopy();
        return false;
    }

    void dropCopy() {
        wedgeCopy.reset();
        copyRowStarts.reset();
    }

    static uint64_t bytesFor(uint64_t columns, uint32_t bitsPerPixel) {
        const uint64_t wordBytes = bitsPerPixel == 16 ? sizeof(uint16_t) : sizeof(uint32_t);
        return columns * (2 * sizeof(double) + sizeof(size_t) + 2 * sizeof(uint32_t) + 3 * wordBytes);
    }

    bool allocate(size_t columns, uint32_t bitsPerPixel) {
        moveA.reset(new (std::nothrow) double[columns]);
        moveB.reset(new (std::nothrow) double[columns]);
        samples.reset(new (std::nothrow) size_t[columns]);
        // The vector forms find the samples of a row of offsets' up to four runs at once:
        // two rows of pixels.
        vectorSamples.reset(new (std::nothrow) uint32_t[2 * columns]);
        bool wordsHad = true;
        for (int k = 0; k < 3; ++k) {
            if (bitsPerPixel == 16) {
                words16[k].reset(new (std::nothrow) uint16_t[columns]);
                wordsHad = wordsHad && words16[k] != nullptr;
            } else {
                words32[k].reset(new (std::nothrow) uint32_t[columns]);
                wordsHad = wordsHad && words32[k] != nullptr;
            }
        }
        return moveA && moveB && samples && vectorSamples && wordsHad;
    }
};

// The waves push every sample along the line through the centre, so the pixels of a
// narrow wedge of the disc read both pictures inside the same wedge. Drawn wedge by
// wedge, a large picture's samples come from memory the caches still hold; drawn row by
// row, each would be a fresh read from main memory once the waves push samples further
// than the caches reach. By default each wedge (with its mirror images) covers at most
// about this many bytes of both pictures.
constexpr uint64_t kWedgeBytes = uint64_t{8} << 20;
constexpr int32_t kMostWedges = 256;

// Wedges per quarter for an area of this many pixels.
inline int32_t wedgesFor(uint64_t areaPixels, uint32_t bitsPerPixel, uint64_t wedgeBytes) {
    const uint64_t pictureBytes = 2 * areaPixels * (bitsPerPixel == 16 ? 2 : 4);
    if (wedgeBytes == 0) return kMostWedges;
    const uint64_t wedges = pictureBytes / wedgeBytes + (pictureBytes % wedgeBytes != 0);
    return static_cast<int32_t>(std::clamp<uint64_t>(wedges, 1, kMostWedges));
}

// How a quarter of the disc is cut into wedges, by the ratio |dx| / |dy| of their
// offsets: wedge j holds the offsets (a, b) with slopes[j] <= a / b < slopes[j + 1], where
// the last wedge's bound is infinite (it takes the row through the centre).
struct Wedges {
    int32_t count = 1;
    double slopes[kMostWedges + 1] = {0.0};

    // Cut so that every wedge's lines, with their mirror images, cross about as much of
    // the surface out to the farthest sample: the wedges along the surface's longer
    // sides are narrower. Which wedge a pixel falls in changes only the order in which
    // the pixels are drawn.
    void cutEvenly(int32_t wedgeCount, const SampleReach& reach);

    // The first |dx| of wedge j in row of offsets b, none before firstA; wedge `count`
    // starts past every row.
    int32_t start(int32_t j, int32_t b, int32_t firstA) const {
        if (j <= 0) return firstA;
        if (j >= count) return INT32_MAX;
        const double least = std::ceil(static_cast<double>(b) * slopes[j]);
        if (!(least < 2147483647.0)) return INT32_MAX;
        return std::max(static_cast<int32_t>(least), firstA);
    }
};

inline void Wedges::cutEvenly(int32_t wedgeCount, const SampleReach& reach) {
    count = std::clamp(wedgeCount, 1, kMostWedges);
    // Where a line at angle t from the column through the centre leaves the surface on
    // each of the four sides of the centre, or the farthest sample, if nearer.
    const auto extent = [&](double toEdge) { return std::clamp(toEdge, 0.0, reach.farthest); };
    const double sides[4] = {extent(static_cast<double>(reach.lastColumn + 1 - reach.cx)),
                             extent(static_cast<double>(reach.cx + 1)),
                             extent(static_cast<double>(reach.lastRow + 1 - reach.cy)),
                             extent(static_cast<double>(reach.cy + 1))};
    const auto crossed = [&](double t) {
        const double across = std::sin(t), along = std::cos(t);
        double area = 0.0;
        for (int h = 0; h < 2; ++h) {
            for (int v = 2; v < 4; ++v) {
                double length = reach.farthest;
                if (across > 0.0) length = std::min(length, sides[h] / across);
                if (along > 0.0) length = std::min(length, sides[v] / along);
                area += length * length;
            }
        }
        return area;
    };
    constexpr double kQuarterTurn = 1.5707963267948966;
    const int32_t steps = 64 * count;
    const double step = kQuarterTurn / steps;
    double total = 0.0;
    for (int32_t k = 0; k < steps; ++k) total += crossed((k + 0.5) * step);
    slopes[0] = 0.0;
    int32_t next = 1;
    double sum = 0.0;
    // The last step brings the sum to the total, past every bound but the last: every
    // slope is set, in increasing order.
    for (int32_t k = 0; k < steps && next < count; ++k) {
        sum += crossed((k + 0.5) * step);
        while (next < count && sum >= total * next / count) slopes[next++] = std::tan((k + 1) * step);
    }
    slopes[count] = INFINITY;
}

// A pixel's distance from the centre, whether it lies in the disc and its wave depend on
// |dx| and |dy| alone, and its direction dx / d, dy / d only changes sign with dx and dy,
// exactly. So the moves of one row of offsets serve the two rows cy - b and cy + b, and
// each move serves the pixels left and right of the centre. An offset (a, b) is
// (|dx|, |dy|). What the plan keeps grows with the area's side, not with its area.
struct RowPlan {
    DrawArea area{0, 0, 0, 0};
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t firstA = 0;  // |dx| of the plan's first column
    int32_t firstB = 0;  // |dy| of its first row
    int32_t lastB = -1;
    size_t columns = 0;
    std::unique_ptr<int32_t[]> discEnd;  // per row of offsets: the first |dx| outside the disc
    std::unique_ptr<RowScratch[]> scratch;
    uint32_t scratchSets = 0;
    uint32_t bitsPerPixel = 32;
    Wedges wedges;  // of each quarter of the disc
    // Each share's copy of a wedge's spans holds this many bytes; 0 where the shares draw
    // from the pictures.
    uint64_t copyBytes = 0;
    uint32_t surfaceRows = 0;
    SampleReach reach{};

    bool built() const { return discEnd != nullptr; }

    // Builds the plan for the area, unless it would take more than byteLimit bytes, the
    // memory cannot be had, or a sample's coordinates could leave the range in which a
    // plain conversion truncates as the general one does. Left unbuilt, the pixel-by-pixel
    // path draws the call.
    // With copiesWedges, and the disc cut into more than one wedge, every share gets a
    // copy of a wedge's spans where the memory allows.
    void build(const DrawArea& drawn, int64_t centreX, int64_t centreY, double radius, uint32_t bitsPerPixel,
               uint32_t surfaceWidth, uint32_t surfaceHeight, size_t byteLimit, uint64_t wedgeBytes,
               bool copiesWedges);

    // Scratch for `sets` shares drawn at once; false, keeping what it had, when the memory
    // cannot be had.
    bool reserveScratch(uint32_t sets, size_t byteLimit);

    // The bytes the plan holds.
    uint64_t bytes() const {
        if (!built()) return 0;
        return static_cast<uint64_t>(lastB - firstB + 1) * sizeof(int32_t) + scratchSets * setBytes();
    }

    // One share's scratch: its rows and its copy.
    uint64_t setBytes() const {
        return RowScratch::bytesFor(columns, bitsPerPixel) + RowScratch::copyBytesFor(copyBytes, surfaceRows);
    }

    void dropCopies() {
        for (uint32_t k = 0; k < scratchSets; ++k) scratch[k].dropCopy();
        copyBytes = 0;
    }

    // The largest copy any wedge needs, for the copies when they fit within byteLimit.
    void planCopies(size_t byteLimit);
};

// Columns first .. last of one row of the surface.
struct ColumnSpan {
    int32_t first, last;
    int32_t count() const { return last - first + 1; }
};

// No sample's point lies farther from the centre than its pixel, inside the disc, plus
// the largest move.
inline double farthestSample(double radius) { return radius + 0.25 * kAmplitudeScale * radius * radius + 2.0; }

// The column a sample's real coordinate reads: truncated, and brought onto the surface.
// It never decreases as the coordinate grows, so an interval of coordinates reads the
// columns between those of its ends.
inline int32_t columnRead(double v, int32_t lastColumn) {
    if (v <= 0.0) return 0;
    if (v >= static_cast<double>(lastColumn)) return lastColumn;
    return static_cast<int32_t>(v);
}

// The columns of surface row y that the samples of wedge j's pixels can read: those left
// of the centre's column from `left`, those from it on from `right`; one span for both
// (`shared`) where the two meet or the centre lies beside them. A pixel's sample lies on
// the line through the centre and the pixel, before it is truncated and brought onto the
// surface, so its offsets keep the pixel's ratio |dx| / |dy|, which the wedge bounds; the
// slack covers the rounding of the moves many times over. The first and last rows also
// take every sample that falls off the surface beyond them.
struct WedgeRowSpans {
    ColumnSpan left, right;
    bool shared;
};

inline WedgeRowSpans wedgeRowSpans(const Wedges& wedges, int32_t j, int32_t y, const SampleReach& reach) {
    constexpr double kSlack = 1.0;
    const auto cy = static_cast<double>(reach.cy);
    const double low = y == 0 ? -reach.farthest : std::max(static_cast<double>(y) - cy - kSlack, -reach.farthest);
    const double high =
        y == reach.lastRow ? reach.farthest : std::min(static_cast<double>(y) + 1.0 - cy + kSlack, reach.farthest);
    // Beyond every sample: a column to copy all the same, so that every row has its span.
    if (low > high) return WedgeRowSpans{{0, 0}, {0, 0}, true};
    const double nearestDy = (low <= 0.0 && high >= 0.0) ? 0.0 : std::min(std::fabs(low), std::fabs(high));
    const double farthestDy = std::max(std::fabs(low), std::fabs(high));
    const double farthestDx =
        j + 1 >= wedges.count ? reach.farthest : std::min(farthestDy * wedges.slopes[j + 1], reach.farthest);
    const double nearestDx = std::min(nearestDy * wedges.slopes[j], farthestDx);
    const auto cx = static_cast<double>(reach.cx);
    const ColumnSpan left{columnRead(cx - farthestDx - kSlack, reach.lastColumn),
                          columnRead(cx - nearestDx + kSlack, reach.lastColumn)};
    const ColumnSpan right{columnRead(cx + nearestDx - kSlack, reach.lastColumn),
                           columnRead(cx + farthestDx + kSlack, reach.lastColumn)};
    if (left.last < reach.cx && reach.cx <= right.first) return WedgeRowSpans{left, right, false};
    const ColumnSpan both{std::min(left.first, right.first), std::max(left.last, right.last)};
    return WedgeRowSpans{both, both, true};
}

// The bytes of one picture that wedge j's spans hold.
inline uint64_t wedgeCopyBytes(const Wedges& wedges, int32_t j, const SampleReach& reach, uint32_t pixelBytes) {
    uint64_t pixels = 0;
    for (int32_t y = 0; y <= reach.lastRow; ++y) {
        const WedgeRowSpans spans = wedgeRowSpans(wedges, j, y, reach);
        pixels += static_cast<uint64_t>(spans.left.count()) + (spans.shared ? 0 : spans.right.count());
    }
    return pixels * pixelBytes;
}

// Where a share's copy of one wedge's spans of both pictures, blended, keeps each row's:
// for row y, rowStarts[2 y] for the columns left of the centre's, rowStarts[2 y + 1] for
// the others, as the byte offset column 0 would have. The vector forms read the copy
// instead of the pictures: its thousand or so pages stay in the processor's address
// caches, where the pictures' rows, a page or more apart, would each need a page walk.
// Offsets past lastOffset are brought back to it, so that a sample can never read outside
// the copy.
struct WedgeCopy {
    const int32_t* rowStarts;
    int32_t lastOffset;
};

inline uint32_t sampleInCopy(const WedgeCopy& copy, int32_t sx, int32_t sy, int32_t cx, uint32_t pixelBytes) {
    const int64_t offset = int64_t{copy.rowStarts[2 * static_cast<size_t>(sy) + (sx >= cx ? 1 : 0)]} +
                           int64_t{sx} * pixelBytes;
    return static_cast<uint32_t>(std::clamp<int64_t>(offset, 0, copy.lastOffset));
}

// The smallest and largest |d| over first .. last.
inline std::pair<int64_t, int64_t> absoluteRange(int64_t first, int64_t last) {
    if (first <= 0 && last >= 0) return {0, std::max(-first, last)};
    if (first > 0) return {first, last};
    return {-last, -first};
}

// A sample lies within |w| of its pixel, and |w| is at most 0.00025 radius squared (the
// parabola's top, 0.001 r^2 / 4, times a sine of at most 1 and a direction of length at
// most 1). Every coordinate the surface has, moved that far, stays well inside the signed
// 32-bit range: then the fast path's plain conversions truncate as the general one does.
inline bool displacementsConvertPlainly(double radius, uint32_t surfaceWidth, uint32_t surfaceHeight) {
    const double largestMove = 0.25 * kAmplitudeScale * radius * radius;
    const double farthest = static_cast<double>(std::max(surfaceWidth, surfaceHeight)) + largestMove + 2.0;
    return radius >= 0.0 && farthest < 2147483647.0;
}

// The first |dx| from firstA on whose offset (|dx|, b) lies outside the disc, or lastA + 1:
// the distance grows with |dx|.
inline int32_t discEndOfRow(int32_t b, int32_t firstA, int32_t lastA, double radius) {
    const double bSquared = static_cast<double>(b) * static_cast<double>(b);
    const auto inside = [&](int32_t a) {
        return std::sqrt(static_cast<double>(a) * static_cast<double>(a) + bSquared) < radius;
    };
    int32_t low = firstA;  // every |dx| below low is inside
    int32_t high = lastA + 1;  // every |dx| from high on is outside
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (inside(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

inline void RowPlan::build(const DrawArea& drawn, int64_t centreX, int64_t centreY, double radius,
                           uint32_t bitsPerPixel, uint32_t surfaceWidth, uint32_t surfaceHeight, size_t byteLimit,
                           uint64_t wedgeBytes, bool copiesWedges) {
    *this = RowPlan{};
    if (drawn.empty() || !displacementsConvertPlainly(radius, surfaceWidth, surfaceHeight)) return;
    const auto [firstA64, lastA64] = absoluteRange(drawn.left - centreX, drawn.right - 1 - centreX);
    const auto [firstB64, lastB64] = absoluteRange(drawn.top - centreY, drawn.bottom - 1 - centreY);
    // Offsets below 2^20 have squares that sum exactly in a double and fit 32 bits with
    // the centre.
    constexpr int64_t kFarthestOffset = int64_t{1} << 20;
    if (lastA64 >= kFarthestOffset || lastB64 >= kFarthestOffset) return;
    if (centreX > INT32_MAX - kFarthestOffset || centreY > INT32_MAX - kFarthestOffset) return;
    const auto firstA = static_cast<int32_t>(firstA64), lastA = static_cast<int32_t>(lastA64);
    const auto firstB = static_cast<int32_t>(firstB64), lastB = static_cast<int32_t>(lastB64);
    const auto planRows = static_cast<uint64_t>(lastB - firstB + 1);
    // Rows of pixels are as wide as the area at most, so the moves of a row fit there too.
    const auto areaColumns = static_cast<uint64_t>(drawn.right - drawn.left);
    if (planRows * sizeof(int32_t) + RowScratch::bytesFor(areaColumns, bitsPerPixel) > byteLimit) return;

    RowPlan plan;
    plan.discEnd.reset(new (std::nothrow) int32_t[planRows]);
    plan.scratch.reset(new (std::nothrow) RowScratch[1]);
    if (!plan.discEnd || !plan.scratch || !plan.scratch[0].allocate(areaColumns, bitsPerPixel)) return;
    plan.scratchSets = 1;
    plan.bitsPerPixel = bitsPerPixel;
    for (int32_t b = firstB; b <= lastB; ++b) plan.discEnd[b - firstB] = discEndOfRow(b, firstA, lastA, radius);
    plan.area = drawn;
    // The area lies on the surface and its offsets from the centre are small, so the
    // centre is a 32-bit coordinate.
    plan.cx = static_cast<int32_t>(centreX);
    plan.cy = static_cast<int32_t>(centreY);
    plan.firstA = firstA;
    plan.firstB = firstB;
    plan.lastB = lastB;
    plan.columns = static_cast<size_t>(areaColumns);
    plan.surfaceRows = surfaceHeight;
    plan.reach = SampleReach{centreX, centreY, static_cast<int32_t>(surfaceWidth) - 1,
                             static_cast<int32_t>(surfaceHeight) - 1, farthestSample(radius)};
    plan.wedges.cutEvenly(
        wedgesFor(areaColumns * static_cast<uint64_t>(drawn.bottom - drawn.top), bitsPerPixel, wedgeBytes), plan.reach);
    if (copiesWedges && plan.wedges.count > 1) plan.planCopies(byteLimit);
    *this = std::move(plan);
}

inline void RowPlan::planCopies(size_t byteLimit) {
    const uint32_t pixelBytes = bitsPerPixel == 16 ? 2 : 4;
    uint64_t largest = 0;
    for (int32_t j = 0; j < wedges.count; ++j) largest = std::max(largest, wedgeCopyBytes(wedges, j, reach, pixelBytes));
    // The copy's offsets are signed 32-bit lanes.
    if (largest > (uint64_t{1} << 30)) return;
    const uint64_t withCopy = static_cast<uint64_t>(lastB - firstB + 1) * sizeof(int32_t) + scratchSets *
        (RowScratch::bytesFor(columns, bitsPerPixel) + RowScratch::copyBytesFor(largest, surfaceRows));
    if (withCopy > byteLimit) return;
    for (uint32_t k = 0; k < scratchSets; ++k) {
        if (!scratch[k].allocateCopy(largest, surfaceRows)) {
            dropCopies();
            return;
        }
    }
    copyBytes = largest;
}

// More shares first give up the wedge copies, which only make the frames faster.
inline bool RowPlan::reserveScratch(uint32_t sets, size_t byteLimit) {
    if (!built() || sets <= scratchSets) return built();
    if (setBytes() != 0 && sets > byteLimit / setBytes()) dropCopies();
    const uint64_t rowBytes = RowScratch::bytesFor(columns, bitsPerPixel);
    if (rowBytes != 0 && sets > byteLimit / rowBytes) return false;
    std::unique_ptr<RowScratch[]> more(new (std::nothrow) RowScratch[sets]);
    if (!more) return false;
    for (uint32_t k = 0; k < sets; ++k) {
        if (k < scratchSets) {
            more[k] = std::move(scratch[k]);
        } else if (!more[k].allocate(columns, bitsPerPixel)) {
            for (uint32_t j = 0; j < scratchSets; ++j) scratch[j] = std::move(more[j]);
            return false;
        }
    }
    scratch = std::move(more);
    const uint32_t had = scratchSets;
    scratchSets = sets;
    for (uint32_t k = had; k < sets && copyBytes != 0; ++k) {
        if (!scratch[k].allocateCopy(copyBytes, surfaceRows)) dropCopies();
    }
    return true;
}

}  // namespace segue::ripple
