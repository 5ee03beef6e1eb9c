#pragma once

// The rows a share of a frame works in, and its copy of a wedge.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace segue::ripple {

// Pieces carved from one block, each starting on its own cache line: the block is had
// in one allocation, or not at all.
class CarvedBlock {
public:
    static constexpr size_t kPieceAlignment = 64;

    // Room for a piece of `bytes`, to be had later at the offset returned.
    size_t reserve(size_t bytes) {
        const size_t at = total_;
        total_ += (bytes + kPieceAlignment - 1) / kPieceAlignment * kPieceAlignment;
        return at;
    }

    // The whole block, zeroed where asked; false when the memory cannot be had.
    bool allocate(bool zeroed) {
        block_.reset(zeroed ? new (std::nothrow) uint8_t[total_ + kPieceAlignment]()
                            : new (std::nothrow) uint8_t[total_ + kPieceAlignment]);
        return block_ != nullptr;
    }

    template <class T>
    T* piece(size_t at) const {
        const auto base = reinterpret_cast<uintptr_t>(block_.get());
        const uintptr_t aligned = (base + kPieceAlignment - 1) / kPieceAlignment * kPieceAlignment;
        return reinterpret_cast<T*>(aligned + at);
    }

    void release() {
        block_.reset();
        total_ = 0;
    }

private:
    std::unique_ptr<uint8_t[]> block_;
    size_t total_ = 0;
};

// Scratch rows as wide as the area, written afresh by every row drawn: its moves, where
// its pixels sample, and the words read there and blended. One set for each share of a
// frame that is drawn at the same time as the others, carved from one block; the share's
// copy of a wedge, when it has one, from another.
struct RowScratch {
    double* moveX = nullptr;
    double* moveY = nullptr;
    size_t* samples = nullptr;
    uint32_t* vectorSamples = nullptr;
    void* wordRows[3] = {nullptr, nullptr, nullptr};  // from, to, blended: of the call's pixel size

    template <class Pixel>
    Pixel* words(int which) const {
        return static_cast<Pixel*>(wordRows[which]);
    }

    // One wedge's spans of both pictures, blended for the frame (WedgeCopy), and where each
    // row's lie; null where the share draws from the pictures themselves.
    uint8_t* wedgeCopy = nullptr;
    int32_t* copyRowStarts = nullptr;
    // The copy ends in a word more: a 16-bit sample is read in the word it begins.
    static constexpr uint64_t kCopyPadding = sizeof(uint32_t);

    static uint64_t copyBytesFor(uint64_t copyBytes, uint64_t surfaceRows) {
        if (copyBytes == 0) return 0;
        return copyBytes + kCopyPadding + 2 * surfaceRows * sizeof(int32_t);
    }

    bool allocateCopy(uint64_t copyBytes, uint64_t surfaceRows) {
        CarvedBlock carved;
        const size_t copyAt = carved.reserve(static_cast<size_t>(copyBytes + kCopyPadding));
        const size_t rowStartsAt = carved.reserve(static_cast<size_t>(2 * surfaceRows * sizeof(int32_t)));
        // Zeroed, so that the words the 16-bit samples read past a wedge's last span are
        // never undefined.
        if (!carved.allocate(true)) {
            dropCopy();
            return false;
        }
        copyBlock_ = std::move(carved);
        wedgeCopy = copyBlock_.piece<uint8_t>(copyAt);
        copyRowStarts = copyBlock_.piece<int32_t>(rowStartsAt);
        return true;
    }

    void dropCopy() {
        copyBlock_.release();
        wedgeCopy = nullptr;
        copyRowStarts = nullptr;
    }

    static uint64_t bytesFor(uint64_t columns, uint32_t bitsPerPixel) {
        const uint64_t wordBytes = bitsPerPixel == 16 ? sizeof(uint16_t) : sizeof(uint32_t);
        return columns * (2 * sizeof(double) + sizeof(size_t) + 2 * sizeof(uint32_t) + 3 * wordBytes);
    }

    bool allocate(size_t columns, uint32_t bitsPerPixel) {
        const size_t wordBytes = bitsPerPixel == 16 ? sizeof(uint16_t) : sizeof(uint32_t);
        CarvedBlock carved;
        const size_t moveXAt = carved.reserve(columns * sizeof(double));
        const size_t moveYAt = carved.reserve(columns * sizeof(double));
        const size_t samplesAt = carved.reserve(columns * sizeof(size_t));
        // The vector forms find the samples of a row of offsets' up to four runs at once:
        // two rows of pixels.
        const size_t vectorSamplesAt = carved.reserve(2 * columns * sizeof(uint32_t));
        size_t wordsAt[3];
        for (size_t& at : wordsAt) at = carved.reserve(columns * wordBytes);
        if (!carved.allocate(false)) return false;
        rowsBlock_ = std::move(carved);
        moveX = rowsBlock_.piece<double>(moveXAt);
        moveY = rowsBlock_.piece<double>(moveYAt);
        samples = rowsBlock_.piece<size_t>(samplesAt);
        vectorSamples = rowsBlock_.piece<uint32_t>(vectorSamplesAt);
        for (int k = 0; k < 3; ++k) wordRows[k] = rowsBlock_.piece<uint8_t>(wordsAt[k]);
        return true;
    }

private:
    CarvedBlock rowsBlock_;
    CarvedBlock copyBlock_;
};

}  // namespace segue::ripple
