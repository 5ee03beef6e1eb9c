#pragma once

// How one pixel of the outgoing picture blends into the incoming one, in either pixel
// size: the ripple's fade under its waves and the fades of whole pictures.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/blend_lanes.h"

namespace segue {

// How one pixel word blends the outgoing picture f into the incoming picture g with the
// weight c (out of 256) of g. The only place where the two pixel sizes differ.
template <class Pixel>
struct PixelBlend;

// RGB565: each field's weighted mean, truncated, goes back into its own field.
template <>
struct PixelBlend<uint16_t> {
    static uint16_t blend(uint16_t f, uint16_t g, int32_t c) {
        return static_cast<uint16_t>(blendRgb565<int32_t>(f, g, c, 256 - c));
    }

    static void blendInto(uint8_t* work, const uint8_t* from, const uint8_t* to, int32_t c) {
        uint16_t f, g;
        std::memcpy(&f, from, sizeof f);
        std::memcpy(&g, to, sizeof g);
        const uint16_t result = blend(f, g, c);
        std::memcpy(work, &result, sizeof result);
    }

    // Many words at once; with c from 0 to 256 every weighted field fits in 16 bits, so
    // the words are blended side by side.
    static void blendWords(uint16_t* out, const uint16_t* f, const uint16_t* g, int32_t count, int32_t c) {
        for (int32_t i = 0; i < count; ++i) out[i] = blend(f[i], g[i], c);
    }

    // count pixels of both pictures into `out`, at any alignment.
    static void blendSpan(uint8_t* out, const uint8_t* from, const uint8_t* to, int32_t count, int32_t c) {
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            blendInto(out + 2 * i, from + 2 * i, to + 2 * i, c);
        }
    }

    // Whole words, one after the other.
    static void storeRow(uint8_t* work, const uint16_t* blended, int32_t count) {
        std::memcpy(work, blended, static_cast<size_t>(count) * sizeof(uint16_t));
    }
};

// Four bytes: the three lowest-addressed are blended each by itself; the fourth belongs
// to the host and is never written.
template <>
struct PixelBlend<uint32_t> {
    static constexpr int kBlendedBytes = 3;

    // c runs from 0 to 256. Bytes 0 and 2 are weighted side by side in one product and
    // byte 1 in another: a byte's weighted sum stays below 65536, so none reaches into
    // its neighbour, and each shifted sum is the byte's own, truncated.
    static void blendInto(uint8_t* work, const uint8_t* from, const uint8_t* to, int32_t c) {
        static_assert(std::endian::native == std::endian::little, "byte k of a pixel is bits 8k to 8k + 7 of its word");
        uint32_t f, g;
        std::memcpy(&f, from, sizeof f);
        std::memcpy(&g, to, sizeof g);
        storeBlended(work, blend(f, g, c));
    }

    // Bytes 0 to 2 blended, byte 3 zero.
    static uint32_t blend(uint32_t f, uint32_t g, int32_t c) {
        const auto toWeight = static_cast<uint32_t>(c);
        const uint32_t fromWeight = 256 - toWeight;
        const uint32_t outer = (((g & 0x00FF00FFu) * toWeight + (f & 0x00FF00FFu) * fromWeight) >> 8) & 0x00FF00FFu;
        const uint32_t middle = (((g & 0x0000FF00u) * toWeight + (f & 0x0000FF00u) * fromWeight) >> 8) & 0x0000FF00u;
        return outer | middle;
    }

    // Many words at once, byte by byte over their memory (byte 3 too, though it is never
    // stored); with c from 0 to 256 every weighted byte fits in 16 bits, so the bytes are
    // blended side by side.
    static void blendWords(uint32_t* out, const uint32_t* f, const uint32_t* g, int32_t count, int32_t c) {
        blendSpan(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(f),
                  reinterpret_cast<const uint8_t*>(g), count, c);
    }

    // The same over count pixels' bytes, at any alignment.
    static void blendSpan(uint8_t* outBytes, const uint8_t* fromBytes, const uint8_t* toBytes, int32_t count,
                          int32_t c) {
        const size_t bytes = static_cast<size_t>(count) * sizeof(uint32_t);
        for (size_t k = 0; k < bytes; ++k) {
            outBytes[k] = static_cast<uint8_t>(blendBytes<int32_t>(fromBytes[k], toBytes[k], c, 256 - c));
        }
    }

    static void storeBlended(uint8_t* work, uint32_t blended) {
        const auto lowBytes = static_cast<uint16_t>(blended);
        std::memcpy(work, &lowBytes, sizeof lowBytes);
        work[2] = static_cast<uint8_t>(blended >> 16);
    }

    // Three bytes of each word; the fourth of every work pixel stays the host's.
    static void storeRow(uint8_t* work, const uint32_t* blended, int32_t count) {
        for (int32_t i = 0; i < count; ++i) storeBlended(work + static_cast<size_t>(i) * sizeof(uint32_t), blended[i]);
    }
};

}  // namespace segue
