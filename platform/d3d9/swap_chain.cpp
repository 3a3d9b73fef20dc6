// The device's swap chains. The implicit one's calls are the device's own for swap chain 0,
// made quietly under the swap chain's journal line; an additional one's draw on its own back
// buffers and present them to its own window through the device.
#include "swap_chain.h"

#include "device.h"
#include "surface.h"

namespace d3d9 {

SwapChain::SwapChain(Device* device) : DeviceChild(device, device), device_(device) {
    // As the back buffer: kept by the device, with references of the program's own.
    bind();
    drop();
}

SwapChain::SwapChain(Device* device, UINT index, const D3DPRESENT_PARAMETERS& parameters)
    : DeviceChild(device, device), device_(device), index_(index), present_(parameters) {
    const bool lockable = parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    const D3DSURFACE_DESC desc = {parameters.BackBufferFormat, D3DRTYPE_SURFACE,
                                  D3DUSAGE_RENDERTARGET,       D3DPOOL_DEFAULT,
                                  D3DMULTISAMPLE_NONE,         0,
                                  parameters.BackBufferWidth,  parameters.BackBufferHeight};
    for (UINT i = 0; i < parameters.BackBufferCount; ++i) {
        Surface* surface = Surface::make_render_target(device, desc, lockable);
        // Kept by the chain, with references of the program's own, as the device's back buffer.
        surface->bind();
        surface->drop();
        surface->set_swap_chain(this);
        back_buffers_.push_back(surface);
    }
}

SwapChain::~SwapChain() {
    if (index_ > 0) device_->forget_swap_chain(this);
    // A back buffer the program still holds lives on until it lets go.
    for (Surface* surface : back_buffers_) {
        surface->set_swap_chain(nullptr);
        surface->unbind();
    }
}

HRESULT SwapChain::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                           const RGNDATA* pDirtyRegion, DWORD dwFlags) {
    journal::Call call("IDirect3DSwapChain9::Present");
    call.obj(static_cast<IDirect3DSwapChain9*>(this)).arg(dwFlags);
    D3D9_INJECT(call, "IDirect3DSwapChain9::Present");
    QuietJournal quiet;
    if (index_ == 0) return call.ret(device_->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion));
    return call.ret(device_->present_chain(*this, back_buffers_[0], pSourceRect, pDestRect, hDestWindowOverride));
}

HRESULT SwapChain::GetFrontBufferData(IDirect3DSurface9* pDestSurface) {
    journal::Call call("IDirect3DSwapChain9::GetFrontBufferData");
    call.obj(static_cast<IDirect3DSwapChain9*>(this)).obj(pDestSurface);
    D3D9_INJECT(call, "IDirect3DSwapChain9::GetFrontBufferData");
    QuietJournal quiet;
    return call.ret(device_->GetFrontBufferData(index_, pDestSurface));
}

HRESULT SwapChain::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) {
    journal::Call call("IDirect3DSwapChain9::GetBackBuffer");
    call.obj(static_cast<IDirect3DSwapChain9*>(this)).arg(iBackBuffer).arg(static_cast<unsigned>(Type));
    D3D9_INJECT_OUT(call, "IDirect3DSwapChain9::GetBackBuffer", ppBackBuffer);
    QuietJournal quiet;
    if (index_ == 0) return call.ret(device_->GetBackBuffer(0, iBackBuffer, Type, ppBackBuffer));
    return call.ret(back_buffer(iBackBuffer, Type, ppBackBuffer));
}

HRESULT SwapChain::back_buffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index >= back_buffers_.size() || type > D3DBACKBUFFER_TYPE_RIGHT) return D3DERR_INVALIDCALL;
    back_buffers_[index]->hold();
    *surface = back_buffers_[index];
    return D3D_OK;
}

HRESULT SwapChain::GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) {
    journal::Call call("IDirect3DSwapChain9::GetRasterStatus");
    call.obj(static_cast<IDirect3DSwapChain9*>(this));
    D3D9_INJECT(call, "IDirect3DSwapChain9::GetRasterStatus");
    QuietJournal quiet;
    return call.ret(device_->GetRasterStatus(0, pRasterStatus));
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* pMode) {
    journal::Call call("IDirect3DSwapChain9::GetDisplayMode");
    call.obj(static_cast<IDirect3DSwapChain9*>(this));
    D3D9_INJECT(call, "IDirect3DSwapChain9::GetDisplayMode");
    QuietJournal quiet;
    return call.ret(device_->GetDisplayMode(0, pMode));
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    journal::Call call("IDirect3DSwapChain9::GetPresentParameters");
    call.obj(static_cast<IDirect3DSwapChain9*>(this));
    D3D9_INJECT(call, "IDirect3DSwapChain9::GetPresentParameters");
    if (!pPresentationParameters) return call.ret(D3DERR_INVALIDCALL);
    *pPresentationParameters = index_ == 0 ? device_->presentation() : present_;
    return call.ret(D3D_OK);
}

}  // namespace d3d9
