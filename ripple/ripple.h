#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "common/conversion.h"
#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/math.h"
#include "ripple/ripple_params.h"

#if SEGUE_HAS_X86_VECTOR_FORMS
#include <immintrin.h>
#endif

namespace segue {

// How one pixel word blends the outgoing picture f into the incoming picture g with the
// weight c (out of 256) of g. The only place where the two pixel sizes differ.
template <class Pixel>
struct RippleBlend;

// RGB565: each field's weighted mean, truncated, goes back into its own field.
template <>
struct RippleBlend<uint16_t> {
    static uint16_t blend(uint16_t f, uint16_t g, int32_t c) {
        const int32_t fromWeight = 256 - c;
        const int32_t red = ((g >> 11) & 0x1F) * c + ((f >> 11) & 0x1F) * fromWeight;
        const int32_t green = ((g >> 5) & 0x3F) * c + ((f >> 5) & 0x3F) * fromWeight;
        const int32_t blue = (g & 0x1F) * c + (f & 0x1F) * fromWeight;
        return static_cast<uint16_t>(((red << 3) & 0xF800) + ((green >> 3) & 0xFFE0) + (blue >> 8));
    }

    static void blendInto(uint8_t* work, const uint8_t* from, const uint8_t* to, int32_t c) {
        uint16_t f, g;
        std::memcpy(&f, from, sizeof f);
        std::memcpy(&g, to, sizeof g);
        const uint16_t result = blend(f, g, c);
        std::memcpy(work, &result, sizeof result);
    }

    // Many words at once; with c from 0 to 256 every weighted field fits in 16 bits, so
    // the words are blended side by side.
    static void blendWords(uint16_t* out, const uint16_t* f, const uint16_t* g, int32_t count, int32_t c) {
        for (int32_t i = 0; i < count; ++i) out[i] = blend(f[i], g[i], c);
    }

    // Whole words, one after the other.
    static void storeRow(uint8_t* work, const uint16_t* blended, int32_t count) {
        std::memcpy(work, blended, static_cast<size_t>(count) * sizeof(uint16_t));
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    // Eight words, each in the low half of a 32-bit lane of f and g, blended as blend
    // does, in 16-bit lanes: no weighted field passes 31 * 256 or 63 * 256.
    [[gnu::target("avx2"), gnu::always_inline]] static __m128i blendEight(__m256i f, __m256i g, int32_t c) {
        const __m128i from = lowHalves(f);
        const __m128i to = lowHalves(g);
        const __m128i toWeight = _mm_set1_epi16(static_cast<int16_t>(c));
        const __m128i fromWeight = _mm_set1_epi16(static_cast<int16_t>(256 - c));
        const __m128i sixBits = _mm_set1_epi16(0x3F);
        const __m128i fiveBits = _mm_set1_epi16(0x1F);
        const __m128i redField = _mm_set1_epi16(static_cast<int16_t>(0xF800));
        const __m128i greenField = _mm_set1_epi16(static_cast<int16_t>(0xFFE0));
        const __m128i red = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(to, 11), toWeight),
                                          _mm_mullo_epi16(_mm_srli_epi16(from, 11), fromWeight));
        const __m128i green =
            _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(to, 5), sixBits), toWeight),
                          _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(from, 5), sixBits), fromWeight));
        const __m128i blue = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(to, fiveBits), toWeight),
                                           _mm_mullo_epi16(_mm_and_si128(from, fiveBits), fromWeight));
        return _mm_add_epi16(_mm_add_epi16(_mm_and_si128(_mm_slli_epi16(red, 3), redField),
                                           _mm_and_si128(_mm_srli_epi16(green, 3), greenField)),
                             _mm_srli_epi16(blue, 8));
    }

    [[gnu::target("avx2"), gnu::always_inline]] static void storeEight(uint16_t* out, __m128i words) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
    }

    [[gnu::target("avx2"), gnu::always_inline]] static __m128i lowHalves(__m256i words) {
        const __m256i low = _mm256_and_si256(words, _mm256_set1_epi32(0xFFFF));
        return _mm_packus_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
    }
#endif
};

// Four bytes: the three lowest-addressed are blended each by itself; the fourth belongs
// to the host and is never written.
template <>
struct RippleBlend<uint32_t> {
    static constexpr int kBlendedBytes = 3;

    // c runs from 0 to 256. Bytes 0 and 2 are weighted side by side in one product and
    // byte 1 in another: a byte's weighted sum stays below 65536, so none reaches into
    // its neighbour, and each shifted sum is the byte's own, truncated.
    static void blendInto(uint8_t* work, const uint8_t* from, const uint8_t* to, int32_t c) {
        static_assert(std::endian::native == std::endian::little, "byte k of a pixel is bits 8k to 8k + 7 of its word");
        uint32_t f, g;
        std::memcpy(&f, from, sizeof f);
        std::memcpy(&g, to, sizeof g);
        storeBlended(work, blend(f, g, c));
    }

