#pragma once

// A form's kernel takes the whole vectors of a run and says where it stopped; the plain
// step takes what it leaves, one at a time. Written once here, so that no kernel finishes
// its own tail and no caller writes the loop again.

#include <cstdint>

namespace segue {

// wholeVectors(first) returns the first index it did not do; oneByOne(i) does index i.
template <class WholeVectors, class OneByOne>
inline void wholeVectorsThenRest(int32_t first, int32_t end, WholeVectors&& wholeVectors, OneByOne&& oneByOne) {
    for (int32_t i = wholeVectors(first); i < end; ++i) oneByOne(i);
}

}  // namespace segue
