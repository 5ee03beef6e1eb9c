#pragma once

#include <cstdint>

#include "common/fade_rows.h"
#include "common/whole_picture_fade.h"
#include "fade_black/fade_black_params.h"

namespace segue {

// The outgoing picture fades to black over the first half of the duration, and black
// fades into the incoming picture over the second.
struct FadeBlackTransition : WholePictureFade<FadeBlackTransition, FadeBlackParams> {
    using Params = FadeBlackParams;
    static constexpr const auto& kParameters = kFadeBlackParameters;
    // Steps of the whole fade: a full weight of 256 for each half.
    static constexpr uint32_t kHalfSteps = 256;
    static constexpr uint32_t kSteps = 2 * kHalfSteps;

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
};

}  // namespace segue
