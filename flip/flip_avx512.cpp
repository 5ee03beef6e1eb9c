// The flip's AVX-512 form, built with this file's own instruction-set flags. Everything
// here besides the functions of flip/flip_forms.h stays inside this file.

#include <immintrin.h>

#include <cstdint>

#include "common/conversion.h"
#include "flip/flip_forms.h"

// g++ 12 takes the undefined lanes its AVX-512 intrinsics start from for uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace segue::flip {
namespace {

int32_t lesser(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t greater(int32_t a, int32_t b) { return a > b ? a : b; }

// What the groups of the rows drawn together (one, or kRowsTogether) share.
struct GroupRows {
    double rowOffset[kRowsTogether];  // y - cy
    int32_t centreRow;
    int32_t height;
};

// Most source rows one row of a group reads before the AVX2 form is quicker; the rows
// drawn together read up to one more for each further row.
constexpr int32_t kMostRowsPerGroup = 24;

// The source rows of sixteen columns: the same products and truncations as the plain
// steps (every product lies inside the 32-bit range).
__m512i sourceRowsOfSixteen(double rowOffsetValue, int32_t centreRow, const double* scale) {
    const __m512d rowOffset = _mm512_set1_pd(rowOffsetValue);
    const __m256i low = _mm512_cvttpd_epi32(_mm512_mul_pd(rowOffset, _mm512_loadu_pd(scale)));
    const __m256i high = _mm512_cvttpd_epi32(_mm512_mul_pd(rowOffset, _mm512_loadu_pd(scale + 8)));
    return _mm512_add_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1), _mm512_set1_epi32(centreRow));
}

// The source rows of a group's columns in one row, one lane each (as words for 16-bit
// pixels: the frame draws no picture taller than its row tables, 16384 rows, so every
// row of the picture fits, and rows beyond the word range saturate and match none).
template <class Pixel>
__m512i groupSourceRows(double rowOffset, int32_t centreRow, const double* scale) {
    const __m512i first = sourceRowsOfSixteen(rowOffset, centreRow, scale);
    if constexpr (sizeof(Pixel) == 4) {
        return first;
    } else {
        const __m512i second = sourceRowsOfSixteen(rowOffset, centreRow, scale + 16);
        // The pack interleaves the halves by 64-bit pieces; the permute restores the order.
        return _mm512_permutexvar_epi64(_mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0), _mm512_packs_epi32(first, second));
    }
}

// Where a group finds the places of its columns in their windows: planned with the
// windows, or worked out from the source columns as it is drawn.
enum class PlacesIn : uint8_t { Plan, SourceColumns };

// Where each column of the group at i finds its pixel in its window (of its half, when
// the halves read windows of their own): one lane each.
template <class Pixel>
__m512i placesInWindows(const StripPlan& strip, int32_t i, PlacesIn placesIn) {
    if (placesIn == PlacesIn::Plan) {
        return sizeof(Pixel) == 2 ? _mm512_loadu_si512(&strip.windowPlace16[i])
                                  : _mm512_loadu_si512(&strip.windowPlace32[i]);
    }
    const __m512i firstHalf =
        _mm512_sub_epi32(_mm512_loadu_si512(&strip.sourceColumn[i]), _mm512_set1_epi32(strip.windowStart[i]));
    if constexpr (sizeof(Pixel) == 4) {
        return firstHalf;
    } else {
        const int32_t secondStart = strip.secondHalfWindowStart[i] != kNoWindow ? strip.secondHalfWindowStart[i]
                                                                                : strip.windowStart[i];
        const __m512i secondHalf =
            _mm512_sub_epi32(_mm512_loadu_si512(&strip.sourceColumn[i + 16]), _mm512_set1_epi32(secondStart));
        return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(firstHalf)),
                                  _mm512_cvtepi32_epi16(secondHalf), 1);
    }
}

// The lowest `count` bits set, of 32 (all of them from 32 on, none below 1).
uint32_t pixelMask32(int32_t count) {
    if (count <= 0) return 0;
    if (count >= 32) return UINT32_MAX;
    return (uint32_t{1} << count) - 1;
}

// The pixels the mask picks, of one register; the others read as zero, unread.
template <class Pixel>
__m512i maskedLoad(uint32_t mask, const uint8_t* from) {
    if constexpr (sizeof(Pixel) == 2) {
        return _mm512_maskz_loadu_epi16(mask, from);
    } else {
        return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(mask), from);
    }
}

