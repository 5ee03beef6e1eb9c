/*
 * Supplies fixed answers for the surface interface so that a derived class has only Lock, Unlock
 * and Blt left to write. Those three stay pure virtual here, so this class cannot be instantiated
 * by itself. It holds no data and its answers depend on no earlier call, so the methods can be
 * called in any order. Apart from QueryInterface, no method here reads or writes its arguments.
 */
#pragma once

// Windows only: the platform's surface interface for a host that implements its
// surfaces itself. Plug-ins call Lock, Unlock and Blt alone; every other method answers
// DDERR_UNSUPPORTED, and the object's lifetime belongs to its C++ owner, not to AddRef.
#ifdef _WIN32

#include <windows.h>
#include <ddraw.h>

namespace segue {

// A method that answers DDERR_UNSUPPORTED leaves its out parameters as the caller had them, so the
// result must be checked before any of them is read.
class DirectDrawSurfaceBase : public IDirectDrawSurface7 {
public:
    // The requested id is not looked at, so every request is refused. The out pointer is cleared
    // first, and a null one is tolerated.
    STDMETHOD(QueryInterface)(REFIID, void** object) override {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    // A constant, not a count: a pointer stays valid only as long as the C++ owner keeps the
    // object.
    STDMETHOD_(ULONG, AddRef)() override { return 1; }
    // Never reaches zero and never deletes, so a surplus Release cannot destroy the owner's
    // object.
    STDMETHOD_(ULONG, Release)() override { return 1; }

    STDMETHOD(AddAttachedSurface)(LPDIRECTDRAWSURFACE7) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(AddOverlayDirtyRect)(LPRECT) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(BltBatch)(LPDDBLTBATCH, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(BltFast)(DWORD, DWORD, LPDIRECTDRAWSURFACE7, LPRECT, DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(DeleteAttachedSurface)(DWORD, LPDIRECTDRAWSURFACE7) override { return DDERR_UNSUPPORTED; }
    // The callback is never invoked.
    STDMETHOD(EnumAttachedSurfaces)(LPVOID, LPDDENUMSURFACESCALLBACK7) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(EnumOverlayZOrders)(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK7) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE7, DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS2, LPDIRECTDRAWSURFACE7*) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetBltStatus)(DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetCaps)(LPDDSCAPS2) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetClipper)(LPDIRECTDRAWCLIPPER*) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetColorKey)(DWORD, LPDDCOLORKEY) override { return DDERR_UNSUPPORTED; }
    // No device context is handed out, so there is none for ReleaseDC to take back.
    STDMETHOD(GetDC)(HDC*) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetFlipStatus)(DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetOverlayPosition)(LPLONG, LPLONG) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetPalette)(LPDIRECTDRAWPALETTE*) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetPixelFormat)(LPDDPIXELFORMAT) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetSurfaceDesc)(LPDDSURFACEDESC2) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(Initialize)(LPDIRECTDRAW, LPDDSURFACEDESC2) override { return DDERR_UNSUPPORTED; }
    // Success here means "not lost": a caller that tests for loss before drawing carries on.
    STDMETHOD(IsLost)() override { return DD_OK; }
    STDMETHOD(ReleaseDC)(HDC) override { return DDERR_UNSUPPORTED; }
    // Succeeds with nothing to do, in step with IsLost.
    STDMETHOD(Restore)() override { return DD_OK; }
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(SetColorKey)(DWORD, LPDDCOLORKEY) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(SetOverlayPosition)(LONG, LONG) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(UpdateOverlay)(LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD, LPDDOVERLAYFX) override {
        return DDERR_UNSUPPORTED;
    }
    STDMETHOD(UpdateOverlayDisplay)(DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(UpdateOverlayZOrder)(DWORD, LPDIRECTDRAWSURFACE7) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetDDInterface)(LPVOID*) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(PageLock)(DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(PageUnlock)(DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(SetSurfaceDesc)(LPDDSURFACEDESC2, DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(SetPrivateData)(REFGUID, LPVOID, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetPrivateData)(REFGUID, LPVOID, LPDWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(FreePrivateData)(REFGUID) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetUniquenessValue)(LPDWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(ChangeUniquenessValue)() override { return DDERR_UNSUPPORTED; }
    STDMETHOD(SetPriority)(DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetPriority)(LPDWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(SetLOD)(DWORD) override { return DDERR_UNSUPPORTED; }
    STDMETHOD(GetLOD)(LPDWORD) override { return DDERR_UNSUPPORTED; }

protected:
    // Protected and not virtual: outside code cannot delete through a pointer to this class, so
    // the owner must destroy the concrete type.
    ~DirectDrawSurfaceBase() = default;
};

}  // namespace segue

#endif  // _WIN32
