#pragma once

#include <cstdint>

#include "common/fade_rows.h"
#include "common/whole_picture_fade.h"
#include "crossfade/crossfade_params.h"

namespace segue {

// The outgoing picture fades into the incoming one: every pixel of the picture is the
// blend of the two, the incoming picture's weight growing in step with the time.
struct CrossfadeTransition : WholePictureFade<CrossfadeTransition, CrossfadeParams> {
    using Params = CrossfadeParams;
    static constexpr const auto& kParameters = kCrossfadeParameters;
    static constexpr uint32_t kFullWeight = 256;

    // C, the incoming picture's weight out of 256: all of it from the duration on.
    static constexpr int32_t incomingWeight(uint32_t elapsedMs, uint32_t durationMs) {
        return fadeProgress(elapsedMs, durationMs, kFullWeight);
    }

    FadeStep stepAt(uint32_t elapsedMs) const {
        return FadeStep{FadeSources::BothPictures, incomingWeight(elapsedMs, params.durationMs)};
    }
};

}  // namespace segue
