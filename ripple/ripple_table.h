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
constexpr uint32_t kOutsideDisc = UINT32_MAX;

// Everything the pixels of a row need, in plain values. The moves are those of the
// row's table row, this frame: w a / d and w b / d, from a = firstA on.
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
    // The vector forms': the byte offset of the surface's last pixel, and that pixel's
    // word in either picture, zero-extended.
    int32_t lastSample;
    uint32_t lastFromWord;
    uint32_t lastToWord;
};

// A pixel's distance from the centre, whether it lies in the disc and its wave depend on
// |dx| and |dy| alone, and its direction dx / d, dy / d only changes sign with dx and dy,
// exactly. So one table over the quarter of offsets that the area reaches serves all
// four quarters, and every distance that occurs (a ring) gets its sine once per frame.
// An offset (a, b) is (|dx|, |dy|).
struct QuarterTable {
    DrawArea area{0, 0, 0, 0};
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t firstA = 0;  // |dx| of the table's first column
    int32_t firstB = 0;  // |dy| of its first row
    int32_t lastB = -1;
    size_t columns = 0;
    std::unique_ptr<uint32_t[]> ringOf;  // per offset: its ring, or kOutsideDisc
    std::unique_ptr<int32_t[]> discEnd;  // per row: the first |dx| outside the disc
    // Per offset inside the disc: a / d and b / d, 0 at the centre.
    std::unique_ptr<double[]> unitA;
    std::unique_ptr<double[]> unitB;
    uint32_t ringCount = 0;
    std::unique_ptr<double[]> ringDistance;      // d
    std::unique_ptr<double[]> ringPhaseOffset;   // d * 0.15
    std::unique_ptr<double[]> ringDisplacement;  // w, this frame's
    // Scratch rows as wide as the area, written afresh by every row drawn: its moves, where
    // its pixels sample, and the words read there and blended.
    std::unique_ptr<double[]> moveA;
    std::unique_ptr<double[]> moveB;
    std::unique_ptr<size_t[]> samples;
    std::unique_ptr<uint32_t[]> vectorSamples;
    std::unique_ptr<uint16_t[]> words16[3];  // from, to, blended
    std::unique_ptr<uint32_t[]> words32[3];

    bool built() const { return ringOf != nullptr; }

    template <class Pixel>
    Pixel* words(int which) const {
        if constexpr (sizeof(Pixel) == sizeof(uint16_t)) {
            return words16[which].get();
        } else {
            return words32[which].get();
        }
    }

    // Builds the table for the area, unless it would take more than byteLimit bytes, the
    // memory cannot be had, or a sample's coordinates could leave the range in which a
    // plain conversion truncates as the general one does. Left unbuilt, the pixel-by-pixel
    // path draws the call.
    void build(const DrawArea& drawn, int64_t centreX, int64_t centreY, double radius, uint32_t bitsPerPixel,
               uint32_t surfaceWidth, uint32_t surfaceHeight, size_t byteLimit);
};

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

