#pragma once

#include <cstdint>
#include <cstring>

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

// Copies pixels first .. first + count - 1 of one row into the same columns of another.
template <class Pixel>
inline void copyPixels(uint8_t* destRow, int32_t destX, const uint8_t* srcRow, int32_t srcX, int32_t count) {
    if (count <= 0) return;
    std::memcpy(destRow + static_cast<intptr_t>(destX) * static_cast<intptr_t>(sizeof(Pixel)),
                srcRow + static_cast<intptr_t>(srcX) * static_cast<intptr_t>(sizeof(Pixel)),
                static_cast<size_t>(count) * sizeof(Pixel));
}

// The pixel with every bit set (white) or every bit clear (black), in either size.
template <class Pixel>
constexpr Pixel fillPixel(bool allBitsSet) {
    return allBitsSet ? static_cast<Pixel>(~Pixel{0}) : Pixel{0};
}

}  // namespace segue