    // Bytes 0 to 2 blended, byte 3 zero.
    static uint32_t blend(uint32_t f, uint32_t g, int32_t c) {
        const auto toWeight = static_cast<uint32_t>(c);
        const uint32_t fromWeight = 256 - toWeight;
        const uint32_t outer = (((g & 0x00FF00FFu) * toWeight + (f & 0x00FF00FFu) * fromWeight) >> 8) & 0x00FF00FFu;
        const uint32_t middle = (((g & 0x0000FF00u) * toWeight + (f & 0x0000FF00u) * fromWeight) >> 8) & 0x0000FF00u;
        return outer | middle;
    }

    // Many words at once, byte by byte over their memory (byte 3 too, though it is never
    // stored); with c from 0 to 256 every weighted byte fits in 16 bits, so the bytes are
    // blended side by side.
    static void blendWords(uint32_t* out, const uint32_t* f, const uint32_t* g, int32_t count, int32_t c) {
        auto* outBytes = reinterpret_cast<uint8_t*>(out);
        const auto* fromBytes = reinterpret_cast<const uint8_t*>(f);
        const auto* toBytes = reinterpret_cast<const uint8_t*>(g);
        const auto toWeight = static_cast<uint16_t>(c);
        const auto fromWeight = static_cast<uint16_t>(256 - c);
        const size_t bytes = static_cast<size_t>(count) * sizeof(uint32_t);
        for (size_t k = 0; k < bytes; ++k) {
            outBytes[k] = static_cast<uint8_t>(static_cast<uint16_t>(toBytes[k] * toWeight + fromBytes[k] * fromWeight) >> 8);
        }
    }

    static void storeBlended(uint8_t* work, uint32_t blended) {
        const auto lowBytes = static_cast<uint16_t>(blended);
        std::memcpy(work, &lowBytes, sizeof lowBytes);
        work[2] = static_cast<uint8_t>(blended >> 16);
    }

    // Three bytes of each word; the fourth of every work pixel stays the host's.
    static void storeRow(uint8_t* work, const uint32_t* blended, int32_t count) {
        for (int32_t i = 0; i < count; ++i) storeBlended(work + static_cast<size_t>(i) * sizeof(uint32_t), blended[i]);
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    // Eight words, byte by byte in 16-bit lanes, as blendWords does.
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i blendEight(__m256i f, __m256i g, int32_t c) {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i toWeight = _mm256_set1_epi16(static_cast<int16_t>(c));
        const __m256i fromWeight = _mm256_set1_epi16(static_cast<int16_t>(256 - c));
        const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(g, zero), toWeight),
                                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), fromWeight));
        const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(g, zero), toWeight),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), fromWeight));
        return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
    }

    [[gnu::target("avx2"), gnu::always_inline]] static void storeEight(uint32_t* out, __m256i words) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
    }

    // Eight words into eight work pixels at once: a byte-masked store leaves the bytes its
    // mask leaves out unwritten, so byte 3 is never touched.
    [[gnu::target("avx2,avx512bw,avx512vl"), gnu::always_inline]] static void storeEightByteMasked(uint8_t* work,
                                                                                                  __m256i words) {
        _mm256_mask_storeu_epi8(work, 0x77777777u, words);
    }
#endif
};

// Circular waves run out from the centre of the host's rectangle and push each pixel's
// sample point along the line through the centre; from 40 % of the time on, the outgoing
// picture fades into the incoming one under the waves. Only pixels inside the rectangle
// and inside the disc of half its diagonal are written.
struct RippleTransition {
    static constexpr bool kUsesRowTables = false;
    static constexpr bool kPresentsAfterFinalCopy = false;
    static constexpr uint32_t kRippleDurationMs = 4000;
    static constexpr double kProgressPerMs = 0.00025;  // t reaches 1 at 4000 ms
    static constexpr double kFadeStart = 0.4;
    static constexpr double kFadePerProgress = 426.6666666666667;  // 256 over the last 60 %
    static constexpr int32_t kFullWeight = 256;
    static constexpr double kPhasePerMs = 0.01;
    static constexpr double kAmplitudeScale = 0.001;
    static constexpr double kPhasePerPixel = 0.15;

    // Memory the per-call tables of the fast path may take. Past it, or when the memory
    // cannot be had, every pixel is worked out afresh, step by step, with the same result.
    static constexpr size_t kDefaultTableByteLimit = size_t{64} << 20;
    size_t tableByteLimit = kDefaultTableByteLimit;

    // The fast path's vector forms: the same frames as its plain form, bit for bit. The
    // byte-masked stores serve 32-bit pixels, and only beside the vector forms.
    bool useVectorForms = processorRunsAvx2();
    bool useByteMaskedStores = processorRunsAvx512bw();

    // Per-call constants: the rectangle and its geometry.
    RippleParams params;
    int32_t cx = 0;
    int32_t cy = 0;
    double radius = 0.0;  // half the rectangle's diagonal

    uint32_t duration(const EffectContext&) const { return kRippleDurationMs; }

