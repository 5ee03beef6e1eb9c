/*
 * Makes the fade through black a CGEffect plugin from a default-built transition.
 */
#include "common/plugin_entry.h"
#include "fade_black/fade_black.h"

SEGUE_DEFINE_CGEFFECT(segue::FadeBlackTransition{})
