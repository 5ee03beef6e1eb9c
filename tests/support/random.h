#pragma once

#include <cstdint>
#include <vector>

namespace segue::testing {

// splitmix64: the same numbers on every platform and standard library, so a seeded
// random case is the same case everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t bound) { return static_cast<uint32_t>(next() % bound); }
    uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }
    bool oneIn(uint32_t n) { return below(n) == 0; }
    template <class T>
    T pick(const std::vector<T>& values) {
        return values[below(static_cast<uint32_t>(values.size()))];
    }

private:
    uint64_t state_;
};

}  // namespace segue::testing
