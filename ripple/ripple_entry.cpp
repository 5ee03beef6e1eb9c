#include "common/plugin_entry.h"
#include "ripple/ripple.h"

// Waves inside the host's rectangle while the outgoing picture fades into the incoming one.
SEGUE_DEFINE_CGEFFECT(segue::RippleTransition{})
