#pragma once

// The ripple's vector forms, as the transition sees them: a few plain functions over a
// row of the row plan's samples, each defined in the file of its instruction set
// (ripple/ripple_avx2.cpp, ripple/ripple_avx512.cpp, ripple/ripple_wasm_simd.cpp) and
// built with that file's flags.
// The transition picks one form per call and calls these only where the processor runs
// it. Each does the pixels it does in whole vectors and says where it stopped; the plain
// steps do the rest.

#include <cstdint>

#include "common/cpu_features.h"
#include "ripple/ripple_row.h"
#include "ripple/ripple_wedges.h"

#if SEGUE_HAS_X86_VECTOR_FORMS

namespace segue::ripple {

// The moves of offsets (firstAbsDx + i, absDy), i = 0 .. count - 1, all inside the disc, four at a
// time while four remain (ripple/ripple_row_moves.h); returns how many it did.
int32_t rowMovesAvx2(int32_t firstAbsDx, int32_t absDy, int32_t count, const FrameWave& wave, double* moveX,
                     double* moveY);

// The same, eight at a time while eight remain.
int32_t rowMovesAvx512(int32_t firstAbsDx, int32_t absDy, int32_t count, const FrameWave& wave, double* moveX,
                       double* moveY);

// Where pixels x .. of row y sample, as byte offsets into the pictures, eight at a time
// from x while eight remain before end, all on one side of the centre; samples[0] is
// pixel `first`'s. Returns the first pixel not done. Samples lie below 2^31.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
int32_t findSamplesAvx2(const RowSampling& sampling, int32_t y, int32_t first, int32_t x, int32_t end,
                        uint32_t* samples);

// The same, as offsets into the share's copy of a wedge of both pictures (WedgeCopy).
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
int32_t findSamplesInCopyAvx2(const RowSampling& sampling, const WedgeCopy& copy, int32_t y, int32_t first, int32_t x,
                              int32_t end, uint32_t* samples);

// count pixels of both pictures blended into `out`, eight at a time while eight remain;
// returns how many it did.
template <class Pixel>
int32_t blendSpanAvx2(uint8_t* out, const uint8_t* from, const uint8_t* to, int32_t count, int32_t c);

// The first samples' memory in a wedge's copy, asked for as prefetchFirstSamplesAvx2 does.
void prefetchFirstInCopyAvx2(const uint8_t* copy, const uint32_t* samples, int32_t count);

// Pixels 0 .. count - 1 read from a wedge's copy, where they are blended already, eight at
// a time while eight remain; returns how many it did. Asks for memory ahead as
// blendSamplesAvx2 does.
template <class Pixel>
int32_t readCopyAvx2(const uint8_t* copy, const uint32_t* samples, int32_t count, int32_t ahead, Pixel* out);

// The same for 32-bit pixels, stored straight into the work row as
// blendSamplesIntoWorkAvx512 does.
int32_t readCopyIntoWorkAvx512(const uint8_t* copy, const uint32_t* samples, int32_t count, int32_t ahead,
                               uint8_t* work);

// Asks for the memory of the first samples, those the blends below read before their
// own requests arrive.
void prefetchFirstSamplesAvx2(const RowSampling& sampling, const uint32_t* samples, int32_t count);

// Pixels 0 .. count - 1 from their samples, blended, eight at a time while eight remain;
// returns how many it did. The samples of the pixels drawn next follow theirs, `ahead` in
// all from samples[0] on: each blend asks for the memory of a sample some way ahead,
// across the end of this run.
template <class Pixel>
int32_t blendSamplesAvx2(const RowSampling& sampling, const uint32_t* samples, int32_t count, int32_t ahead,
                         Pixel* blended);

// The same for 32-bit pixels, each eight stored straight into the work row with
// byte-masked stores that leave byte 3 of every pixel unwritten.
int32_t blendSamplesIntoWorkAvx512(const RowSampling& sampling, const uint32_t* samples, int32_t count, int32_t ahead,
                                   uint8_t* work);

}  // namespace segue::ripple

#endif

#if SEGUE_HAS_WASM_SIMD_FORMS

namespace segue::ripple {

// Pixels x .. of row y sampled, blended and stored into the work row, all on one side of
// the centre, a register of them (four of 32 bits, eight of 16) at a time while a
// register's worth remain before end. Returns the first pixel not drawn. WebAssembly
// has no gathers: each sample is read by itself, a 16-bit one in its own two bytes.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
int32_t drawPixelsSimd128(const RowSampling& sampling, int32_t y, int32_t x, int32_t end);

}  // namespace segue::ripple

#endif
