/*
 * Decodes fuzzer bytes into layouts, run state, tick readings and durations. All draws come from
 * one FuzzReader in a fixed order, so adding or moving a draw changes what the bytes after it
 * mean. The work layout is read first because the source layouts start from it, and a layout's
 * pitch is read after its width and depth because it is derived from the row length. Every layout
 * passes through fitInBudget last, so the extents that GuardedSurface allocates stay bounded.
 */
#include <algorithm>

#include "fuzz/fuzz_host.h"

// How the fuzzer's bytes become a host: kept apart from the host itself, so that the
// fuzzer's coverage sees which kinds of surface and time it has tried.

namespace segue::fuzz {

namespace {

// No surface takes more memory than this; taller layouts lose rows until they fit.
constexpr uint64_t kMaxExtentBytes = uint64_t{4} << 20;

uint32_t readWidth(FuzzReader& in) {
    static constexpr uint32_t kEdges[] = {0, 1, 2, 3, 5, 7, 8, 31, 64, 255, 256, 320, 639, 640, 767};
    // The first draw picks a scale and the second a value within it, so small sizes turn up far
    // more often than an even draw would give.
    switch (in.below(4)) {
        case 0: return in.below(17);
        case 1: return in.below(65);
        case 2: return in.below(401);
        default: return in.pick(kEdges);
    }
}

uint32_t readHeight(FuzzReader& in) {
    static constexpr uint32_t kEdges[] = {0, 1, 2, 3, 5, 767, 768, 769, 770, 1023, 1024, 1100, 4096, 16384, 16385};
    switch (in.below(4)) {
        case 0: return in.below(17);
        case 1: return in.below(65);
        case 2: return in.below(1101);
        default: return in.pick(kEdges);
    }
}

uint32_t readBits(FuzzReader& in) {
    static constexpr uint32_t kBits[] = {16, 32, 16, 32, 16, 32, 16, 32, 0, 8, 15, 24, 31, 33, 64};
    const uint32_t choice = in.below(16);
    // Choices 0 to 7 of 16 give 16 or 32, so at least half the draws have a depth the host can
    // copy; 15 takes any byte as the depth.
    return choice < 15 ? kBits[choice] : in.byte();
}

// Rows exactly as long as their pixels, padded, odd, shorter than a row, 0, upwards, or
// any 32-bit value.
int32_t readPitch(FuzzReader& in, const Layout& layout) {
    // Capped so that the sums below stay well within int32_t.
    const auto rowBytes = static_cast<int64_t>(std::min<uint64_t>(layout.rowBytes(), kMaxExtentBytes));
    // Rounds up to a multiple of 4: 10 becomes 12, and 12 stays 12.
    const int64_t rounded = (rowBytes + 3) & ~int64_t{3};
    int64_t pitch = 0;
    switch (in.below(8)) {
        case 0: pitch = rounded; break;
        case 1: pitch = rowBytes; break;
        case 2: pitch = rounded + 4 * in.below(16); break;
        case 3: pitch = rowBytes + 1 + 2 * in.below(8); break;
        // A 10-byte row gives a pitch of 9 down to 2; an empty row gives -1 down to -8.
        case 4: pitch = rowBytes - 1 - in.below(8); break;
        case 5: pitch = 0; break;
        case 6: pitch = -(rounded + 4 * in.below(4)); break;
        default: return static_cast<int32_t>(in.u32());
    }
    return static_cast<int32_t>(pitch);
}

// Drops rows (and then width) until the memory of the layout stays within the budget.
void fitInBudget(Layout& layout) {
    while (layout.height > 0 && layout.extentBytes() > kMaxExtentBytes) {
        const uint64_t rowStep = std::max<uint64_t>(layout.pitchMagnitude(), 1);
        const uint64_t rowsThatFit =
            layout.rowBytes() > kMaxExtentBytes ? 0 : 1 + (kMaxExtentBytes - layout.rowBytes()) / rowStep;
        // Taking at least one row off each time makes the loop end. Rows of 2560 bytes at pitch
        // 2560 and height 16384 come down to 1638 rows, or 4193280 bytes.
        layout.height = static_cast<uint32_t>(std::min<uint64_t>(rowsThatFit, layout.height - 1));
    }
    // With no rows the extent is 0 whatever the width, so an oversized row has to be caught by its
    // own length.
    if (layout.height == 0 && layout.rowBytes() > kMaxExtentBytes) layout.width = 0;
}

// Rare, and never for the bytes past the end of the input.
void readLockBehaviour(FuzzReader& in, Layout& layout) {
    layout.reportsNoPixels = in.below(32) == 31;
    layout.lockLeavesRecord = in.below(32) == 31;
}

}  // namespace

uint32_t FuzzReader::u32() {
    uint32_t value = 0;
    // Lowest byte first, with zeros past the end: 0x34, 0x12 and then nothing gives 0x1234.
    for (int shift = 0; shift < 32; shift += 8) value |= static_cast<uint32_t>(byte()) << shift;
    return value;
}

uint32_t FuzzReader::below(uint32_t n) {
    // Takes no byte from the input, whereas n = 1 takes one although its answer is also 0.
    if (n == 0) return 0;
    if (n <= 256) return byte() % n;
    if (n <= 65536) return static_cast<uint32_t>(byte() | (byte() << 8)) % n;
    return u32() % n;
}

uint64_t Layout::extentBytes() const {
    if (height == 0) return 0;
    // Five 16-bit pixels in 3 rows at pitch 12 take 10 + 2 * 12 = 34 bytes. At pitch 0 all rows
    // share one row's bytes. The product is 64-bit because an arbitrary pitch times the rows can
    // pass 32 bits.
    return rowBytes() + uint64_t{height - 1} * pitchMagnitude();
}

Layout readLayout(FuzzReader& in) {
    Layout layout;
    layout.width = readWidth(in);
    layout.height = readHeight(in);
    layout.bits = readBits(in);
    layout.pitch = readPitch(in, layout);
    readLockBehaviour(in, layout);
    fitInBudget(layout);
    return layout;
}

Layout readSourceLayout(FuzzReader& in, const Layout& work) {
    Layout layout = work;
    switch (in.below(4)) {
        case 0:
        case 1: break;
        case 2: {
            // A near miss: a little narrower or wider, shorter or taller, another depth
            // or another pitch.
            const auto nudge = [&in](uint32_t value) {
                const uint32_t step = in.below(5);
                // From 640 the steps 0 to 4 give 639, 638, 640, 641 and 642; going down stops at 0
                // instead of wrapping.
                return step < 2 ? (value > step ? value - step - 1 : 0) : value + (step - 2);
            };
            layout.width = nudge(layout.width);
            layout.height = nudge(layout.height);
            if (in.below(4) == 0) layout.bits = readBits(in);
            // Otherwise the work surface's pitch stays, and a wider source may then have rows
            // longer than its pitch.
            if (in.below(2) == 0) layout.pitch = readPitch(in, layout);
            break;
        }
        // readLayout has already read the Lock flags and fitted the budget.
        default: return readLayout(in);
    }
    // Drawn afresh, since the copy brought the work surface's flags along.
    readLockBehaviour(in, layout);
    fitInBudget(layout);
    return layout;
}

HostCase readHostCase(FuzzReader& in) {
    HostCase hostCase;
    hostCase.work = readLayout(in);
    hostCase.from = readSourceLayout(in, hostCase.work);
    hostCase.to = readSourceLayout(in, hostCase.work);
    // 0x100 is nonzero with a zero low byte, so a transition that tests only that byte would take
    // it for stopped; 0 is stopped from the outset.
    static constexpr int32_t kRunning[] = {1, 1, 1, 1, 1, -1, 0x100, 0};
    hostCase.running = in.pick(kRunning);
    hostCase.presentsBeforeStop = in.below(4) == 3 ? 1 + in.below(3) : 0;
    hostCase.screenRectNull = in.flag();
    hostCase.seed = in.u32();
    return hostCase;
}

std::vector<uint32_t> readTicks(FuzzReader& in, uint32_t durationMs) {
    uint32_t start = 0;
    switch (in.below(4)) {
        case 0: start = 0; break;
        case 1: start = 0xFFFFFFFFu - in.below(256); break;  // the counter wraps mid-effect
        case 2: start = in.u32(); break;
        default: start = 123456; break;
    }
    // The list is never empty, which ScriptedTicks relies on when it indexes its first reading.
    std::vector<uint32_t> readings{start};
    const uint32_t frames = in.below(7);
    for (uint32_t i = 0; i < frames; ++i) {
        // A duration of 0 makes below() answer 0, so the tested reading is then the start itself.
        const uint32_t tested = start + in.below(durationMs);
        uint32_t elapsed = tested;
        switch (in.below(4)) {
            case 0: elapsed = tested + in.below(50); break;
            case 1: elapsed = start + durationMs + in.below(100); break;  // a late last frame
            case 2: elapsed = start + in.u32(); break;
            default: break;
        }
        readings.push_back(tested);
        readings.push_back(elapsed);
    }
    // ScriptedTicks repeats this reading, so a loop waiting for the duration to pass does end.
    // Sums wrap: start 0xFFFFFFF0 and duration 100 end at 0x54, and the unsigned difference is
    // still 100.
    readings.push_back(start + durationMs);
    return readings;
}

uint32_t readDuration(FuzzReader& in) {
    switch (in.below(8)) {
        case 0: return in.below(64);
        case 1: return in.below(2001);
        case 2: return 0;
        case 3: return 1;
        case 4: return 0x7FFFFFFFu;
        // Read as signed, these are negative.
        case 5: return 0x80000000u + in.below(16);
        case 6: return 0xFFFFFFFFu - in.below(16);
        default: return in.u32();
    }
}

}  // namespace segue::fuzz
