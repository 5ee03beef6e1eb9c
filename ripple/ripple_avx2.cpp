// The ripple's AVX2 form, built with this file's own instruction-set flags. Everything
// here besides the functions of ripple/ripple_forms.h stays inside this file.

#include <immintrin.h>

#include <cstdint>

#include "ripple/ripple_forms.h"
#include "ripple/ripple_row_moves.h"
#include "ripple/ripple_sample_lanes.h"
#include "ripple/ripple_vector_steps.h"

namespace segue::ripple {
namespace {

// Compiler vector types with the same 32 bytes as __m256d and __m256i. The helpers called here
// take them, and they allow plain operators on lanes: == gives -1 where equal and 0 elsewhere.
// Casts between them and the intrinsic types keep the bits and convert nothing.
typedef double Doubles4 __attribute__((vector_size(32)));
typedef int32_t Ints8 __attribute__((vector_size(32)));

// What eightSamples needs besides the moves and the columns, in every lane; the copy's
// only where the samples are read from a wedge's copy.
struct VectorRowConstants {
    // The row's y as a double, since it is added to moves that are doubles. One value does for all
    // lanes because eight pixels of a step share their row.
    __m256d row;
    __m256i lastColumn;
    __m256i lastRow;
    __m256i stride;
    // Two entries a row: 2 * sy for the side left of the centre column, 2 * sy + 1 for the centre
    // column and right of it. It stays null, and is not read, when the samples lie in the whole
    // picture.
    const int* copyRowStarts = nullptr;
    // One less than the centre column because AVX2 compares signed integers only for greater-than:
    // sx > cx - 1 is sx >= cx.
    __m256i centreColumnLess1{};
    __m256i copyLastOffset{};
};

// Where the samples at columns sx of rows sy lie in a wedge's copy (sampleInCopy): the
// start of their row's span on their side of the centre, gathered from rowStarts, and
// the column's bytes; brought back into the copy should they leave it.
template <class Pixel>
[[gnu::always_inline]] inline __m256i samplesInCopy(const VectorRowConstants& constants, __m256i sx, __m256i sy) {
    constexpr int kPixelShift = sizeof(Pixel) == sizeof(uint32_t) ? 2 : 1;
    // The side is chosen by where the sample landed, not by where its pixel lies, as a wave can
    // push a sample across the centre column.
    const __m256i fromCentre = _mm256_cmpgt_epi32(sx, constants.centreColumnLess1);  // all ones: -1
    // Subtracting the mask's -1 adds one. With cx = 100 and sy = 7, a sample at column 99 takes
    // entry 14 and one at column 100 takes entry 15.
    const __m256i entries = _mm256_sub_epi32(_mm256_add_epi32(sy, sy), fromCentre);
    const __m256i starts = _mm256_i32gather_epi32(constants.copyRowStarts, entries, 4);
    // The whole surface column is scaled to bytes and added, so a row start counts from column 0
    // and not from the first column its span holds.
    const __m256i samples = _mm256_add_epi32(starts, _mm256_slli_epi32(sx, kPixelShift));
    // Signed minimum and maximum, so an offset below zero becomes 0 rather than a huge unsigned
    // one, and one past the end becomes copyLastOffset.
    return _mm256_min_epi32(_mm256_max_epi32(samples, _mm256_setzero_si256()), constants.copyLastOffset);
}

// The samples of the eight pixels whose moves start at moveX and moveY, the first of them
// column `column`'s and the next ones those of the columns to its left or right, in the
// order of the columns. Subtracting a move is adding its negation, bit for bit, and
// cvttpd2dq truncates as the plain conversion does for the small values the row plan
// vouches for (displacementsConvertPlainly).
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre, bool kInCopy>
[[gnu::always_inline]] inline __m256i eightSamples(const VectorRowConstants& constants, const double* moveX,
                                                   const double* moveY, int32_t column) {
    // Moves are stored by growing distance from the centre, so left of it the columns must fall as
    // the lanes rise. With column = 17 the lanes stand for 17, 16, 15, 14 here and 13 down to 10
    // in columnsHigh; right of the centre they would run 17 to 24.
    const __m256d step = kLeftOfCentre ? _mm256_setr_pd(0.0, -1.0, -2.0, -3.0) : _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    const __m256d columnsLow = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(column)), step);
    const __m256d columnsHigh = _mm256_add_pd(columnsLow, _mm256_set1_pd(kLeftOfCentre ? -4.0 : 4.0));
    const __m256d moveXLow = _mm256_loadu_pd(moveX);
    const __m256d moveXHigh = _mm256_loadu_pd(moveX + 4);
    const __m256d moveYLow = _mm256_loadu_pd(moveY);
    const __m256d moveYHigh = _mm256_loadu_pd(moveY + 4);
    const auto xLow = pushedBy<kLeftOfCentre>((Doubles4)columnsLow, (Doubles4)moveXLow);
    const auto xHigh = pushedBy<kLeftOfCentre>((Doubles4)columnsHigh, (Doubles4)moveXHigh);
    const auto yLow = pushedBy<kAboveCentre>((Doubles4)constants.row, (Doubles4)moveYLow);
    const auto yHigh = pushedBy<kAboveCentre>((Doubles4)constants.row, (Doubles4)moveYHigh);
    // Each conversion turns four doubles into four 32-bit integers, half a register.
    // _mm256_set_m128i takes the upper half first, hence xHigh before xLow; swapped, pixels would
    // get the samples of others four places away.
    const auto sx =
        onSurface((Ints8)_mm256_set_m128i(_mm256_cvttpd_epi32((__m256d)xHigh), _mm256_cvttpd_epi32((__m256d)xLow)),
                  (Ints8)constants.lastColumn);
    const auto sy =
        onSurface((Ints8)_mm256_set_m128i(_mm256_cvttpd_epi32((__m256d)yHigh), _mm256_cvttpd_epi32((__m256d)yLow)),
                  (Ints8)constants.lastRow);
    __m256i samples;
    if constexpr (kInCopy) {
        samples = samplesInCopy<Pixel>(constants, (__m256i)sx, (__m256i)sy);
    } else {
        samples = (__m256i)sampleOffset<Pixel>(sx, sy, (Ints8)constants.stride);
    }
    if constexpr (sizeof(Pixel) == sizeof(uint16_t) && !kInCopy) {
        // A row's last pixel one byte early (vectorSampleOffset): the comparison's all-ones is -1.
        samples = (__m256i)((Ints8)samples + (sx == (Ints8)constants.lastColumn));
    }
    if (!kLeftOfCentre) return samples;
    // Lane 0 holds the highest column here, so the lanes are reversed to match the order of pixels
    // in memory: 17 .. 10 becomes 10 .. 17. The permute has to cross the register's two 128-bit
    // halves, which a byte shuffle under AVX2 does not do.
    return _mm256_permutevar8x32_epi32(samples, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

// Two overloads, picked by the width of the blended result: eight 16-bit pixels fill 128 bits,
// eight 32-bit ones 256. The stores are unaligned, so out may start at any pixel.
template <class Pixel>
void storeEight(Pixel* out, __m128i words) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
}

template <class Pixel>
void storeEight(Pixel* out, __m256i words) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
}

