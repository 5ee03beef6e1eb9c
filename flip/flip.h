#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "common/conversion.h"
#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/math.h"
#include "common/pixels.h"
#include "flip/flip_params.h"

#if SEGUE_HAS_X86_VECTOR_FORMS
#include <immintrin.h>
#endif

namespace segue {

// The card turn: the picture turns about its vertical centre line in perspective, the
// outgoing picture in the first half of the duration, the incoming one (read mirrored)
// in the second. Wherever the turned card does not cover the surface, the fill value.
struct FlipTransition {
    static constexpr bool kUsesRowTables = true;
    static constexpr bool kPresentsAfterFinalCopy = false;
    static constexpr uint32_t kDefaultDistancePercent = 100;
    // Slightly short of pi: at phase 1 the card stops about 6.5e-7 rad before a half turn.
    static constexpr double kHalfTurn = 3.141592;
    static constexpr double kPercent = 0.01;

    // Set: flip_white's all-bits-set fill; clear: flip_black's all-bits-clear fill.
    bool fillAllBitsSet = false;
    // How runs of columns are drawn: one pixel at a time, or with the wider instructions
    // of this processor. Every form gives the same frames.
    enum class Form : uint8_t { Plain, Avx2, Avx512 };
    Form form = fastestForm();

    static Form fastestForm() {
        if (processorRunsAvx512bw()) return Form::Avx512;
        return processorRunsAvx2() ? Form::Avx2 : Form::Plain;
    }

    // What this call was asked for.
    FlipParams params{};

    // Per-call constants.
    uint32_t cx = 0;                 // the turning axis column
    uint32_t cy = 0;                 // the centre row
    uint32_t distancePercent = 0;    // p
    float distance = 0.0f;           // D, the viewing distance in pixels
    float widthReal = 0.0f;          // Wf
    float distancePlusWidth = 0.0f;  // E
    float distanceRatio = 0.0f;      // K = D / E

    uint32_t duration(const EffectContext&) const { return params.durationMs; }

    // A CGEffect call's packed parameters.
    void prepare(const EffectContext& context) { prepare(context, FlipParams::unpack(context.param1, context.param2)); }

    void prepare(const EffectContext& context, const FlipParams& asked) {
        params = asked;
        distancePercent = params.distancePercent != 0 ? params.distancePercent : kDefaultDistancePercent;
        const uint32_t widthTimesPercent = context.width * distancePercent;  // wraps, as unsigned
        distance = static_cast<float>(static_cast<double>(widthTimesPercent) * kPercent);
        widthReal = static_cast<float>(context.width);
        distancePlusWidth = static_cast<float>(static_cast<double>(distance) + static_cast<double>(widthReal));
        distanceRatio = static_cast<float>(static_cast<double>(distance) / static_cast<double>(distancePlusWidth));
        cx = context.width / 2;
        cy = context.height / 2;
        plan_.reset(sizeof(StripPlan) <= planByteLimit ? new (std::nothrow) StripPlan : nullptr);
    }

    // The values one frame shares across all its columns.
    struct FramePose {
        float sine;          // s
        double cosDistance;  // C = c * D
        bool showsIncoming;  // the second half: toSurface, read mirrored
    };

    FramePose poseAt(const EffectContext&, uint32_t elapsedMs) const {
        const double t = static_cast<double>(elapsedMs) / static_cast<double>(static_cast<int32_t>(params.durationMs));
        const float tf = static_cast<float>(t);
        const double angle = t * kHalfTurn;
        const float c = static_cast<float>(cosine(angle));
        const float s = static_cast<float>(sine(angle));
        return FramePose{s, static_cast<double>(c) * static_cast<double>(distance), tf >= 0.5f};
    }

    // Where work column x reads from: the source column (before mirroring) and the row
    // scale. inside is false when the column falls outside the picture and is filled.
    struct ColumnSource {
        bool inside;
        int32_t srcX;
        float rowScale;  // V
    };

