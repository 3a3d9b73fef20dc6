// IDirect3DSwapChain9: the device's one swap chain, which GetSwapChain hands out. It has
// no state of its own: its calls are the device's for swap chain 0. Like the back buffer
// it has a count of its own, starting at 0, and holds the device while it is above.
#pragma once

#include "resource.h"

namespace d3d9 {

class SwapChain final : public DeviceChild<SwapChain, IDirect3DSwapChain9> {
public:
    explicit SwapChain(Device* device);
    ~SwapChain() override;

    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion, DWORD dwFlags) override;
    HRESULT GetFrontBufferData(IDirect3DSurface9* pDestSurface) override;
    HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) override;

private:
    Device* device_;
};

}  // namespace d3d9
