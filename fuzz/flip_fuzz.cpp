// The flip, both fills, over any surfaces, durations and viewing distances.
#include "flip/flip.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const fuzz::HostCase host = fuzz::readHostCase(in);
    FlipTransition flip(in.flag());
    const uint32_t param1 = fuzz::readDuration(in);
    // 0 stands for 100; tiny and huge distances, and products with the width that wrap.
    static constexpr uint32_t kDistances[] = {0, 100, 1, 20, 50, 99, 101, 1000, 42949673, 0xFFFFFFFFu};
    const uint32_t param2 = in.below(3) == 0 ? in.u32() : in.pick(kDistances);
    fuzz::playFuzzedCall(flip, host, param1, param2, fuzz::readTicks(in, param1));
    return 0;
}