    ColumnSource columnSource(const EffectContext& context, const FramePose& pose, int32_t x) const {
        const int32_t dx = wrappingSub(x, static_cast<int32_t>(cx));
        const double s = pose.sine;
        const double q = (static_cast<double>(dx) * static_cast<double>(distancePlusWidth)) /
                         (static_cast<double>(dx) * s + pose.cosDistance);
        const float qf = static_cast<float>(q);
        const int32_t srcX = wrappingAdd(truncToInt32(q * static_cast<double>(distanceRatio)), static_cast<int32_t>(cx));
        if (srcX < 0 || srcX >= static_cast<int32_t>(context.width)) return ColumnSource{false, srcX, 0.0f};
        const double D = distance;
        const float rowScale = static_cast<float>(
            ((static_cast<double>(widthReal) - static_cast<double>(qf) * s) + D) / D * static_cast<double>(distanceRatio));
        return ColumnSource{true, srcX, rowScale};
    }

    int32_t sourceRow(int32_t y, float rowScale) const {
        const int32_t dy = wrappingSub(y, static_cast<int32_t>(cy));
        return wrappingAdd(truncToInt32(static_cast<double>(dy) * static_cast<double>(rowScale)), static_cast<int32_t>(cy));
    }

    // Columns are planned a strip at a time, and each strip is drawn row by row, left to
    // right. Walking down the columns gives the same pixels but is several times slower,
    // and slower still when the pitch is a power of two. A strip spans the widest pictures
    // hosts show: every further strip walks all rows of the surfaces again.
    static constexpr int32_t kStripColumns = 2048;
    static constexpr uint64_t kPrefetchFromBytes = uint64_t{2} << 20;
    static constexpr int32_t kPrefetchRowsAhead = 3;
    static constexpr int32_t kPrefetchColumnStep = 4;
    // Rows the AVX-512 form draws together: they share the loads and permutes of the
    // source rows they read. Two, six and eight were slower.
    static constexpr int32_t kRowsTogether = 4;

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        const FramePose pose = poseAt(context, elapsedMs);
        if (!plan_) {
            drawColumnByColumn<Pixel>(context, pose);
            return;
        }
        const auto width = static_cast<int32_t>(context.width);
        for (int32_t first = 0; first < width; first += std::min(kStripColumns, width - first)) {
            planStrip(context, pose, first, std::min(kStripColumns, width - first), *plan_);
            drawStrip<Pixel>(context, pose, *plan_);
        }
    }

    // Memory the per-call plan of a strip may take. Past it, or when the memory cannot be
    // had, the columns are drawn one after the other, with the same result.
    static constexpr size_t kDefaultPlanByteLimit = size_t{1} << 20;
    size_t planByteLimit = kDefaultPlanByteLimit;

private:
    // The plain steps, column by column: when the plan could not be had.
    template <class Pixel>
    void drawColumnByColumn(const EffectContext& context, const FramePose& pose) const {
        const uint8_t* const* sourceRows = pose.showsIncoming ? context.toRows : context.fromRows;
        const Pixel fill = fillPixel<Pixel>(fillAllBitsSet);
        const auto width = static_cast<int32_t>(context.width);
        const auto height = static_cast<int32_t>(context.height);
        for (int32_t x = 0; x < width; ++x) {
            const ColumnSource column = columnSource(context, pose, x);
            const int32_t sourceX = pose.showsIncoming ? width - 1 - column.srcX : column.srcX;
            for (int32_t y = 0; y < height; ++y) {
                const int32_t srcY = column.inside ? sourceRow(y, column.rowScale) : -1;
                const Pixel value = (srcY >= 0 && srcY < height) ? loadPixel<Pixel>(sourceRows[srcY], sourceX) : fill;
                storePixel<Pixel>(context.workRows[y], x, value);
            }
        }
    }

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
        int32_t lastRowOffset = 0;  // y - cy of the bottom row
        bool fetchAhead = false;    // the source is too big to stay in the caches
        Form form = Form::Plain;    // of the Scaled runs
        uint32_t stride = 0;
        int32_t width = 0;
        uint32_t height = 0;
        const uint8_t* sourceBase = nullptr;  // the picture the frame reads, row 0
        double rowScale[kStripColumns];     // V, exactly, as a double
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

