/* The host-facing contract of every Segue plug-in.
 *
 * A host prepares four surfaces (screen, work, outgoing picture, incoming picture)
 * and calls CGEffect once per transition. The call plays the whole transition on the
 * caller's thread, presents every frame into screenRect and returns 0 with the
 * incoming picture in the work surface.
 *
 * On Windows the surfaces are the platform's IDirectDrawSurface7. Elsewhere this header
 * declares a surface interface of the same name and shape (Lock, Unlock and Blt with
 * the same argument lists), which a host implements over its own memory.
 */
#ifndef SEGUE_CGEFFECT_H
#define SEGUE_CGEFFECT_H

#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#include <ddraw.h>
#define SEGUE_CALL __cdecl
#else
#define SEGUE_CALL

typedef int32_t HRESULT;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef void* HANDLE;
typedef void* LPVOID;

#define DD_OK ((HRESULT)0)
#define DDLOCK_WAIT 0x00000001u
#define DDBLT_WAIT 0x01000000u

typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
} DDPIXELFORMAT;

/* The fields a plug-in reads after Lock: lpSurface, lPitch, dwWidth, dwHeight and
 * ddpfPixelFormat.dwRGBBitCount. dwSize holds sizeof(DDSURFACEDESC2). */
typedef struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    LPVOID lpSurface;
    DDPIXELFORMAT ddpfPixelFormat;
} DDSURFACEDESC2;

typedef struct DDBLTFX DDBLTFX;

#ifdef __cplusplus
/* A drawing surface as a host offers it to a plug-in. Lock reports where the pixels
 * are; Blt copies a whole surface (or its srcRect) into destRect (NULL: the whole
 * destination). Results are the host's business: plug-ins never examine them. */
struct IDirectDrawSurface7 {
    virtual HRESULT Lock(RECT* destRect, DDSURFACEDESC2* surfaceDesc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface7* srcSurface, RECT* srcRect, DWORD flags,
                        DDBLTFX* bltFx) = 0;

protected:
    ~IDirectDrawSurface7() = default;
};
#else
typedef struct IDirectDrawSurface7 IDirectDrawSurface7;
#endif
#endif /* _WIN32 */

#ifdef __cplusplus
extern "C" {
#endif

/* The one export of every plug-in.
 *   param1, param2: per plug-in (flip: duration ms, viewing distance percent, 0 = 100;
 *                   ripple: packed rectangle, see the helpers below;
 *                   clock: duration ms, param2 unused; split: duration ms, slope percent).
 *   running: the host clears the int to stop the effect before its next frame.
 *   screenRect: destination of every present, handed to Blt unchanged (NULL allowed).
 * Returns 0 in every case. */
typedef int32_t(SEGUE_CALL* CGEffectFunction)(IDirectDrawSurface7* screenSurface, IDirectDrawSurface7* workSurface,
                                              IDirectDrawSurface7* fromSurface, IDirectDrawSurface7* toSurface,
                                              uint32_t reserved, uint32_t param1, uint32_t param2, int32_t* running,
                                              RECT* screenRect);

int32_t SEGUE_CALL CGEffect(IDirectDrawSurface7* screenSurface, IDirectDrawSurface7* workSurface,
                            IDirectDrawSurface7* fromSurface, IDirectDrawSurface7* toSurface, uint32_t reserved,
                            uint32_t param1, uint32_t param2, int32_t* running, RECT* screenRect);

/* The ripple's rectangle: param1 = left * 1000 + top, param2 = right * 1000 + bottom,
 * plus 1000000 to keep the wave envelope expanding. Right and bottom are exclusive;
 * top, right and bottom must lie below 1000. */
static inline uint32_t segueRippleParam1(uint32_t left, uint32_t top) { return left * 1000u + top; }

static inline uint32_t segueRippleParam2(uint32_t right, uint32_t bottom, int keepExpanding) {
    return right * 1000u + bottom + (keepExpanding ? 1000000u : 0u);
}

#ifdef __cplusplus
}
#endif

#endif /* SEGUE_CGEFFECT_H */
