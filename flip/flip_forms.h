#pragma once

// The flip's vector forms, as the transition sees them: a few plain functions over the
// strip plan, each defined in the file of its instruction set (flip/flip_avx2.cpp,
// flip/flip_avx512.cpp, flip/flip_wasm_simd.cpp) and built with that file's flags. The
// transition picks one form per call and calls these only where the processor runs it.
// Each draws as many of its columns as whole vectors take and says where it stopped; the
// plain steps draw the rest.

#include <cstdint>

#include "common/cpu_features.h"
#include "flip/flip_plan.h"

namespace segue::flip {

#if SEGUE_HAS_X86_VECTOR_FORMS

// What columnSource works from: the call's constants and the frame's pose.
struct TurnGeometry {
    int32_t cx;
    double distancePlusWidth;  // E
    double distanceRatio;      // K
    double distance;           // D
    double widthReal;          // Wf
    double sine;               // s
    double cosDistance;        // C
};

constexpr int32_t kColumnsSideBySide = 4;

// columnSource's steps for the four columns from x, one lane each, in its order and
// precision: each column's source column and row scale. Returns a bit per column whose
// q * K converted as the general conversion does (inside the 32-bit range); the others
// are left to columnSource.
int columnSourcesAvx2(const TurnGeometry& geometry, int32_t x, int32_t* sourceColumn, float* rowScale);

// Columns first .. of a Scaled run in row y (dy = y - cy), sixteen at a time while
// sixteen remain; returns the first column not drawn.
template <class Pixel>
int32_t drawScaledSpanAvx2(uint8_t* workRow, int32_t first, int32_t end, const StripPlan& strip, int32_t dy,
                           Pixel fill);

// The Scaled run in kRows neighbouring rows from dy, a group of columns (one register)
// at a time; returns the first column not drawn in any of them.
template <class Pixel, int32_t kRows>
int32_t drawScaledRunAvx512(uint8_t* const* workRows, const ColumnRun& run, const StripPlan& strip, int32_t dy,
                            Pixel fill);

#endif

#if SEGUE_HAS_WASM_SIMD_FORMS

// Columns first .. of a Scaled run in row y (dy = y - cy), a register of pixels (four of
// 32 bits, eight of 16) at a time while a register's worth remain; returns the first
// column not drawn.
template <class Pixel>
int32_t drawScaledSpanSimd128(uint8_t* workRow, int32_t first, int32_t end, const StripPlan& strip, int32_t dy,
                              Pixel fill);

#endif

}  // namespace segue::flip
