/*
 * Builds the C entry point a host calls: the macro below gathers the call's surfaces, parameters,
 * running flag and rectangle into one EffectCall and returns what playEffect makes of it, with the
 * tick source passed along uncalled.
 */
#pragma once

// The one file a plug-in's entry includes: the frame, bound to the system's tick counter.
#include "common/frame.h"
#include "platform/tick.h"

// Defines the exported CGEffect of a plug-in around one transition value.
#if defined(_WIN32)
#define SEGUE_EXPORT
#else
// Keeps the symbol exported even where the build hides symbols by default.
#define SEGUE_EXPORT __attribute__((visibility("default")))
#endif

// The argument is evaluated inside the function, so each call starts with its own transition
// object. A comma outside parentheses, as in a braced list, would split the argument in two. Use
// it once per binary, since the unmangled name can be defined only once.
#define SEGUE_DEFINE_CGEFFECT(makeTransition)                                                                  \
    extern "C" SEGUE_EXPORT int32_t SEGUE_CALL CGEffect(IDirectDrawSurface7* screenSurface,                    \
                                                        IDirectDrawSurface7* workSurface,                      \
                                                        IDirectDrawSurface7* fromSurface,                      \
                                                        IDirectDrawSurface7* toSurface, uint32_t /*reserved*/, \
                                                        uint32_t param1, uint32_t param2, int32_t* running,    \
                                                        RECT* screenRect) {                                    \
        auto transition = makeTransition;                                                                      \
        const segue::EffectCall call{screenSurface, workSurface, fromSurface, toSurface,                       \
                                     param1,        param2,      running,     screenRect};                     \
        return segue::playEffect(transition, call, segue::systemTickMs);                                       \
    }
