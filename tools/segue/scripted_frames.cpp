#include "tools/segue/scripted_frames.h"

#include <limits>

namespace segue {

namespace {

// Adapts a type-erased renderer to the frame's transition shape so that segue runs
// the very loop the plug-ins run. The properties the frame reads at compile time are
// the ones that change what it does with the surfaces; both are answered at run time
// by the wrapper's caller choosing the instantiation.
template <bool kTables, bool kPresentAfter>
struct ErasedTransition {
    static constexpr bool kUsesRowTables = kTables;
    static constexpr bool kPresentsAfterFinalCopy = kPresentAfter;
    EffectRenderer* renderer;
    uint32_t duration(const EffectContext& context) const { return renderer->duration(context); }
    void prepare(const EffectContext& context) { renderer->prepare(context); }
    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) {
        renderer->renderFrame(context, elapsedMs);
    }
};

// A tick counter that makes the frame loop draw exactly the listed frames: every time
// test reads the start tick (so even a frame at or past the duration is drawn), every
// frame's fresh reading is its listed time, and the test after the last one reads the
// end of time.
class ListedFrameClock {
public:
    explicit ListedFrameClock(const std::vector<uint32_t>& times) : times_(times) {}
    uint32_t operator()() {
        const size_t reading = readings_++;
        if (reading == 0) return 0;                       // the start tick
        const size_t frame = (reading - 1) / 2;
        if (frame >= times_.size()) return std::numeric_limits<uint32_t>::max();
        return (reading - 1) % 2 == 0 ? 0 : times_[frame];  // time test, then elapsedMs
    }

private:
    const std::vector<uint32_t>& times_;
    size_t readings_ = 0;
};

template <bool kTables, bool kPresentAfter>
void playErased(EffectRenderer& renderer, const EffectCall& call, const std::vector<uint32_t>& times) {
    ErasedTransition<kTables, kPresentAfter> transition{&renderer};
    playEffect(transition, call, ListedFrameClock(times));
}

}  // namespace

void playListedFrames(EffectRenderer& renderer, const EffectCall& call, const std::vector<uint32_t>& times) {
    if (renderer.usesRowTables()) {
        renderer.presentsAfterFinalCopy() ? playErased<true, true>(renderer, call, times)
                                          : playErased<true, false>(renderer, call, times);
    } else {
        renderer.presentsAfterFinalCopy() ? playErased<false, true>(renderer, call, times)
                                          : playErased<false, false>(renderer, call, times);
    }
}

}  // namespace segue