// Left of the centre the moves run backwards: pixels x .. x + 7 read them from that of
// x + 7 on.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre, bool kInCopy>
int32_t findEightsOfSamples(const RowSampling& sampling, const VectorRowConstants& constants, int32_t first, int32_t x,
                            int32_t end, uint32_t* samples) {
    const double* moveX = sampling.moveX - sampling.firstAbsDx;  // moveX[a] for a >= firstAbsDx
    const double* moveY = sampling.moveY - sampling.firstAbsDx;
    // Whole steps only. From x = 10 to end = 29 it finds columns 10 to 25 and returns 26; the last
    // three are left to the caller.
    for (; x + 8 <= end; x += 8) {
        const int32_t column = kLeftOfCentre ? x + 7 : x;
        // The distance of the step's nearest column, where its eight moves start. With cx = 20 and
        // x = 10 left of the centre, column is 17 and absDx is 3, so moves 3 to 10 serve columns
        // 17 down to 10. The row's moves must therefore cover absDx to absDx + 7, and absDx must
        // not be below firstAbsDx.
        const int32_t absDx = kLeftOfCentre ? sampling.cx - column : column - sampling.cx;
        const __m256i eight =
            eightSamples<Pixel, kLeftOfCentre, kAboveCentre, kInCopy>(constants, moveX + absDx, moveY + absDx, column);
        // Slot 0 belongs to column first, even when x starts further on because earlier columns
        // are already done.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + (x - first)), eight);
    }
    return x;
}

