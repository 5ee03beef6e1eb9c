#include "tools/segue/slideshow_frames.h"

#include <algorithm>
#include <stdexcept>

#include "common/surfaces.h"
#include "segue/cgeffect.h"
#include "tools/segue/effect_defaults.h"
#include "tools/segue/effects.h"

namespace segue {

namespace {

// The ripple's packed corners hold each coordinate below 1000.
constexpr uint32_t kRippleCoordinateLimit = 999;

// The plug-in's two parameters for the settings: the effect's own defaults (as segue
// previews them) wherever a setting is left empty.
EffectParams packParams(const std::string& effect, uint32_t width, uint32_t height, const TransitionSettings& settings) {
    if (effect == "ripple") {
        return {segueRippleParam1(0, 0), segueRippleParam2(std::min(width, kRippleCoordinateLimit),
                                                           std::min(height, kRippleCoordinateLimit),
                                                           settings.keepExpanding ? 1 : 0)};
    }
    const std::optional<uint32_t> second = effect == "split"   ? settings.slopePercent
                                           : effect == "clock" ? std::nullopt
                                                               : settings.distancePercent;  // the flips
    return effectParams(effect, width, height, settings.durationMs, second);
}

}  // namespace

// The transition's own surfaces and the context the frame builds over them, as the
// plug-in's frame loop has them: prepared once per start, then drawn frame by frame.
struct SlideshowTransition::State {
    State(std::unique_ptr<EffectRenderer> effect, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
          EffectParams params)
        : renderer(std::move(effect)),
          work(width, height, bitsPerPixel),
          from(width, height, bitsPerPixel),
          to(width, height, bitsPerPixel),
          params(params) {}

    std::unique_ptr<EffectRenderer> renderer;
    MemorySurface work;
    MemorySurface from;
    MemorySurface to;
    EffectParams params;
    std::unique_ptr<EffectSurfaces> surfaces;
};

SlideshowTransition::SlideshowTransition(const std::string& effect, uint32_t width, uint32_t height,
                                         uint32_t bitsPerPixel, const TransitionSettings& settings) {
    std::unique_ptr<EffectRenderer> renderer = makeEffectRenderer(effect);
    if (!renderer) throw std::invalid_argument("unknown effect '" + effect + "'");
    state_ = std::make_unique<State>(std::move(renderer), width, height, bitsPerPixel,
                                     packParams(effect, width, height, settings));
}

SlideshowTransition::~SlideshowTransition() = default;

uint32_t SlideshowTransition::durationMs() const {
    EffectContext context;
    context.width = state_->work.width();
    context.height = state_->work.height();
    context.bitsPerPixel = state_->work.bitsPerPixel();
    context.param1 = state_->params.param1;
    context.param2 = state_->params.param2;
    return state_->renderer->duration(context);
}

void SlideshowTransition::start(const MemorySurface& from, const MemorySurface& to) {
    State& s = *state_;
    s.from.memory() = from.memory();
    s.to.memory() = to.memory();
    // Where an effect does not draw, the work frame shows the outgoing picture.
    s.work.memory() = from.memory();
    s.surfaces = std::make_unique<EffectSurfaces>(&s.work, &s.from, &s.to, s.params.param1, s.params.param2,
                                                  s.renderer->usesRowTables());
    if (!s.surfaces->drawable()) throw std::runtime_error("the transition's frames cannot be drawn at this size");
    s.surfaces->fillRowTables();
    s.renderer->prepare(s.surfaces->context());
}

const MemorySurface& SlideshowTransition::drawFrame(uint32_t elapsedMs) {
    State& s = *state_;
    s.renderer->renderFrame(s.surfaces->context(), elapsedMs);
    return s.work;
}

}  // namespace segue