    // A CGEffect call's packed parameters.
    void prepare(const EffectContext& context) { prepare(context, RippleParams::unpack(context.param1, context.param2)); }

    void prepare(const EffectContext& context, const RippleParams& asked) {
        params = asked;
        // Only a rectangle with left < right <= 999 is ever drawn; its integers are small.
        // For any other the geometry is never used, and is formed in wrapping arithmetic.
        const auto left = static_cast<int32_t>(params.left);
        const auto top = static_cast<int32_t>(params.top);
        const auto right = static_cast<int32_t>(params.right);
        const auto bottom = static_cast<int32_t>(params.bottom);
        cx = wrappingAdd(left, right) / 2;
        cy = (top + bottom) / 2;
        const int32_t width = wrappingSub(right, left);
        const int32_t height = bottom - top;
        const uint32_t diagonalSquared = static_cast<uint32_t>(width) * static_cast<uint32_t>(width) +
                                         static_cast<uint32_t>(height * height);
        radius = 0.5 * std::sqrt(static_cast<double>(static_cast<int32_t>(diagonalSquared)));
        buildQuarterTable(context);
    }

    // The values one frame shares across all its pixels.
    struct FrameValues {
        int32_t fadeWeight;   // C: the incoming picture's weight out of 256
        double innerEdge;     // G: the wave envelope's inner edge, as a distance from the centre
        double phase;         // P: the wave's phase at the centre, in radians
    };

    // C, limited to 256 so that a frame at or past the end never gets a negative weight.
    static int32_t fadeWeight(uint32_t elapsedMs) {
        const double t = static_cast<double>(elapsedMs) * kProgressPerMs;
        if (t < kFadeStart) return 0;
        return std::min(truncToInt32((t - kFadeStart) * kFadePerProgress), kFullWeight);
    }

    FrameValues frameValues(uint32_t elapsedMs) const {
        const double t = static_cast<double>(elapsedMs) * kProgressPerMs;
        // The envelope runs in from -radius to the centre over the first half; then it
        // stays put, or runs on to the rim when the host asked it to keep expanding.
        const double innerEdge = (!params.keepExpanding && t > 0.5) ? 0.0 : 2.0 * ((t - 0.5) * radius);
        return FrameValues{fadeWeight(elapsedMs), innerEdge, static_cast<double>(elapsedMs) * kPhasePerMs};
    }

    // The pixels drawn: the rectangle cut to the work surface, so that a rectangle the
    // host got wrong never writes outside it. Empty when left >= right or top >= bottom.
    struct DrawArea {
        int32_t left, top, right, bottom;
        bool empty() const { return left >= right || top >= bottom; }
        bool operator==(const DrawArea&) const = default;
    };

    DrawArea drawArea(const EffectContext& context) const {
        const uint32_t right = std::min(params.right, context.width);
        const uint32_t bottom = std::min(params.bottom, context.height);
        // left can exceed any right; keep it from turning negative as a signed value.
        const uint32_t left = std::min(params.left, right);
        return DrawArea{static_cast<int32_t>(left), static_cast<int32_t>(params.top), static_cast<int32_t>(right),
                        static_cast<int32_t>(bottom)};
    }

    struct SamplePoint {
        int32_t x, y;
    };

    // Where pixel (x, y), at distance d from the centre, reads both pictures: pushed along
    // the line through the centre by the wave. The centre has no direction and reads itself.
    SamplePoint displacedSample(int32_t x, int32_t y, int32_t dx, int32_t dy, double d,
                                const FrameValues& frame) const {
        if (dx == 0 && dy == 0) return SamplePoint{x, y};
        const double ux = static_cast<double>(dx) / d;
        const double uy = static_cast<double>(dy) / d;
        const double s = d - frame.innerEdge;
        // A parabola across the band from the inner edge to radius beyond it, zero at both ends.
        const double amplitude = (s >= 0.0 && radius - s >= 0.0) ? ((radius - s) * s) * kAmplitudeScale : 0.0;
        const double w = amplitude * sine(frame.phase - d * kPhasePerPixel);
        return SamplePoint{truncToInt32((w * ux) + static_cast<double>(x)),
                           truncToInt32((w * uy) + static_cast<double>(y))};
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) {
        const DrawArea area = drawArea(context);
        if (area.empty()) return;
        const FrameValues frame = frameValues(elapsedMs);
        if (table_.built() && table_.area == area) {
            computeRingDisplacements(frame);
            drawFromQuarterTable<Pixel>(context, area, frame);
        } else {
            drawPixelByPixel<Pixel>(context, area, frame);
        }
    }

private:
    static constexpr uint32_t kOutsideDisc = UINT32_MAX;
    // Half the diagonal of a 999 x 999 rectangle is about 706.
    static constexpr double kMaxTableRadius = 1000.0;
    // The widest area: right is at most 999; so the table has at most as many columns.
    static constexpr int32_t kMaxAreaColumns = 1000;

