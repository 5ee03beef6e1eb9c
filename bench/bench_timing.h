#pragma once

// What the benchmark programs share beside their cases: the clock and the figures made of
// repeated timings, noise to draw from, and the form the run is held to.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/cpu_features.h"
#include "platform/memory_surface.h"

namespace segue::bench {

using BenchClock = std::chrono::steady_clock;

inline double nanosecondsSince(BenchClock::time_point start) {
    return std::chrono::duration<double, std::nano>(BenchClock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

inline double fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Fills a surface's memory with seeded noise, so that no copy or blend is helped along
// by runs of equal pixels.
inline void paintNoise(MemorySurface& surface, uint32_t seed) {
    uint32_t state = 0x9E3779B9u * seed;
    for (uint8_t& byte : surface.memory()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state);
    }
}

// SEGUE_VECTOR_FORM=plain|avx2|avx512 times a narrower form than the processor's widest;
// false, having said why, for a form this processor does not run.
inline bool limitFormsAsAsked() {
    const char* name = std::getenv("SEGUE_VECTOR_FORM");
    if (name == nullptr || *name == '\0') return true;
    const std::optional<VectorForm> form = vectorFormNamed(name);
    if (!form || !processorRuns(*form)) {
        std::fprintf(stderr, "SEGUE_VECTOR_FORM: '%s' is not a form this processor runs (plain, avx2, avx512)\n", name);
        return false;
    }
    limitVectorForms(*form);
    return true;
}

}  // namespace segue::bench
