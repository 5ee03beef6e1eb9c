#include "tools/segue/slideshow/slideshow_frames.h"

#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/effects/surface_format.h"

namespace segue {

namespace {

// The library's parameters for the settings that the effect takes: its own defaults
// for the rest, the ripple over the whole picture.
segue_params paramsFor(segue_effect effect, uint32_t width, uint32_t height, const TransitionSettings& settings) {
    return resolveParams(effect, width, height, settings.parameters.takenBy(effect));
}

}  // namespace

// The transition's work frame and the library transition that draws into it, made
// afresh for every start.
struct SlideshowTransition::State {
    State(const segue_params& params, uint32_t width, uint32_t height, uint32_t bitsPerPixel)
        : params(params), work(width, height, bitsPerPixel), transition(params, formatOf(work)) {}

    segue_params params;
    FrameBuffer work;
    // The pictures of the current start, the caller's own.
    const uint8_t* from = nullptr;
    const uint8_t* to = nullptr;
    Transition transition;
};

SlideshowTransition::SlideshowTransition(const std::string& effect, uint32_t width, uint32_t height,
                                         uint32_t bitsPerPixel, const TransitionSettings& settings)
    : state_(std::make_unique<State>(paramsFor(effectNamed(effect), width, height, settings), width, height,
                                     bitsPerPixel)),
      threads_(settings.threads),
      easing_(settings.easing) {
    state_->transition.setThreads(threads_);
    state_->transition.setEasing(easing_);
}

SlideshowTransition::~SlideshowTransition() = default;

uint32_t SlideshowTransition::durationMs() const { return state_->transition.durationMs(); }

void SlideshowTransition::start(ConstFrameView from, ConstFrameView to) {
    State& s = *state_;
    s.from = from.pixels();
    s.to = to.pixels();
    // Where an effect does not draw, the work frame shows the outgoing picture.
    s.work.memory().assign(from.pixels(), from.pixels() + from.size());
    s.transition = Transition(s.params, formatOf(s.work));
    s.transition.setThreads(threads_);
    s.transition.setEasing(easing_);
}

const FrameBuffer& SlideshowTransition::drawFrame(uint32_t elapsedMs) {
    State& s = *state_;
    s.transition.draw(elapsedMs, s.from, s.to, s.work.pixels());
    return s.work;
}

const FrameBuffer& SlideshowTransition::drawAlone(uint32_t elapsedMs, ConstFrameView from, ConstFrameView to) {
    State& s = *state_;
    s.transition.drawAlone(elapsedMs, from.pixels(), to.pixels(), s.work.pixels());
    return s.work;
}

}  // namespace segue
