#pragma once

// The plan of one strip of the flip's columns: where each column reads and how its rows
// find their source rows, worked out once per strip and frame, and read by every form
// that draws the strip (flip/flip.h, and the vector forms in flip/flip_avx2.cpp,
// flip/flip_avx512.cpp and flip/flip_wasm_simd.cpp). Data and planning only; no pixel is
// drawn here.

#include <algorithm>
#include <cstdint>
#include <functional>

#include "common/cpu_features.h"

namespace segue::flip {

// Columns are planned a strip at a time, and each strip is drawn row by row, left to
// right. Walking down the columns gives the same pixels but is several times slower,
// and slower still when the pitch is a power of two. A strip spans the widest pictures
// hosts show: every further strip walks all rows of the surfaces again.
constexpr int32_t kStripColumns = 2048;
// Rows the AVX-512 form draws together: they share the loads and permutes of the
// source rows they read. Two, six and eight were slower.
constexpr int32_t kRowsTogether = 4;
constexpr int32_t kNoWindow = -1;

// How the rows of a column find their source row: Filled columns lie outside the
// picture; in Scaled ones every product (y - cy) * V, and its sum with cy, stays inside
// the 32-bit range, so a plain conversion truncates it exactly and the source rows of
// a row's columns keep the order of their scales; Wide ones (V huge, infinite or not a
// number) take the general conversion.
enum class ColumnKind : uint8_t { Filled, Scaled, Wide };

struct ColumnRun {
    int32_t first;  // strip-relative, inclusive
    int32_t end;    // exclusive
    ColumnKind kind;
};

struct StripPlan {
    int32_t firstColumn = 0;
    int32_t runCount = 0;
    int32_t centreRow = 0;                // cy
    int32_t lastRowOffset = 0;            // y - cy of the bottom row
    bool fetchAhead = false;              // the source is too big to stay in the caches
    VectorForm form = VectorForm::Plain;  // of the Scaled runs
    uint32_t stride = 0;
    int32_t width = 0;
    uint32_t height = 0;
    const uint8_t* sourceBase = nullptr;  // the picture the frame reads, row 0
    double rowScale[kStripColumns];       // V, exactly, as a double
    int32_t sourceColumn[kStripColumns];  // sx, mirrored in the second half
    int32_t columnByte[kStripColumns];    // sx's first byte within its row
    ColumnRun runs[kStripColumns];
    // For the AVX-512 form, at the first column of each group of a Scaled run: the first
    // source column of the window the group reads (kNoWindow when its columns lie too
    // far apart), or of the windows of its two halves, and for every column its place
    // in its window.
    int32_t windowStart[kStripColumns];
    int32_t secondHalfWindowStart[kStripColumns];  // kNoWindow: one window for the group
    bool windowInTwoRegisters[kStripColumns];
    uint16_t windowPlace16[kStripColumns];
    uint32_t windowPlace32[kStripColumns];
};

// How far apart the source columns of `columns` columns from `first` lie.
inline int32_t windowSpan(const StripPlan& strip, int32_t first, int32_t columns) {
    const int32_t* sourceColumns = &strip.sourceColumn[first];
    const auto [lowest, highest] = std::minmax_element(sourceColumns, sourceColumns + columns);
    return *highest - *lowest;
}

// A window of two registers for `columns` columns from `first`, if they fit into one.
inline bool planWindow(int32_t groupColumns, StripPlan& strip, int32_t first, int32_t columns, int32_t& start,
                       bool planPlaces) {
    if (windowSpan(strip, first, columns) >= 2 * groupColumns) return false;
    const int32_t* sourceColumns = &strip.sourceColumn[first];
    start = *std::min_element(sourceColumns, sourceColumns + columns);
    if (!planPlaces) return true;
    for (int32_t k = 0; k < columns; ++k) {
        const auto place = static_cast<uint16_t>(sourceColumns[k] - start);
        strip.windowPlace16[first + k] = place;
        strip.windowPlace32[first + k] = place;
    }
    return true;
}

inline void planGroupWindows(int32_t groupColumns, StripPlan& strip, int32_t first, bool planPlaces) {
    const bool halvesMayPart = groupColumns == 32;
    const double* scales = &strip.rowScale[first];
    const bool scalesInOrder = std::is_sorted(scales, scales + groupColumns) ||
                               std::is_sorted(scales, scales + groupColumns, std::greater<>());
    strip.windowStart[first] = kNoWindow;
    strip.secondHalfWindowStart[first] = kNoWindow;
    if (!scalesInOrder) return;
    const int32_t half = groupColumns / 2;
    if (planWindow(groupColumns, strip, first, groupColumns, strip.windowStart[first], planPlaces)) {
        strip.windowInTwoRegisters[first] = windowSpan(strip, first, groupColumns) >= groupColumns;
    } else if (halvesMayPart && planWindow(groupColumns, strip, first, half, strip.windowStart[first], planPlaces) &&
               planWindow(groupColumns, strip, first + half, half, strip.secondHalfWindowStart[first], planPlaces)) {
        strip.windowInTwoRegisters[first] = true;
    } else {
        strip.windowStart[first] = kNoWindow;
    }
}

// Each group of `groupColumns` columns of a Scaled run reads its source columns from a
// window twice as wide, if they fit into one. Where the picture is squeezed they may
// not; then, for 16-bit pixels, each half of the group gets a window of its own (with
// 32-bit ones that was slower than the AVX2 form). Its row scales must run one way:
// then in every row the source rows of its first and last columns bound all the others.
// A run that does not end on a whole group ends with one more group, the last columns
// of the run, overlapping the group before it; its pixels find their places in their
// windows as they are drawn, since the group before it holds the planned places.
inline void planWindows(int32_t groupColumns, StripPlan& strip) {
    for (int32_t r = 0; r < strip.runCount; ++r) {
        const ColumnRun& run = strip.runs[r];
        if (run.kind != ColumnKind::Scaled) continue;
        for (int32_t first = run.first; first + groupColumns <= run.end; first += groupColumns) {
            planGroupWindows(groupColumns, strip, first, true);
        }
        if ((run.end - run.first) % groupColumns != 0 && run.end - run.first > groupColumns) {
            planGroupWindows(groupColumns, strip, run.end - groupColumns, false);
        }
    }
}

}  // namespace segue::flip
