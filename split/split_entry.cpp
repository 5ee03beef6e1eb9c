/*
 * Defines the plugin's entry with a value-initialised SplitTransition as its effect.
 */
#include "common/plugin_entry.h"
#include "split/split.h"

SEGUE_DEFINE_CGEFFECT(segue::SplitTransition{})