    void planStrip(const EffectContext& context, const FramePose& pose, int32_t firstColumn, int32_t columns,
                   StripPlan& strip) const {
        const auto width = static_cast<int32_t>(context.width);
        const auto height = static_cast<int32_t>(context.height);
        // The largest |y - cy| of any row, as the 32-bit differences give it.
        const double farthestRow = std::max(std::fabs(static_cast<double>(wrappingSub(0, static_cast<int32_t>(cy)))),
                                            std::fabs(static_cast<double>(wrappingSub(height - 1, static_cast<int32_t>(cy)))));
        const double scaledLimit = 2147483648.0 - static_cast<double>(cy);
        strip.firstColumn = firstColumn;
        strip.runCount = 0;
        strip.lastRowOffset = wrappingSub(height - 1, static_cast<int32_t>(cy));
        strip.fetchAhead = uint64_t{context.stride} * context.height > kPrefetchFromBytes;
        strip.form = vectorFormFits(context) ? form : Form::Plain;
        strip.stride = context.stride;
        strip.width = width;
        strip.height = context.height;
        strip.sourceBase = pose.showsIncoming ? context.toBase : context.fromBase;
        const auto planColumn = [&](int32_t i, const ColumnSource& column) {
            ColumnKind kind = ColumnKind::Filled;
            if (column.inside) {
                const double rowScale = column.rowScale;
                kind = std::fabs(rowScale) * farthestRow < scaledLimit ? ColumnKind::Scaled : ColumnKind::Wide;
                strip.rowScale[i] = rowScale;
                strip.sourceColumn[i] = pose.showsIncoming ? width - 1 - column.srcX : column.srcX;
                strip.columnByte[i] = strip.sourceColumn[i] * static_cast<int32_t>(context.bitsPerPixel / 8);
            }
            if (strip.runCount > 0 && strip.runs[strip.runCount - 1].kind == kind) {
                strip.runs[strip.runCount - 1].end = i + 1;
            } else {
                strip.runs[strip.runCount++] = ColumnRun{i, i + 1, kind};
            }
        };
        int32_t i = 0;
#if SEGUE_HAS_X86_VECTOR_FORMS
        if (form != Form::Plain) {
            for (; i + kColumnsSideBySide <= columns; i += kColumnsSideBySide) {
                ColumnSource sources[kColumnsSideBySide];
                columnSourcesSideBySide(context, pose, firstColumn + i, sources);
                for (int32_t k = 0; k < kColumnsSideBySide; ++k) planColumn(i + k, sources[k]);
            }
        }
#endif
        for (; i < columns; ++i) planColumn(i, columnSource(context, pose, firstColumn + i));
        if (strip.form == Form::Avx512) planWindows(context.bitsPerPixel == 16 ? 32 : 16, strip);
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    static constexpr int32_t kColumnsSideBySide = 4;

    // columnSource of four columns from x side by side: its operations, in its order and
    // precision, one lane each; its two divisions are most of what planning a strip costs.
    // Where q * K lies outside the 32-bit range or is not a number, the conversion keeps low
    // bits that the vector conversion does not give: those columns take columnSource.
    __attribute__((target("avx2"))) void columnSourcesSideBySide(const EffectContext& context, const FramePose& pose,
                                                                 int32_t x, ColumnSource* sources) const {
        const __m128i column = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
        const __m256d dx = _mm256_cvtepi32_pd(_mm_sub_epi32(column, _mm_set1_epi32(static_cast<int32_t>(cx))));
        const __m256d s = _mm256_set1_pd(static_cast<double>(pose.sine));
        const __m256d q = _mm256_div_pd(_mm256_mul_pd(dx, _mm256_set1_pd(static_cast<double>(distancePlusWidth))),
                                        _mm256_add_pd(_mm256_mul_pd(dx, s), _mm256_set1_pd(pose.cosDistance)));
        const __m256d scaledQ = _mm256_mul_pd(q, _mm256_set1_pd(static_cast<double>(distanceRatio)));
        const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), scaledQ);
        const int converts = _mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(2147483648.0), _CMP_LT_OQ));
        alignas(16) int32_t srcX[kColumnsSideBySide];
        _mm_store_si128(reinterpret_cast<__m128i*>(srcX),
                        _mm_add_epi32(_mm256_cvttpd_epi32(scaledQ), _mm_set1_epi32(static_cast<int32_t>(cx))));
        const __m256d D = _mm256_set1_pd(static_cast<double>(distance));
        const __m256d qf = _mm256_cvtps_pd(_mm256_cvtpd_ps(q));
        const __m256d rowScaleWide = _mm256_mul_pd(
            _mm256_div_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_set1_pd(static_cast<double>(widthReal)), _mm256_mul_pd(qf, s)), D),
                          D),
            _mm256_set1_pd(static_cast<double>(distanceRatio)));
        alignas(16) float rowScale[kColumnsSideBySide];
        _mm_store_ps(rowScale, _mm256_cvtpd_ps(rowScaleWide));
        for (int32_t k = 0; k < kColumnsSideBySide; ++k) {
            if ((converts & (1 << k)) == 0) {
                sources[k] = columnSource(context, pose, x + k);
            } else if (srcX[k] < 0 || srcX[k] >= static_cast<int32_t>(context.width)) {
                sources[k] = ColumnSource{false, srcX[k], 0.0f};
            } else {
                sources[k] = ColumnSource{true, srcX[k], rowScale[k]};
            }
        }
    }