    // What the fast path knows about the drawn area, built once per call. A pixel's
    // distance from the centre, whether it lies in the disc and its wave depend on |dx|
    // and |dy| alone, and its direction dx / d, dy / d only changes sign with dx and dy,
    // exactly. So one table over the quarter of offsets that the area reaches serves all
    // four quarters, and every distance that occurs (a ring) gets its sine once per frame.
    // An offset (a, b) is (|dx|, |dy|).
    struct QuarterTable {
        DrawArea area{0, 0, 0, 0};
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

        bool built() const { return ringOf != nullptr; }
    };

    QuarterTable table_;

    // The smallest and largest |d| over first .. last.
    static std::pair<int32_t, int32_t> absoluteRange(int32_t first, int32_t last) {
        if (first <= 0 && last >= 0) return {0, std::max(-first, last)};
        if (first > 0) return {first, last};
        return {-last, -first};
    }

    void buildQuarterTable(const EffectContext& context) {
        table_ = QuarterTable{};
        const DrawArea area = drawArea(context);
        // The fast path converts sample coordinates without the general conversion's tests,
        // which needs the displacements small (see sampleOf); every drawn rectangle has them so.
        if (area.empty() || !(radius <= kMaxTableRadius)) return;
        // A drawn area lies within columns and rows 0 .. 999, and so does the centre.
        const auto [firstA, lastA] = absoluteRange(area.left - cx, area.right - 1 - cx);
        const auto [firstB, lastB] = absoluteRange(area.top - cy, area.bottom - 1 - cy);
        const size_t columns = static_cast<size_t>(lastA - firstA + 1);
        const size_t offsets = columns * static_cast<size_t>(lastB - firstB + 1);
        const size_t squares = static_cast<size_t>(lastA * lastA + lastB * lastB) + 1;
        const size_t mostRings = std::min(offsets, squares);
        const size_t bytes = offsets * (sizeof(uint32_t) + 2 * sizeof(double)) + squares * sizeof(uint32_t) +
                             mostRings * 3 * sizeof(double) + static_cast<size_t>(lastB - firstB + 1) * sizeof(int32_t);
        if (bytes > tableByteLimit) return;

        // Which squared distances occur inside the disc, numbered in increasing order.
        std::unique_ptr<uint32_t[]> ringOfSquare(new (std::nothrow) uint32_t[squares]);
        QuarterTable table;
        table.ringOf.reset(new (std::nothrow) uint32_t[offsets]);
        table.unitA.reset(new (std::nothrow) double[offsets]);
        table.unitB.reset(new (std::nothrow) double[offsets]);
        table.discEnd.reset(new (std::nothrow) int32_t[lastB - firstB + 1]);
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
        if (!table.ringDistance || !table.ringPhaseOffset || !table.ringDisplacement) return;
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
                const size_t i = static_cast<size_t>(b - firstB) * columns + static_cast<size_t>(a - firstA);
                const uint32_t ring = ringOfSquare[a * a + b * b];
                table.ringOf[i] = ring;
                if (ring == kOutsideDisc) continue;  // never drawn: no direction needed
                const double d = table.ringDistance[ring];
                // The centre has no direction; with 0 here it samples itself.
                table.unitA[i] = d == 0.0 ? 0.0 : static_cast<double>(a) / d;
                table.unitB[i] = d == 0.0 ? 0.0 : static_cast<double>(b) / d;
            }
        }
        table.area = area;
        table.firstA = firstA;
        table.firstB = firstB;
        table.lastB = lastB;
        table.columns = columns;
        table_ = std::move(table);
    }

    // w of every ring for this frame, as displacedSample forms it. Where the amplitude is
    // 0 the sample stays on the pixel whatever the sine says, so the sine is not taken.
    void computeRingDisplacements(const FrameValues& frame) {
        for (uint32_t ring = 0; ring < table_.ringCount; ++ring) {
            const double s = table_.ringDistance[ring] - frame.innerEdge;
            const double amplitude = (s >= 0.0 && radius - s >= 0.0) ? ((radius - s) * s) * kAmplitudeScale : 0.0;
            table_.ringDisplacement[ring] =
                amplitude == 0.0 ? 0.0 : amplitude * sine(frame.phase - table_.ringPhaseOffset[ring]);
        }
    }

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
        // The vector form's: the byte offset of the surface's last pixel, and that pixel's
        // word in either picture, zero-extended.
        int32_t lastSample;
        uint32_t lastFromWord;
        uint32_t lastToWord;
    };

    // Table row by table row, each serving the rows cy - b and cy + b: first how far its
    // offsets' pixels move this frame, once for the up to four pixels that share each,
    // then the rows. Pixels outside the disc (the rectangle's corners) keep their values;
    // those of a row inside it are the columns nearer to cx than the row's discEnd, one run.
    template <class Pixel>
    void drawFromQuarterTable(const EffectContext& context, const DrawArea& area, const FrameValues& frame) const {
        double moveA[kMaxAreaColumns];
        double moveB[kMaxAreaColumns];
        RowPass pass{moveA, moveB, context.workBase, context.fromBase, context.toBase, context.stride,
                     static_cast<int32_t>(context.width) - 1, static_cast<int32_t>(context.height) - 1,
                     frame.fadeWeight, cx, table_.firstA, 0, 0, 0};
        const bool inVectors = useVectorForms && samplesFitVectorLanes<Pixel>(pass);
        if (inVectors) {
            pass.lastSample = static_cast<int32_t>(sampleAt<Pixel>(pass, pass.lastColumn, pass.lastRow));
            pass.lastFromWord = loadWord<Pixel>(pass.fromBase + pass.lastSample);
            pass.lastToWord = loadWord<Pixel>(pass.toBase + pass.lastSample);
        }
        for (int32_t b = table_.firstB; b <= table_.lastB; ++b) {
            const int32_t discEnd = table_.discEnd[b - table_.firstB];
            const int32_t first = std::max(area.left, cx - discEnd + 1);
            const int32_t end = std::min(area.right, cx + discEnd);
            if (first >= end) continue;
            // The row through the centre is drawn as a row below it.
            const bool drawsAbove = b > 0 && cy - b >= area.top && cy - b < area.bottom;
            const bool drawsBelow = cy + b >= area.top && cy + b < area.bottom;
            if (!drawsAbove && !drawsBelow) continue;
            // The run's pixels are all inside the disc: their |dx| lie in firstA .. discEnd - 1.
            computeRowMoves(b, discEnd - table_.firstA, moveA, moveB, inVectors);
            if (drawsAbove) drawRow<Pixel, true>(pass, inVectors, cy - b, first, end);
            if (drawsBelow) drawRow<Pixel, false>(pass, inVectors, cy + b, first, end);
        }
    }

    // The moves of the first count offsets of table row b, all inside the disc.
    void computeRowMoves(int32_t b, int32_t count, double* moveA, double* moveB, bool inVectors) const {
        const size_t rowStart = static_cast<size_t>(b - table_.firstB) * table_.columns;
        const uint32_t* ringOf = table_.ringOf.get() + rowStart;
        const double* unitA = table_.unitA.get() + rowStart;
        const double* unitB = table_.unitB.get() + rowStart;
        const double* displacement = table_.ringDisplacement.get();
        int32_t i = 0;
#if SEGUE_HAS_X86_VECTOR_FORMS
        if (inVectors) i = computeMovesInVectors(ringOf, unitA, unitB, displacement, count, moveA, moveB);
#else
        (void)inVectors;
#endif
        for (; i < count; ++i) {
            const double w = displacement[ringOf[i]];
            moveA[i] = w * unitA[i];
            moveB[i] = w * unitB[i];
        }
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    // Four offsets at a time while four remain; returns how many it did.
    [[gnu::target("avx2")]] static int32_t computeMovesInVectors(const uint32_t* ringOf, const double* unitA,
                                                                const double* unitB, const double* displacement,
                                                                int32_t count, double* moveA, double* moveB) {
        const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            // Rings number fewer than 2^31, so every ring is a non-negative int32. (The
            // gather is written out in full: its short form draws a false warning from g++ 12.)
            const __m128i rings = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ringOf + i));
            const __m256d w = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), displacement, rings, allLanes, 8);
            _mm256_storeu_pd(moveA + i, _mm256_mul_pd(w, _mm256_loadu_pd(unitA + i)));
            _mm256_storeu_pd(moveB + i, _mm256_mul_pd(w, _mm256_loadu_pd(unitB + i)));
        }
        return i;
    }
