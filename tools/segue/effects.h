#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/effect_context.h"
#include "common/frame.h"

namespace segue {

// One transition as the host tools drive it, whatever its type: the same prepare and
// renderFrame the plug-in runs, behind one interface.
class EffectRenderer {
public:
    virtual ~EffectRenderer() = default;
    virtual bool usesRowTables() const = 0;
    virtual bool presentsAfterFinalCopy() const = 0;
    virtual uint32_t duration(const EffectContext& context) const = 0;
    virtual void prepare(const EffectContext& context) = 0;
    // Draws in the pixel size of the context's work surface.
    virtual void renderFrame(const EffectContext& context, uint32_t elapsedMs) = 0;
};

template <class Transition>
class TransitionRenderer final : public EffectRenderer {
public:
    explicit TransitionRenderer(Transition transition) : transition_(std::move(transition)) {}
    bool usesRowTables() const override { return Transition::kUsesRowTables; }
    bool presentsAfterFinalCopy() const override { return Transition::kPresentsAfterFinalCopy; }
    uint32_t duration(const EffectContext& context) const override { return transition_.duration(context); }
    void prepare(const EffectContext& context) override { transition_.prepare(context); }
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) override {
        renderFrameAtDepth(transition_, context, elapsedMs);
    }

private:
    Transition transition_;
};

// Every effect segue knows by name, in the order it lists them.
const std::vector<std::string>& effectNames();
bool isEffectName(std::string_view name);
// A fresh renderer of the named effect; nullptr when the name is unknown.
std::unique_ptr<EffectRenderer> makeEffectRenderer(std::string_view name);

}  // namespace segue
