/*
 * Makes the crossfade a CGEffect plugin, starting from a default-built transition.
 */
#include "common/plugin_entry.h"
#include "crossfade/crossfade.h"

SEGUE_DEFINE_CGEFFECT(segue::CrossfadeTransition{})