#endif

    // Pixels first .. end - 1 of row y: first where every pixel samples, then the blends,
    // asking for the samples' memory well before they are read, then the stores. The
    // samples scatter over a band of rows as tall as twice the largest displacement, and
    // neighbours' samples lie up to 0.15 times the amplitude apart.
    template <class Pixel, bool kAboveCentre>
    void drawRow(const RowPass& pass, bool inVectors, int32_t y, int32_t first, int32_t end) const {
        uint8_t* work = rowAt(pass.workBase, pass.stride, y) + static_cast<size_t>(first) * sizeof(Pixel);
        if (inVectors) {
            drawRowInVectors<Pixel, kAboveCentre>(pass, y, first, end, work);
            return;
        }
        size_t samples[kMaxAreaColumns];
        Pixel blended[kMaxAreaColumns];
        findRowSamples<Pixel, kAboveCentre>(pass, y, first, end, samples);
        blendRow<Pixel>(pass, first, end, samples, blended);
        RippleBlend<Pixel>::storeRow(work, blended, end - first);
    }

    // drawRow in vectors; only where samplesFitVectorLanes.
    template <class Pixel, bool kAboveCentre>
    void drawRowInVectors(const RowPass& pass, int32_t y, int32_t first, int32_t end, uint8_t* work) const {
#if SEGUE_HAS_X86_VECTOR_FORMS
        uint32_t samples[kMaxAreaColumns];
        findVectorRowSamples<Pixel, kAboveCentre>(pass, y, first, end, samples);
        if constexpr (sizeof(Pixel) == sizeof(uint32_t)) {
            if (useByteMaskedStores) {
                blendVectorRowIntoWork(pass, samples, end - first, work);
                return;
            }
        }
        Pixel blended[kMaxAreaColumns];
        blendVectorRow<Pixel>(pass, samples, end - first, blended);
        RippleBlend<Pixel>::storeRow(work, blended, end - first);
#else
        (void)pass, (void)y, (void)first, (void)end, (void)work;
#endif
    }

    // Where pixels first .. end - 1 of row y sample, as byte offsets into the pictures.
    // The columns left of the centre read the moves backwards and negate the move along
    // x; a row above the centre negates the move along y. Negating is exact, so
    // -(w * |dx| / d) is the w * (dx / d) of the plain steps, bit for bit.
    template <class Pixel, bool kAboveCentre>
    static void findRowSamples(const RowPass& pass, int32_t y, int32_t first, int32_t end, size_t* samples) {
        const auto row = static_cast<double>(y);
        const int32_t leftEnd = std::min(end, pass.cx);
        for (int32_t x = first; x < leftEnd; ++x) {
            samples[x - first] = sampleOf<Pixel, true, kAboveCentre>(pass, x, row);
        }
        for (int32_t x = std::max(first, pass.cx); x < end; ++x) {
            samples[x - first] = sampleOf<Pixel, false, kAboveCentre>(pass, x, row);
        }
    }

    // A sample lies within |w| of its pixel, and |w| is at most 0.00025 radius squared
    // (250 for kMaxTableRadius, about 125 for the largest rectangle), so each coordinate,
    // whose pixel lies in columns and rows 0 .. 999, converts exactly without the general
    // conversion's tests. The sample's memory in both pictures is asked for at once.
    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static size_t sampleOf(const RowPass& pass, int32_t x, double y) {
        const auto move = static_cast<size_t>((kLeftOfCentre ? pass.cx - x : x - pass.cx) - pass.firstA);
        const double sampleX = (kLeftOfCentre ? -pass.moveA[move] : pass.moveA[move]) + static_cast<double>(x);
        const double sampleY = (kAboveCentre ? -pass.moveB[move] : pass.moveB[move]) + y;
        const auto sx = clampToSurface(static_cast<int32_t>(sampleX), pass.lastColumn);
        const auto sy = clampToSurface(static_cast<int32_t>(sampleY), pass.lastRow);
        const size_t sample = sampleAt<Pixel>(pass, sx, sy);
        __builtin_prefetch(pass.fromBase + sample);
        __builtin_prefetch(pass.toBase + sample);
        return sample;
    }

    template <class Pixel>
    static size_t sampleAt(const RowPass& pass, int32_t sx, int32_t sy) {
        return static_cast<size_t>(sy) * pass.stride + static_cast<size_t>(sx) * sizeof(Pixel);
    }

    // 0 .. last; samples seldom fall off the surface, so one test mostly decides.
    static int32_t clampToSurface(int32_t v, int32_t last) {
        if (static_cast<uint32_t>(v) <= static_cast<uint32_t>(last)) [[likely]] return v;
        return v < 0 ? 0 : last;
    }

    template <class Pixel>
    static Pixel loadWord(const uint8_t* at) {
        Pixel word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }

    // Pixels first .. end - 1 of a row, from their samples: gathered, then blended all at once.
    template <class Pixel>
    static void blendRow(const RowPass& pass, int32_t first, int32_t end, const size_t* samples, Pixel* blended) {
        Pixel fromWords[kMaxAreaColumns];
        Pixel toWords[kMaxAreaColumns];
        const int32_t count = end - first;
        for (int32_t i = 0; i < count; ++i) {
            fromWords[i] = loadWord<Pixel>(pass.fromBase + samples[i]);
            toWords[i] = loadWord<Pixel>(pass.toBase + samples[i]);
        }
        RippleBlend<Pixel>::blendWords(blended, fromWords, toWords, count, pass.fadeWeight);
    }

    // Far enough ahead for memory beyond the caches to arrive in time, near enough for
    // what arrived to be still in the nearest cache when its blend comes.
    static constexpr int32_t kPrefetchDistance = 128;

    static void prefetchSamples(const RowPass& pass, const uint32_t* samples, int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i) {
            __builtin_prefetch(pass.fromBase + samples[i]);
            __builtin_prefetch(pass.toBase + samples[i]);
        }
    }

    template <class Pixel>
    static Pixel blendedSample(const RowPass& pass, size_t sample) {
        return RippleBlend<Pixel>::blend(loadWord<Pixel>(pass.fromBase + sample), loadWord<Pixel>(pass.toBase + sample),
                                         pass.fadeWeight);
    }

    // The vector form gathers with signed 32-bit byte offsets: every sample of the
    // surface, and the word read at it, must lie below 2^31.
    template <class Pixel>
    static bool samplesFitVectorLanes(const RowPass& pass) {
#if SEGUE_HAS_X86_VECTOR_FORMS
        const uint64_t lastSample = static_cast<uint64_t>(pass.lastRow) * pass.stride +
                                    static_cast<uint64_t>(pass.lastColumn) * sizeof(Pixel);
        return lastSample + sizeof(uint32_t) <= static_cast<uint64_t>(INT32_MAX);
#else
        (void)pass;
        return false;
#endif
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    // What eightSamples needs besides the moves and the columns, in every lane.
    struct VectorRowConstants {
        __m256d row;
        __m256i lastColumn;
        __m256i lastRow;
        __m256i stride;
    };

    // findRowSamples in vectors: eight pixels at a time while eight lie on one side of
    // the centre, the rest one by one. Samples lie below 2^31 (samplesFitVectorLanes).
    template <class Pixel, bool kAboveCentre>
    [[gnu::target("avx2")]] static void findVectorRowSamples(const RowPass& pass, int32_t y, int32_t first,
                                                            int32_t end, uint32_t* samples) {
        const auto row = static_cast<double>(y);
        const VectorRowConstants constants{_mm256_set1_pd(row), _mm256_set1_epi32(pass.lastColumn),
                                           _mm256_set1_epi32(pass.lastRow),
                                           _mm256_set1_epi32(static_cast<int32_t>(pass.stride))};
        const double* moveA = pass.moveA - pass.firstA;  // moveA[a] for a >= firstA
        const double* moveB = pass.moveB - pass.firstA;
        const int32_t cx = pass.cx;
        const int32_t leftEnd = std::min(end, cx);
        int32_t x = first;
        // Left of the centre the moves run backwards: pixels x .. x + 7 read them from
        // that of x + 7 on.
        for (; x + 8 <= leftEnd; x += 8) {
            const int32_t a = cx - (x + 7);
            const __m256i eight = eightSamples<Pixel, true, kAboveCentre>(constants, moveA + a, moveB + a, x + 7);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + (x - first)), eight);
        }
        for (; x < leftEnd; ++x) {
            samples[x - first] = static_cast<uint32_t>(sampleOf<Pixel, true, kAboveCentre>(pass, x, row));
        }
        for (x = std::max(first, cx); x + 8 <= end; x += 8) {
            const int32_t a = x - cx;
            const __m256i eight = eightSamples<Pixel, false, kAboveCentre>(constants, moveA + a, moveB + a, x);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + (x - first)), eight);
        }
        for (; x < end; ++x) {
            samples[x - first] = static_cast<uint32_t>(sampleOf<Pixel, false, kAboveCentre>(pass, x, row));
        }
    }

    // The samples of the eight pixels kPrefetchDistance after pixel i, those that exist.
    // (Built for any processor: given a target and always_inline, g++ 12 drops the prefetches.)
    static void prefetchEightAhead(const RowPass& pass, const uint32_t* samples, int32_t i, int32_t count) {
        const int32_t ahead = i + kPrefetchDistance;
        prefetchSamples(pass, samples, ahead, ahead + 8 <= count ? ahead + 8 : count);
    }

    // The eight pixels at these samples, blended. Each picture is read a 32-bit word at a
    // time; a 16-bit surface's last pixel has no word of its own within the surface, so
    // it is not read there but taken from the words read once per frame.
    template <class Pixel>
    [[gnu::target("avx2"), gnu::always_inline]] static auto blendEight(const RowPass& pass, const uint32_t* samples) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples));
        const __m256i readable = _mm256_cmpgt_epi32(_mm256_set1_epi32(pass.lastSample), eight);
        const __m256i from =
            _mm256_mask_i32gather_epi32(_mm256_set1_epi32(static_cast<int32_t>(pass.lastFromWord)),
                                        reinterpret_cast<const int*>(pass.fromBase), eight, readable, 1);
        const __m256i to =
            _mm256_mask_i32gather_epi32(_mm256_set1_epi32(static_cast<int32_t>(pass.lastToWord)),
                                        reinterpret_cast<const int*>(pass.toBase), eight, readable, 1);
        return RippleBlend<Pixel>::blendEight(from, to, pass.fadeWeight);
    }

    // blendRow in vectors: eight pixels at a time, the rest one by one. The samples'
    // memory is asked for kPrefetchDistance pixels ahead of the blends.
    template <class Pixel>
    [[gnu::target("avx2")]] static void blendVectorRow(const RowPass& pass, const uint32_t* samples, int32_t count,
                                                      Pixel* blended) {
        prefetchSamples(pass, samples, 0, std::min(kPrefetchDistance, count));
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            prefetchEightAhead(pass, samples, i, count);
            RippleBlend<Pixel>::storeEight(blended + i, blendEight<Pixel>(pass, samples + i));
        }
        for (; i < count; ++i) blended[i] = blendedSample<Pixel>(pass, samples[i]);
    }

    // blendVectorRow for 32-bit pixels, each eight stored straight into the work row with
    // byte-masked stores.
    [[gnu::target("avx2,avx512bw,avx512vl")]] static void blendVectorRowIntoWork(const RowPass& pass,
                                                                              const uint32_t* samples,
                                                                              int32_t count, uint8_t* work) {
        prefetchSamples(pass, samples, 0, std::min(kPrefetchDistance, count));
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            prefetchEightAhead(pass, samples, i, count);
            RippleBlend<uint32_t>::storeEightByteMasked(work + static_cast<size_t>(i) * sizeof(uint32_t),
                                                        blendEight<uint32_t>(pass, samples + i));
        }
        for (; i < count; ++i) {
            RippleBlend<uint32_t>::storeBlended(work + static_cast<size_t>(i) * sizeof(uint32_t),
                                                blendedSample<uint32_t>(pass, samples[i]));
        }
    }

    // sampleOf for the eight pixels whose moves start at moveA and moveB, the first of
    // them column column's and the next ones those of the columns to its left or right,
    // in the order of the columns. Subtracting a move is adding its negation, bit for
    // bit, and cvttpd2dq truncates as the plain conversion does for the small values
    // sampleOf vouches for.
    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    [[gnu::target("avx2"), gnu::always_inline]] static __m256i eightSamples(const VectorRowConstants& constants,
                                                                           const double* moveA, const double* moveB,
                                                                           int32_t column) {
        const __m256d step = kLeftOfCentre ? _mm256_setr_pd(0.0, -1.0, -2.0, -3.0) : _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
        const __m256d columnsLow = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(column)), step);
        const __m256d columnsHigh = _mm256_add_pd(columnsLow, _mm256_set1_pd(kLeftOfCentre ? -4.0 : 4.0));
        const __m256d aLow = _mm256_loadu_pd(moveA);
        const __m256d aHigh = _mm256_loadu_pd(moveA + 4);
        const __m256d bLow = _mm256_loadu_pd(moveB);
        const __m256d bHigh = _mm256_loadu_pd(moveB + 4);
        const __m256d xLow = kLeftOfCentre ? _mm256_sub_pd(columnsLow, aLow) : _mm256_add_pd(aLow, columnsLow);
        const __m256d xHigh = kLeftOfCentre ? _mm256_sub_pd(columnsHigh, aHigh) : _mm256_add_pd(aHigh, columnsHigh);
        const __m256d yLow = kAboveCentre ? _mm256_sub_pd(constants.row, bLow) : _mm256_add_pd(bLow, constants.row);
        const __m256d yHigh = kAboveCentre ? _mm256_sub_pd(constants.row, bHigh) : _mm256_add_pd(bHigh, constants.row);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i sx = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_set_m128i(_mm256_cvttpd_epi32(xHigh), _mm256_cvttpd_epi32(xLow)), zero),
            constants.lastColumn);
        const __m256i sy = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_set_m128i(_mm256_cvttpd_epi32(yHigh), _mm256_cvttpd_epi32(yLow)), zero),
            constants.lastRow);
        constexpr int kPixelShift = sizeof(Pixel) == sizeof(uint32_t) ? 2 : 1;
        const __m256i samples =
            _mm256_add_epi32(_mm256_mullo_epi32(sy, constants.stride), _mm256_slli_epi32(sx, kPixelShift));
        if (!kLeftOfCentre) return samples;
        return _mm256_permutevar8x32_epi32(samples, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    }

