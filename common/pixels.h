#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/cpu_features.h"
#include "common/effect_context.h"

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
// A long piece of a row in AVX-512 (common/pixels_avx512.cpp); at least 64 bytes.
void copyLongPieceAvx512(uint8_t* dest, const uint8_t* src, size_t bytes);
#endif

// Pieces at least this long take the vector loop where the processor has it.
constexpr size_t kLongPieceBytes = 512;

// In the form the transition chose for its call.
inline void copyRowPiece(VectorForm form, uint8_t* dest, const uint8_t* src, size_t bytes) {
#if SEGUE_HAS_X86_VECTOR_FORMS
    if (bytes >= kLongPieceBytes && form == VectorForm::Avx512) {
        copyLongPieceAvx512(dest, src, bytes);
        return;
    }
#else
    (void)form;
#endif
    std::memcpy(dest, src, bytes);
}

// Copies pixels first .. first + count - 1 of one row into the same columns of another.
template <class Pixel>
inline void copyPixels(VectorForm form, uint8_t* destRow, int32_t destX, const uint8_t* srcRow, int32_t srcX,
                       int32_t count) {
    if (count <= 0) return;
    copyRowPiece(form, destRow + static_cast<intptr_t>(destX) * static_cast<intptr_t>(sizeof(Pixel)),
                 srcRow + static_cast<intptr_t>(srcX) * static_cast<intptr_t>(sizeof(Pixel)),
                 static_cast<size_t>(count) * sizeof(Pixel));
}

// The pixel with every bit set (white) or every bit clear (black), in either size.
template <class Pixel>
constexpr Pixel fillPixel(bool allBitsSet) {
    return allBitsSet ? static_cast<Pixel>(~Pixel{0}) : Pixel{0};
}

// Rows first .. end - 1 of the outgoing picture into the work surface; row padding untouched.
inline void copyOutgoingRowsIntoWork(const EffectContext& context, uint32_t first, uint32_t end) {
    const size_t rowBytes = size_t{context.width} * (context.bitsPerPixel / 8);
    for (uint32_t y = first; y < end; ++y) {
        const size_t offset = size_t{y} * context.stride;
        std::memcpy(context.workBase + offset, context.fromBase + offset, rowBytes);
    }
}

// The outgoing picture into the work surface, row by row; row padding untouched.
inline void copyOutgoingIntoWork(const EffectContext& context) { copyOutgoingRowsIntoWork(context, 0, context.height); }

}  // namespace segue
