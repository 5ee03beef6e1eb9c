#pragma once

// Reads at the addresses held in the lanes of a register, one load a lane: WebAssembly's
// SIMD128 has no gathers. Included only by the files of the SIMD128 forms, which are
// built with it; everything here is local to the file that includes it.

#include <wasm_simd128.h>

#include <cstdint>

namespace segue {
namespace {

template <int kLane>
const void* addressInLane(v128_t addresses) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(wasm_u32x4_extract_lane(addresses, kLane)));
}

// The 32-bit words at four addresses.
v128_t wordsAtAddresses(v128_t at) {
    v128_t words = wasm_i32x4_splat(0);
    words = wasm_v128_load32_lane(addressInLane<0>(at), words, 0);
    words = wasm_v128_load32_lane(addressInLane<1>(at), words, 1);
    words = wasm_v128_load32_lane(addressInLane<2>(at), words, 2);
    words = wasm_v128_load32_lane(addressInLane<3>(at), words, 3);
    return words;
}

// The 16-bit words at eight addresses, the first four's in the low lanes: each read by
// itself, two bytes, so that none reaches past what it reads.
v128_t halfWordsAtAddresses(v128_t first, v128_t second) {
    v128_t halves = wasm_i16x8_splat(0);
    halves = wasm_v128_load16_lane(addressInLane<0>(first), halves, 0);
    halves = wasm_v128_load16_lane(addressInLane<1>(first), halves, 1);
    halves = wasm_v128_load16_lane(addressInLane<2>(first), halves, 2);
    halves = wasm_v128_load16_lane(addressInLane<3>(first), halves, 3);
    halves = wasm_v128_load16_lane(addressInLane<0>(second), halves, 4);
    halves = wasm_v128_load16_lane(addressInLane<1>(second), halves, 5);
    halves = wasm_v128_load16_lane(addressInLane<2>(second), halves, 6);
    halves = wasm_v128_load16_lane(addressInLane<3>(second), halves, 7);
    return halves;
}

}  // namespace
}  // namespace segue
