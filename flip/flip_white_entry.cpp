#include "common/plugin_entry.h"
#include "flip/flip.h"

// The card turns over a white background: the fill pixel has every bit set.
SEGUE_DEFINE_CGEFFECT(segue::FlipTransition(true))
