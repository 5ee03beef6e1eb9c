/*
 * Keeps a picture in ordinary memory behind the surface calls Lock, Unlock and Blt. Lock describes
 * that memory, or gives whatever report was set in its place, while Blt copies clipped rows
 * straight between two surfaces' buffers without going through Lock. Each call bumps its own
 * counter and none checks another, so an Unlock without a Lock still returns DD_OK.
 */
#include "platform/memory_surface.h"

#include <algorithm>
#include <cstring>

namespace segue {

namespace {

RECT wholeSurface(const MemorySurface& surface) {
    return RECT{0, 0, static_cast<LONG>(surface.width()), static_cast<LONG>(surface.height())};
}

// The part of `rect` that lies inside the surface; empty (right <= left) when none does.
RECT clipToSurface(const RECT& rect, const MemorySurface& surface) {
    RECT clipped = rect;
    clipped.left = std::max<LONG>(clipped.left, 0);
    clipped.top = std::max<LONG>(clipped.top, 0);
    clipped.right = std::min<LONG>(clipped.right, static_cast<LONG>(surface.width()));
    clipped.bottom = std::min<LONG>(clipped.bottom, static_cast<LONG>(surface.height()));
    return clipped;
}

}  // namespace

// pitch_ must stay declared before memory_, whose size is computed from it. With pitch 0, 3 pixels
// at 16 bits take 6 bytes: (6 + 3) & ~3 gives 8.
MemorySurface::MemorySurface(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t pitch)
    : width_(width),
      height_(height),
      bitsPerPixel_(bitsPerPixel),
      pitch_(pitch != 0 ? pitch : (width * (bitsPerPixel / 8) + 3) & ~3u),
      memory_(static_cast<size_t>(pitch_) * height) {}

MemorySurface::LockReport MemorySurface::truthfulReport() {
    return LockReport{memory_.empty() ? nullptr : memory_.data(), static_cast<int32_t>(pitch_), width_, height_,
                      bitsPerPixel_};
}

HRESULT SEGUE_SURFACE_CALL MemorySurface::Lock(RECT*, DDSURFACEDESC2* surfaceDesc, DWORD, HANDLE) {
    ++lockCount_;
    // A set report replaces all five values together and stays in force for later locks.
    const LockReport report = report_ ? *report_ : truthfulReport();
    surfaceDesc->lpSurface = report.lpSurface;
    surfaceDesc->lPitch = report.lPitch;
    surfaceDesc->dwWidth = report.dwWidth;
    surfaceDesc->dwHeight = report.dwHeight;
    surfaceDesc->ddpfPixelFormat.dwRGBBitCount = report.dwRGBBitCount;
    return DD_OK;
}

HRESULT SEGUE_SURFACE_CALL MemorySurface::Unlock(RECT*) {
    ++unlockCount_;
    return DD_OK;
}

HRESULT SEGUE_SURFACE_CALL MemorySurface::Blt(RECT* destRect, IDirectDrawSurface7* srcSurface, RECT* srcRect, DWORD,
                                              DDBLTFX*) {
    ++bltCount_;
    // Every surface a MemorySurface host hands out is a MemorySurface.
    const auto* source = static_cast<const MemorySurface*>(srcSurface);
    const bool copyable = source != nullptr && source->bitsPerPixel_ == bitsPerPixel_ &&
                          (bitsPerPixel_ == 16 || bitsPerPixel_ == 32);
    if (copyable) {
        const RECT dest = clipToSurface(destRect ? *destRect : wholeSurface(*this), *this);
        const RECT src = clipToSurface(srcRect ? *srcRect : wholeSurface(*source), *source);
        // Without scaling, the smaller extent wins: a 10-wide source into a 4-wide destination
        // copies 4 columns. An empty clip can make this negative.
        const LONG columns = std::min(dest.right - dest.left, src.right - src.left);
        const LONG rows = std::min(dest.bottom - dest.top, src.bottom - src.top);
        const uint32_t bytes = bytesPerPixel();
        // The columns test keeps a negative width from becoming a huge size_t in the copy.
        for (LONG y = 0; y < rows && columns > 0; ++y) {
            // memmove, since a surface may be its own source and the two row spans may overlap.
            std::memmove(row(static_cast<uint32_t>(dest.top + y)) + static_cast<size_t>(dest.left) * bytes,
                         source->row(static_cast<uint32_t>(src.top + y)) + static_cast<size_t>(src.left) * bytes,
                         static_cast<size_t>(columns) * bytes);
        }
    }
    // Runs after a refused copy too, before the caller sees E_FAIL (0x80004005).
    if (onBlt_) onBlt_();
    return copyable ? DD_OK : static_cast<HRESULT>(0x80004005);
}

}  // namespace segue