#endif

    static constexpr int32_t kNoWindow = -1;

    // Each group of `groupColumns` columns of a Scaled run reads its source columns from a
    // window twice as wide, if they fit into one. Where the picture is squeezed they may
    // not; then, for 16-bit pixels, each half of the group gets a window of its own (with
    // 32-bit ones that was slower than the AVX2 form). Its row scales must run one way:
    // then in every row the source rows of its first and last columns bound all the others.
    // A run that does not end on a whole group ends with one more group, the last columns
    // of the run, overlapping the group before it; its pixels find their places in their
    // windows as they are drawn, since the group before it holds the planned places.
    static void planWindows(int32_t groupColumns, StripPlan& strip) {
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

    static void planGroupWindows(int32_t groupColumns, StripPlan& strip, int32_t first, bool planPlaces) {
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

    // How far apart the source columns of `columns` columns from `first` lie.
    static int32_t windowSpan(const StripPlan& strip, int32_t first, int32_t columns) {
        const int32_t* sourceColumns = &strip.sourceColumn[first];
        const auto [lowest, highest] = std::minmax_element(sourceColumns, sourceColumns + columns);
        return *highest - *lowest;
    }

    // A window of two registers for `columns` columns from `first`, if they fit into one.
    static bool planWindow(int32_t groupColumns, StripPlan& strip, int32_t first, int32_t columns, int32_t& start,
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

    template <class Pixel>
    void drawStrip(const EffectContext& context, const FramePose& pose, const StripPlan& strip) const {
        const uint8_t* const* sourceRows = pose.showsIncoming ? context.toRows : context.fromRows;
        const Pixel fill = fillPixel<Pixel>(fillAllBitsSet);
        const auto height = static_cast<int32_t>(context.height);
        // The AVX-512 form draws the Scaled runs of kRowsTogether rows together.
        const int32_t rowsTogether = strip.form == Form::Avx512 ? kRowsTogether : 1;
        for (int32_t y = 0; y < height; y += rowsTogether) {
            const int32_t rows = std::min(rowsTogether, height - y);
            uint8_t* workRows[kRowsTogether];
            for (int32_t k = 0; k < rows; ++k) {
                workRows[k] = context.workRows[y + k] + static_cast<size_t>(strip.firstColumn) * sizeof(Pixel);
            }
            const int32_t dy = wrappingSub(y, static_cast<int32_t>(cy));
            for (int32_t r = 0; r < strip.runCount; ++r) {
                const ColumnRun& run = strip.runs[r];
#if SEGUE_HAS_X86_VECTOR_FORMS
                if (run.kind == ColumnKind::Scaled && rows == kRowsTogether) {
                    drawScaledRunAvx512<Pixel, kRowsTogether>(workRows, run, strip, sourceRows, dy, height, fill);
                    continue;
                }
#endif
                for (int32_t k = 0; k < rows; ++k) {
                    drawRunInRow<Pixel>(workRows[k], run, strip, sourceRows, y + k, wrappingAdd(dy, k), fill);
                }
            }
        }
    }

    // One row of one run of columns.
    template <class Pixel>
    void drawRunInRow(uint8_t* workRow, const ColumnRun& run, const StripPlan& strip, const uint8_t* const* sourceRows,
                      int32_t y, int32_t dy, Pixel fill) const {
        const auto height = static_cast<int32_t>(strip.height);
        switch (run.kind) {
            case ColumnKind::Filled:
                // Every bit of the fill is set, or every bit clear: its bytes are all alike.
                std::memset(workRow + static_cast<size_t>(run.first) * sizeof(Pixel), fillAllBitsSet ? 0xFF : 0x00,
                            static_cast<size_t>(run.end - run.first) * sizeof(Pixel));
                break;
            case ColumnKind::Scaled:
#if SEGUE_HAS_X86_VECTOR_FORMS
                if (strip.form == Form::Avx512) {
                    drawScaledRunAvx512<Pixel, 1>(&workRow, run, strip, sourceRows, dy, height, fill);
                    break;
                }
                if (strip.form == Form::Avx2) {
                    drawScaledRunAvx2<Pixel>(workRow, run, strip, sourceRows, dy, height, fill);
                    break;
                }
#endif
                drawScaledRun<Pixel>(workRow, run, strip, sourceRows, dy, height, fill);
                break;
            case ColumnKind::Wide:
                for (int32_t i = run.first; i < run.end; ++i) {
                    const int32_t srcY = sourceRow(y, static_cast<float>(strip.rowScale[i]));
                    const Pixel value =
                        (srcY >= 0 && srcY < height) ? loadPixel<Pixel>(sourceRows[srcY], strip.sourceColumn[i]) : fill;
                    storePixel<Pixel>(workRow, i, value);
                }
                break;
        }
    }

    // A big picture does not stay in the caches from frame to frame, and the rows of a
    // strip read the source along a slant the hardware cannot foresee: ask for the source
    // of a row a little further down while this one is drawn.
    template <class Pixel>
    void fetchRowsAhead(const ColumnRun& run, const StripPlan& strip, const uint8_t* const* sourceRows, int32_t dy,
                        int32_t height) const {
        if (!strip.fetchAhead || dy >= strip.lastRowOffset - kPrefetchRowsAhead) return;
        const auto centreRow = static_cast<int32_t>(cy);
        const double aheadOffset = static_cast<double>(dy + kPrefetchRowsAhead);
        for (int32_t i = run.first; i < run.end; i += kPrefetchColumnStep) {
            const int32_t srcY = wrappingAdd(static_cast<int32_t>(aheadOffset * strip.rowScale[i]), centreRow);
            if (static_cast<uint32_t>(srcY) < static_cast<uint32_t>(height)) {
                __builtin_prefetch(sourceRows[srcY] + static_cast<size_t>(strip.sourceColumn[i]) * sizeof(Pixel));
            }
        }
    }

    // Columns first .. end - 1 of a Scaled run, one at a time.
    template <class Pixel>
    void drawScaledColumns(uint8_t* workRow, int32_t first, int32_t end, const StripPlan& strip,
                           const uint8_t* const* sourceRows, int32_t dy, int32_t height, Pixel fill) const {
        const auto centreRow = static_cast<int32_t>(cy);
        const double rowOffset = static_cast<double>(dy);
        // The source rows first, apart from the gather, so that the products and
        // conversions of neighbouring columns run side by side.
        int32_t sourceRowOf[kStripColumns];
        for (int32_t i = first; i < end; ++i) {
            sourceRowOf[i] = wrappingAdd(static_cast<int32_t>(rowOffset * strip.rowScale[i]), centreRow);
        }
        for (int32_t i = first; i < end; ++i) {
            const int32_t srcY = sourceRowOf[i];
            const Pixel value = static_cast<uint32_t>(srcY) < static_cast<uint32_t>(height)
                                    ? loadPixel<Pixel>(sourceRows[srcY], strip.sourceColumn[i])
                                    : fill;
            storePixel<Pixel>(workRow, i, value);
        }
    }

    template <class Pixel>
    void drawScaledRun(uint8_t* workRow, const ColumnRun& run, const StripPlan& strip,
                       const uint8_t* const* sourceRows, int32_t dy, int32_t height, Pixel fill) const {
        fetchRowsAhead<Pixel>(run, strip, sourceRows, dy, height);
        drawScaledColumns<Pixel>(workRow, run.first, run.end, strip, sourceRows, dy, height, fill);
    }

    // The AVX2 form finds each pixel at a 32-bit offset from the picture's first byte.
    static bool vectorFormFits(const EffectContext& context) {
        constexpr uint64_t kLargestOffset = 0x7FFFFFFF;
        return uint64_t{context.stride} * context.height <= kLargestOffset;
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    // What the AVX2 form shares across a run.
    struct VectorRow {
        __m256d rowOffset;     // y - cy
        __m256i centreRow;     // cy
        __m256i heightBiased;  // height, for an unsigned test through a signed compare
        __m256i stride;
    };

    static constexpr int32_t kVectorColumns = 16;

    // Where in the picture columns i .. i + 7 read, as byte offsets: the same products and
    // truncations as drawScaledColumns (every product lies inside the 32-bit range). A
    // column whose source row lies off the picture reads offset 0 and is marked in the
    // result's bits, so that its pixel can take the fill instead.
    __attribute__((target("avx2"))) static uint32_t sourceOffsetsOfEight(const VectorRow& row, const StripPlan& strip,
                                                                         int32_t i, int32_t* offsets) {
        const __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(row.rowOffset, _mm256_loadu_pd(&strip.rowScale[i])));
        const __m128i high = _mm256_cvttpd_epi32(_mm256_mul_pd(row.rowOffset, _mm256_loadu_pd(&strip.rowScale[i + 4])));
        const __m256i sourceRow = _mm256_add_epi32(_mm256_set_m128i(high, low), row.centreRow);
        const __m256i signBit = _mm256_set1_epi32(INT32_MIN);
        const __m256i onPicture = _mm256_cmpgt_epi32(row.heightBiased, _mm256_xor_si256(sourceRow, signBit));
        const __m256i offset =
            _mm256_add_epi32(_mm256_mullo_epi32(sourceRow, row.stride),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&strip.columnByte[i])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets), _mm256_and_si256(offset, onPicture));
        return ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(onPicture))) & 0xFFu;
    }

    // Sixteen columns at a time: their offsets worked out side by side, then plain loads
    // and stores, which this kind of processor runs faster than its gather instruction.
    template <class Pixel>
    __attribute__((target("avx2"))) void drawScaledRunAvx2(uint8_t* workRow, const ColumnRun& run,
                                                             const StripPlan& strip, const uint8_t* const* sourceRows,
                                                             int32_t dy, int32_t height, Pixel fill) const {
        fetchRowsAhead<Pixel>(run, strip, sourceRows, dy, height);
        drawScaledSpanAvx2<Pixel>(workRow, run.first, run.end, strip, sourceRows, dy, height, fill);
    }

    // Columns first .. end - 1 of a Scaled run.
    template <class Pixel>
    __attribute__((target("avx2"))) void drawScaledSpanAvx2(uint8_t* workRow, int32_t first, int32_t end,
                                                            const StripPlan& strip, const uint8_t* const* sourceRows,
                                                            int32_t dy, int32_t height, Pixel fill) const {
        const VectorRow row{_mm256_set1_pd(static_cast<double>(dy)), _mm256_set1_epi32(static_cast<int32_t>(cy)),
                            _mm256_set1_epi32(height ^ INT32_MIN), _mm256_set1_epi32(static_cast<int32_t>(strip.stride))};
        const uint8_t* sourceBase = sourceRows[0];
        int32_t i = first;
        for (; i + kVectorColumns <= end; i += kVectorColumns) {
            alignas(32) int32_t offsets[kVectorColumns];
            uint32_t offPicture = sourceOffsetsOfEight(row, strip, i, offsets);
            offPicture |= sourceOffsetsOfEight(row, strip, i + 8, offsets + 8) << 8;
            uint8_t* out = workRow + static_cast<size_t>(i) * sizeof(Pixel);
            for (int32_t k = 0; k < kVectorColumns; ++k) {
                storePixel<Pixel>(out, k, loadPixel<Pixel>(sourceBase + static_cast<uint32_t>(offsets[k]), 0));
            }
            for (; offPicture != 0; offPicture &= offPicture - 1) storePixel<Pixel>(out, __builtin_ctz(offPicture), fill);
        }
        drawScaledColumns<Pixel>(workRow, i, end, strip, sourceRows, dy, height, fill);
    }

