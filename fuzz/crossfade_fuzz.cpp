// The crossfade over any surfaces, durations and times, the 64-bit weights among them.
#include "crossfade/crossfade.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const fuzz::HostCase host = fuzz::readHostCase(in);
    CrossfadeTransition crossfade;
    const uint32_t param1 = fuzz::readDuration(in);
    fuzz::playFuzzedCall(crossfade, host, param1, in.u32(), fuzz::readTicks(in, param1));
    return 0;
}
