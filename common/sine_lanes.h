#pragma once

// The sine of several arguments side by side, bit for bit what sine() of common/math.h
// gives for each. The arguments a transition meets lie between 3/4 pi and 2^19 pi/2 in
// size, where the portable sine reduces its argument by multiples of pi/2 in three
// steps at most and then sums a fixed polynomial: every lane takes the same additions
// and multiplications in the same order (never fused), each step's choices become
// selections, and a lane outside that range takes the sine itself. Written once in the
// compilers' own vector types, so that every instruction set (and the plain build) gets
// it from this source. Everything here is local to the file that includes it, so that a
// file built with other instruction-set flags gets its own copy.

#include <bit>
#include <cstdint>

#if defined(__AVX__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "common/math.h"

namespace segue {
namespace {

// The compilers' vector types of two, four and eight doubles, and of as many 64-bit words.
template <int kLanes>
struct Lanes;
template <>
struct Lanes<2> {
    typedef double Doubles __attribute__((vector_size(16)));
    typedef uint64_t Bits __attribute__((vector_size(16)));
};
template <>
struct Lanes<4> {
    typedef double Doubles __attribute__((vector_size(32)));
    typedef uint64_t Bits __attribute__((vector_size(32)));
};
template <>
struct Lanes<8> {
    typedef double Doubles __attribute__((vector_size(64)));
    typedef uint64_t Bits __attribute__((vector_size(64)));
};

template <int kLanes>
struct SineLanes {
    using Doubles = typename Lanes<kLanes>::Doubles;
    using Bits = typename Lanes<kLanes>::Bits;

    // Lanes reread as other lanes of the same size, bit for bit.
    static Bits bitsOf(Doubles v) { return (Bits)v; }
    static Doubles doublesOf(Bits v) { return (Doubles)v; }
    template <class Comparison>
    static Bits maskOf(Comparison allOrNoBits) {
        return (Bits)allOrNoBits;
    }

    static constexpr double fromBits(uint64_t bits) { return __builtin_bit_cast(double, bits); }

    // mask ? a : b, lane by lane.
    static Doubles select(Bits mask, Doubles a, Doubles b) {
        return doublesOf((bitsOf(a) & mask) | (bitsOf(b) & ~mask));
    }
    static Doubles magnitude(Doubles v) { return doublesOf(bitsOf(v) & 0x7FFFFFFFFFFFFFFFu); }
    static Doubles splat(double v) { return Doubles{} + v; }

    // The biased exponent, as a double: what the portable sine reads off a high word
    // shifted right by 20.
    static Doubles exponentOf(Doubles v) {
        const Bits exponent = (bitsOf(v) >> 52) & 0x7FFu;
        return doublesOf(exponent | bitsOf(splat(kTwo52))) - kTwo52;
    }

    static constexpr double kTwo52 = 4503599627370496.0;

    // Bounds on |x| equivalent to the portable sine's tests on its high word.
    static constexpr double kReducedSmall = fromBits(0x3FE921FC00000000u);    // high word <= 0x3FE921FB: |x| ~<= pi/4
    static constexpr double kThreeQuarterPi = fromBits(0x4002D97C00000000u);  // high word < 0x4002D97C
    static constexpr double kMediumEnd = fromBits(0x413921FC00000000u);       // high word <= 0x413921FB

    static constexpr double kHalf = 5.00000000000000000000e-01;
    static constexpr double kInvPio2 = 6.36619772367581382433e-01;
    static constexpr double kPio2_1 = 1.57079632673412561417e+00;
    static constexpr double kPio2_1t = 6.07710050650619224932e-11;
    static constexpr double kPio2_2 = 6.07710050630396597660e-11;
    static constexpr double kPio2_2t = 2.02226624879595063154e-21;
    static constexpr double kPio2_3 = 2.02226624871116645580e-21;
    static constexpr double kPio2_3t = 8.47842766036889956997e-32;

