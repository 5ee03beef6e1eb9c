#pragma once

#include <cstdint>

namespace segue {

// The system's millisecond counter: monotonic, as an unsigned 32-bit count that wraps.
uint32_t systemTickMs();

}  // namespace segue