// g++ 12 takes the undefined lanes its AVX-512 intrinsics start from for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    // The AVX-512 form takes a group of columns (32 of 16 bits, 16 of 32 bits: one
    // register) at a time, in kRows neighbouring rows at once. Neighbouring columns mostly
    // read the same source row, and their source columns lie close together: for each
    // source row the group reads, the window of that row is loaded once and its pixels put
    // in place with one permute, for all those rows. Only windows that reach past the
    // row's last pixel are loaded masked, so nothing past the row's end is read. A group
    // whose columns lie too far apart, or read too many rows, takes the AVX2 form.
    template <class Pixel, int32_t kRows>
    __attribute__((target("avx512f,avx512bw"))) void drawScaledRunAvx512(uint8_t* const* workRows,
                                                                        const ColumnRun& run,
                                                                        const StripPlan& strip,
                                                                        const uint8_t* const* sourceRows, int32_t dy,
                                                                        int32_t height, Pixel fill) const {
        constexpr int32_t kGroupColumns = 64 / static_cast<int32_t>(sizeof(Pixel));
        GroupRows rows{{}, static_cast<int32_t>(cy), height};
        for (int32_t k = 0; k < kRows; ++k) {
            fetchRowsAhead<Pixel>(run, strip, sourceRows, wrappingAdd(dy, k), height);
            rows.rowOffset[k] = static_cast<double>(wrappingAdd(dy, k));
        }
        int32_t i = run.first;
        for (; i + kGroupColumns <= run.end; i += kGroupColumns) {
            if (strip.windowStart[i] != kNoWindow &&
                drawGroupAvx512<Pixel, kRows>(workRows, i, strip, rows, fill, PlacesIn::Plan)) {
                continue;
            }
            for (int32_t k = 0; k < kRows; ++k) {
                drawScaledSpanAvx2<Pixel>(workRows[k], i, i + kGroupColumns, strip, sourceRows, wrappingAdd(dy, k), height,
                                          fill);
            }
        }
        if (i == run.end) return;
        // The run's last group overlaps the one before it, whose columns it draws again, alike.
        const int32_t lastGroup = run.end - kGroupColumns;
        if (lastGroup > run.first && strip.windowStart[lastGroup] != kNoWindow &&
            drawGroupAvx512<Pixel, kRows>(workRows, lastGroup, strip, rows, fill, PlacesIn::SourceColumns)) {
            return;
        }
        for (int32_t k = 0; k < kRows; ++k) {
            drawScaledSpanAvx2<Pixel>(workRows[k], i, run.end, strip, sourceRows, wrappingAdd(dy, k), height, fill);
        }
    }

    // What the groups of the rows drawn together (one, or kRowsTogether) share.
    struct GroupRows {
        double rowOffset[kRowsTogether];  // y - cy
        int32_t centreRow;
        int32_t height;
    };

    // Most source rows one row of a group reads before the AVX2 form is quicker; the rows
    // drawn together read up to one more for each further row.
    static constexpr int32_t kMostRowsPerGroup = 24;

    // The source rows of sixteen columns: the same products and truncations as
    // drawScaledColumns (every product lies inside the 32-bit range).
    __attribute__((target("avx512f,avx512bw"))) static __m512i sourceRowsOfSixteen(double rowOffsetValue,
                                                                                  int32_t centreRow,
                                                                                  const double* scale) {
        const __m512d rowOffset = _mm512_set1_pd(rowOffsetValue);
        const __m256i low = _mm512_cvttpd_epi32(_mm512_mul_pd(rowOffset, _mm512_loadu_pd(scale)));
        const __m256i high = _mm512_cvttpd_epi32(_mm512_mul_pd(rowOffset, _mm512_loadu_pd(scale + 8)));
        return _mm512_add_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1), _mm512_set1_epi32(centreRow));
    }

    // The source rows of a group's columns in one row, one lane each (as words for 16-bit
    // pixels: the frame draws no picture taller than its row tables, 16384 rows, so every
    // row of the picture fits, and rows beyond the word range saturate and match none).
    template <class Pixel>
    __attribute__((target("avx512f,avx512bw"))) static __m512i groupSourceRows(double rowOffset, int32_t centreRow,
                                                                              const double* scale) {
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

    template <class Pixel, int32_t kRows>
    __attribute__((target("avx512f,avx512bw"), always_inline)) bool drawGroupAvx512(uint8_t* const* workRows, int32_t i,
                                                                    const StripPlan& strip, const GroupRows& rows,
                                                                    Pixel fill, PlacesIn placesIn) const {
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
            lowest = std::min({lowest, firstRow, lastRow});
            highest = std::max({highest, firstRow, lastRow});
        }
        // No sum with the centre row wraps in a Scaled column.
        lowest = std::max(lowest + rows.centreRow, 0);
        highest = std::min(highest + rows.centreRow, rows.height - 1);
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
        constexpr auto kSecondHalf = static_cast<uint32_t>((uint64_t{1} << kGroupColumns) - (uint64_t{1} << (kGroupColumns / 2)));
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

    // Where each column of the group at i finds its pixel in its window (of its half, when
    // the halves read windows of their own): one lane each.
    template <class Pixel>
    __attribute__((target("avx512f,avx512bw"))) static __m512i placesInWindows(const StripPlan& strip, int32_t i,
                                                                              PlacesIn placesIn) {
        if (placesIn == PlacesIn::Plan) {
            return sizeof(Pixel) == 2 ? _mm512_loadu_si512(&strip.windowPlace16[i])
                                      : _mm512_loadu_si512(&strip.windowPlace32[i]);
        }
        const __m512i firstHalf = _mm512_sub_epi32(_mm512_loadu_si512(&strip.sourceColumn[i]),
                                                   _mm512_set1_epi32(strip.windowStart[i]));
        if constexpr (sizeof(Pixel) == 4) {
            return firstHalf;
        } else {
            const int32_t secondStart = strip.secondHalfWindowStart[i] != kNoWindow ? strip.secondHalfWindowStart[i]
                                                                                    : strip.windowStart[i];
            const __m512i secondHalf = _mm512_sub_epi32(_mm512_loadu_si512(&strip.sourceColumn[i + 16]),
                                                        _mm512_set1_epi32(secondStart));
            return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi32_epi16(firstHalf)),
                                      _mm512_cvtepi32_epi16(secondHalf), 1);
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
        uint32_t firstHalf;   // the window's pixels on the row, of each register
        uint32_t secondHalf;
        bool onRow;           // the whole window lies on the row
        bool twoRegisters;

        __attribute__((target("avx512f,avx512bw"))) GroupWindow(const StripPlan& strip, int32_t i, int32_t start,
                                                                int32_t lowest, __m512i placeInWindow)
            : firstRow(strip.sourceBase + static_cast<size_t>(lowest) * strip.stride +
                       static_cast<size_t>(start) * sizeof(Pixel)),
              place(placeInWindow),
              firstHalf(pixelMask32(strip.width - start)),
              secondHalf(pixelMask32(strip.width - start - kGroupColumns)),
              onRow(strip.width - start >= 2 * kGroupColumns),
              twoRegisters(strip.windowInTwoRegisters[i]) {}

        // The group's pixels as source row `lowest + rowsDown` gives them.
        __attribute__((target("avx512f,avx512bw"))) __m512i placedPixels(int32_t rowsDown, uint32_t stride) const {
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

    // Lanes the mask picks from `picked`, the others from `kept`.
    template <class Pixel>
    __attribute__((target("avx512f,avx512bw"))) static __m512i blendLanes(uint32_t mask, __m512i kept, __m512i picked) {
        if constexpr (sizeof(Pixel) == 2) {
            return _mm512_mask_mov_epi16(kept, mask, picked);
        } else {
            return _mm512_mask_mov_epi32(kept, static_cast<__mmask16>(mask), picked);
        }
    }

    // The lanes whose source row is `row` take their pixel from `placed`.
    template <class Pixel>
    __attribute__((target("avx512f,avx512bw"))) static __m512i takeRowLanes(__m512i pixels, __m512i sourceRows,
                                                                           int32_t row, __m512i placed) {
        if constexpr (sizeof(Pixel) == 2) {
            return _mm512_mask_mov_epi16(pixels, _mm512_cmpeq_epi16_mask(sourceRows, _mm512_set1_epi16(static_cast<int16_t>(row))),
                                         placed);
        } else {
            return _mm512_mask_mov_epi32(pixels, _mm512_cmpeq_epi32_mask(sourceRows, _mm512_set1_epi32(row)), placed);
        }
    }

    // The pixels the mask picks, of one register; the others read as zero, unread.
    template <class Pixel>
    __attribute__((target("avx512f,avx512bw"))) static __m512i maskedLoad(uint32_t mask, const uint8_t* from) {
        if constexpr (sizeof(Pixel) == 2) {
            return _mm512_maskz_loadu_epi16(mask, from);
        } else {
            return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(mask), from);
        }
    }

#pragma GCC diagnostic pop

    // The lowest `count` bits set, of 32 (all of them from 32 on, none below 1).
    static uint32_t pixelMask32(int32_t count) {
        if (count <= 0) return 0;
        if (count >= 32) return UINT32_MAX;
        return (uint32_t{1} << count) - 1;
    }
#endif

public:
    // The plan of the strip being drawn, made by prepare, once per call. Public only so that
    // the transition stays an aggregate that the plug-ins build with designated initialisers.
    std::unique_ptr<StripPlan> plan_{};
};

}  // namespace segue
