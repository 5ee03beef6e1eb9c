#pragma once

#include <cstdint>

namespace segue {

// What one Lock reports of a surface.
struct SurfaceInfo {
    void* lpSurface = nullptr;
    int32_t lPitch = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    uint32_t dwRGBBitCount = 0;
};

// Everything a transition may read about the call. Filled once before the first frame
// and never changed afterwards. The row tables are only present for transitions that
// ask for them; entry i is the address of row i of that surface.
struct EffectContext {
    uint32_t width = 0;         // of workSurface
    uint32_t height = 0;        // of workSurface
    uint32_t bitsPerPixel = 0;  // of workSurface: 16 or 32 once the frame accepted the surfaces
    uint32_t stride = 0;        // toSurface's pitch with its two low bits cleared, for all three
    uint8_t* workBase = nullptr;
    const uint8_t* fromBase = nullptr;
    const uint8_t* toBase = nullptr;
    uint8_t* const* workRows = nullptr;
    const uint8_t* const* fromRows = nullptr;
    const uint8_t* const* toRows = nullptr;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
};

}  // namespace segue
