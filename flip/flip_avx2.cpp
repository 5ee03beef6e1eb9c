// The flip's AVX2 form, built with this file's own instruction-set flags. Everything
// here besides the functions of flip/flip_forms.h stays inside this file.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "flip/flip_forms.h"

namespace segue::flip {
namespace {

// What the AVX2 form shares across a run.
struct VectorRow {
    __m256d rowOffset;     // y - cy
    __m256i centreRow;     // cy
    __m256i heightBiased;  // height, for an unsigned test through a signed compare
    __m256i stride;
};

constexpr int32_t kVectorColumns = 16;

// Where in the picture columns i .. i + 7 read, as byte offsets: the same products and
// truncations as the plain steps (every product lies inside the 32-bit range). A column
// whose source row lies off the picture reads offset 0 and is marked in the result's
// bits, so that its pixel can take the fill instead.
uint32_t sourceOffsetsOfEight(const VectorRow& row, const StripPlan& strip, int32_t i, int32_t* offsets) {
    const __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(row.rowOffset, _mm256_loadu_pd(&strip.rowScale[i])));
    const __m128i high = _mm256_cvttpd_epi32(_mm256_mul_pd(row.rowOffset, _mm256_loadu_pd(&strip.rowScale[i + 4])));
    const __m256i sourceRow = _mm256_add_epi32(_mm256_set_m128i(high, low), row.centreRow);
    const __m256i signBit = _mm256_set1_epi32(INT32_MIN);
    const __m256i onPicture = _mm256_cmpgt_epi32(row.heightBiased, _mm256_xor_si256(sourceRow, signBit));
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(sourceRow, row.stride),
                                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&strip.columnByte[i])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets), _mm256_and_si256(offset, onPicture));
    return ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(onPicture))) & 0xFFu;
}

template <class Pixel>
void copyPixel(uint8_t* out, int32_t k, const uint8_t* from) {
    std::memcpy(out + static_cast<size_t>(k) * sizeof(Pixel), from, sizeof(Pixel));
}

}  // namespace

int columnSourcesAvx2(const TurnGeometry& geometry, int32_t x, int32_t* sourceColumn, float* rowScale) {
    const __m128i column = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
    const __m256d dx = _mm256_cvtepi32_pd(_mm_sub_epi32(column, _mm_set1_epi32(geometry.cx)));
    const __m256d s = _mm256_set1_pd(geometry.sine);
    const __m256d q = _mm256_div_pd(_mm256_mul_pd(dx, _mm256_set1_pd(geometry.distancePlusWidth)),
                                    _mm256_add_pd(_mm256_mul_pd(dx, s), _mm256_set1_pd(geometry.cosDistance)));
    const __m256d scaledQ = _mm256_mul_pd(q, _mm256_set1_pd(geometry.distanceRatio));
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), scaledQ);
    const int converts = _mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(2147483648.0), _CMP_LT_OQ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sourceColumn),
                     _mm_add_epi32(_mm256_cvttpd_epi32(scaledQ), _mm_set1_epi32(geometry.cx)));
    const __m256d D = _mm256_set1_pd(geometry.distance);
    const __m256d qf = _mm256_cvtps_pd(_mm256_cvtpd_ps(q));
    const __m256d rowScaleWide = _mm256_mul_pd(
        _mm256_div_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_set1_pd(geometry.widthReal), _mm256_mul_pd(qf, s)), D), D),
        _mm256_set1_pd(geometry.distanceRatio));
    _mm_storeu_ps(rowScale, _mm256_cvtpd_ps(rowScaleWide));
    return converts;
}

// Sixteen columns at a time: their offsets worked out side by side, then plain loads and
// stores, which this kind of processor runs faster than its gather instruction.
template <class Pixel>
int32_t drawScaledSpanAvx2(uint8_t* workRow, int32_t first, int32_t end, const StripPlan& strip, int32_t dy,
                           Pixel fill) {
    const VectorRow row{_mm256_set1_pd(static_cast<double>(dy)), _mm256_set1_epi32(strip.centreRow),
                        _mm256_set1_epi32(static_cast<int32_t>(strip.height) ^ INT32_MIN),
                        _mm256_set1_epi32(static_cast<int32_t>(strip.stride))};
    int32_t i = first;
    for (; i + kVectorColumns <= end; i += kVectorColumns) {
        alignas(32) int32_t offsets[kVectorColumns];
        uint32_t offPicture = sourceOffsetsOfEight(row, strip, i, offsets);
        offPicture |= sourceOffsetsOfEight(row, strip, i + 8, offsets + 8) << 8;
        uint8_t* out = workRow + static_cast<size_t>(i) * sizeof(Pixel);
        for (int32_t k = 0; k < kVectorColumns; ++k) {
            copyPixel<Pixel>(out, k, strip.sourceBase + static_cast<uint32_t>(offsets[k]));
        }
        for (; offPicture != 0; offPicture &= offPicture - 1)
            copyPixel<Pixel>(out, __builtin_ctz(offPicture), reinterpret_cast<const uint8_t*>(&fill));
    }
    return i;
}

template int32_t drawScaledSpanAvx2<uint16_t>(uint8_t*, int32_t, int32_t, const StripPlan&, int32_t, uint16_t);
template int32_t drawScaledSpanAvx2<uint32_t>(uint8_t*, int32_t, int32_t, const StripPlan&, int32_t, uint32_t);

}  // namespace segue::flip
