#pragma once

#include <cstdint>

#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/fade_rows.h"
#include "common/frame_share.h"
#include "crossfade/crossfade_params.h"

namespace segue {

// The outgoing picture fades into the incoming one: every pixel of the picture is the
// blend of the two, the incoming picture's weight growing in step with the time.
struct CrossfadeTransition {
    static constexpr bool kUsesRowTables = false;
    // So that the last picture a host shows is the incoming one, not the last blend.
    static constexpr bool kPresentsAfterFinalCopy = true;
    // Every frame rewrites every pixel from the pictures alone.
    static constexpr bool kFramesStandAlone = true;
    static constexpr uint32_t kFullWeight = 256;

    // How rows are blended, chosen once per call (common/fade_rows.h).
    VectorForm form = chosenVectorForm();

    using Params = CrossfadeParams;
    static constexpr const auto& kParameters = kCrossfadeParameters;

    CrossfadeParams params{};

    uint32_t duration(const EffectContext&) const { return params.durationMs; }

    void prepare(const EffectContext& context) {
        prepare(context, CrossfadeParams::unpack(context.param1, context.param2));
    }
    void prepare(const EffectContext&, const CrossfadeParams& asked) { params = asked; }

    // C, the incoming picture's weight out of 256: all of it from the duration on.
    static constexpr int32_t incomingWeight(uint32_t elapsedMs, uint32_t durationMs) {
        return fadeProgress(elapsedMs, durationMs, kFullWeight);
    }

    FadeStep stepAt(uint32_t elapsedMs) const {
        return FadeStep{FadeSources::BothPictures, incomingWeight(elapsedMs, params.durationMs)};
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        renderFrameShare<Pixel>(context, elapsedMs, kWholeFrame);
    }

    // The share's band of rows; each row reads only the pictures.
    template <class Pixel>
    void renderFrameShare(const EffectContext& context, uint32_t elapsedMs, FrameShare share) const {
        fadeRows<Pixel>(form, context, shareRows(context.height, share), stepAt(elapsedMs));
    }
};

}  // namespace segue