#endif

    // The plain steps, pixel by pixel: when the tables could not be had.
    template <class Pixel>
    void drawPixelByPixel(const EffectContext& context, const DrawArea& area, const FrameValues& frame) const {
        // A sample that falls off the surface reads the nearest pixel on it.
        const auto lastColumn = static_cast<int32_t>(context.width) - 1;
        const auto lastRow = static_cast<int32_t>(context.height) - 1;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int32_t dy = y - cy;
            const int32_t dySquared = dy * dy;
            uint8_t* workRow = rowAt(context.workBase, context.stride, y);
            for (int32_t x = area.left; x < area.right; ++x) {
                const int32_t dx = x - cx;
                const double d = std::sqrt(static_cast<double>(dx * dx + dySquared));
                // Outside the disc (the rectangle's corners) the work pixel keeps its value.
                if (!(d < radius)) continue;
                const SamplePoint sample = displacedSample(x, y, dx, dy, d, frame);
                const int32_t sx = std::clamp(sample.x, 0, lastColumn);
                const int32_t sy = std::clamp(sample.y, 0, lastRow);
                RippleBlend<Pixel>::blendInto(pixelAt<Pixel>(workRow, x),
                                              pixelAt<Pixel>(rowAt(context.fromBase, context.stride, sy), sx),
                                              pixelAt<Pixel>(rowAt(context.toBase, context.stride, sy), sx),
                                              frame.fadeWeight);
            }
        }
    }

    template <class Byte>
    static Byte* rowAt(Byte* base, uint32_t stride, int32_t y) {
        return base + static_cast<size_t>(y) * stride;
    }

    template <class Pixel, class Byte>
    static Byte* pixelAt(Byte* row, int32_t x) {
        return row + static_cast<size_t>(x) * sizeof(Pixel);
    }
};

}  // namespace segue
