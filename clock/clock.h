#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>

#include "common/conversion.h"
#include "common/effect_context.h"
#include "common/frame_share.h"
#include "common/math.h"
#include "common/pixels.h"
#include "clock/clock_params.h"

namespace segue {

// The clock hand: from 12 o'clock a hand turns once clockwise about the centre and
// uncovers the incoming picture behind it. Every pixel written is the incoming pixel at
// the same position, so the work surface only ever accumulates the incoming picture.
//
// Quarter 1 copies the whole sector from 12 o'clock to the hand again in every frame.
// Quarters 2 to 4 copy the wedge between the previous frame's hand and this one; when the
// previous frame lay in the quarter just before, the same formulas also take in the rest
// of that quarter (the catch-up).
struct ClockTransition {
    // What it is asked for, and the parameters that say it (the library's table is made from them).
    using Params = ClockParams;
    static constexpr const auto& kParameters = kClockParameters;
    static constexpr bool kUsesRowTables = true;
    static constexpr bool kPresentsAfterFinalCopy = true;
    // A frame copies only what the hand swept since the frame before: see renderFrameAlone.
    static constexpr bool kFramesStandAlone = false;
    // Both slightly short of 2 pi and pi / 2: at each quarter limit the hand stands a
    // hair before the exact clock position, which fixes the sign of its tangent there.
    static constexpr double kFullTurn = 6.283184;
    static constexpr double kQuarterTurn = 1.570796;

    // How long pieces of rows are copied, chosen once per call (common/pixels.h).
    VectorForm form = chosenVectorForm();

    // What this call was asked for.
    ClockParams params{};

    // The hand angle of the previous frame; 0, not the starting angle, before the first.
    double prevHandAngle = 0.0;

    uint32_t duration(const EffectContext&) const { return params.durationMs; }

    // A CGEffect call's packed parameters.
    void prepare(const EffectContext& context) {
        prepare(context, ClockParams::unpack(context.param1, context.param2));
    }

    void prepare(const EffectContext&, const ClockParams& asked) {
        params = asked;
        prevHandAngle = 0.0;
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) {
        renderFrameShare<Pixel>(context, elapsedMs, kWholeFrame);
        endFrame(context, elapsedMs);
    }

    // The wedge between the previous hand and this one, in the share's band of rows:
    // every share walks the wedge's lines and copies the pixels of its own rows.
    template <class Pixel>
    void renderFrameShare(const EffectContext& context, uint32_t elapsedMs, FrameShare share) const {
        const Hand hand = handAt(context, elapsedMs, tangent(prevHandAngle));
        const ShareRange rows = shareRows(context.height, share);
        copyWedge(RowsOfBand<IncomingPixels<Pixel>>{IncomingPixels<Pixel>{context, form}, rows}, hand);
    }

    // After every share of the frame at elapsedMs: its hand is the next frame's previous one.
    void endFrame(const EffectContext& context, uint32_t elapsedMs) {
        prevHandAngle = handAt(context, elapsedMs, 0.0).handAngle;
    }

    // 64 MiB of marks: a picture of 2^29 pixels.
    static constexpr size_t kMaxMarkWords = size_t{1} << 23;

    // The preparation of the frames on their own, a step apart from prepare: a plug-in's
    // call never draws them, so only whoever does reserves their marks, one bit a pixel
    // of the context's size. False, with none held, past kMaxMarkWords or when the memory
    // cannot be had; those frames then copy the outgoing picture and the incoming pixels
    // over it, most pixels twice.
    bool reserveAloneMarks(const EffectContext& context) {
        markWords_.reset();
        marks_ = CopyMarks{};
        const size_t wordsPerRow = CopyMarks::wordsPerRowFor(context.width);
        if (context.height != 0 && wordsPerRow > kMaxMarkWords / context.height) return false;
        markWords_.reset(new (std::nothrow) uint64_t[std::max<size_t>(1, wordsPerRow * context.height)]);
        if (!markWords_) return false;
        marks_ = CopyMarks{markWords_.get(), wordsPerRow, context.height};
        return true;
    }

    // Whether the frames on their own draw from marks (else most pixels twice).
    bool holdsAloneMarks() const { return markWords_ != nullptr; }

