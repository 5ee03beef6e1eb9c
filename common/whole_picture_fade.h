#pragma once

#include <cstdint>

#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/fade_rows.h"
#include "common/frame_share.h"

namespace segue {

// What the crossfade and the fade through black share: param1 is the duration, and every
// frame rewrites every pixel of the picture, from the pictures alone, as the one fade step
// that the transition's stepAt gives for the time (common/fade_rows.h).
template <class Fade, class FadeParams>
struct WholePictureFade {
    static constexpr bool kUsesRowTables = false;
    // So that the last picture a host shows is the incoming one, not the last blend.
    static constexpr bool kPresentsAfterFinalCopy = true;
    static constexpr bool kFramesStandAlone = true;

    // How rows are blended, chosen once per call.
    VectorForm form = chosenVectorForm();
    FadeParams params{};

    uint32_t duration(const EffectContext&) const { return params.durationMs; }

    void prepare(const EffectContext& context) { prepare(context, FadeParams::unpack(context.param1, context.param2)); }
    void prepare(const EffectContext&, const FadeParams& asked) { params = asked; }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        renderFrameShare<Pixel>(context, elapsedMs, kWholeFrame);
    }

    // The share's band of rows; each row reads only the pictures.
    template <class Pixel>
    void renderFrameShare(const EffectContext& context, uint32_t elapsedMs, FrameShare share) const {
        const FadeStep step = static_cast<const Fade&>(*this).stepAt(elapsedMs);
        fadeRows<Pixel>(form, context, shareRows(context.height, share), step);
    }
};

}  // namespace segue
