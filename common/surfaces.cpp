/*
 * Turns three DirectDraw surfaces into the addresses, sizes and row tables a transition draws
 * with, once it is settled that drawing stays in bounds. Each surface is locked and unlocked once
 * for a snapshot; surfaceFault judges that snapshot, and EffectSurfaces copies it into the context
 * it hands out. Row tables are reserved on binding but filled separately, so fillRowTables must
 * follow before their entries are read. The two blits at the end use none of this state.
 */
#include "common/surfaces.h"

#include <cstring>
#include <new>

namespace segue {

template <class Byte>
bool RowTable<Byte>::reserve(uint32_t rows) {
    // A table never shrinks: capacity starts at kMaxRows, so 768 rows or fewer return here without
    // allocating.
    if (rows <= capacity_) return true;
    if (rows > kMaxTableRows) return false;
    // New entries hold no addresses until fill runs; nothing is carried over from the earlier
    // table.
    heapRows_.reset(new (std::nothrow) Byte*[rows]);
    if (!heapRows_) return false;
    rows_ = heapRows_.get();
    capacity_ = rows;
    return true;
}

template <class Byte>
void RowTable<Byte>::fill(Byte* base, uint32_t stride, uint32_t rows) {
    // Entries past the reserved room are never written, whatever the caller says.
    const uint32_t count = rows < capacity_ ? rows : capacity_;
    // Widened before multiplying, so that with 64-bit pointers the offset cannot wrap at 32 bits.
    // Row 3 at stride 1280 starts at base + 3840.
    for (uint32_t i = 0; i < count; ++i) rows_[i] = base + static_cast<uintptr_t>(i) * stride;
}

// The member bodies are in this file, so each byte type other files use needs its instantiation
// here.
template class RowTable<uint8_t>;
template class RowTable<const uint8_t>;

namespace {

SurfaceInfo lockAndUnlock(IDirectDrawSurface7* surface, DDSURFACEDESC2& desc) {
    surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    surface->Unlock(nullptr);
    SurfaceInfo info;
    info.lpSurface = desc.lpSurface;
    info.lPitch = static_cast<int32_t>(desc.lPitch);
    info.dwWidth = desc.dwWidth;
    info.dwHeight = desc.dwHeight;
    info.dwRGBBitCount = desc.ddpfPixelFormat.dwRGBBitCount;
    return info;
}

// Clears the two low bits: a pitch of 1283 gives 1280. A negative pitch would become a huge
// stride, so the result counts only once surfaceFault has passed the pitch.
uint32_t strideOf(const SurfaceInfo& to) { return static_cast<uint32_t>(to.lPitch) & ~3u; }

// A source surface must be at least as large as the work surface, of the same depth,
// and walkable with the stride.
bool coversWork(const SurfaceInfo& surface, const SurfaceInfo& work, uint32_t stride) {
    return surface.lpSurface != nullptr && surface.dwWidth >= work.dwWidth && surface.dwHeight >= work.dwHeight &&
           surface.dwRGBBitCount == work.dwRGBBitCount &&
           static_cast<int64_t>(surface.lPitch) >= static_cast<int64_t>(stride);
}

// The bytes the frame walks in one surface: rows 0 .. height - 1, `stride` apart.
struct WalkedBytes {
    uint64_t first;
    uint64_t end;  // one past the last; equal to first when nothing is walked
};

// The last row adds only its pixels, not its padding: 240 rows of 1278 bytes at stride 1280 span
// 239 * 1280 + 1278 = 307198 bytes.
WalkedBytes walkedBytes(const void* base, uint32_t height, uint32_t stride, uint64_t rowBytes) {
    const auto first = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(base));
    if (height == 0 || rowBytes == 0) return WalkedBytes{first, first};
    return WalkedBytes{first, first + static_cast<uint64_t>(height - 1) * stride + rowBytes};
}

// Ranges that merely touch do not overlap, and the first two tests keep an empty range from
// overlapping anything.
bool overlap(const WalkedBytes& a, const WalkedBytes& b) {
    return a.first < a.end && b.first < b.end && a.first < b.end && b.first < a.end;
}

}  // namespace

SurfaceSnapshot takeSnapshot(IDirectDrawSurface7* toSurface, IDirectDrawSurface7* fromSurface,
                             IDirectDrawSurface7* workSurface) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    SurfaceSnapshot snapshot;
    snapshot.to = lockAndUnlock(toSurface, desc);
    snapshot.from = lockAndUnlock(fromSurface, desc);
    snapshot.work = lockAndUnlock(workSurface, desc);
    return snapshot;
}

