#pragma once

#include <cstdint>

#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/fade_rows.h"
#include "common/frame_share.h"
#include "fade_black/fade_black_params.h"

namespace segue {

// The outgoing picture fades to black over the first half of the duration, and black
// fades into the incoming picture over the second.
struct FadeBlackTransition {
    static constexpr bool kUsesRowTables = false;
    // So that the last picture a host shows is the incoming one, not the last blend.
    static constexpr bool kPresentsAfterFinalCopy = true;
    // Every frame rewrites every pixel from the pictures alone.
    static constexpr bool kFramesStandAlone = true;
    // Steps of the whole fade: a full weight of 256 for each half.
    static constexpr uint32_t kHalfSteps = 256;
    static constexpr uint32_t kSteps = 2 * kHalfSteps;

    // How rows are blended, chosen once per call (common/fade_rows.h).
    VectorForm form = chosenVectorForm();

    using Params = FadeBlackParams;
    static constexpr const auto& kParameters = kFadeBlackParameters;

    FadeBlackParams params{};

    uint32_t duration(const EffectContext&) const { return params.durationMs; }

    void prepare(const EffectContext& context) {
        prepare(context, FadeBlackParams::unpack(context.param1, context.param2));
    }
    void prepare(const EffectContext&, const FadeBlackParams& asked) { params = asked; }

    // u, out of 512: all of it from the duration on.
    static constexpr int32_t progress(uint32_t elapsedMs, uint32_t durationMs) {
        return fadeProgress(elapsedMs, durationMs, kSteps);
    }

    // Below half way, the outgoing picture toward black with the weight u; from there on,
    // black toward the incoming picture with the weight u - 256.
    static constexpr FadeStep stepOf(int32_t u) {
        constexpr auto kHalf = static_cast<int32_t>(kHalfSteps);
        return u < kHalf ? FadeStep{FadeSources::OutgoingToBlack, u}
                         : FadeStep{FadeSources::BlackToIncoming, u - kHalf};
    }

    FadeStep stepAt(uint32_t elapsedMs) const { return stepOf(progress(elapsedMs, params.durationMs)); }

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
