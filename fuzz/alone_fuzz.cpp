// libsegue's frame on its own over any effect, packed parameters, small layouts and
// times, held to its definition: the in-order frames of every millisecond up to it,
// drawn into a copy of the outgoing picture. Every buffer is exactly as long as its
// layout needs, so that a read or write past it stops the fuzzer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "segue/segue.h"

namespace {

struct Picture {
    segue_format format;
    std::vector<uint8_t> bytes;

    Picture(const segue_format& f)
        : format(f), bytes(static_cast<size_t>(f.pitch) * (f.height - 1) + size_t{f.width} * f.bits_per_pixel / 8) {}
    bool samePixelsAs(const Picture& other) const {
        const size_t rowBytes = size_t{format.width} * format.bits_per_pixel / 8;
        for (uint32_t y = 0; y < format.height; ++y) {
            const size_t at = size_t{y} * format.pitch;
            if (std::memcmp(&bytes[at], &other.bytes[at], rowBytes) != 0) return false;
        }
        return true;
    }
};

void expectOk(segue_status status, const char* what) {
    if (status != SEGUE_OK) segue::fuzz::fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const auto effect = static_cast<segue_effect>(in.below(5));
    const uint32_t bits = in.flag() ? 32 : 16;
    const uint32_t width = 1 + in.below(40);
    const uint32_t height = 1 + in.below(30);
    const uint32_t pitch = (width * bits / 8 + 3) / 4 * 4 + 4 * in.below(3);
    const segue_format format{width, height, bits, pitch};
    uint32_t param1 = in.u32();
    const uint32_t param2 = in.u32();
    // Mostly durations short enough to draw every millisecond of, now and then any.
    if (!in.flag()) param1 %= 3001;
    segue_params params;
    expectOk(segue_params_from_packed(effect, param1, param2, &params), "packed parameters refused");
    segue_transition* transition = nullptr;
    expectOk(segue_transition_create(&params, &format, &transition), "a valid format refused");
    const uint32_t duration = segue_transition_duration_ms(transition);

    Picture from(format), to(format), out(format), work(format);
    for (uint8_t& byte : from.bytes) byte = in.byte();
    for (uint8_t& byte : to.bytes) byte = static_cast<uint8_t>(in.byte() ^ 0xA5);

    std::vector<uint32_t> times(1 + in.below(3));
    const uint32_t span = duration < 3000 ? duration + 2 : 3000;
    for (uint32_t& time : times) time = in.below(span);
    // In-order frames interleaved with the frames on their own must change nothing of them.
    work.bytes = from.bytes;
    uint32_t next = 0;
    std::vector<uint32_t> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    for (const uint32_t time : sorted) {
        for (; next <= time && next < duration; ++next) {
            expectOk(segue_transition_draw(transition, next, from.bytes.data(), to.bytes.data(), work.bytes.data()),
                     "an in-order frame refused");
        }
        const Picture& expected = time < duration ? work : to;
        for (const uint32_t again : {time, times.front(), time}) {
            expectOk(segue_transition_draw_alone(transition, again, from.bytes.data(), to.bytes.data(),
                                                 out.bytes.data()),
                     "a frame on its own refused");
            if (again == time && !out.samePixelsAs(expected)) fuzz::fail("a frame on its own is not its definition");
        }
    }
    segue_transition_destroy(transition);
    return 0;
}
