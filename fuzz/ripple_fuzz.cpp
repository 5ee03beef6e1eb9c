// The ripple over any surfaces, with rectangles inside, across and far past them.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "ripple/ripple.h"

namespace {

// param1 = left * 1000 + top and param2 = right * 1000 + bottom + n * 1000000, packed
// from chosen corners (left up to the largest a 32-bit param1 can hold), or raw.
void readRectangle(segue::fuzz::FuzzReader& in, const segue::fuzz::Layout& work, uint32_t& param1, uint32_t& param2) {
    switch (in.below(4)) {
        case 0: {
            param1 = in.u32();
            param2 = in.u32();
            return;
        }
        case 1: {
            // The whole picture, as far as the packing reaches.
            param1 = 0;
            param2 = std::min(work.width, 999u) * 1000 + std::min(work.height, 999u) + (in.flag() ? 1000000 : 0);
            return;
        }
        default: {
            uint32_t left = 0;
            switch (in.below(4)) {
                case 0: left = in.below(work.width + 16); break;
                case 1: left = 1000 + in.below(1000); break;
                case 2: left = 4294967 - in.below(2); break;
                default: left = in.below(1000); break;
            }
            const uint32_t top = in.below(1000);
            const uint32_t right = in.below(1000);
            const uint32_t bottom = in.below(1000);
            static constexpr uint32_t kExpanding[] = {0, 1, 2, 4293};
            param1 = left * 1000 + top;
            param2 = right * 1000 + bottom + in.pick(kExpanding) * 1000000;
            if (in.below(8) == 0) param2 = 1000000;  // keepExpanding stays clear
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const fuzz::HostCase host = fuzz::readHostCase(in);
    RippleTransition ripple;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    readRectangle(in, host.work, param1, param2);
    std::vector<uint32_t> ticks = fuzz::readTicks(in, RippleTransition::kRippleDurationMs);
    // The surfaces here are too small for the picture's size alone to cut the disc into
    // wedges: as many wedges as there can be, or a few kilobytes of the pictures each,
    // reach the wedges' copies too.
    static constexpr uint64_t kWedgeBytes[] = {ripple::kWedgeBytes, 0, 4096};
    ripple.wedgeBytes = in.pick(kWedgeBytes);
    fuzz::playFuzzedCall(ripple, host, param1, param2, std::move(ticks));
    return 0;
}