// Values that stay the same along a row, spread over the lanes once rather than at each step. The
// copy's members keep their defaults until findSamplesInCopyAvx2 sets them. The stride is narrowed
// to 32 bits, so it has to fit there.
VectorRowConstants rowConstants(const RowSampling& sampling, int32_t y) {
    return VectorRowConstants{_mm256_set1_pd(static_cast<double>(y)), _mm256_set1_epi32(sampling.lastColumn),
                              _mm256_set1_epi32(sampling.lastRow),
                              _mm256_set1_epi32(static_cast<int32_t>(sampling.stride))};
}

}  // namespace

// Four moves at a time, as many doubles as a 256-bit register holds. The result of the shared
// template is handed back unchanged.
int32_t rowMovesAvx2(int32_t firstAbsDx, int32_t absDy, int32_t count, const FrameWave& wave, double* moveX,
                     double* moveY) {
    return rowMovesSideBySide<4>(firstAbsDx, absDy, count, wave, moveX, moveY);
}

// Offsets into the whole pictures, where one offset serves both since they share a stride. The
// side of the centre is a template argument, so the loop has no branch on it; a call must keep to
// columns on one side.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
int32_t findSamplesAvx2(const RowSampling& sampling, int32_t y, int32_t first, int32_t x, int32_t end,
                        uint32_t* samples) {
    return findEightsOfSamples<Pixel, kLeftOfCentre, kAboveCentre, false>(sampling, rowConstants(sampling, y), first, x,
                                                                          end, samples);
}

template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
int32_t findSamplesInCopyAvx2(const RowSampling& sampling, const WedgeCopy& copy, int32_t y, int32_t first, int32_t x,
                              int32_t end, uint32_t* samples) {
    // The copy's values are filled in before the loop starts, because with kInCopy set each step
    // gathers from copyRowStarts and limits by copyLastOffset.
    VectorRowConstants constants = rowConstants(sampling, y);
    constants.copyRowStarts = copy.rowStarts;
    constants.centreColumnLess1 = _mm256_set1_epi32(sampling.cx - 1);
    constants.copyLastOffset = _mm256_set1_epi32(copy.lastOffset);
    return findEightsOfSamples<Pixel, kLeftOfCentre, kAboveCentre, true>(sampling, constants, first, x, end, samples);
}

void prefetchFirstSamplesAvx2(const RowSampling& sampling, const uint32_t* samples, int32_t count) {
    // The blend loop asks only for samples further on, so the first ones are asked for here,
    // before it starts. The limit keeps a short row from reading past its count of samples.
    prefetchSamples(sampling, samples, 0, count < kPrefetchDistance ? count : kPrefetchDistance);
}

// The samples' memory is asked for kPrefetchDistance pixels ahead of the blends.
template <class Pixel>
int32_t blendSamplesAvx2(const RowSampling& sampling, const uint32_t* samples, int32_t count, int32_t ahead,
                         Pixel* blended) {
    int32_t i = 0;
    // With count = 21 this blends 16 pixels and returns 16; below eight it does nothing and
    // returns 0. The caller carries on from the returned index.
    for (; i + 8 <= count; i += 8) {
        // A prefetch is only a hint to the cache: it changes the timing, never the pixels.
        prefetchEightAhead(sampling, samples, i, ahead);
        storeEight(blended + i, blendEight<Pixel>(sampling, samples + i));
    }
    return i;
}

void prefetchFirstInCopyAvx2(const uint8_t* copy, const uint32_t* samples, int32_t count) {
    // As for the whole pictures, but the offsets count from the start of the wedge's copy.
    prefetchInCopy(copy, samples, 0, count < kPrefetchDistance ? count : kPrefetchDistance);
}

// A 16-bit pixel is the low half of the word read at its sample.
template <class Pixel>
int32_t readCopyAvx2(const uint8_t* copy, const uint32_t* samples, int32_t count, int32_t ahead, Pixel* out) {
    // No weight is taken, as pixels are moved from the copy without blending. The return value is
    // again the first index not done.
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        prefetchEightAheadInCopy(copy, samples, i, ahead);
        // Each lane reads four bytes whatever the pixel's size, so for 16-bit pixels the upper
        // half holds bytes that are not the pixel's and must be dropped before the store.
        const __m256i words = eightWordsInCopy(copy, samples + i);
        if constexpr (sizeof(Pixel) == sizeof(uint16_t)) {
            storeEight(out + i, lowHalves(words));
        } else {
            storeEight(out + i, words);
        }
    }
    return i;
}

