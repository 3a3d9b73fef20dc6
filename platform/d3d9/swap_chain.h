// IDirect3DSwapChain9: the device's implicit swap chain, which GetSwapChain(0) hands out,
// and the additional ones of CreateAdditionalSwapChain.
//
// The implicit chain has no state of its own: its calls are the device's for swap chain 0.
// Like the back buffer it has a count of its own, starting at 0, and holds the device while
// it is above. An additional chain is an object of the program's like any resource: it has
// its own presentation parameters and back buffers (render targets the device draws into
// like any other), shows them in its own window, and goes when its last reference does.
#pragma once

#include "resource.h"

#include <vector>

namespace d3d9 {

class Surface;

class SwapChain final : public DeviceChild<SwapChain, IDirect3DSwapChain9> {
public:
    // The implicit chain, index 0.
    explicit SwapChain(Device* device);
    // An additional chain at `index` of settled, windowed parameters, with its back buffers.
    SwapChain(Device* device, UINT index, const D3DPRESENT_PARAMETERS& parameters);
    ~SwapChain() override;

    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion, DWORD dwFlags) override;
    HRESULT GetFrontBufferData(IDirect3DSurface9* pDestSurface) override;
    HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) override;

    UINT index() const { return index_; }
    void set_index(UINT index) { index_ = index; }
    // An additional chain's parameters as they were settled.
    const D3DPRESENT_PARAMETERS& presentation() const { return present_; }

protected:
    // The program must let go of an additional chain before a Reset, as of the default pool.
    bool lost_on_reset() const override { return index_ > 0; }

private:
    HRESULT back_buffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);

    Device* device_;
    UINT index_ = 0;
    D3DPRESENT_PARAMETERS present_ = {};
    std::vector<Surface*> back_buffers_;
};

}  // namespace d3d9