// Lanes the mask picks from `picked`, the others from `kept`.
template <class Pixel>
__m512i blendLanes(uint32_t mask, __m512i kept, __m512i picked) {
    if constexpr (sizeof(Pixel) == 2) {
        return _mm512_mask_mov_epi16(kept, mask, picked);
    } else {
        return _mm512_mask_mov_epi32(kept, static_cast<__mmask16>(mask), picked);
    }
}

// The lanes whose source row is `row` take their pixel from `placed`.
template <class Pixel>
__m512i takeRowLanes(__m512i pixels, __m512i sourceRows, int32_t row, __m512i placed) {
    if constexpr (sizeof(Pixel) == 2) {
        return _mm512_mask_mov_epi16(pixels,
                                     _mm512_cmpeq_epi16_mask(sourceRows, _mm512_set1_epi16(static_cast<int16_t>(row))),
                                     placed);
    } else {
        return _mm512_mask_mov_epi32(pixels, _mm512_cmpeq_epi32_mask(sourceRows, _mm512_set1_epi32(row)), placed);
    }
}

// The window of one source row a group reads, and where each of its columns finds its
// pixel there. Masked loads are much slower here than plain ones: they are kept for the
// windows that reach past the row's last pixel.
template <class Pixel>
struct GroupWindow {
    static constexpr int32_t kGroupColumns = 64 / static_cast<int32_t>(sizeof(Pixel));
    const uint8_t* firstRow;  // the window in the group's lowest source row
    __m512i place;
    uint32_t firstHalf;  // the window's pixels on the row, of each register
    uint32_t secondHalf;
    bool onRow;  // the whole window lies on the row
    bool twoRegisters;

    GroupWindow(const StripPlan& strip, int32_t i, int32_t start, int32_t lowest, __m512i placeInWindow)
        : firstRow(strip.sourceBase + static_cast<size_t>(lowest) * strip.stride +
                   static_cast<size_t>(start) * sizeof(Pixel)),
          place(placeInWindow),
          firstHalf(pixelMask32(strip.width - start)),
          secondHalf(pixelMask32(strip.width - start - kGroupColumns)),
          onRow(strip.width - start >= 2 * kGroupColumns),
          twoRegisters(strip.windowInTwoRegisters[i]) {}

    // The group's pixels as source row `lowest + rowsDown` gives them.
    __m512i placedPixels(int32_t rowsDown, uint32_t stride) const {
        const uint8_t* window = firstRow + static_cast<size_t>(rowsDown) * stride;
        const __m512i left = onRow ? _mm512_loadu_si512(window) : maskedLoad<Pixel>(firstHalf, window);
        const __m512i right = !twoRegisters ? _mm512_setzero_si512()
                              : onRow       ? _mm512_loadu_si512(window + 64)
                                            : maskedLoad<Pixel>(secondHalf, window + 64);
        if constexpr (sizeof(Pixel) == 2) {
            return _mm512_permutex2var_epi16(left, place, right);
        } else {
            return _mm512_permutex2var_epi32(left, place, right);
        }
    }
};

