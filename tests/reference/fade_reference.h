#pragma once

// The crossfade and the fade through black in their plain form, pixel by pixel as they are
// defined: the judges that crossfade/crossfade.h and fade_black/fade_black.h are held to,
// byte for byte. Each pixel is the ripple's blend (reference/ripple_reference.h). Keep them
// plain; speed belongs in common/fade_rows.h.

#include <cstddef>
#include <cstdint>

#include "common/effect_context.h"
#include "reference/ripple_reference.h"

namespace segue::reference {

// Every pixel of the work surface from the outgoing pixel f and the incoming pixel g at
// the same place, each replaced by black (every bit 0) where blackFrom or blackTo say so,
// blended with the weight c of g.
template <class Pixel>
void blendWholePicture(const EffectContext& context, int32_t c, bool blackFrom, bool blackTo) {
    const Pixel black[1] = {0};
    for (uint32_t y = 0; y < context.height; ++y) {
        for (uint32_t x = 0; x < context.width; ++x) {
            const size_t at = size_t{y} * context.stride + size_t{x} * sizeof(Pixel);
            const auto* f = blackFrom ? reinterpret_cast<const uint8_t*>(black) : context.fromBase + at;
            const auto* g = blackTo ? reinterpret_cast<const uint8_t*>(black) : context.toBase + at;
            RippleBlend<Pixel>::blendInto(context.workBase + at, f, g, c);
        }
    }
}

// The outgoing picture fades into the incoming one over param1 ms.
struct CrossfadeReference {
    static constexpr bool kUsesRowTables = false;
    static constexpr bool kPresentsAfterFinalCopy = true;

    uint32_t duration(const EffectContext& context) const { return context.param1; }
    void prepare(const EffectContext&) {}

    // C = 256 from the duration on, floor(256 t / D) before it, in 64 bits.
    static int32_t weightAt(uint32_t t, uint32_t d) {
        if (t >= d) return 256;
        return static_cast<int32_t>(uint64_t{256} * t / d);
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        blendWholePicture<Pixel>(context, weightAt(elapsedMs, context.param1), false, false);
    }
};

// The outgoing picture to black over the first half, black into the incoming one over the
// second.
struct FadeBlackReference {
    static constexpr bool kUsesRowTables = false;
    static constexpr bool kPresentsAfterFinalCopy = true;

    uint32_t duration(const EffectContext& context) const { return context.param1; }
    void prepare(const EffectContext&) {}

    // u = 512 from the duration on, floor(512 t / D) before it, in 64 bits.
    static int32_t progressAt(uint32_t t, uint32_t d) {
        if (t >= d) return 512;
        return static_cast<int32_t>(uint64_t{512} * t / d);
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        const int32_t u = progressAt(elapsedMs, context.param1);
        if (u < 256) {
            blendWholePicture<Pixel>(context, u, false, true);
        } else {
            blendWholePicture<Pixel>(context, u - 256, true, false);
        }
    }
};

}  // namespace segue::reference