    static constexpr double kPio2 = 1.57079632679489661923e+00;  // pi/2, rounded

    // One test of the whole register where the instruction set has it, rather than a
    // move of every lane out of it.
    static bool anyLane(Bits mask) {
#if defined(__AVX512F__)
        if constexpr (kLanes == 8) return _mm512_test_epi64_mask((__m512i)mask, (__m512i)mask) != 0;
#endif
#if defined(__AVX__)
        if constexpr (kLanes == 4) return _mm256_testz_si256((__m256i)mask, (__m256i)mask) == 0;
#endif
#if defined(__wasm_simd128__)
        if constexpr (sizeof(Bits) == sizeof(v128_t)) return wasm_v128_any_true((v128_t)mask);
#endif
        uint64_t any = 0;
        for (int k = 0; k < kLanes; ++k) any |= mask[k];
        return any != 0;
    }

    // What is left of |x| after taking the nearest multiple n of pi/2 away, as a head and
    // a tail, and n.
    struct Reduced {
        Doubles head;
        Doubles tail;
        Bits multiple;
    };

    // One more step of the reduction: the multiple fn of the next, smaller part of pi/2
    // (and its tail) taken from what the last step left, r.
    struct Refined {
        Doubles r;
        Doubles w;
        Doubles head;
    };
    static Refined refine(Doubles t, Doubles fn, double pio2Part, double pio2PartTail) {
        Doubles w = fn * pio2Part;
        const Doubles r = t - w;
        w = fn * pio2PartTail - ((t - r) - w);
        return Refined{r, w, r - w};
    }

    // The medium-size reduction, for |x| from 3/4 pi up to 2^19 pi/2.
    static Reduced reduce(Doubles x) {
        const Doubles t = magnitude(x);
        // (int32)(t * 2/pi + 1/2), t * 2/pi + 1/2 lying between 1 and 2^19: adding 2^52
        // rounds it to an integer, which is one too many where it rounded up.
        const Doubles nearest = t * kInvPio2 + kHalf;
        const Doubles rounded = (nearest + kTwo52) - kTwo52;
        const Doubles fn = select(maskOf(rounded > nearest), rounded - 1.0, rounded);
        const Bits multiple = bitsOf(fn + kTwo52) - bitsOf(splat(kTwo52));

        Doubles r = t - fn * kPio2_1;
        Doubles w = fn * kPio2_1t;
        Doubles head = r - w;

        // The first step suffices where the argument's high word differs from that of its
        // multiple of pi/2 (multiples below 32: the high words of their doubles);
        // elsewhere as long as the head kept all but 16 of the argument's exponent.
        constexpr uint64_t kHighWord = 0xFFFFFFFF00000000u;
        const Bits quick = maskOf(fn < 32.0) & ~maskOf((bitsOf(t) & kHighWord) == (bitsOf(fn * kPio2) & kHighWord));
        const Doubles exponent = exponentOf(t);
        const Bits second = ~quick & maskOf(exponent - exponentOf(head) > 16.0);
        if (anyLane(second)) {
            const Refined step2 = refine(r, fn, kPio2_2, kPio2_2t);
            const Bits third = second & maskOf(exponent - exponentOf(step2.head) > 49.0);
            r = select(second, step2.r, r);
            w = select(second, step2.w, w);
            head = select(second, step2.head, head);
            if (anyLane(third)) {
                const Refined step3 = refine(step2.r, fn, kPio2_3, kPio2_3t);
                r = select(third, step3.r, r);
                w = select(third, step3.w, w);
                head = select(third, step3.head, head);
            }
        }
        const Doubles tail = (r - head) - w;

        const Bits negative = maskOf(x < 0.0);
        return Reduced{select(negative, -head, head), select(negative, -tail, tail),
                       (multiple & ~negative) | ((Bits{} - multiple) & negative)};
    }

