// The clock over any surfaces and durations; param2 is never read, so it is anything.
#include "clock/clock.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const fuzz::HostCase host = fuzz::readHostCase(in);
    ClockTransition clock;
    const uint32_t param1 = fuzz::readDuration(in);
    const uint32_t param2 = in.u32();
    fuzz::playFuzzedCall(clock, host, param1, param2, fuzz::readTicks(in, param1));
    return 0;
}
