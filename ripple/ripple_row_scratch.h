#pragma once

// The rows a share of a frame works in, and its copy of a wedge.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace segue::ripple {

// Scratch rows as wide as the area, written afresh by every row drawn: its moves, where
// its pixels sample, and the words read there and blended. One set for each share of a
// frame that is drawn at the same time as the others.
struct RowScratch {
    std::unique_ptr<double[]> moveX;
    std::unique_ptr<double[]> moveY;
    std::unique_ptr<size_t[]> samples;
    std::unique_ptr<uint32_t[]> vectorSamples;
    std::unique_ptr<uint16_t[]> words16[3];  // from, to, blended
    std::unique_ptr<uint32_t[]> words32[3];

    template <class Pixel>
    Pixel* words(int which) const {
        if constexpr (sizeof(Pixel) == sizeof(uint16_t)) {
            return words16[which].get();
        } else {
            return words32[which].get();
        }
    }

    // One wedge's spans of both pictures, blended for the frame (WedgeCopy), and where each
    // row's lie; empty where the share draws from the pictures themselves.
    std::unique_ptr<uint8_t[]> wedgeCopy;
    std::unique_ptr<int32_t[]> copyRowStarts;
    // The copy ends in a word more: a 16-bit sample is read in the word it begins.
    static constexpr uint64_t kCopyPadding = sizeof(uint32_t);

    static uint64_t copyBytesFor(uint64_t copyBytes, uint64_t surfaceRows) {
        if (copyBytes == 0) return 0;
        return copyBytes + kCopyPadding + 2 * surfaceRows * sizeof(int32_t);
    }

    bool allocateCopy(uint64_t copyBytes, uint64_t surfaceRows) {
        // Zeroed, so that the words the 16-bit samples read past a wedge's last span are
        // never undefined.
        wedgeCopy.reset(new (std::nothrow) uint8_t[copyBytes + kCopyPadding]());
        copyRowStarts.reset(new (std::nothrow) int32_t[2 * surfaceRows]);
        if (wedgeCopy && copyRowStarts) return true;
        dropCopy();
        return false;
    }

    void dropCopy() {
        wedgeCopy.reset();
        copyRowStarts.reset();
    }

    static uint64_t bytesFor(uint64_t columns, uint32_t bitsPerPixel) {
        const uint64_t wordBytes = bitsPerPixel == 16 ? sizeof(uint16_t) : sizeof(uint32_t);
        return columns * (2 * sizeof(double) + sizeof(size_t) + 2 * sizeof(uint32_t) + 3 * wordBytes);
    }

    bool allocate(size_t columns, uint32_t bitsPerPixel) {
        moveX.reset(new (std::nothrow) double[columns]);
        moveY.reset(new (std::nothrow) double[columns]);
        samples.reset(new (std::nothrow) size_t[columns]);
        // The vector forms find the samples of a row of offsets' up to four runs at once:
        // two rows of pixels.
        vectorSamples.reset(new (std::nothrow) uint32_t[2 * columns]);
        bool wordsHad = true;
        for (int k = 0; k < 3; ++k) {
            if (bitsPerPixel == 16) {
                words16[k].reset(new (std::nothrow) uint16_t[columns]);
                wordsHad = wordsHad && words16[k] != nullptr;
            } else {
                words32[k].reset(new (std::nothrow) uint32_t[columns]);
                wordsHad = wordsHad && words32[k] != nullptr;
            }
        }
        return moveX && moveY && samples && vectorSamples && wordsHad;
    }
};

}  // namespace segue::ripple