// Eight pixels of each picture a step, read and written at any alignment.
template <class Pixel>
int32_t blendSpanAvx2(uint8_t* out, const uint8_t* from, const uint8_t* to, int32_t count, int32_t c) {
    // Both pictures are read at the same place as the output, with no samples and no moves: for
    // spans whose pixels stay where they are.
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // The pointers are to bytes, so the index is scaled: at i = 8 it is 16 for 16-bit pixels
        // and 32 for 32-bit ones.
        const size_t at = static_cast<size_t>(i) * sizeof(Pixel);
        if constexpr (sizeof(Pixel) == sizeof(uint16_t)) {
            // Widened with zeros, not with the sign: a pixel of 0x8000 has to stay 32768 and not
            // turn negative. Eight 16-bit pixels then take one 32-bit lane each.
            const __m256i f = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
            const __m256i g = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to + at)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), blendEightWords(f, g, c));
        } else {
            // Eight 32-bit pixels fill the register already, so they are blended bytewise without
            // widening first.
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
            const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + at));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), blendEightBytewise(f, g, c));
        }
    }
    return i;
}

// The templates' bodies are in this .cpp, so other files can link only to the forms instantiated
// here: two pixel sizes by two sides by above or below the centre. A new pixel type needs its own
// lines, or the link fails.
template int32_t findSamplesAvx2<uint16_t, false, false>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                         uint32_t*);
template int32_t findSamplesAvx2<uint16_t, false, true>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                        uint32_t*);
template int32_t findSamplesAvx2<uint16_t, true, false>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                        uint32_t*);
template int32_t findSamplesAvx2<uint16_t, true, true>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                       uint32_t*);
template int32_t findSamplesAvx2<uint32_t, false, false>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                         uint32_t*);
template int32_t findSamplesAvx2<uint32_t, false, true>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                        uint32_t*);
template int32_t findSamplesAvx2<uint32_t, true, false>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                        uint32_t*);
template int32_t findSamplesAvx2<uint32_t, true, true>(const RowSampling&, int32_t, int32_t, int32_t, int32_t,
                                                       uint32_t*);
// The same eight combinations for samples read from a wedge's copy; keep the two lists in step.
template int32_t findSamplesInCopyAvx2<uint16_t, false, false>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                               int32_t, int32_t, uint32_t*);
template int32_t findSamplesInCopyAvx2<uint16_t, false, true>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                              int32_t, int32_t, uint32_t*);
template int32_t findSamplesInCopyAvx2<uint16_t, true, false>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                              int32_t, int32_t, uint32_t*);
template int32_t findSamplesInCopyAvx2<uint16_t, true, true>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                             int32_t, int32_t, uint32_t*);
template int32_t findSamplesInCopyAvx2<uint32_t, false, false>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                               int32_t, int32_t, uint32_t*);
template int32_t findSamplesInCopyAvx2<uint32_t, false, true>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                              int32_t, int32_t, uint32_t*);
template int32_t findSamplesInCopyAvx2<uint32_t, true, false>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                              int32_t, int32_t, uint32_t*);
template int32_t findSamplesInCopyAvx2<uint32_t, true, true>(const RowSampling&, const WedgeCopy&, int32_t, int32_t,
                                                             int32_t, int32_t, uint32_t*);
// These work on offsets already found or on straight spans, so the side of the centre no longer
// matters and one form for each pixel size is enough.
template int32_t blendSpanAvx2<uint16_t>(uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t);
template int32_t blendSpanAvx2<uint32_t>(uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t);
template int32_t readCopyAvx2<uint16_t>(const uint8_t*, const uint32_t*, int32_t, int32_t, uint16_t*);
template int32_t readCopyAvx2<uint32_t>(const uint8_t*, const uint32_t*, int32_t, int32_t, uint32_t*);
template int32_t blendSamplesAvx2<uint16_t>(const RowSampling&, const uint32_t*, int32_t, int32_t, uint16_t*);
template int32_t blendSamplesAvx2<uint32_t>(const RowSampling&, const uint32_t*, int32_t, int32_t, uint32_t*);

}  // namespace segue::ripple
