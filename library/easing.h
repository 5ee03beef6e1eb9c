#pragma once

// Timing curves: which of a transition's own exact frames a caller's time shows. A curve
// is given as CSS easing text (linear, ease, cubic-bezier(...), steps(...)); only curves
// that never go back in time are taken, so that in-order frames stay in order.

#include <cstddef>
#include <cstdint>

#include "segue/segue.h"

namespace segue::library {

// Where each jump of steps(n, ...) falls.
enum class StepJumps : uint8_t { kStart, kEnd, kNone, kBoth };

struct Easing {
    enum class Kind : uint8_t { kLinear, kCubicBezier, kSteps };
    Kind kind = Kind::kLinear;
    // A named curve keeps its name as it was given ("ease", "step-start"); nullptr otherwise.
    const char* name = "linear";
    double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0;  // a cubic-bezier's control points
    uint32_t steps = 1;
    StepJumps jumps = StepJumps::kEnd;
};

// The curve the text names, or the status and a line saying what is wrong with it.
// NULL text is linear.
segue_status parseEasing(const char* text, Easing& easing, const char*& problem);

// The curve's output progress for an input progress x in [0, 1].
double easedProgress(const Easing& easing, double x);

// The elapsed time whose frame a caller's time t shows in a transition of durationMs:
// t itself for linear (late times included); floor(D Y(min(t, D) / D) + 0.5) otherwise,
// and 0 when D is 0.
uint32_t easedMs(const Easing& easing, uint32_t durationMs, uint32_t t);

// The curve in one spelling ("ease-in", "cubic-bezier(0.1, 0.7, 1, 0.1)", "steps(4,
// jump-start)"), as much as fits into text (always ended with a NUL where size > 0); the
// whole spelling's length.
size_t spellEasing(const Easing& easing, char* text, size_t size);

// The named curves, in their order.
size_t namedEasingCount();
const char* namedEasing(size_t index);

}  // namespace segue::library
