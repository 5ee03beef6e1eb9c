#pragma once

#include <cstdint>

#include "common/effect_context.h"
#include "common/frame_share.h"
#include "common/pixels.h"
#include "common/surfaces.h"
#include "segue/cgeffect.h"

namespace segue {

// A transition is a plain struct the frame binds at build time:
//   static constexpr bool kUsesRowTables;           whether the frame builds row tables
//   static constexpr bool kPresentsAfterFinalCopy;  one more present at the end
//   static constexpr bool kFramesStandAlone;        whether a frame is the same over any earlier
//                                                    frames as over the outgoing picture (else:
//                                                    template <class Pixel> void
//                                                    renderFrameAlone(const EffectContext&,
//                                                    uint32_t elapsedMs) const)
//   uint32_t duration(const EffectContext&) const;  what the loop tests elapsed time against
//   void prepare(const EffectContext&);             once per call, before the first frame
//   template <class Pixel> void renderFrame(const EffectContext&, uint32_t elapsedMs);
// Pixel is uint16_t for 16-bit surfaces and uint32_t for 32-bit ones. A transition whose
// frame may be drawn on several threads at once also has (common/frame_share.h)
//   template <class Pixel> void renderFrameShare(const EffectContext&, uint32_t elapsedMs,
//                                                FrameShare share) const;
//                                                   one share of the frame, beside the others
//   void endFrame(const EffectContext&, uint32_t elapsedMs);   (if the frame carries anything
//                                                    to the next) once all shares are drawn
//   void reserveShares(uint32_t shares);            (if a share needs scratch of its own)
//                                                    before frames are drawn in that many shares
// and renderFrame is its one-share case: renderFrameShare of kWholeFrame, then endFrame.

// The arguments of one CGEffect call that the frame uses.
struct EffectCall {
    IDirectDrawSurface7* screenSurface;
    IDirectDrawSurface7* workSurface;
    IDirectDrawSurface7* fromSurface;
    IDirectDrawSurface7* toSurface;
    uint32_t param1;
    uint32_t param2;
    const int32_t* running;
    RECT* screenRect;
};

// Draws one frame in the pixel size of the work surface.
template <class Transition>
void renderFrameAtDepth(Transition& transition, const EffectContext& context, uint32_t elapsedMs) {
    if (context.bitsPerPixel == 16) {
        transition.template renderFrame<uint16_t>(context, elapsedMs);
    } else {
        transition.template renderFrame<uint32_t>(context, elapsedMs);
    }
}

// One share of the frame at elapsedMs, beside the others on other threads. A transition
// without shares draws its whole frame in share 0 and nothing in the others.
template <class Transition>
void renderFrameShareAtDepth(Transition& transition, const EffectContext& context, uint32_t elapsedMs,
                             FrameShare share) {
    if constexpr (requires { transition.template renderFrameShare<uint32_t>(context, elapsedMs, share); }) {
        if (context.bitsPerPixel == 16) {
            transition.template renderFrameShare<uint16_t>(context, elapsedMs, share);
        } else {
            transition.template renderFrameShare<uint32_t>(context, elapsedMs, share);
        }
    } else if (share.index == 0) {
        renderFrameAtDepth(transition, context, elapsedMs);
    }
}

// A runner of shares calls draw(share) for every share of a frame, each on a thread of
// its own, and returns once all have run (the library's threads are one). This one is a
// single thread's: the whole frame as its one share.
struct InOneShare {
    template <class Draw>
    void operator()(Draw&& draw) const {
        draw(kWholeFrame);
    }
};

// The frame at elapsedMs in the shares of inShares, then what it carries to the next
// frame: the same as renderFrameAtDepth.
template <class Transition, class Shares>
void renderFrameInShares(Transition& transition, const EffectContext& context, uint32_t elapsedMs, Shares&& inShares) {
    inShares([&](FrameShare share) { renderFrameShareAtDepth(transition, context, elapsedMs, share); });
    if constexpr (requires { transition.template renderFrameShare<uint32_t>(context, elapsedMs, kWholeFrame); }) {
        if constexpr (requires { transition.endFrame(context, elapsedMs); }) transition.endFrame(context, elapsedMs);
    }
}

// The frame at elapsedMs on its own, elapsedMs below the duration: every pixel of the
// work surface as the in-order frames at every millisecond 0 .. elapsedMs leave a work
// surface that held the outgoing picture. A transition whose frames each draw the same
// pixels whatever the work surface holds (kFramesStandAlone) draws just its frame over
// the outgoing picture: the copy in bands of rows, then, once all of it is there, the
// frame's shares. The others write every pixel in renderFrameAlone, on one thread, which
// changes nothing that the in-order frames carry along.
template <class Transition, class Shares>
void renderFrameAloneInShares(Transition& transition, const EffectContext& context, uint32_t elapsedMs,
                              Shares&& inShares) {
    if constexpr (Transition::kFramesStandAlone) {
        inShares([&](FrameShare share) {
            const ShareRange rows = shareRows(context.height, share);
            copyOutgoingRowsIntoWork(context, rows.first, rows.end);
        });
        inShares([&](FrameShare share) { renderFrameShareAtDepth(transition, context, elapsedMs, share); });
    } else if (context.bitsPerPixel == 16) {
        transition.template renderFrameAlone<uint16_t>(context, elapsedMs);
    } else {
        transition.template renderFrameAlone<uint32_t>(context, elapsedMs);
    }
}

template <class Transition>
void renderFrameAloneAtDepth(Transition& transition, const EffectContext& context, uint32_t elapsedMs) {
    renderFrameAloneInShares(transition, context, elapsedMs, InOneShare{});
}

// The host may clear the flag from another thread at any time: read it afresh every time.
inline bool runningFlagIsSet(const int32_t* running) { return *static_cast<const volatile int32_t*>(running) != 0; }

// From the start tick to the last present. Every tick difference is an unsigned 32-bit
// difference, so a wrap of the counter mid-effect does no harm.
template <class Transition, class TickSource>
void runFrameLoop(Transition& transition, EffectSurfaces& surfaces, const EffectCall& call, TickSource& readTick) {
    const uint32_t start = readTick();
    surfaces.fillRowTables();
    const EffectContext& context = surfaces.context();
    transition.prepare(context);
    const uint32_t duration = transition.duration(context);
    while (static_cast<uint32_t>(readTick() - start) < duration && runningFlagIsSet(call.running)) {
        // A fresh reading, later than the one just tested: the last frame may see the
        // duration reached or passed.
        const uint32_t elapsedMs = readTick() - start;
        renderFrameAtDepth(transition, context, elapsedMs);
        present(call.screenSurface, call.workSurface, call.screenRect);
    }
}

// The whole body of CGEffect for one transition. readTick returns the millisecond
// counter as a wrapping uint32_t.
template <class Transition, class TickSource>
int32_t playEffect(Transition& transition, const EffectCall& call, TickSource&& readTick) {
    EffectSurfaces surfaces(call.workSurface, call.fromSurface, call.toSurface, call.param1, call.param2,
                            Transition::kUsesRowTables);
    if (surfaces.drawable()) runFrameLoop(transition, surfaces, call, readTick);
    copyIncomingIntoWork(call.workSurface, call.toSurface);
    if constexpr (Transition::kPresentsAfterFinalCopy) {
        present(call.screenSurface, call.workSurface, call.screenRect);
    }
    return 0;
}

}  // namespace segue
