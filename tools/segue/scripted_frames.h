#pragma once

#include <cstdint>
#include <vector>

#include "common/frame.h"
#include "tools/segue/effects.h"

namespace segue {

// Plays one call of the effect through the plug-ins' own frame loop with a scripted
// tick counter: exactly the listed frames are drawn, in order, each seeing its listed
// elapsed time, and each is presented on the call's screen surface. The call then ends
// as every call does, with the final copy (and, for the effects that make it, one more
// present).
void playListedFrames(EffectRenderer& renderer, const EffectCall& call, const std::vector<uint32_t>& times);

}  // namespace segue
