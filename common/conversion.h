#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace segue {

// The one way a real becomes an integer anywhere in the transitions: truncation toward
// zero; a value that is not a finite number gives 0; a value outside the signed 32-bit
// range keeps the low 32 bits of its truncation to a 64-bit integer. Beyond the 64-bit
// range that truncation is the 64-bit "integer indefinite" (only the top bit set), whose
// low 32 bits are 0. No path here is undefined behaviour.
inline int32_t truncToInt32(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double kTwoPow63 = 9223372036854775808.0;
    if (v >= kTwoPow63 || v <= -kTwoPow63) return 0;
    const auto wide = static_cast<uint64_t>(static_cast<int64_t>(v));
    return static_cast<int32_t>(static_cast<uint32_t>(wide));
}

// Truncation toward zero of a value known to lie inside the signed 32-bit range, as the
// plain conversion gives it. WebAssembly engines follow every conversion to an integer
// with a check for values outside the range (a rounding, the conversion, a conversion
// back and a compare); there the truncated value plus 1.5 * 2^52, exact, holds the
// integer in the low 32 bits of its encoding, with no check.
inline int32_t truncInRange(double v) {
#if defined(__wasm__)
    constexpr double kIntegerInLowBits = 6755399441055744.0;  // 1.5 * 2^52
    const double shifted = __builtin_trunc(v) + kIntegerInLowBits;
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
#else
    return static_cast<int32_t>(v);
#endif
}

// 32-bit integer sums that wrap, as the transitions' integer arithmetic does. Always
// inlined, even unoptimised: an instruction-set form may use them without leaving a
// copy built with its flags for the linker to pick for the plain code.
[[gnu::always_inline]] inline int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

[[gnu::always_inline]] inline int32_t wrappingSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace segue
