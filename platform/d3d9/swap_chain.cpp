// The device's swap chain: each call is the device's own for swap chain 0, made quietly
// under the swap chain's journal line.
#include "swap_chain.h"

#include "device.h"

namespace d3d9 {

SwapChain::SwapChain(Device* device) : DeviceChild(device, device), device_(device) {
    // As the back buffer: kept by the device, with references of the program's own.
    bind();
    drop();
}

SwapChain::~SwapChain() = default;

HRESULT SwapChain::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                           const RGNDATA* pDirtyRegion, DWORD dwFlags) {
    journal::Call call("IDirect3DSwapChain9::Present");
    call.obj(static_cast<IDirect3DSwapChain9*>(this)).arg(dwFlags);
    D3D9_INJECT(call, "IDirect3DSwapChain9::Present");
    QuietJournal quiet;
    return call.ret(device_->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion));
}

HRESULT SwapChain::GetFrontBufferData(IDirect3DSurface9* pDestSurface) {
    journal::Call call("IDirect3DSwapChain9::GetFrontBufferData");
    call.obj(static_cast<IDirect3DSwapChain9*>(this)).obj(pDestSurface);
    D3D9_INJECT(call, "IDirect3DSwapChain9::GetFrontBufferData");
    QuietJournal quiet;
    return call.ret(device_->GetFrontBufferData(0, pDestSurface));
}

HRESULT SwapChain::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) {
    journal::Call call("IDirect3DSwapChain9::GetBackBuffer");
    call.obj(static_cast<IDirect3DSwapChain9*>(this)).arg(iBackBuffer).arg(static_cast<unsigned>(Type));
    D3D9_INJECT_OUT(call, "IDirect3DSwapChain9::GetBackBuffer", ppBackBuffer);
    QuietJournal quiet;
    return call.ret(device_->GetBackBuffer(0, iBackBuffer, Type, ppBackBuffer));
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
    *pPresentationParameters = device_->presentation();
    return call.ret(D3D_OK);
}

}  // namespace d3d9
