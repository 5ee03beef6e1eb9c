/*
 * Looks up effects by name and words the error for a name that is not known. The names come from
 * the library's table on each call, and effectNamed hands them to nearestName for a suggestion and
 * to effectList for the full choice.
 */
#include "tools/segue/effects/names.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "tools/segue/base/errors.h"

namespace segue {

std::vector<std::string> effectNames() {
    std::vector<std::string> names;
    // Effects are numbered from 0 without gaps, so an index can be cast to segue_effect.
    for (size_t i = 0; i < segue_effect_count(); ++i)
        names.emplace_back(segue_effect_describe(static_cast<segue_effect>(i))->name);
    return names;
}

std::string effectList() {
    std::string list;
    for (const std::string& name : effectNames()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

std::string nearestName(const std::string& word, const std::vector<std::string>& names) {
    std::string nearest;
    size_t nearestDistance = SIZE_MAX;
    for (const std::string& name : names) {
        // One row of the Levenshtein table at a time: row[j] is the distance from the
        // word's first i letters to the name's first j.
        std::vector<size_t> row(name.size() + 1);
        // Reaching a name's first j letters from an empty word takes j insertions.
        for (size_t j = 0; j <= name.size(); ++j) row[j] = j;
        for (size_t i = 1; i <= word.size(); ++i) {
            // The row is overwritten in place, so the previous row's value at j - 1 has to be kept
            // here before it is lost.
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= name.size(); ++j) {
                const size_t above = row[j];
                const size_t changed = diagonal + (std::tolower(static_cast<unsigned char>(word[i - 1])) ==
                                                           std::tolower(static_cast<unsigned char>(name[j - 1]))
                                                       ? 0
                                                       : 1);
                row[j] = std::min({above + 1, row[j - 1] + 1, changed});
                diagonal = above;
            }
        }
        const size_t distance = row[name.size()];
        // Near enough, and not a short word made over: "x" is no mistyped "in".
        if (distance <= std::max<size_t>(2, name.size() / 3) && distance < word.size() && distance < nearestDistance) {
            // The strict comparison lets the earlier name win a tie. For example, "clok" is 1 edit
            // from "clock", within the limit of 2 and below its own 4 letters.
            nearest = name;
            nearestDistance = distance;
        }
    }
    return nearest;
}

segue_effect effectNamed(const std::string& name) {
    segue_effect effect;
    if (segue_effect_find(name.c_str(), &effect) != SEGUE_OK) {
        const std::string nearest = nearestName(name, effectNames());
        throw UsageError("unknown effect '" + name + "'" + (nearest.empty() ? "" : "; did you mean " + nearest + "?") +
                         " (the effects: " + effectList() + ")");
    }
    // The effect is set only when the library returned SEGUE_OK; the other path has thrown.
    return effect;
}

}  // namespace segue
