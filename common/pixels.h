#pragma once

#include <cstdint>
#include <cstring>

#include "common/cpu_features.h"

#if SEGUE_HAS_X86_VECTOR_FORMS
#include <immintrin.h>
#endif

namespace segue {

// Pixels are moved through memcpy so that no alignment or aliasing assumption is made
// about the host's memory; the compiler turns each into a single load or store.
template <class Pixel>
inline Pixel loadPixel(const uint8_t* row, int32_t x) {
    Pixel value;
    std::memcpy(&value, row + static_cast<intptr_t>(x) * static_cast<intptr_t>(sizeof(Pixel)), sizeof(Pixel));
    return value;
}

template <class Pixel>
inline void storePixel(uint8_t* row, int32_t x, Pixel value) {
    std::memcpy(row + static_cast<intptr_t>(x) * static_cast<intptr_t>(sizeof(Pixel)), &value, sizeof(Pixel));
}

#if SEGUE_HAS_X86_VECTOR_FORMS
// A long piece of a row, four 64-byte lines at a time, with every load but the first and
// the last from a whole cache line of the source: the split's pieces start anywhere in
// their source rows, and loads that straddle two lines cost more than stores that do.
// The pieces of rows the transitions copy are a few kilobytes long; memcpy takes them
// through a path with a high start-up cost, and on the machines measured a frame made of
// them ran up to a fifth slower than with this loop. The first and last copies overlap
// their neighbours, rewriting the same bytes: the two rows never overlap (the frame
// refuses surfaces that share memory). Stores that go around the caches were slower
// still: a frame's surfaces mostly stay in the caches until the next.
__attribute__((target("avx512f"))) inline void copyLongPieceAvx512(uint8_t* dest, const uint8_t* src, size_t bytes) {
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
#endif

// Pieces at least this long take the vector loop where the processor has it.
constexpr size_t kLongPieceBytes = 512;

inline void copyRowPiece(uint8_t* dest, const uint8_t* src, size_t bytes) {
#if SEGUE_HAS_X86_VECTOR_FORMS
    if (bytes >= kLongPieceBytes && processorRunsAvx512bw()) {
        copyLongPieceAvx512(dest, src, bytes);
        return;
    }
#endif
    std::memcpy(dest, src, bytes);
}

// Copies pixels first .. first + count - 1 of one row into the same columns of another.
template <class Pixel>
inline void copyPixels(uint8_t* destRow, int32_t destX, const uint8_t* srcRow, int32_t srcX, int32_t count) {
    if (count <= 0) return;
    copyRowPiece(destRow + static_cast<intptr_t>(destX) * static_cast<intptr_t>(sizeof(Pixel)),
                 srcRow + static_cast<intptr_t>(srcX) * static_cast<intptr_t>(sizeof(Pixel)),
                 static_cast<size_t>(count) * sizeof(Pixel));
}

// The pixel with every bit set (white) or every bit clear (black), in either size.
template <class Pixel>
constexpr Pixel fillPixel(bool allBitsSet) {
    return allBitsSet ? static_cast<Pixel>(~Pixel{0}) : Pixel{0};
}

}  // namespace segue
