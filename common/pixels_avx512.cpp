// The long row copy in AVX-512, built with this file's own instruction-set flags.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/pixels.h"

namespace segue {

// Four 64-byte lines at a time, with every load but the first and the last from a whole
// cache line of the source: the split's pieces start anywhere in their source rows, and
// loads that straddle two lines cost more than stores that do. The pieces of rows the
// transitions copy are a few kilobytes long; memcpy takes them through a path with a
// high start-up cost, and on the machines measured a frame made of them ran up to a
// fifth slower than with this loop. The first and last copies overlap their neighbours,
// rewriting the same bytes: the two rows never overlap (the frame refuses surfaces that
// share memory). Stores that go around the caches were slower still: a frame's surfaces
// mostly stay in the caches until the next.
void copyLongPieceAvx512(uint8_t* dest, const uint8_t* src, size_t bytes) {
    constexpr size_t kLine = 64;
    constexpr size_t kLinesPerStep = 4;
    _mm512_storeu_si512(dest, _mm512_loadu_si512(src));
    size_t i = kLine - (reinterpret_cast<uintptr_t>(src) & (kLine - 1));
    for (; i + kLinesPerStep * kLine <= bytes; i += kLinesPerStep * kLine) {
        __m512i lines[kLinesPerStep];
        for (size_t k = 0; k < kLinesPerStep; ++k) lines[k] = _mm512_load_si512(src + i + k * kLine);
        for (size_t k = 0; k < kLinesPerStep; ++k) _mm512_storeu_si512(dest + i + k * kLine, lines[k]);
    }
    for (; i + kLine <= bytes; i += kLine) _mm512_storeu_si512(dest + i, _mm512_load_si512(src + i));
    _mm512_storeu_si512(dest + bytes - kLine, _mm512_loadu_si512(src + bytes - kLine));
}

}  // namespace segue
