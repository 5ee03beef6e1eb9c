#include "clock/clock.h"
#include "common/plugin_entry.h"

// The hand uncovers the incoming picture over whatever the work surface holds.
SEGUE_DEFINE_CGEFFECT(segue::ClockTransition{})