    // Every pixel of the work surface as the frames at every millisecond 0 .. elapsedMs,
    // drawn in turn by renderFrame, leave a work surface that held the outgoing picture;
    // the angle carried from frame to frame is left as it is. With marks, each pixel is
    // written once: the pixels those frames copy are marked first, then each row is
    // copied run by run from the incoming or the outgoing picture.
    template <class Pixel>
    void renderFrameAlone(const EffectContext& context, uint32_t elapsedMs) const {
        // Before the first frame renderFrame's previous hand stands at angle 0.
        const double tanBefore = tangent(0.0);
        if (!marksFit(context)) {
            copyOutgoingIntoWork(context);
            forEachJoinedWedge(context, 0, elapsedMs, tanBefore, [&](const Hand& wedge) {
                copyWedge(IncomingPixels<Pixel>{context, form}, wedge);
            });
            return;
        }
        const CopyMarks& marks = marks_;
        std::memset(marks.words, 0, marks.wordsPerRow * context.height * sizeof(uint64_t));
        forEachJoinedWedge(context, 0, elapsedMs, tanBefore, [&](const Hand& wedge) { copyWedge(marks, wedge); });
        for (uint32_t y = 0; y < context.height; ++y) {
            const uint64_t* row = marks.words + size_t{y} * marks.wordsPerRow;
            for (size_t x = 0; x < context.width;) {
                const size_t end = CopyMarks::runEnd(row, x, context.width);
                const uint8_t* source = CopyMarks::marked(row, x) ? context.toRows[y] : context.fromRows[y];
                copyPixels<Pixel>(form, context.workRows[y], static_cast<int32_t>(x), source, static_cast<int32_t>(x),
                                  static_cast<int32_t>(end - x));
                x = end;
            }
        }
    }

    // The frames at every millisecond firstMs .. lastMs, as renderFrame draws them in turn
    // after a frame whose hand had the tangent tanBefore, joined; over what the work
    // surface holds.
    template <class Pixel>
    void renderFramesBetween(const EffectContext& context, uint32_t firstMs, uint32_t lastMs, double tanBefore) const {
        forEachJoinedWedge(context, firstMs, lastMs, tanBefore, [&](const Hand& wedge) {
            copyWedge(IncomingPixels<Pixel>{context, form}, wedge);
        });
    }

private:
    // Room for one mark a pixel, rows of whole 64-bit words; what a frame on its own
    // works out before it writes a pixel.
    struct CopyMarks {
        uint64_t* words = nullptr;
        size_t wordsPerRow = 0;
        uint32_t rows = 0;

        static size_t wordsPerRowFor(uint32_t width) { return (size_t{width} + 63) / 64; }
        // Marks pixels first .. first + count - 1 of row y.
        void run(int32_t y, int32_t first, int32_t count) const {
            uint64_t* row = words + static_cast<size_t>(y) * wordsPerRow;
            size_t x = static_cast<size_t>(first);
            const size_t end = x + static_cast<size_t>(count);
            while (x < end) {
                const size_t bit = x % 64;
                const size_t bits = std::min<size_t>(64 - bit, end - x);
                const uint64_t mask = (bits == 64 ? ~uint64_t{0} : ((uint64_t{1} << bits) - 1)) << bit;
                row[x / 64] |= mask;
                x += bits;
            }
        }
        // Whether pixel x of a row is marked, and where the run of pixels alike ends.
        static bool marked(const uint64_t* row, size_t x) { return ((row[x / 64] >> (x % 64)) & 1) != 0; }
        static size_t runEnd(const uint64_t* row, size_t x, size_t width) {
            // Turns the bits unlike pixel x's into ones.
            const uint64_t flip = marked(row, x) ? ~uint64_t{0} : 0;
            size_t word = x / 64;
            uint64_t bits = (row[word] ^ flip) >> (x % 64);
            if (bits != 0) return std::min(width, x + static_cast<size_t>(__builtin_ctzll(bits)));
            for (++word; word * 64 < width; ++word) {
                bits = row[word] ^ flip;
                if (bits != 0) return std::min(width, word * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
            }
            return width;
        }
    };

    // The marks reserveAloneMarks had, and where they lie.
    std::unique_ptr<uint64_t[]> markWords_;
    CopyMarks marks_;

    // Marks reserved for a smaller picture would be overrun: such a frame goes without.
    bool marksFit(const EffectContext& context) const {
        return markWords_ != nullptr && marks_.wordsPerRow >= CopyMarks::wordsPerRowFor(context.width) &&
               marks_.rows >= context.height;
    }

