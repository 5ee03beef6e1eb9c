#pragma once

// The row plan over the disc, built once per call: which offsets from the centre lie in
// the disc, how the disc is cut into wedges, and the scratch each share of a frame
// draws with. No pixel is drawn here.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "ripple/ripple_row.h"
#include "ripple/ripple_row_scratch.h"
#include "ripple/ripple_wedges.h"

namespace segue::ripple {

// The pixels drawn: the rectangle cut to the work surface. Empty when left >= right or
// top >= bottom.
struct DrawArea {
    int32_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
    bool operator==(const DrawArea&) const = default;
};

// A pixel's distance from the centre, whether it lies in the disc and its wave depend on
// |dx| and |dy| alone, and its direction dx / d, dy / d only changes sign with dx and dy,
// exactly. So the moves of one row of offsets serve the two rows cy - |dy| and cy + |dy|,
// and each move serves the pixels left and right of the centre. An offset is
// (|dx|, |dy|). What the plan keeps grows with the area's side, not with its area.
struct RowPlan {
    DrawArea area{0, 0, 0, 0};
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t firstAbsDx = 0;  // |dx| of the plan's first column
    int32_t firstAbsDy = 0;  // |dy| of its first row
    int32_t lastAbsDy = -1;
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
               uint32_t surfaceWidth, uint32_t surfaceHeight, size_t byteLimit, uint64_t wedgeBytes, bool copiesWedges);

    // Scratch for `sets` shares drawn at once; false, keeping what it had, when the memory
    // cannot be had.
    bool reserveScratch(uint32_t sets, size_t byteLimit);

    // The bytes the plan holds.
    uint64_t bytes() const {
        if (!built()) return 0;
        return static_cast<uint64_t>(lastAbsDy - firstAbsDy + 1) * sizeof(int32_t) + scratchSets * setBytes();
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

// The first |dx| from firstAbsDx on whose offset (|dx|, |dy|) lies outside the disc, or lastAbsDx + 1:
// the distance grows with |dx|.
inline int32_t discEndOfRow(int32_t absDy, int32_t firstAbsDx, int32_t lastAbsDx, double radius) {
    const double absDySquared = static_cast<double>(absDy) * static_cast<double>(absDy);
    const auto inside = [&](int32_t absDx) {
        return std::sqrt(static_cast<double>(absDx) * static_cast<double>(absDx) + absDySquared) < radius;
    };
    int32_t low = firstAbsDx;      // every |dx| below low is inside
    int32_t high = lastAbsDx + 1;  // every |dx| from high on is outside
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
    const auto [firstAbsDx64, lastAbsDx64] = absoluteRange(drawn.left - centreX, drawn.right - 1 - centreX);
    const auto [firstAbsDy64, lastAbsDy64] = absoluteRange(drawn.top - centreY, drawn.bottom - 1 - centreY);
    // Offsets below 2^20 have squares that sum exactly in a double and fit 32 bits with
    // the centre.
    constexpr int64_t kFarthestOffset = int64_t{1} << 20;
    if (lastAbsDx64 >= kFarthestOffset || lastAbsDy64 >= kFarthestOffset) return;
    if (centreX > INT32_MAX - kFarthestOffset || centreY > INT32_MAX - kFarthestOffset) return;
    const auto firstAbsDx = static_cast<int32_t>(firstAbsDx64), lastAbsDx = static_cast<int32_t>(lastAbsDx64);
    const auto firstAbsDy = static_cast<int32_t>(firstAbsDy64), lastAbsDy = static_cast<int32_t>(lastAbsDy64);
    const auto planRows = static_cast<uint64_t>(lastAbsDy - firstAbsDy + 1);
    // Rows of pixels are as wide as the area at most, so the moves of a row fit there too.
    const auto areaColumns = static_cast<uint64_t>(drawn.right - drawn.left);
    if (planRows * sizeof(int32_t) + RowScratch::bytesFor(areaColumns, bitsPerPixel) > byteLimit) return;

    RowPlan plan;
    plan.discEnd.reset(new (std::nothrow) int32_t[planRows]);
    plan.scratch.reset(new (std::nothrow) RowScratch[1]);
    if (!plan.discEnd || !plan.scratch || !plan.scratch[0].allocate(areaColumns, bitsPerPixel)) return;
    plan.scratchSets = 1;
    plan.bitsPerPixel = bitsPerPixel;
    for (int32_t absDy = firstAbsDy; absDy <= lastAbsDy; ++absDy)
        plan.discEnd[absDy - firstAbsDy] = discEndOfRow(absDy, firstAbsDx, lastAbsDx, radius);
    plan.area = drawn;
    // The area lies on the surface and its offsets from the centre are small, so the
    // centre is a 32-bit coordinate.
    plan.cx = static_cast<int32_t>(centreX);
    plan.cy = static_cast<int32_t>(centreY);
    plan.firstAbsDx = firstAbsDx;
    plan.firstAbsDy = firstAbsDy;
    plan.lastAbsDy = lastAbsDy;
    plan.columns = static_cast<size_t>(areaColumns);
    plan.surfaceRows = surfaceHeight;
    plan.reach = SampleReach{centreX, centreY, static_cast<int32_t>(surfaceWidth) - 1,
                             static_cast<int32_t>(surfaceHeight) - 1, farthestSample(radius)};
    plan.wedges.cutEvenly(wedgesFor(areaColumns * static_cast<uint64_t>(drawn.bottom - drawn.top), bitsPerPixel,
                                    wedgeBytes),
                          plan.reach);
    if (copiesWedges && plan.wedges.count > 1) plan.planCopies(byteLimit);
    *this = std::move(plan);
}

inline void RowPlan::planCopies(size_t byteLimit) {
    const uint32_t pixelBytes = bitsPerPixel == 16 ? 2 : 4;
    uint64_t largest = 0;
    for (int32_t j = 0; j < wedges.count; ++j)
        largest = std::max(largest, wedgeCopyBytes(wedges, j, reach, pixelBytes));
    // The copy's offsets are signed 32-bit lanes.
    if (largest > (uint64_t{1} << 30)) return;
    const uint64_t withCopy =
        static_cast<uint64_t>(lastAbsDy - firstAbsDy + 1) * sizeof(int32_t) +
        scratchSets * (RowScratch::bytesFor(columns, bitsPerPixel) + RowScratch::copyBytesFor(largest, surfaceRows));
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
