#include "tools/segue/effects.h"

#include <functional>

#include "clock/clock.h"
#include "flip/flip.h"
#include "ripple/ripple.h"
#include "split/split.h"

namespace segue {

namespace {

template <class Transition>
std::unique_ptr<EffectRenderer> renderer(Transition transition) {
    return std::make_unique<TransitionRenderer<Transition>>(std::move(transition));
}

struct EffectEntry {
    std::string name;
    std::function<std::unique_ptr<EffectRenderer>()> make;
};

const std::vector<EffectEntry>& effects() {
    static const std::vector<EffectEntry> table = {
        {"flip_black", [] { return renderer(FlipTransition{.fillAllBitsSet = false}); }},
        {"flip_white", [] { return renderer(FlipTransition{.fillAllBitsSet = true}); }},
        {"ripple", [] { return renderer(RippleTransition{}); }},
        {"clock", [] { return renderer(ClockTransition{}); }},
        {"split", [] { return renderer(SplitTransition{}); }},
    };
    return table;
}

}  // namespace

const std::vector<std::string>& effectNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const EffectEntry& entry : effects()) all.push_back(entry.name);
        return all;
    }();
    return names;
}

bool isEffectName(std::string_view name) {
    for (const EffectEntry& entry : effects())
        if (entry.name == name) return true;
    return false;
}

std::unique_ptr<EffectRenderer> makeEffectRenderer(std::string_view name) {
    for (const EffectEntry& entry : effects())
        if (entry.name == name) return entry.make();
    return nullptr;
}

}  // namespace segue