// Later tests lean on earlier ones: the depth is known before rowBytes is computed, and the pitch
// is positive before it becomes a stride.
SurfaceFault surfaceFault(const SurfaceSnapshot& snapshot) {
    const SurfaceInfo& work = snapshot.work;
    if (work.dwRGBBitCount != 16 && work.dwRGBBitCount != 32) return SurfaceFault::kBitCount;
    if (work.lpSurface == nullptr) return SurfaceFault::kNullPixels;
    // Transitions count rows as signed 32-bit numbers.
    if (work.dwHeight > static_cast<uint32_t>(INT32_MAX)) return SurfaceFault::kTooTall;
    if (snapshot.to.lPitch <= 0) return SurfaceFault::kPitch;
    const uint32_t stride = strideOf(snapshot.to);
    // In 32 bits, a width of 0x40000000 at 4 bytes a pixel would wrap to 0 and pass the stride
    // test.
    const uint64_t rowBytes = static_cast<uint64_t>(work.dwWidth) * (work.dwRGBBitCount / 8);
    if (stride < rowBytes) return SurfaceFault::kPitch;
    // The work surface is walked with toSurface's stride too, so its own rows must be
    // at least that far apart.
    if (static_cast<int64_t>(work.lPitch) < static_cast<int64_t>(stride)) return SurfaceFault::kPitch;
    if (snapshot.to.lpSurface == nullptr || snapshot.from.lpSurface == nullptr) return SurfaceFault::kNullPixels;
    if (!coversWork(snapshot.to, work, stride) || !coversWork(snapshot.from, work, stride)) {
        return SurfaceFault::kSmallPicture;
    }
    // A Lock that fails leaves the record as the lock before filled it, so the work surface
    // would be drawn in the memory of a picture that must only be read: the work surface
    // may share no byte with either picture.
    const WalkedBytes drawn = walkedBytes(work.lpSurface, work.dwHeight, stride, rowBytes);
    // The two pictures may overlap each other, since both are only read.
    if (overlap(drawn, walkedBytes(snapshot.from.lpSurface, work.dwHeight, stride, rowBytes)) ||
        overlap(drawn, walkedBytes(snapshot.to.lpSurface, work.dwHeight, stride, rowBytes))) {
        return SurfaceFault::kOverlap;
    }
    return SurfaceFault::kNone;
}

bool surfacesAreDrawable(const SurfaceSnapshot& snapshot) { return surfaceFault(snapshot) == SurfaceFault::kNone; }

EffectSurfaces::EffectSurfaces(IDirectDrawSurface7* workSurface, IDirectDrawSurface7* fromSurface,
                               IDirectDrawSurface7* toSurface, uint32_t param1, uint32_t param2, bool withRowTables)
    : EffectSurfaces(takeSnapshot(toSurface, fromSurface, workSurface), withRowTables) {
    // Set after the delegated constructor has run; rebind leaves both alone, so they outlast a
    // change of surfaces.
    context_.param1 = param1;
    context_.param2 = param2;
}

EffectSurfaces::EffectSurfaces(const SurfaceSnapshot& snapshot, bool withRowTables) : withRowTables_(withRowTables) {
    rebind(snapshot);
}

void EffectSurfaces::rebind(const SurfaceSnapshot& snapshot) {
    snapshot_ = snapshot;
    context_.width = snapshot_.work.dwWidth;
    context_.height = snapshot_.work.dwHeight;
    context_.bitsPerPixel = snapshot_.work.dwRGBBitCount;
    context_.stride = strideOf(snapshot_.to);
    context_.workBase = static_cast<uint8_t*>(snapshot_.work.lpSurface);
    context_.fromBase = static_cast<const uint8_t*>(snapshot_.from.lpSurface);
    context_.toBase = static_cast<const uint8_t*>(snapshot_.to.lpSurface);
    drawable_ = surfacesAreDrawable(snapshot_);
    if (drawable_ && withRowTables_) {
        // A surface without a fault can still end undrawable here: 20000 rows exceed
        // kMaxTableRows, which matters only when row tables are wanted.
        drawable_ = workRows_.reserve(context_.height) && fromRows_.reserve(context_.height) &&
                    toRows_.reserve(context_.height);
    }
    // Reserving may have moved the entries from the inline array to the heap, so the context takes
    // the pointers again.
    if (withRowTables_) {
        context_.workRows = workRows_.entries();
        context_.fromRows = fromRows_.entries();
        context_.toRows = toRows_.entries();
    }
}

bool EffectSurfaces::reserveRowTables(uint32_t rows) {
    if (!withRowTables_) return true;
    const bool reserved = workRows_.reserve(rows) && fromRows_.reserve(rows) && toRows_.reserve(rows);
    context_.workRows = workRows_.entries();
    context_.fromRows = fromRows_.entries();
    context_.toRows = toRows_.entries();
    return reserved;
}

void EffectSurfaces::fillRowTables() {
    if (!drawable_ || !withRowTables_) return;
    // A drawable height fits in a signed 32-bit number, so only zero rows stop here.
    if (static_cast<int32_t>(context_.height) <= 0) return;
    workRows_.fill(context_.workBase, context_.stride, context_.height);
    fromRows_.fill(context_.fromBase, context_.stride, context_.height);
    toRows_.fill(context_.toBase, context_.stride, context_.height);
}

void present(IDirectDrawSurface7* screenSurface, IDirectDrawSurface7* workSurface, RECT* screenRect) {
    screenSurface->Blt(screenRect, workSurface, nullptr, DDBLT_WAIT, nullptr);
}

// With both rectangles null, Blt scales a larger incoming picture to the work surface instead of
// cropping it.
void copyIncomingIntoWork(IDirectDrawSurface7* workSurface, IDirectDrawSurface7* toSurface) {
    workSurface->Blt(nullptr, toSurface, nullptr, DDBLT_WAIT, nullptr);
}

}  // namespace segue
