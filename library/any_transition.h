#pragma once

// A transition of any effect, as a transition object holds it: made from the effect's row
// of the table, prepared from segue_params through its declarations, and drawn through the
// frame code its plug-ins run.

#include <cstdint>
#include <new>

#include "common/effect_context.h"
#include "common/frame.h"
#include "common/parameter_declaration.h"
#include "library/frame_threads.h"
#include "segue/segue.h"

namespace segue::library {

class AnyTransition {
public:
    virtual ~AnyTransition() = default;

    virtual bool usesRowTables() const = 0;
    virtual void prepare(const EffectContext& context, const segue_params& params) = 0;
    virtual uint32_t duration(const EffectContext& context) const = 0;
    // What the frames on their own need beyond prepare (the clock's marks).
    virtual void reserveForFramesAlone(const EffectContext& context) = 0;
    // What each share needs of its own, had before any frame is drawn in that many shares.
    virtual void reserveShares(uint32_t shares) = 0;
    virtual void renderFrame(const EffectContext& context, uint32_t elapsedMs, FrameThreads& threads) = 0;
    virtual void renderFrameAlone(const EffectContext& context, uint32_t elapsedMs, FrameThreads& threads) = 0;
};

template <typename Transition>
class TransitionOf final : public AnyTransition {
public:
    template <typename... Arguments>
    explicit TransitionOf(Arguments... arguments) : transition_(arguments...) {}

    bool usesRowTables() const override { return Transition::kUsesRowTables; }

    void prepare(const EffectContext& context, const segue_params& params) override {
        transition_.prepare(context, paramsOf<typename Transition::Params, Transition::kParameters>(params));
    }

    uint32_t duration(const EffectContext& context) const override { return transition_.duration(context); }

    void reserveForFramesAlone(const EffectContext& context) override {
        if constexpr (requires { transition_.reserveAloneMarks(context); }) transition_.reserveAloneMarks(context);
    }

    void reserveShares(uint32_t shares) override {
        if constexpr (requires { transition_.reserveShares(shares); }) transition_.reserveShares(shares);
    }

    void renderFrame(const EffectContext& context, uint32_t elapsedMs, FrameThreads& threads) override {
        renderFrameInShares(transition_, context, elapsedMs, threads);
    }

    void renderFrameAlone(const EffectContext& context, uint32_t elapsedMs, FrameThreads& threads) override {
        renderFrameAloneInShares(transition_, context, elapsedMs, threads);
    }

private:
    Transition transition_;
};

// Made as an effect's row says, with the arguments its transition is built from; nullptr
// when the memory cannot be had.
template <typename Transition, auto... Arguments>
AnyTransition* makeTransitionOf() {
    return new (std::nothrow) TransitionOf<Transition>(Arguments...);
}

}  // namespace segue::library
