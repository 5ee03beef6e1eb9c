/*
 * Words the library's verdict on a timing curve for the command line and lists the curves it knows
 * by name. checkEasing throws whatever easingProblem reports, and both the suggestions and the
 * lists read the names from the library on each call.
 */
#include "tools/segue/effects/easing.h"

#include <vector>

#include "segue/segue.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/effects/names.h"

namespace segue {

std::string easingProblem(const std::string& curve) {
    const char* problem = curve.empty() ? nullptr : segue_easing_problem(curve.c_str());
    if (problem == nullptr) return "";
    // A word that is none of the named curves may be one of them mistyped.
    std::vector<std::string> names;
    for (size_t i = 0; i < segue_easing_count(); ++i) names.emplace_back(segue_easing_name(i));
    // Text with a parenthesis, such as steps(0), is a function whose arguments would swamp the
    // edit distance, so only bare words get a suggestion.
    const std::string nearest = curve.find('(') == std::string::npos ? nearestName(curve, names) : "";
    return std::string(problem) + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

void checkEasing(const std::string& curve) {
    const std::string problem = easingProblem(curve);
    if (!problem.empty()) throw UsageError("--easing " + curve + ": " + problem);
}

std::string namedEasings() {
    std::string names;
    for (size_t i = 0; i < segue_easing_count(); ++i) names += std::string(i == 0 ? "" : ", ") + segue_easing_name(i);
    return names;
}

std::string describeEasings() {
    return "Timing curves (--easing): " + namedEasings() +
           ", and cubic-bezier(x1, y1, x2, y2) or steps(n[, position])\n";
}

}  // namespace segue
