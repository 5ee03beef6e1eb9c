/*
 * Plays the host of one transition call and then judges what the call left behind. A FuzzHost lays
 * four surfaces over buffers that outlive the case, fills them from the case's seed and snapshots
 * all but the screen. call() hands out pointers to those surfaces and to the running flag; the
 * transition draws through Lock and Blt, and a Blt to the screen counts as a present, which may
 * clear the flag. checkAfterCall then compares guards and snapshots, and comes last because it
 * lifts the poison that catches stray accesses during the call.
 */
#include "fuzz/fuzz_host.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace segue::fuzz {

namespace {

// Since 7 is odd, 256 neighbouring guard bytes take 256 different values, so a constant fill run
// over a guard matches at most one byte in 256.
uint8_t canaryByte(size_t i) { return static_cast<uint8_t>(0xA5 ^ (i * 7)); }

// Memory kept from one case to the next: allocating megabytes afresh for every case
// would cost more than the case itself.
std::vector<uint8_t>& reusedBuffer(size_t slot) {
    static std::vector<uint8_t> buffers[8];
    return buffers[slot];
}

// A random fill, different for every surface of a case.
void fillPattern(uint8_t* memory, size_t size, uint32_t seed) {
    // The + 1 gives seed 0 a nonzero state; the shifts and XORs below can never leave zero.
    uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    for (size_t i = 0; i < size; i += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The last copy is cut to what is left: 13 bytes are written as 8 and then 5.
        std::memcpy(memory + i, &state, std::min(sizeof state, size - i));
    }
}

}  // namespace

GuardedSurface::GuardedSurface(const Layout& layout, uint32_t seed, std::vector<uint8_t>& block)
    : layout_(layout), block_(block), extent_(static_cast<size_t>(layout.extentBytes())) {
    // The block only grows, and growing may move it, so memory_ is taken afterwards.
    if (block_.size() < kGuardBytes + extent_ + kGuardBytes) block_.resize(kGuardBytes + extent_ + kGuardBytes);
    memory_ = block_.data() + kGuardBytes;
    rowZero_ = memory_;
    // With height 3 and pitch -8, row 0 starts 16 bytes up and rows 1 and 2 follow at 8 and 0, so
    // no row begins below memory_.
    if (layout_.pitch < 0 && layout_.height > 0) rowZero_ += size_t{layout_.height - 1} * layout_.pitchMagnitude();
    for (size_t i = 0; i < kGuardBytes; ++i) {
        block_[i] = canaryByte(i);
        memory_[extent_ + i] = canaryByte(i + kGuardBytes);
    }
    fillPattern(memory_, extent_, seed);
    // Poisoning has to follow the canaries and the fill, whose own writes would otherwise be
    // reported.
    ASAN_POISON_MEMORY_REGION(block_.data(), kGuardBytes);
    ASAN_POISON_MEMORY_REGION(memory_ + extent_, block_.size() - kGuardBytes - extent_);
    poisoned_ = true;
}

// The block outlives this surface, and the next case writes all over it.
GuardedSurface::~GuardedSurface() { ASAN_UNPOISON_MEMORY_REGION(block_.data(), block_.size()); }

void GuardedSurface::copyContents(std::vector<uint8_t>& into) const { into.assign(memory_, memory_ + extent_); }

bool GuardedSurface::contentsEqual(const std::vector<uint8_t>& before) const {
    // An empty vector's data() may be null, so memcmp is kept away from an extent of 0.
    return before.size() == extent_ && (extent_ == 0 || std::memcmp(before.data(), memory_, extent_) == 0);
}

bool GuardedSurface::guardsIntact() {
    if (poisoned_) {
        // The loop below reads the guards itself, so the poison goes first; from here on only the
        // canaries can show a stray write.
        ASAN_UNPOISON_MEMORY_REGION(block_.data(), block_.size());
        poisoned_ = false;
    }
    for (size_t i = 0; i < kGuardBytes; ++i) {
        if (block_[i] != canaryByte(i) || memory_[extent_ + i] != canaryByte(i + kGuardBytes)) return false;
    }
    return true;
}

bool GuardedSurface::paddingEqual(const std::vector<uint8_t>& before) const {
    if (layout_.pitch <= 0 || layout_.height < 2) return true;
    const auto pitch = static_cast<size_t>(layout_.pitch);
    const auto rowBytes = static_cast<size_t>(layout_.rowBytes());
    if (pitch <= rowBytes) return true;
    // The last row has no padding in the extent. With 10-byte rows and a pitch of 12, bytes 10 and
    // 11 of each earlier row are compared.
    for (size_t y = 0; y + 1 < layout_.height; ++y) {
        const size_t start = y * pitch + rowBytes;
        if (std::memcmp(before.data() + start, memory_ + start, pitch - rowBytes) != 0) return false;
    }
    return true;
}