    // Where a frame's copies go: the incoming pixels into the work surface.
    template <class Pixel>
    struct IncomingPixels {
        const EffectContext& context;
        VectorForm form;
        void run(int32_t y, int32_t first, int32_t count) const {
            copyPixels<Pixel>(form, context.workRows[y], first, context.toRows[y], first, count);
        }
    };

    // Another copier's runs that lie in a band of rows; the rest are left out.
    template <class Copier>
    struct RowsOfBand {
        Copier copier;
        ShareRange rows;
        void run(int32_t y, int32_t first, int32_t count) const {
            if (static_cast<uint32_t>(y) >= rows.first && static_cast<uint32_t>(y) < rows.end) {
                copier.run(y, first, count);
            }
        }
    };

    // The frames at every millisecond firstMs .. lastMs, after a frame whose hand had the
    // tangent tanBefore, as wedges whose copies together copy what the frames' copies do.
    // Every frame only copies incoming pixels, so the union of what they copy is all that
    // counts. Within one quarter consecutive frames join end to end into the one wedge
    // from the hand before the first of them to the last, wherever every line's end moves
    // one way from frame to frame (stepJoins); a frame where that fails, as where offsets
    // wrap past 32 bits next to a quarter limit, is a wedge by itself. One tangent per
    // millisecond.
    template <class Visit>
    void forEachJoinedWedge(const EffectContext& context, uint32_t firstMs, uint32_t lastMs, double tanBefore,
                            Visit&& visit) const {
        Hand joined{};  // frames joined so far, as one wedge
        bool joining = false;
        int joinedQuarter = 0;
        for (uint32_t ms = firstMs;; ++ms) {
            const Hand hand = handAt(context, ms, tanBefore);
            const int quarter = quarterOf(hand.sweepFraction);
            const bool joins = stepJoins(hand, quarter);
            if (joining && joins && quarter == joinedQuarter) {
                joined.sweepFraction = hand.sweepFraction;
                joined.tanHand = hand.tanHand;
            } else {
                if (joining) visit(joined);
                joined = hand;
                joinedQuarter = quarter;
                joining = joins;
                if (!joins) visit(hand);
            }
            tanBefore = hand.tanHand;
            if (ms == lastMs) break;
        }
        if (joining) visit(joined);
    }

    // What one frame works with, all taken before any line is walked.
    struct Hand {
        int32_t width;   // W, as a signed number
        int32_t height;  // H, as a signed number
        int32_t centreX;
        int32_t centreY;
        double sweepFraction;
        double handAngle;
        double tanHand;
        double tanPrevHand;
    };

    Hand handAt(const EffectContext& context, uint32_t elapsedMs, double tanPrevHand) const {
        Hand hand{};
        hand.width = static_cast<int32_t>(context.width);
        hand.height = static_cast<int32_t>(context.height);
        hand.centreX = static_cast<int32_t>(context.width >> 1);
        hand.centreY = static_cast<int32_t>(context.height >> 1);
        hand.sweepFraction = static_cast<double>(elapsedMs) / static_cast<double>(params.durationMs);
        const double turned = hand.sweepFraction * kFullTurn;
        hand.handAngle = turned + kQuarterTurn;
        hand.tanHand = tangent(hand.handAngle);
        hand.tanPrevHand = tanPrevHand;
        return hand;
    }

    // 0 to 3: the quarter of the turn that a frame's hand lies in.
    static int quarterOf(double sweepFraction) {
        if (sweepFraction < 0.25) return 0;
        if (sweepFraction < 0.5) return 1;
        if (sweepFraction < 0.75) return 2;
        return 3;
    }

    // One frame's copy: the quarter of its hand decides which lines it walks.
    template <class Copier>
    static void copyWedge(const Copier& copier, const Hand& hand) {
        switch (quarterOf(hand.sweepFraction)) {
            case 0: copyFirstQuarter(copier, hand); break;
            case 1: copySecondQuarter(copier, hand); break;
            case 2: copyThirdQuarter(copier, hand); break;
            default: copyFourthQuarter(copier, hand); break;
        }
    }

