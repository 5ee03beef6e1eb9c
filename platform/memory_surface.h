#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "segue/cgeffect.h"

#ifdef _WIN32
#include "platform/directdraw_surface_base.h"
// The platform's surface methods use the COM calling convention.
#define SEGUE_SURFACE_CALL STDMETHODCALLTYPE
#else
#define SEGUE_SURFACE_CALL
#endif

namespace segue {

#ifdef _WIN32
using MemorySurfaceInterface = DirectDrawSurfaceBase;
#else
using MemorySurfaceInterface = IDirectDrawSurface7;
#endif

// A host's surface over its own memory: what a host off Windows hands a plug-in.
// Rows are `pitch` bytes apart; the memory holds exactly pitch * height bytes.
class MemorySurface final : public MemorySurfaceInterface {
public:
    // pitch 0 means the row's own bytes rounded up to a multiple of 4, as hosts must give.
    MemorySurface(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t pitch = 0);
    virtual ~MemorySurface() = default;

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t bitsPerPixel() const { return bitsPerPixel_; }
    uint32_t pitch() const { return pitch_; }
    uint32_t bytesPerPixel() const { return bitsPerPixel_ / 8; }
    uint8_t* pixels() { return memory_.data(); }
    const uint8_t* pixels() const { return memory_.data(); }
    std::vector<uint8_t>& memory() { return memory_; }
    const std::vector<uint8_t>& memory() const { return memory_; }
    uint8_t* row(uint32_t y) { return memory_.data() + static_cast<size_t>(y) * pitch_; }
    const uint8_t* row(uint32_t y) const { return memory_.data() + static_cast<size_t>(y) * pitch_; }

    // What Lock reports instead of the truth, for hosts that lie.
    struct LockReport {
        void* lpSurface;
        int32_t lPitch;
        uint32_t dwWidth;
        uint32_t dwHeight;
        uint32_t dwRGBBitCount;
    };
    void reportOnLock(const LockReport& report) { report_ = report; }
    LockReport truthfulReport();

    // Called after every Blt into this surface.
    void onBlt(std::function<void()> callback) { onBlt_ = std::move(callback); }
    int lockCount() const { return lockCount_; }
    int unlockCount() const { return unlockCount_; }
    int bltCount() const { return bltCount_; }

    HRESULT SEGUE_SURFACE_CALL Lock(RECT* destRect, DDSURFACEDESC2* surfaceDesc, DWORD flags, HANDLE event) override;
    HRESULT SEGUE_SURFACE_CALL Unlock(RECT* rect) override;
    // Copies the source (or its srcRect) into destRect (NULL: the whole surface) without
    // scaling, clipped to both surfaces. Surfaces of different depths are not copied.
    HRESULT SEGUE_SURFACE_CALL Blt(RECT* destRect, IDirectDrawSurface7* srcSurface, RECT* srcRect, DWORD flags,
                                   DDBLTFX* bltFx) override;

private:
    uint32_t width_;
    uint32_t height_;
    uint32_t bitsPerPixel_;
    uint32_t pitch_;
    std::vector<uint8_t> memory_;
    std::optional<LockReport> report_;
    std::function<void()> onBlt_;
    int lockCount_ = 0;
    int unlockCount_ = 0;
    int bltCount_ = 0;
};

}  // namespace segue
