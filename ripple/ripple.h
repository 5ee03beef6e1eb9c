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
#include "common/effect_context.h"
#include "common/math.h"

namespace segue {

// The rectangle and flag the host packs into param1 and param2:
// param1 = left * 1000 + top, param2 = right * 1000 + bottom (+ n * 1000000).
struct RippleParams {
    uint32_t left = 0;    // inclusive; not reduced modulo 1000, so 1000 or more draws nothing
    uint32_t top = 0;     // inclusive
    uint32_t right = 0;   // exclusive
    uint32_t bottom = 0;  // exclusive
    bool keepExpanding = false;

    static RippleParams unpack(uint32_t param1, uint32_t param2) {
        return RippleParams{param1 / 1000, param1 % 1000, (param2 / 1000) % 1000, param2 % 1000, param2 > 1000000};
    }
};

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
        const auto toWeight = static_cast<uint32_t>(c);
        const uint32_t fromWeight = 256 - toWeight;
        const uint32_t outer = (((g & 0x00FF00FFu) * toWeight + (f & 0x00FF00FFu) * fromWeight) >> 8) & 0x00FF00FFu;
        const uint32_t middle = (((g & 0x0000FF00u) * toWeight + (f & 0x0000FF00u) * fromWeight) >> 8) & 0x0000FF00u;
        const uint32_t blended = outer | middle;
        storeBlended(work, blended);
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

    // Per-call constants: the rectangle and its geometry.
    RippleParams params;
    int32_t cx = 0;
    int32_t cy = 0;
    double radius = 0.0;  // half the rectangle's diagonal

    uint32_t duration(const EffectContext&) const { return kRippleDurationMs; }

    void prepare(const EffectContext& context) {
        params = RippleParams::unpack(context.param1, context.param2);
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
            computeMoves();
            drawFromQuarterTable<Pixel>(context, area, frame);
        } else {
            drawPixelByPixel<Pixel>(context, area, frame);
        }
    }

