/*
 * Reads the monotonic clock and joins seconds and nanoseconds into milliseconds: 2 s and 5000000
 * ns give 2005.
 */
#include <time.h>

#include "platform/tick.h"

namespace segue {

uint32_t systemTickMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

}  // namespace segue
