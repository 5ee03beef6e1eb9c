#pragma once

// The disc cut into wedges, drawn one after another so that their samples stay in the
// caches, and the copy of the part of both pictures that one wedge's samples read.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ripple/ripple_row.h"

namespace segue::ripple {

// What bounds where any sample of a call lies: the centre, the surface, and how far from
// the centre a sample's point can lie along either axis before it is brought onto the
// surface.
struct SampleReach {
    int64_t cx, cy;
    int32_t lastColumn, lastRow;
    double farthest;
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
// offsets: wedge j holds the offsets (|dx|, |dy|) with slopes[j] <= |dx| / |dy| < slopes[j + 1], where
// the last wedge's bound is infinite (it takes the row through the centre).
struct Wedges {
    int32_t count = 1;
    double slopes[kMostWedges + 1] = {0.0};

    // Cut so that every wedge's lines, with their mirror images, cross about as much of
    // the surface out to the farthest sample: the wedges along the surface's longer
    // sides are narrower. Which wedge a pixel falls in changes only the order in which
    // the pixels are drawn.
    void cutEvenly(int32_t wedgeCount, const SampleReach& reach);

    // The first |dx| of wedge j in the row of offsets |dy|, none before firstAbsDx; wedge `count`
    // starts past every row.
    int32_t start(int32_t j, int32_t absDy, int32_t firstAbsDx) const {
        if (j <= 0) return firstAbsDx;
        if (j >= count) return INT32_MAX;
        const double least = std::ceil(static_cast<double>(absDy) * slopes[j]);
        if (!(least < 2147483647.0)) return INT32_MAX;
        return std::max(static_cast<int32_t>(least), firstAbsDx);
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
    const double high = y == reach.lastRow ? reach.farthest
                                           : std::min(static_cast<double>(y) + 1.0 - cy + kSlack, reach.farthest);
    // Beyond every sample: a column to copy all the same, so that every row has its span.
    if (low > high) return WedgeRowSpans{{0, 0}, {0, 0}, true};
    const double nearestDy = (low <= 0.0 && high >= 0.0) ? 0.0 : std::min(std::fabs(low), std::fabs(high));
    const double farthestDy = std::max(std::fabs(low), std::fabs(high));
    const double farthestDx = j + 1 >= wedges.count ? reach.farthest
                                                    : std::min(farthestDy * wedges.slopes[j + 1], reach.farthest);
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
    const int64_t offset =
        int64_t{copy.rowStarts[2 * static_cast<size_t>(sy) + (sx >= cx ? 1 : 0)]} + int64_t{sx} * pixelBytes;
    return static_cast<uint32_t>(std::clamp<int64_t>(offset, 0, copy.lastOffset));
}

}  // namespace segue::ripple
