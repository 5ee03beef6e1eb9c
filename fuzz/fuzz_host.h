#pragma once

// A hostile but honest host for the fuzz targets: surfaces of any size, depth and pitch,
// each laid out in memory exactly as its Lock reports it, with poisoned guard bytes
// around that memory; parameters and a scripted tick counter chosen by the fuzzer; and
// the checks that every call must pass, whatever it was handed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/frame.h"
#include "segue/cgeffect.h"

namespace segue::fuzz {

// Reads the fuzzer's bytes from the front; once they run out every answer is 0, so a
// short input is a plain, small case.
class FuzzReader {
public:
    FuzzReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    uint32_t u32();
    // A value 0 .. n - 1 (0 when n is 0), from as few bytes as n needs.
    uint32_t below(uint32_t n);
    template <class T, size_t N>
    T pick(const T (&values)[N]) {
        return values[below(N)];
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// What a surface is. The memory behind it is exactly what these values describe: rows
// `pitch` bytes apart (upwards when negative), each of width times the bytes a pixel of
// `bits` needs, the last row without padding.
struct Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 32;
    int32_t pitch = 0;
    bool reportsNoPixels = false;   // Lock reports a NULL address
    bool lockLeavesRecord = false;  // Lock fails and leaves the description as it found it

    uint32_t bytesPerPixel() const { return (bits + 7) / 8; }
    uint32_t pitchMagnitude() const {
        return pitch < 0 ? 0u - static_cast<uint32_t>(pitch) : static_cast<uint32_t>(pitch);
    }
    uint64_t rowBytes() const { return uint64_t{width} * bytesPerPixel(); }
    uint64_t extentBytes() const;
};

// A work surface layout: sizes from empty to past the classic 768 rows, every kind of
// pitch, the two depths and the others.
Layout readLayout(FuzzReader& in);
// A source layout: mostly the work surface's, sometimes a near miss or anything at all.
Layout readSourceLayout(FuzzReader& in, const Layout& work);

// A surface over memory of its own, with guard bytes before and after it. The guards and
// whatever of the block lies beyond them are poisoned for AddressSanitizer, so a plug-in
// reading or writing there stops at once; the guards also hold a canary pattern checked
// at the end. The block is the host's and is used again by the next case.
class GuardedSurface final : public IDirectDrawSurface7 {
public:
    static constexpr size_t kGuardBytes = 1024;

    GuardedSurface(const Layout& layout, uint32_t seed, std::vector<uint8_t>& block);
    ~GuardedSurface();
    GuardedSurface(const GuardedSurface&) = delete;
    GuardedSurface& operator=(const GuardedSurface&) = delete;

    // The surface's memory, guards excluded.
    void copyContents(std::vector<uint8_t>& into) const;
    bool contentsEqual(const std::vector<uint8_t>& before) const;
    bool guardsIntact();
    // Whether the bytes between each row's pixels and the next row are as in `before`.
    bool paddingEqual(const std::vector<uint8_t>& before) const;

    std::function<void()> onBlt;

    HRESULT Lock(RECT* destRect, DDSURFACEDESC2* surfaceDesc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(RECT* rect) override;
    // The host's own copy: the whole source into this surface from the top left, clipped,
    // only between surfaces of one depth (16 or 32) whose pitches hold their rows.
    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* srcSurface, RECT* srcRect, DWORD flags, DDBLTFX* bltFx) override;

private:
    bool copyable() const;

    Layout layout_;
    std::vector<uint8_t>& block_;
    uint8_t* memory_;   // the lowest byte of the surface
    uint8_t* rowZero_;  // row 0: above the other rows when the pitch is negative
    size_t extent_;
    bool poisoned_ = false;
};

// A tick counter that answers from a script and keeps answering its last value.
class ScriptedTicks {
public:
    explicit ScriptedTicks(std::vector<uint32_t> readings) : readings_(std::move(readings)) {}
    uint32_t operator()() {
        const uint32_t value = readings_[next_];
        if (next_ + 1 < readings_.size()) ++next_;
        return value;
    }

private:
    std::vector<uint32_t> readings_;
    size_t next_ = 0;
};

// Everything of one call but the transition's parameters.
struct HostCase {
    Layout work, from, to;
    int32_t running = 1;
    uint32_t presentsBeforeStop = 0;  // the host clears running after this many; 0: never
    bool screenRectNull = false;
    uint32_t seed = 0;
};

HostCase readHostCase(FuzzReader& in);

// Readings for a loop of up to six frames over `durationMs`: each frame's time test below
// the duration, its elapsed reading anywhere (often late), then the end.
std::vector<uint32_t> readTicks(FuzzReader& in, uint32_t durationMs);

// A duration in ms: short, long, zero, around the signed limit or anything.
uint32_t readDuration(FuzzReader& in);

// Stops the fuzzer with a report: a plug-in broke a promise.
[[noreturn]] void fail(const char* what);

// The surfaces of one case, the checks taken before and made after the call.
class FuzzHost {
public:
    explicit FuzzHost(const HostCase& hostCase);
    EffectCall call(uint32_t param1, uint32_t param2);
    // Guards, the two pictures and (when all three share one layout) the work surface's
    // row padding: anything else is a fault.
    void checkAfterCall(int32_t result);

    GuardedSurface screen, work, from, to;

private:
    HostCase case_;
    std::vector<uint8_t>& fromBefore_;
    std::vector<uint8_t>& toBefore_;
    std::vector<uint8_t>& workBefore_;
    int32_t running_;
    uint32_t presents_ = 0;
    RECT screenRect_;
};

// One whole call of playEffect over a fuzzed host.
template <class Transition>
void playFuzzedCall(Transition& transition, const HostCase& hostCase, uint32_t param1, uint32_t param2,
                    std::vector<uint32_t> ticks) {
    FuzzHost host(hostCase);
    ScriptedTicks clock(std::move(ticks));
    const int32_t result = playEffect(transition, host.call(param1, param2), clock);
    host.checkAfterCall(result);
}

}  // namespace segue::fuzz