// One group of columns (32 of 16 bits, 16 of 32 bits: one register) from column i, in
// kRows neighbouring rows at once. Neighbouring columns mostly read the same source row,
// and their source columns lie close together: for each source row the group reads, the
// window of that row is loaded once and its pixels put in place with one permute, for all
// those rows. Only windows that reach past the row's last pixel are loaded masked, so
// nothing past the row's end is read. False when the group reads too many source rows.
template <class Pixel, int32_t kRows>
[[gnu::always_inline]] inline bool drawGroup(uint8_t* const* workRows, int32_t i, const StripPlan& strip,
                                             const GroupRows& rows, Pixel fill, PlacesIn placesIn) {
    constexpr int32_t kGroupColumns = 64 / static_cast<int32_t>(sizeof(Pixel));
    __m512i sourceRow[kRows];
    __m512i pixels[kRows];
    for (int32_t k = 0; k < kRows; ++k) {
        sourceRow[k] = groupSourceRows<Pixel>(rows.rowOffset[k], rows.centreRow, &strip.rowScale[i]);
        pixels[k] = sizeof(Pixel) == 2 ? _mm512_set1_epi16(static_cast<int16_t>(fill))
                                       : _mm512_set1_epi32(static_cast<int32_t>(fill));
    }
    // The group's row scales run one way, so in every row the first and the last column
    // bound the source rows of all the others; the rows together read what lies between
    // the extremes of both, cut to the picture. Worked out from the scales beside the
    // vectors, they are there sooner than from the lanes.
    int32_t lowest = INT32_MAX;
    int32_t highest = INT32_MIN;
    for (int32_t k = 0; k < kRows; ++k) {
        const double rowOffset = rows.rowOffset[k];
        const auto firstRow = static_cast<int32_t>(rowOffset * strip.rowScale[i]);
        const auto lastRow = static_cast<int32_t>(rowOffset * strip.rowScale[i + kGroupColumns - 1]);
        lowest = lesser(lowest, lesser(firstRow, lastRow));
        highest = greater(highest, greater(firstRow, lastRow));
    }
    // No sum with the centre row wraps in a Scaled column.
    lowest = greater(lowest + rows.centreRow, 0);
    highest = lesser(highest + rows.centreRow, rows.height - 1);
    if (lowest > highest) {  // every row of the group off the picture: all lanes take the fill
        for (int32_t k = 0; k < kRows; ++k) {
            _mm512_storeu_si512(workRows[k] + static_cast<size_t>(i) * sizeof(Pixel), pixels[k]);
        }
        return true;
    }
    if (highest - lowest >= kMostRowsPerGroup + kRows) return false;

    const bool halvesApart = strip.secondHalfWindowStart[i] != kNoWindow;
    const __m512i place = placesInWindows<Pixel>(strip, i, placesIn);
    const GroupWindow<Pixel> window(strip, i, strip.windowStart[i], lowest, place);
    const GroupWindow<Pixel> secondHalfWindow(strip, i, halvesApart ? strip.secondHalfWindowStart[i] : 0, lowest,
                                              place);
    constexpr auto kSecondHalf =
        static_cast<uint32_t>((uint64_t{1} << kGroupColumns) - (uint64_t{1} << (kGroupColumns / 2)));
    for (int32_t r = lowest; r <= highest; ++r) {
        __m512i placed = window.placedPixels(r - lowest, strip.stride);
        if (halvesApart) {
            placed = blendLanes<Pixel>(kSecondHalf, placed, secondHalfWindow.placedPixels(r - lowest, strip.stride));
        }
        for (int32_t k = 0; k < kRows; ++k) pixels[k] = takeRowLanes<Pixel>(pixels[k], sourceRow[k], r, placed);
    }
    for (int32_t k = 0; k < kRows; ++k) {
        _mm512_storeu_si512(workRows[k] + static_cast<size_t>(i) * sizeof(Pixel), pixels[k]);
    }
    return true;
}

}  // namespace

// A group whose columns lie too far apart, or read too many rows, takes the AVX2 form.
template <class Pixel, int32_t kRows>
int32_t drawScaledRunAvx512(uint8_t* const* workRows, const ColumnRun& run, const StripPlan& strip, int32_t dy,
                            Pixel fill) {
    constexpr int32_t kGroupColumns = 64 / static_cast<int32_t>(sizeof(Pixel));
    GroupRows rows{{}, strip.centreRow, static_cast<int32_t>(strip.height)};
    for (int32_t k = 0; k < kRows; ++k) rows.rowOffset[k] = static_cast<double>(wrappingAdd(dy, k));
    int32_t i = run.first;
    for (; i + kGroupColumns <= run.end; i += kGroupColumns) {
        if (strip.windowStart[i] != kNoWindow &&
            drawGroup<Pixel, kRows>(workRows, i, strip, rows, fill, PlacesIn::Plan)) {
            continue;
        }
        // A group is a whole number of the AVX2 form's steps.
        for (int32_t k = 0; k < kRows; ++k) {
            drawScaledSpanAvx2<Pixel>(workRows[k], i, i + kGroupColumns, strip, wrappingAdd(dy, k), fill);
        }
    }
    if (i == run.end) return i;
    // The run's last group overlaps the one before it, whose columns it draws again, alike.
    const int32_t lastGroup = run.end - kGroupColumns;
    if (lastGroup > run.first && strip.windowStart[lastGroup] != kNoWindow &&
        drawGroup<Pixel, kRows>(workRows, lastGroup, strip, rows, fill, PlacesIn::SourceColumns)) {
        return run.end;
    }
    return i;
}

template int32_t drawScaledRunAvx512<uint16_t, 1>(uint8_t* const*, const ColumnRun&, const StripPlan&, int32_t,
                                                  uint16_t);
template int32_t drawScaledRunAvx512<uint16_t, kRowsTogether>(uint8_t* const*, const ColumnRun&, const StripPlan&,
                                                              int32_t, uint16_t);
template int32_t drawScaledRunAvx512<uint32_t, 1>(uint8_t* const*, const ColumnRun&, const StripPlan&, int32_t,
                                                  uint32_t);
template int32_t drawScaledRunAvx512<uint32_t, kRowsTogether>(uint8_t* const*, const ColumnRun&, const StripPlan&,
                                                              int32_t, uint32_t);

}  // namespace segue::flip
