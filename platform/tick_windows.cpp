/*
 * Supplies the millisecond counter from GetTickCount, which wraps after about 49.7 days.
 */
#include <windows.h>

#include "platform/tick.h"

namespace segue {

uint32_t systemTickMs() { return static_cast<uint32_t>(GetTickCount()); }

}  // namespace segue
