#pragma once

#include <string>

namespace segue {

// Why the library refuses a timing curve (CSS easing text), in one line, or "" when it
// takes it ("" itself is linear).
std::string easingProblem(const std::string& curve);
// Throws UsageError("--easing CURVE: why") for a curve the library refuses.
void checkEasing(const std::string& curve);
// "linear, ease, ...": the library's named curves.
std::string namedEasings();
// "Timing curves (--easing): linear, ease, ..., and cubic-bezier(x1, y1, x2, y2) or
// steps(n[, position])": the library's named curves, for `segue effects`.
std::string describeEasings();

}  // namespace segue
