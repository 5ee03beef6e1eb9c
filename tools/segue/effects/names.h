#pragma once

#include <string>
#include <vector>

#include "segue/segue.h"

namespace segue {

// Every effect's name, in the library's order.
std::vector<std::string> effectNames();
// The names of effectNames(), apart by ", ", for messages.
std::string effectList();
// The effect of that name; throws UsageError for any other.
segue_effect effectNamed(const std::string& name);

// The one of `names` a mistyped `word` most likely meant: the nearest by edit distance
// (letters inserted, deleted or changed, regardless of case), when at most 2 edits or a
// third of the name away and fewer edits than the word has letters; "" when none is that
// near. For "did you mean" in messages.
std::string nearestName(const std::string& word, const std::vector<std::string>& names);

}  // namespace segue