    // Whether a frame's lines end one way from the previous hand to this one in its
    // quarter's formulas, so that its wedge joins the one before it end to end. The ends
    // are the centre plus a line's distance from it times the tangent (quarters 2 and 4)
    // or divided by it (quarters 1 and 3): they move one way when the tangent has not
    // fallen, has kept its sign where it divides, and no offset nears 2^30. The centre
    // lies below 2^29 (a row of pixels holds at most 2^31 bytes), so then no conversion
    // or sum wraps.
    static bool stepJoins(const Hand& hand, int quarter) {
        const double before = hand.tanPrevHand;
        const double now = hand.tanHand;
        if (!(before <= now)) return false;
        const bool divides = quarter == 0 || quarter == 2;
        if (divides && !((before > 0.0 && now > 0.0) || (before < 0.0 && now < 0.0))) return false;
        const double longest = longestLine(hand, quarter);
        return offsetStaysSmall(longest, before, divides) && offsetStaysSmall(longest, now, divides);
    }

    // The largest distance from the centre of a line that the quarter walks.
    static double longestLine(const Hand& hand, int quarter) {
        switch (quarter) {
            case 0: return hand.centreY;
            case 1: return std::max(0, hand.width - 1 - hand.centreX);
            case 2: return std::max(0, hand.height - 1 - hand.centreY);
            default: return hand.centreX;
        }
    }

    static bool offsetStaysSmall(double longest, double tanAngle, bool divides) {
        constexpr double kSmallOffset = 1073741824.0;  // 2^30
        const double magnitude = divides ? longest / std::fabs(tanAngle) : longest * std::fabs(tanAngle);
        return magnitude < kSmallOffset;
    }

    // dx * tangent and dy / tangent, truncated; a quotient by a zero tangent (the
    // previous hand before the first frame) is not finite and truncates to 0.
    static int32_t offsetAlong(int32_t d, double tanAngle) { return truncToInt32(static_cast<double>(d) * tanAngle); }
    static int32_t offsetAcross(int32_t d, double tanAngle) { return truncToInt32(static_cast<double>(d) / tanAngle); }

    // Columns first .. last (both included) of row y; nothing when last < first.
    template <class Copier>
    static void copyRowSpan(const Copier& copier, int32_t y, int32_t first, int32_t last) {
        if (last < first) return;
        copier.run(y, first, last - first + 1);
    }

    // Rows first .. last (both included) of column x; nothing when last < first.
    template <class Copier>
    static void copyColumnSpan(const Copier& copier, int32_t x, int64_t first, int64_t last) {
        for (int64_t y = first; y <= last; ++y) {
            copier.run(static_cast<int32_t>(y), x, 1);
        }
    }

    // The spans of up to kStripColumns neighbouring columns: column firstColumn + i gets
    // rows first[i] .. last[i], both included, none when first[i] > last[i].
    static constexpr int32_t kStripColumns = 1024;
    struct ColumnSpans {
        int32_t firstColumn = 0;
        int32_t count = 0;
        int64_t first[kStripColumns];
        int64_t last[kStripColumns];
    };

    enum class Trend { Rising, Falling, Neither };

    static Trend trendOf(const int64_t* values, int32_t count) {
        bool rising = true;
        bool falling = true;
        for (int32_t i = 1; i < count; ++i) {
            rising = rising && values[i - 1] <= values[i];
            falling = falling && values[i - 1] >= values[i];
        }
        return rising ? Trend::Rising : (falling ? Trend::Falling : Trend::Neither);
    }