private:
    static constexpr uint32_t kOutsideDisc = UINT32_MAX;
    // Half the diagonal of a 999 x 999 rectangle is about 706.
    static constexpr double kMaxTableRadius = 1000.0;

    // A pair of values for the offset (a, b) = (|dx|, |dy|): along a, along b.
    struct AlongAxes {
        double a;
        double b;
    };

    // What the fast path knows about the drawn area, built once per call. A pixel's
    // distance from the centre, whether it lies in the disc and its wave depend on |dx|
    // and |dy| alone, and its direction dx / d, dy / d only changes sign with dx and dy,
    // exactly. So one table over the quarter of offsets that the area reaches serves all
    // four quarters, and every distance that occurs (a ring) gets its sine once per frame.
    struct QuarterTable {
        DrawArea area{0, 0, 0, 0};
        int32_t firstA = 0;  // |dx| of the table's first column
        int32_t lastA = -1;
        int32_t firstB = 0;  // |dy| of its first row
        size_t columns = 0;
        size_t offsets = 0;
        std::unique_ptr<uint32_t[]> ringOf;   // per offset: its ring, or kOutsideDisc
        std::unique_ptr<int32_t[]> discEnd;   // per row: the first |dx| outside the disc
        std::unique_ptr<AlongAxes[]> unit;    // per offset: |dx| / d and |dy| / d, 0 at the centre
        std::unique_ptr<AlongAxes[]> move;    // per offset, this frame: w |dx| / d and w |dy| / d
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
        const size_t bytes = offsets * (sizeof(uint32_t) + 2 * sizeof(AlongAxes)) + squares * sizeof(uint32_t) +
                             mostRings * 3 * sizeof(double) + static_cast<size_t>(lastB - firstB + 1) * sizeof(int32_t);
        if (bytes > tableByteLimit) return;

        // Which squared distances occur inside the disc, numbered in increasing order.
        std::unique_ptr<uint32_t[]> ringOfSquare(new (std::nothrow) uint32_t[squares]);
        QuarterTable table;
        table.ringOf.reset(new (std::nothrow) uint32_t[offsets]);
        table.unit.reset(new (std::nothrow) AlongAxes[offsets]);
        table.move.reset(new (std::nothrow) AlongAxes[offsets]);
        table.discEnd.reset(new (std::nothrow) int32_t[lastB - firstB + 1]);
        if (!ringOfSquare || !table.ringOf || !table.unit || !table.move || !table.discEnd) return;
        // Touched here, so that the first frame does not pay for the memory's first use.
        std::fill(table.move.get(), table.move.get() + offsets, AlongAxes{0.0, 0.0});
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
                table.unit[i] = d == 0.0 ? AlongAxes{0.0, 0.0}
                                         : AlongAxes{static_cast<double>(a) / d, static_cast<double>(b) / d};
            }
        }
        table.area = area;
        table.firstA = firstA;
        table.lastA = lastA;
        table.firstB = firstB;
        table.columns = columns;
        table.offsets = offsets;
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

    // How far each offset's pixels move this frame, along |dx| and |dy|: w times the unit
    // direction, once for the up to four pixels that share it.
    void computeMoves() {
        const uint32_t* ringOf = table_.ringOf.get();
        const AlongAxes* unit = table_.unit.get();
        const double* displacement = table_.ringDisplacement.get();
        AlongAxes* move = table_.move.get();
        for (size_t i = 0; i < table_.offsets; ++i) {
            const uint32_t ring = ringOf[i];
            if (ring == kOutsideDisc) continue;
            const double w = displacement[ring];
            move[i] = AlongAxes{w * unit[i].a, w * unit[i].b};
        }
    }

    // Everything the pixels of a row need, in plain values.
    struct RowPass {
        const AlongAxes* move;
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

    // The widest area: right is at most 999.
    static constexpr int32_t kMaxAreaColumns = 1000;

    // Row by row, top to bottom: first where every pixel of the row samples, asking for
    // that memory as soon as it is known, then the blends, which find it close by. The
    // samples scatter over a band of rows as tall as twice the largest displacement.
    // Pixels outside the disc (the rectangle's corners) keep their values; those of a row
    // inside it are the columns nearer to cx than the row's discEnd, one run.
    template <class Pixel>
    void drawFromQuarterTable(const EffectContext& context, const DrawArea& area, const FrameValues& frame) const {
        const RowPass pass{table_.move.get(), context.workBase, context.fromBase, context.toBase, context.stride,
                           static_cast<int32_t>(context.width) - 1, static_cast<int32_t>(context.height) - 1,
                           frame.fadeWeight, cx, table_.firstA};
        size_t samples[kMaxAreaColumns];
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int32_t tableRow = (y < cy ? cy - y : y - cy) - table_.firstB;
            const int32_t discEnd = table_.discEnd[tableRow];
            const int32_t first = std::max(area.left, cx - discEnd + 1);
            const int32_t end = std::min(area.right, cx + discEnd);
            if (first >= end) continue;
            const size_t tableRowStart = static_cast<size_t>(tableRow) * table_.columns;
            if (y < cy) {
                findRowSamples<Pixel, true>(pass, tableRowStart, y, first, end, samples);
            } else {
                findRowSamples<Pixel, false>(pass, tableRowStart, y, first, end, samples);
            }
            blendRow<Pixel>(pass, y, first, end, samples);
        }
    }

    // Where pixels first .. end - 1 of row y sample, as byte offsets into the pictures,
    // from the table row of |y - cy|. The columns left of the centre read the table row
    // backwards and negate its move along x; a row above the centre negates the move
    // along y. Negating is exact, so -(w * |dx| / d) is the w * (dx / d) of the plain
    // steps, bit for bit.
    template <class Pixel, bool kAboveCentre>
    static void findRowSamples(const RowPass& pass, size_t tableRow, int32_t y, int32_t first, int32_t end,
                               size_t* samples) {
        const auto row = static_cast<double>(y);
        const int32_t leftEnd = std::min(end, pass.cx);
        for (int32_t x = first; x < leftEnd; ++x) {
            const size_t offset = tableRow + static_cast<size_t>(pass.cx - x - pass.firstA);
            samples[x - first] = sampleOf<Pixel, true, kAboveCentre>(pass, offset, static_cast<double>(x), row);
        }
        for (int32_t x = std::max(first, pass.cx); x < end; ++x) {
            const size_t offset = tableRow + static_cast<size_t>(x - pass.cx - pass.firstA);
            samples[x - first] = sampleOf<Pixel, false, kAboveCentre>(pass, offset, static_cast<double>(x), row);
        }
    }

    // A sample lies within |w| of its pixel, and |w| is at most 0.00025 radius squared
    // (250 for kMaxTableRadius, about 125 for the largest rectangle), so each coordinate,
    // whose pixel lies in columns and rows 0 .. 999, converts exactly without the general
    // conversion's tests. The sample's memory in both pictures is asked for at once.
    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static size_t sampleOf(const RowPass& pass, size_t offset, double x, double y) {
        const AlongAxes move = pass.move[offset];
        const double sampleX = (kLeftOfCentre ? -move.a : move.a) + x;
        const double sampleY = (kAboveCentre ? -move.b : move.b) + y;
        const auto sx = static_cast<size_t>(clampToSurface(static_cast<int32_t>(sampleX), pass.lastColumn));
        const auto sy = static_cast<size_t>(clampToSurface(static_cast<int32_t>(sampleY), pass.lastRow));
        const size_t sample = sy * pass.stride + sx * sizeof(Pixel);
        __builtin_prefetch(pass.fromBase + sample);
        __builtin_prefetch(pass.toBase + sample);
        return sample;
    }

    // 0 .. last; samples seldom fall off the surface, so one test mostly decides.
    static int32_t clampToSurface(int32_t v, int32_t last) {
        if (static_cast<uint32_t>(v) <= static_cast<uint32_t>(last)) [[likely]] return v;
        return v < 0 ? 0 : last;
    }

    // Pixels first .. end - 1 of row y: their samples gathered, blended all at once, stored.
    template <class Pixel>
    static void blendRow(const RowPass& pass, int32_t y, int32_t first, int32_t end, const size_t* samples) {
        Pixel fromWords[kMaxAreaColumns];
        Pixel toWords[kMaxAreaColumns];
        Pixel blended[kMaxAreaColumns];
        const int32_t count = end - first;
        for (int32_t i = 0; i < count; ++i) {
            std::memcpy(&fromWords[i], pass.fromBase + samples[i], sizeof(Pixel));
            std::memcpy(&toWords[i], pass.toBase + samples[i], sizeof(Pixel));
        }
        RippleBlend<Pixel>::blendWords(blended, fromWords, toWords, count, pass.fadeWeight);
        RippleBlend<Pixel>::storeRow(rowAt(pass.workBase, pass.stride, y) + static_cast<size_t>(first) * sizeof(Pixel),
                                     blended, count);
    }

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
