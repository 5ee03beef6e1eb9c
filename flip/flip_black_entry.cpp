#include "common/plugin_entry.h"
#include "flip/flip.h"

// The card turns over a black background: the fill pixel has every bit clear.
SEGUE_DEFINE_CGEFFECT(segue::FlipTransition(false))