    // sin(x + y) for |x + y| ~<= pi/4, y a tail of x.
    static Doubles sineKernel(Doubles x, Doubles y) {
        constexpr double S1 = -1.66666666666666324348e-01;
        constexpr double S2 = 8.33333333332248946124e-03;
        constexpr double S3 = -1.98412698298579493134e-04;
        constexpr double S4 = 2.75573137070700676789e-06;
        constexpr double S5 = -2.50507602534068634195e-08;
        constexpr double S6 = 1.58969099521155010221e-10;
        const Doubles z = x * x;
        const Doubles v = z * x;
        const Doubles r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
        const Doubles sum = x - ((z * (kHalf * y - v * r) - y) - v * S1);
        return select(maskOf(magnitude(x) < kTiny), x, sum);
    }

    // cos(x + y) for |x + y| ~<= pi/4, y a tail of x.
    static Doubles cosineKernel(Doubles x, Doubles y) {
        constexpr double C1 = 4.16666666666666019037e-02;
        constexpr double C2 = -1.38888888888741095749e-03;
        constexpr double C3 = 2.48015872894767294178e-05;
        constexpr double C4 = -2.75573143513906633035e-07;
        constexpr double C5 = 2.08757232129817482790e-09;
        constexpr double C6 = -1.13596475577881948265e-11;
        constexpr double kSmall = fromBits(0x3FD3333300000000u);  // high word < 0x3FD33333: |x| < 0.3
        constexpr double kLarge = fromBits(0x3FE9000100000000u);  // high word > 0x3FE90000: |x| > 0.78125
        const Doubles z = x * x;
        const Doubles r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
        const Doubles small = 1.0 - (0.5 * z - (z * r - x * y));
        // A quarter of |x|, cut to its high word, or 0.28125 for the largest.
        const Doubles quarter = doublesOf((bitsOf(x) & 0x7FFFFFFF00000000u) - 0x0020000000000000u);
        const Doubles qx = select(maskOf(magnitude(x) >= kLarge), splat(0.28125), quarter);
        const Doubles hz = 0.5 * z - qx;
        const Doubles a = 1.0 - qx;
        const Doubles other = a - (hz - (z * r - x * y));
        const Doubles sum = select(maskOf(magnitude(x) < kSmall), small, other);
        return select(maskOf(magnitude(x) < kTiny), splat(1.0), sum);
    }

    static constexpr double kTiny = fromBits(0x3E40000000000000u);  // high word < 0x3E400000: |x| < 2^-27

    // Whether every lane lies where the side-by-side steps apply.
    static Bits inMediumRange(Doubles x) {
        const Doubles t = magnitude(x);
        return maskOf(t >= kThreeQuarterPi) & maskOf(t < kMediumEnd);
    }

    static Doubles sine(Doubles x) {
        const Bits medium = inMediumRange(x);
        const Reduced reduced = reduce(select(medium, x, splat(kThreeQuarterPi)));
        const Bits quadrant = reduced.multiple & 3u;
        const Bits usesCosine = maskOf((quadrant & 1u) != 0u);
        const Bits negated = maskOf((quadrant & 2u) != 0u);
        // Neighbouring arguments mostly share their quadrant: one kernel serves them.
        Doubles value;
        if (!anyLane(usesCosine)) {
            value = sineKernel(reduced.head, reduced.tail);
        } else if (!anyLane(~usesCosine)) {
            value = cosineKernel(reduced.head, reduced.tail);
        } else {
            value =
                select(usesCosine, cosineKernel(reduced.head, reduced.tail), sineKernel(reduced.head, reduced.tail));
        }
        Doubles result = select(negated, -value, value);
        // The portable sine by its own name: an inline wrapper taken here could be kept,
        // built with a vector form's flags, for every caller.
        if (anyLane(~medium)) {
            for (int k = 0; k < kLanes; ++k) {
                if (medium[k] == 0) result[k] = segue_fdlibm_sin(x[k]);
            }
        }
        return result;
    }
};

}  // namespace
}  // namespace segue
