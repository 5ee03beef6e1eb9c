// The split over any surfaces and durations, with slopes at and past their bounds.
#include "fuzz/fuzz_host.h"
#include "split/split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const fuzz::HostCase host = fuzz::readHostCase(in);
    SplitTransition split;
    const uint32_t param1 = fuzz::readDuration(in);
    static constexpr uint32_t kSlopes[] = {0, 4, 5, 100, 2000, 2001, 0x80000000u, 0xFFFFFFFFu};
    const uint32_t param2 = in.below(3) == 0 ? in.u32() : in.pick(kSlopes);
    fuzz::playFuzzedCall(split, host, param1, param2, fuzz::readTicks(in, param1));
    return 0;
}
