#pragma once

// Where the ripple's pixels sample, written once for one pixel or a register of them: the
// plain row sampler (ripple/ripple_row_sampler.h), the AVX2 steps and the SIMD128 form take
// their arithmetic from here, and keep to themselves only how their lanes are loaded,
// converted to integers and reordered. Doubles and Ints are plain numbers or the
// compilers' vector types. Everything here is local to the file that includes it, so that
// a file built with other instruction-set flags gets its own copy.

#include <cstdint>

namespace segue::ripple {
namespace {

// A pixel's column or row, pushed by its move: the moves are of |dx| and |dy|, so left of
// the centre and above it they push the other way. Subtracting a move is adding its
// negation, bit for bit, so every form gives the sums of the plain steps.
template <bool kAgainst, class Doubles>
[[gnu::always_inline]] inline Doubles pushedBy(Doubles coordinate, Doubles move) {
    if constexpr (kAgainst) {
        return coordinate - move;
    } else {
        return move + coordinate;
    }
}

// A sample's converted coordinate brought onto the surface, 0 .. last, lane by lane.
template <class Ints>
[[gnu::always_inline]] inline Ints onSurface(Ints v, Ints last) {
    const Ints zero = v - v;
    const Ints atLeastZero = v < zero ? zero : v;
    return atLeastZero > last ? last : atLeastZero;
}

// A sample's byte offset in the pictures.
template <class Pixel, class Ints>
[[gnu::always_inline]] inline Ints sampleOffset(Ints sx, Ints sy, Ints stride) {
    constexpr int kPixelShift = sizeof(Pixel) == sizeof(uint32_t) ? 2 : 1;
    return sy * stride + (sx << kPixelShift);
}

}  // namespace
}  // namespace segue::ripple