    // Copies the pixels of the spans. Walking down the columns, every pixel lies in
    // another row, and with a power-of-two pitch all of a column falls into the same few
    // cache sets. When the starts and the ends of the spans each run one way across the
    // columns (as they do unless a product wrapped), the columns a row takes form one run:
    // the rows are copied instead, run by run, with the same pixels.
    template <class Copier>
    static void copyColumnSpans(const Copier& copier, const ColumnSpans& spans) {
        const int32_t n = spans.count;
        if (n == 0) return;
        const Trend firstTrend = trendOf(spans.first, n);
        const Trend lastTrend = trendOf(spans.last, n);
        if (firstTrend == Trend::Neither || lastTrend == Trend::Neither) {
            for (int32_t i = 0; i < n; ++i) {
                copyColumnSpan(copier, spans.firstColumn + i, spans.first[i], spans.last[i]);
            }
            return;
        }
        // Every span lies within rows 0 .. H - 1: the quarters' limits see to that.
        const int64_t top = *std::min_element(spans.first, spans.first + n);
        const int64_t bottom = *std::max_element(spans.last, spans.last + n);
        // Row y takes the columns whose span starts at or above it and ends at or below
        // it; with y growing, each bound of that run moves one way only.
        int32_t startedBegin = firstTrend == Trend::Rising ? 0 : n;  // Falling: started are begin .. n
        int32_t startedEnd = firstTrend == Trend::Rising ? 0 : n;    // Rising: started are 0 .. end
        int32_t reachingBegin = 0;                                   // Rising last: reaching are begin .. n
        int32_t reachingEnd = n;                                     // Falling last: reaching are 0 .. end
        for (int64_t y = top; y <= bottom; ++y) {
            if (firstTrend == Trend::Rising) {
                while (startedEnd < n && spans.first[startedEnd] <= y) ++startedEnd;
            } else {
                while (startedBegin > 0 && spans.first[startedBegin - 1] <= y) --startedBegin;
            }
            if (lastTrend == Trend::Rising) {
                while (reachingBegin < n && spans.last[reachingBegin] < y) ++reachingBegin;
            } else {
                while (reachingEnd > 0 && spans.last[reachingEnd - 1] < y) --reachingEnd;
            }
            const int32_t begin = std::max(firstTrend == Trend::Rising ? 0 : startedBegin, reachingBegin);
            const int32_t end = std::min(firstTrend == Trend::Rising ? startedEnd : n, reachingEnd);
            if (begin < end) {
                copier.run(static_cast<int32_t>(y), spans.firstColumn + begin, end - begin);
            }
        }
    }

    // Rows above the centre row, from the centre column to the hand.
    template <class Copier>
    static void copyFirstQuarter(const Copier& copier, const Hand& hand) {
        for (int32_t y = 0; y < hand.centreY; ++y) {
            const int32_t dy = wrappingSub(y, hand.centreY);
            int32_t xTo = wrappingAdd(hand.centreX, offsetAcross(dy, hand.tanHand));
            if (xTo >= hand.width) xTo = hand.width - 1;
            copyRowSpan(copier, y, hand.centreX, xTo);
        }
    }

    // Columns from the centre rightward, from the previous hand down to this one, the
    // hand's own row left out: consecutive frames meet without overlap.
    template <class Copier>
    static void copySecondQuarter(const Copier& copier, const Hand& hand) {
        ColumnSpans spans;
        for (int32_t first = hand.centreX; first < hand.width; first += spans.count) {
            spans.firstColumn = first;
            spans.count = std::min(kStripColumns, hand.width - first);
            for (int32_t i = 0; i < spans.count; ++i) {
                const int32_t dx = wrappingSub(first + i, hand.centreX);
                int32_t yFrom = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanPrevHand));
                int32_t yTo = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanHand));
                if (yFrom < hand.centreY) yFrom = 0;
                if (yTo > hand.height) yTo = hand.height;
                spans.first[i] = yFrom;
                spans.last[i] = int64_t{yTo} - 1;
            }
            copyColumnSpans(copier, spans);
        }
    }

    // Rows from the centre row down, from this hand rightward to the previous one.
    template <class Copier>
    static void copyThirdQuarter(const Copier& copier, const Hand& hand) {
        for (int32_t y = hand.centreY; y < hand.height; ++y) {
            const int32_t dy = wrappingSub(y, hand.centreY);
            int32_t xFrom = wrappingAdd(hand.centreX, offsetAcross(dy, hand.tanHand));
            int32_t xTo = wrappingAdd(hand.centreX, offsetAcross(dy, hand.tanPrevHand));
            if (xFrom < 0) xFrom = 0;
            if (xTo >= hand.width) xTo = hand.width - 1;
            copyRowSpan(copier, y, xFrom, xTo);
        }
    }

    // Columns left of the centre, from this hand down to the previous one.
    template <class Copier>
    static void copyFourthQuarter(const Copier& copier, const Hand& hand) {
        ColumnSpans spans;
        for (int32_t first = 0; first < hand.centreX; first += spans.count) {
            spans.firstColumn = first;
            spans.count = std::min(kStripColumns, hand.centreX - first);
            for (int32_t i = 0; i < spans.count; ++i) {
                const int32_t dx = wrappingSub(first + i, hand.centreX);
                int32_t yFrom = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanHand));
                int32_t yTo = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanPrevHand));
                if (yFrom < 0) yFrom = 0;
                if (yTo >= hand.height) yTo = hand.height - 1;
                spans.first[i] = yFrom;
                spans.last[i] = yTo;
            }
            copyColumnSpans(copier, spans);
        }
    }
};

}  // namespace segue