inline void QuarterTable::build(const DrawArea& drawn, int64_t centreX, int64_t centreY, double radius,
                                uint32_t bitsPerPixel, uint32_t surfaceWidth, uint32_t surfaceHeight,
                                size_t byteLimit) {
    *this = QuarterTable{};
    if (drawn.empty() || !displacementsConvertPlainly(radius, surfaceWidth, surfaceHeight)) return;
    const auto [firstA64, lastA64] = absoluteRange(drawn.left - centreX, drawn.right - 1 - centreX);
    const auto [firstB64, lastB64] = absoluteRange(drawn.top - centreY, drawn.bottom - 1 - centreY);
    // Every squared distance gets an entry: past the limit long before the offsets leave
    // the 32-bit range.
    const uint64_t limit = byteLimit;
    constexpr int64_t kFarthestOffset = int64_t{1} << 20;
    if (lastA64 >= kFarthestOffset || lastB64 >= kFarthestOffset) return;
    // The rows and columns drawn lie within kFarthestOffset of the centre, in 32 bits.
    if (centreX > INT32_MAX - kFarthestOffset || centreY > INT32_MAX - kFarthestOffset) return;
    const uint64_t squares = static_cast<uint64_t>(lastA64 * lastA64 + lastB64 * lastB64) + 1;
    if (squares > limit / sizeof(uint32_t)) return;
    const auto firstA = static_cast<int32_t>(firstA64), lastA = static_cast<int32_t>(lastA64);
    const auto firstB = static_cast<int32_t>(firstB64), lastB = static_cast<int32_t>(lastB64);
    const uint64_t tableColumns = static_cast<uint64_t>(lastA - firstA + 1);
    const uint64_t tableRows = static_cast<uint64_t>(lastB - firstB + 1);
    const uint64_t offsets = tableColumns * tableRows;
    const uint64_t mostRings = std::min(offsets, squares);
    const uint64_t areaColumns = static_cast<uint64_t>(drawn.right - drawn.left);
    const uint64_t wordBytes = bitsPerPixel == 16 ? sizeof(uint16_t) : sizeof(uint32_t);
    const uint64_t scratchBytes = areaColumns * (2 * sizeof(double) + sizeof(size_t) + sizeof(uint32_t) + 3 * wordBytes);
    const uint64_t bytes = offsets * (sizeof(uint32_t) + 2 * sizeof(double)) + squares * sizeof(uint32_t) +
                           mostRings * 3 * sizeof(double) + tableRows * sizeof(int32_t) + scratchBytes;
    if (bytes > limit) return;

    // Which squared distances occur inside the disc, numbered in increasing order.
    std::unique_ptr<uint32_t[]> ringOfSquare(new (std::nothrow) uint32_t[squares]);
    QuarterTable table;
    table.ringOf.reset(new (std::nothrow) uint32_t[offsets]);
    table.unitA.reset(new (std::nothrow) double[offsets]);
    table.unitB.reset(new (std::nothrow) double[offsets]);
    table.discEnd.reset(new (std::nothrow) int32_t[tableRows]);
    if (!ringOfSquare || !table.ringOf || !table.unitA || !table.unitB || !table.discEnd) return;
    std::fill(ringOfSquare.get(), ringOfSquare.get() + squares, kOutsideDisc);
    for (int32_t b = firstB; b <= lastB; ++b) {
        for (int32_t a = firstA; a <= lastA; ++a) {
            const int32_t square = a * a + b * b;
            if (std::sqrt(static_cast<double>(square)) < radius) ringOfSquare[square] = 0;
        }
    }
    for (size_t square = 0; square < squares; ++square) {
        if (ringOfSquare[square] != kOutsideDisc) ringOfSquare[square] = table.ringCount++;
    }
    table.ringDistance.reset(new (std::nothrow) double[table.ringCount]);
    table.ringPhaseOffset.reset(new (std::nothrow) double[table.ringCount]);
    table.ringDisplacement.reset(new (std::nothrow) double[table.ringCount]);
    table.moveA.reset(new (std::nothrow) double[areaColumns]);
    table.moveB.reset(new (std::nothrow) double[areaColumns]);
    table.samples.reset(new (std::nothrow) size_t[areaColumns]);
    table.vectorSamples.reset(new (std::nothrow) uint32_t[areaColumns]);
    bool wordsHad = true;
    for (int k = 0; k < 3; ++k) {
        if (bitsPerPixel == 16) {
            table.words16[k].reset(new (std::nothrow) uint16_t[areaColumns]);
            wordsHad = wordsHad && table.words16[k] != nullptr;
        } else {
            table.words32[k].reset(new (std::nothrow) uint32_t[areaColumns]);
            wordsHad = wordsHad && table.words32[k] != nullptr;
        }
    }
    if (!table.ringDistance || !table.ringPhaseOffset || !table.ringDisplacement || !table.moveA || !table.moveB ||
        !table.samples || !table.vectorSamples || !wordsHad) {
        return;
    }
    for (size_t square = 0; square < squares; ++square) {
        const uint32_t ring = ringOfSquare[square];
        if (ring == kOutsideDisc) continue;
        const double d = std::sqrt(static_cast<double>(square));
        table.ringDistance[ring] = d;
        table.ringPhaseOffset[ring] = d * kPhasePerPixel;
    }
    for (int32_t b = firstB; b <= lastB; ++b) {
        // d grows with |dx|, so the offsets inside the disc are the first of the row.
        table.discEnd[b - firstB] = lastA + 1;
        for (int32_t a = lastA; a >= firstA; --a) {
            if (ringOfSquare[a * a + b * b] == kOutsideDisc) table.discEnd[b - firstB] = a;
        }
        for (int32_t a = firstA; a <= lastA; ++a) {
            const size_t i = static_cast<size_t>(b - firstB) * tableColumns + static_cast<size_t>(a - firstA);
            const uint32_t ring = ringOfSquare[a * a + b * b];
            table.ringOf[i] = ring;
            if (ring == kOutsideDisc) continue;  // never drawn: no direction needed
            const double d = table.ringDistance[ring];
            // The centre has no direction; with 0 here it samples itself.
            table.unitA[i] = d == 0.0 ? 0.0 : static_cast<double>(a) / d;
            table.unitB[i] = d == 0.0 ? 0.0 : static_cast<double>(b) / d;
        }
    }
    table.area = drawn;
    // The area lies on the surface and its offsets from the centre are small, so the
    // centre is a 32-bit coordinate.
    table.cx = static_cast<int32_t>(centreX);
    table.cy = static_cast<int32_t>(centreY);
    table.firstA = firstA;
    table.firstB = firstB;
    table.lastB = lastB;
    table.columns = static_cast<size_t>(tableColumns);
    *this = std::move(table);
}

}  // namespace segue::ripple
