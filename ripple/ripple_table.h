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
    int32_t wedges = 1;  // of each quarter of the disc (wedgeStart)

    bool built() const { return discEnd != nullptr; }

    // Builds the plan for the area, unless it would take more than byteLimit bytes, the
    // memory cannot be had, or a sample's coordinates could leave the range in which a
    // plain conversion truncates as the general one does. Left unbuilt, the pixel-by-pixel
    // path draws the call.
    void build(const DrawArea& drawn, int64_t centreX, int64_t centreY, double radius, uint32_t bitsPerPixel,
               uint32_t surfaceWidth, uint32_t surfaceHeight, size_t byteLimit, uint64_t wedgeBytes);

    // Scratch for `sets` shares drawn at once; false, keeping what it had, when the memory
    // cannot be had.
    bool reserveScratch(uint32_t sets, size_t byteLimit);

    // The bytes the plan holds.
    uint64_t bytes() const {
        if (!built()) return 0;
        return static_cast<uint64_t>(lastB - firstB + 1) * sizeof(int32_t) +
               scratchSets * RowScratch::bytesFor(columns, bitsPerPixel);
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

// The first |dx| of wedge j of `wedges` in row of offsets b: wedge j holds the offsets
// (a, b) with j / wedges <= a / (a + b) < (j + 1) / wedges, its start moved back to a
// whole group of eight offsets from firstA, so that the vector forms' groups stay whole.
// Wedge `wedges` starts past every row.
inline int32_t wedgeStart(int32_t j, int32_t wedges, int32_t b, int32_t firstA) {
    if (j <= 0) return firstA;
    if (j >= wedges) return INT32_MAX;
    // a / (a + b) >= j / wedges  <=>  a (wedges - j) >= j b
    const int64_t least = (int64_t{j} * b + (wedges - j) - 1) / (wedges - j);
    if (least <= firstA) return firstA;
    return static_cast<int32_t>(firstA + (least - firstA) / 8 * 8);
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
                           uint64_t wedgeBytes) {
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
    plan.wedges = wedgesFor(areaColumns * static_cast<uint64_t>(drawn.bottom - drawn.top), bitsPerPixel, wedgeBytes);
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
    *this = std::move(plan);
}

inline bool RowPlan::reserveScratch(uint32_t sets, size_t byteLimit) {
    if (!built() || sets <= scratchSets) return built();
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
    scratchSets = sets;
    return true;
}

}  // namespace segue::ripple
