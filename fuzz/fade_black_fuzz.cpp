// The fade through black over any surfaces, durations and times, both halves and the turn.
#include "fade_black/fade_black.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const fuzz::HostCase host = fuzz::readHostCase(in);
    FadeBlackTransition fade;
    const uint32_t param1 = fuzz::readDuration(in);
    fuzz::playFuzzedCall(fade, host, param1, in.u32(), fuzz::readTicks(in, param1));
    return 0;
}
