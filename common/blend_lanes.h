#pragma once

// How a pixel of the outgoing picture f blends into the incoming picture g with the weight
// c (out of 256) of g, written once for one pixel or a register of them: the plain steps
// (common/pixel_blend.h) and every form of the ripple and the fades (the AVX2 and AVX-512
// steps, the SIMD128 forms) take their arithmetic from here, and keep to themselves only
// how their lanes are loaded, widened, narrowed and stored. Lanes is a plain integer or one of the compilers' vector
// types; the weights come in Lanes too, one in every lane. Everything here is local to the
// file that includes it, so that a file built with other instruction-set flags gets its
// own copy.

#include <cstdint>

namespace segue {
namespace {

// The compilers' vector types of 16-bit lanes that the forms blend in.
typedef uint16_t SixteenBitLanes8 __attribute__((vector_size(16)));
typedef uint16_t SixteenBitLanes16 __attribute__((vector_size(32)));
typedef uint16_t SixteenBitLanes32 __attribute__((vector_size(64)));

// RGB565 words: each field's weighted mean, truncated, back in its own field. No weighted
// field passes 31 * 256 or 63 * 256 and the shifted fields never overlap, so 16-bit lanes
// give what wider arithmetic gives.
template <class Lanes>
[[gnu::always_inline]] inline Lanes blendRgb565(Lanes f, Lanes g, Lanes toWeight, Lanes fromWeight) {
    const Lanes red = (g >> 11) * toWeight + (f >> 11) * fromWeight;
    const Lanes green = ((g >> 5) & 0x3F) * toWeight + ((f >> 5) & 0x3F) * fromWeight;
    const Lanes blue = (g & 0x1F) * toWeight + (f & 0x1F) * fromWeight;
    return ((red << 3) & 0xF800) + ((green >> 3) & 0xFFE0) + (blue >> 8);
}

// Bytes, each by itself, widened to 16 bits or more: a weighted byte stays below 65536, and
// the shift leaves its mean, truncated.
template <class Lanes>
[[gnu::always_inline]] inline Lanes blendBytes(Lanes f, Lanes g, Lanes toWeight, Lanes fromWeight) {
    return (g * toWeight + f * fromWeight) >> 8;
}

}  // namespace
}  // namespace segue