HRESULT GuardedSurface::Lock(RECT*, DDSURFACEDESC2* surfaceDesc, DWORD, HANDLE) {
    if (layout_.lockLeavesRecord) return static_cast<HRESULT>(0x887601C2);  // the surface was lost
    surfaceDesc->lpSurface = layout_.reportsNoPixels ? nullptr : rowZero_;
    surfaceDesc->lPitch = layout_.pitch;
    surfaceDesc->dwWidth = layout_.width;
    surfaceDesc->dwHeight = layout_.height;
    surfaceDesc->ddpfPixelFormat.dwRGBBitCount = layout_.bits;
    return DD_OK;
}

HRESULT GuardedSurface::Unlock(RECT*) { return DD_OK; }

bool GuardedSurface::copyable() const {
    // A positive pitch no shorter than the row keeps every copied row inside the extent and apart
    // from its neighbours.
    return (layout_.bits == 16 || layout_.bits == 32) && layout_.pitch > 0 &&
           static_cast<uint64_t>(layout_.pitch) >= layout_.rowBytes();
}

HRESULT GuardedSurface::Blt(RECT*, IDirectDrawSurface7* srcSurface, RECT*, DWORD, DDBLTFX*) {
    // Every surface of a fuzzed host is a GuardedSurface.
    const auto* source = static_cast<const GuardedSurface*>(srcSurface);
    const bool copies = source != nullptr && copyable() && source->copyable() && source->layout_.bits == layout_.bits;
    if (copies) {
        // Copying 640x480 into 320x600 moves 480 rows of 320 pixels.
        const uint32_t rows = std::min(layout_.height, source->layout_.height);
        const size_t bytes = size_t{std::min(layout_.width, source->layout_.width)} * layout_.bytesPerPixel();
        for (uint32_t y = 0; y < rows; ++y) {
            std::memmove(rowZero_ + size_t{y} * static_cast<size_t>(layout_.pitch),
                         source->rowZero_ + size_t{y} * static_cast<size_t>(source->layout_.pitch), bytes);
        }
    }
    // Runs for a refused copy too, so the stop count is reached even when the layouts cannot be
    // copied.
    if (onBlt) onBlt();
    return copies ? DD_OK : static_cast<HRESULT>(0x80004005);
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    __builtin_trap();
}

FuzzHost::FuzzHost(const HostCase& hostCase)
    : screen(hostCase.work, hostCase.seed ^ 0x5C5C5C5Cu, reusedBuffer(0)),
      work(hostCase.work, hostCase.seed ^ 0x11111111u, reusedBuffer(1)),
      from(hostCase.from, hostCase.seed ^ 0x22222222u, reusedBuffer(2)),
      to(hostCase.to, hostCase.seed ^ 0x33333333u, reusedBuffer(3)),
      case_(hostCase),
      fromBefore_(reusedBuffer(4)),
      toBefore_(reusedBuffer(5)),
      workBefore_(reusedBuffer(6)),
      running_(hostCase.running),
      screenRect_{0, 0, static_cast<LONG>(hostCase.work.width), static_cast<LONG>(hostCase.work.height)} {
    from.copyContents(fromBefore_);
    to.copyContents(toBefore_);
    work.copyContents(workBefore_);
    screen.onBlt = [this] {
        // The count is raised before the comparison, so the first present compares as 1 and a
        // limit of 0 does not match it.
        if (++presents_ == case_.presentsBeforeStop) running_ = 0;
    };
}

EffectCall FuzzHost::call(uint32_t param1, uint32_t param2) {
    // The call holds addresses inside this host, which therefore has to outlive it; running_ is
    // shared so that a present can stop the effect midway.
    return EffectCall{&screen, &work,  &from,     &to,
                      param1,  param2, &running_, case_.screenRectNull ? nullptr : &screenRect_};
}

void FuzzHost::checkAfterCall(int32_t result) {
    if (result != 0) fail("CGEffect returned something other than 0");
    if (!work.guardsIntact()) fail("bytes around the work surface changed");
    if (!from.guardsIntact()) fail("bytes around the outgoing picture changed");
    if (!to.guardsIntact()) fail("bytes around the incoming picture changed");
    if (!screen.guardsIntact()) fail("bytes around the screen changed");
    if (!from.contentsEqual(fromBefore_)) fail("the outgoing picture changed");
    if (!to.contentsEqual(toBefore_)) fail("the incoming picture changed");
    // Three surfaces of one layout whose pitch needs no rounding are walked row for row:
    // nothing may land between one row's pixels and the next row.
    const auto sameGeometry = [](const Layout& a, const Layout& b) {
        // The two Lock flags are left out, as they do not alter where rows lie.
        return a.width == b.width && a.height == b.height && a.bits == b.bits && a.pitch == b.pitch;
    };
    const Layout& layout = case_.work;
    if (sameGeometry(layout, case_.from) && sameGeometry(layout, case_.to) && layout.pitch % 4 == 0 &&
        !work.paddingEqual(workBefore_)) {
        fail("the work surface's row padding changed");
    }
}

}  // namespace segue::fuzz
