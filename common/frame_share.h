#pragma once

#include <cstdint>

namespace segue {

// One of `count` disjoint parts of a frame, drawn by one thread while the others draw
// theirs: together the shares write exactly the pixels the whole frame writes, no two of
// them the same byte, and none reads what another writes (every transition reads only the
// pictures). Share 0 of 1 is the whole frame.
struct FrameShare {
    uint32_t index = 0;
    uint32_t count = 1;
};

inline constexpr FrameShare kWholeFrame{0, 1};

// Items first .. end - 1 of `total`: share i of n takes total * i / n up to
// total * (i + 1) / n, each bound rounded down to a multiple of `grain`, the last share
// running to the end.
struct ShareRange {
    uint32_t first;
    uint32_t end;
};

constexpr uint32_t shareBound(uint32_t total, uint32_t index, uint32_t count, uint32_t grain) {
    if (index >= count) return total;
    const auto bound = static_cast<uint32_t>(uint64_t{total} * index / count);
    return bound - bound % grain;
}

constexpr ShareRange shareRange(uint32_t total, FrameShare share, uint32_t grain = 1) {
    return ShareRange{shareBound(total, share.index, share.count, grain),
                      shareBound(total, share.index + 1, share.count, grain)};
}

// The rows of a share: a band of neighbouring rows.
constexpr ShareRange shareRows(uint32_t height, FrameShare share) { return shareRange(height, share); }

}  // namespace segue
