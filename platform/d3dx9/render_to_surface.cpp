// ID3DXRenderToSurface: a scene drawn into a surface through the public device API.
//
// BeginScene saves the device's render target, depth buffer and viewport, sets the
// surface and the object's own depth buffer, and begins the device's scene; EndScene ends
// it and sets back what it saved. A surface the device cannot draw into (the level of a
// managed texture, say) is drawn through a render target of the object's own and copied
// into it, row by row, at EndScene. A mip filter other than D3DX_FILTER_NONE remakes the
// levels below the first level of a render-target texture, each stretched from the one
// above.
#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "journal.h"
#include "unknown.h"

namespace {

// Redirects a device's drawing into a caller's surface for the length of one scene. The state
// turns on surface_: begin sets it last, once every device call has succeeded, and end clears it,
// so EndScene, OnLostDevice and the destructor read a non-null surface_ as an open scene. The
// object's own target and depth buffer are made at first need in begin and kept for later scenes
// until the device is lost or the object goes. release nulls the pointer it is given, so these
// paths can release the same member again without harm.
template <class T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

class RenderToSurface final : public d3dx9::DeviceChild<ID3DXRenderToSurface> {
public:
    RenderToSurface(IDirect3DDevice9* device, const D3DXRTS_DESC& desc)
        : DeviceChild("ID3DXRenderToSurface", device, IID_ID3DXRenderToSurface), desc_(desc) {}

    HRESULT GetDesc(D3DXRTS_DESC* pDesc) override {
        journal::Call call("ID3DXRenderToSurface::GetDesc");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXRenderToSurface::GetDesc", &fault)) return call.ret(fault);
        if (!pDesc) return call.ret(D3DERR_INVALIDCALL);
        *pDesc = desc_;
        return call.ret(D3D_OK);
    }

    HRESULT BeginScene(IDirect3DSurface9* pSurface, const D3DVIEWPORT9* pViewport) override {
        journal::Call call("ID3DXRenderToSurface::BeginScene");
        call.obj(this).obj(pSurface);
        HRESULT hr;
        // A true result from inject ends the call with its hr before any device state is touched.
        if (journal::inject("ID3DXRenderToSurface::BeginScene", &hr)) return call.ret(hr);
        journal::Quiet quiet;
        return call.ret(begin(pSurface, pViewport));
    }

    HRESULT EndScene(DWORD MipFilter) override {
        journal::Call call("ID3DXRenderToSurface::EndScene");
        call.obj(this).arg(MipFilter);
        if (HRESULT fault; journal::inject("ID3DXRenderToSurface::EndScene", &fault)) return call.ret(fault);
        // Refused without an open scene, as end would call the device's EndScene and restore state
        // that was never saved.
        if (!surface_) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        return call.ret(end(MipFilter));
    }

    HRESULT OnLostDevice() override {
        journal::Call call("ID3DXRenderToSurface::OnLostDevice");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXRenderToSurface::OnLostDevice", &fault)) return call.ret(fault);
        journal::Quiet quiet;
        // An open scene is closed first, since end still needs own_target_ and puts back the
        // device's own targets. Its result is dropped. The two surfaces live in the default pool
        // and must be gone before the device can be reset.
        if (surface_) end();
        release(depth_);
        release(own_target_);
        return call.ret(D3D_OK);
    }

    // Nothing to rebuild here: begin makes the depth buffer and target again when it finds them
    // null.
    HRESULT OnResetDevice() override {
        journal::Call call("ID3DXRenderToSurface::OnResetDevice");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXRenderToSurface::OnResetDevice", &fault)) return call.ret(fault);
        return call.ret(D3D_OK);
    }

private:
    ~RenderToSurface() override {
        journal::Quiet quiet;
        // Destroying the object during a scene still ends it, so the device gets its target back
        // and the saved references are released.
        if (surface_) end();
        release(depth_);
        release(own_target_);
    }

    HRESULT begin(IDirect3DSurface9* surface, const D3DVIEWPORT9* viewport) {
        // A second BeginScene before EndScene is refused, as it would overwrite the saved state
        // and leak its references.
        if (!surface || surface_) return D3DERR_INVALIDCALL;
        D3DSURFACE_DESC sd;
        HRESULT hr = surface->GetDesc(&sd);
        if (FAILED(hr)) return hr;
        // Size and format must match exactly: the own target, depth buffer and staging copy are
        // all made from desc_.
        if (sd.Width != desc_.Width || sd.Height != desc_.Height || sd.Format != desc_.Format) return D3DERR_INVALIDCALL;
        IDirect3DSurface9* target = surface;
        // Drawing goes straight to the surface only if it is a render target in the default pool;
        // all else takes the detour that copy_back completes.
        through_own_target_ = !(sd.Usage & D3DUSAGE_RENDERTARGET) || sd.Pool != D3DPOOL_DEFAULT;
        if (through_own_target_) {
            if (!own_target_) {
                // Made not lockable (FALSE), which is why copy_back reads it through
                // GetRenderTargetData.
                hr = device_->CreateRenderTarget(desc_.Width, desc_.Height, desc_.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                 &own_target_, nullptr);
                if (FAILED(hr)) return hr;
            }
            target = own_target_;
        }
        if (desc_.DepthStencil && !depth_) {
            hr = device_->CreateDepthStencilSurface(desc_.Width, desc_.Height, desc_.DepthStencilFormat,
                                                    D3DMULTISAMPLE_NONE, 0, TRUE, &depth_, nullptr);
            if (FAILED(hr)) return hr;
        }
        // The getters add references, held until restore releases them.
        hr = device_->GetRenderTarget(0, &saved_target_);
        if (FAILED(hr)) return hr;
        // Fails when the device has no depth buffer, leaving saved_depth_ null; restore then sets
        // none, which is the state found.
        device_->GetDepthStencilSurface(&saved_depth_);
        device_->GetViewport(&saved_viewport_);
        // Setting a render target resets the viewport to the whole target. The old viewport is
        // therefore saved above, the caller's is set after, and a null viewport means the full
        // surface.
        hr = device_->SetRenderTarget(0, target);
        // Without DepthStencil in the description depth_ is null, and this unbinds the device's
        // depth buffer for the scene.
        if (SUCCEEDED(hr)) hr = device_->SetDepthStencilSurface(depth_);
        if (SUCCEEDED(hr) && viewport) hr = device_->SetViewport(viewport);
        if (SUCCEEDED(hr)) hr = device_->BeginScene();
        // A failure part of the way undoes what was set; surface_ is still null, so no scene
        // counts as open.
        if (FAILED(hr)) {
            restore();
            return hr;
        }
        // Keeps the surface alive until end, even if the caller releases it during the scene.
        surface->AddRef();
        surface_ = surface;
        return D3D_OK;
    }

    HRESULT end(DWORD mip_filter = D3DX_FILTER_NONE) {
        // Each step runs only if those before it succeeded, but restore and the release of
        // surface_ always run, so a failed EndScene also closes the scene. The copy comes before
        // the filtering, which reads the surface.
        HRESULT hr = device_->EndScene();
        if (SUCCEEDED(hr) && through_own_target_) hr = copy_back();
        if (SUCCEEDED(hr) && mip_filter != D3DX_FILTER_NONE) hr = filter_levels(mip_filter);
        restore();
        release(surface_);
        return hr;
    }

    // The levels below the surface, when it is the first level of a render-target texture,
    // each made from the one above it by the device.
    HRESULT filter_levels(DWORD mip_filter) {
        IDirect3DTexture9* texture = nullptr;
        // A surface that belongs to no 2D texture, such as a lone render target or a cube face,
        // has no levels to remake, which counts as success.
        if (FAILED(surface_->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&texture)))) return D3D_OK;
        HRESULT hr = D3D_OK;
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        IDirect3DSurface9* above = nullptr;
        texture->GetSurfaceLevel(0, &above);
        const bool top = above == surface_;
        if (top && (desc.Usage & D3DUSAGE_RENDERTARGET)) {
            // The low byte names the filter and the higher bits are flags. StretchRect is given
            // point or linear only, so box, triangle and the default all become linear.
            const D3DTEXTUREFILTERTYPE filter = (mip_filter & 0xff) == D3DX_FILTER_POINT ? D3DTEXF_POINT : D3DTEXF_LINEAR;
            for (DWORD level = 1; level < texture->GetLevelCount() && SUCCEEDED(hr); ++level) {
                IDirect3DSurface9* below = nullptr;
                // The loop owns one reference, `above`, and hands it down: after each stretch the
                // old level is released and the new one becomes the source. If this call fails,
                // `below` stays null, the loop ends and the test after it skips the release.
                hr = texture->GetSurfaceLevel(level, &below);
                if (SUCCEEDED(hr)) hr = device_->StretchRect(above, nullptr, below, nullptr, filter);
                above->Release();
                above = below;
            }
        }
        if (above) above->Release();
        texture->Release();
        return hr;
    }

    // The target goes back before the viewport, because setting the target would reset the
    // viewport.
    void restore() {
        if (saved_target_) device_->SetRenderTarget(0, saved_target_);
        device_->SetDepthStencilSurface(saved_depth_);
        device_->SetViewport(&saved_viewport_);
        release(saved_target_);
        release(saved_depth_);
    }

    // The picture drawn into the object's own target goes to the surface through system
    // memory: a lock of each, row by row.
    HRESULT copy_back() {
        // GetRenderTargetData needs a system-memory surface of the target's own size and format.
        IDirect3DSurface9* staging = nullptr;
        HRESULT hr = device_->CreateOffscreenPlainSurface(desc_.Width, desc_.Height, desc_.Format, D3DPOOL_SYSTEMMEM,
                                                          &staging, nullptr);
        if (FAILED(hr)) return hr;
        hr = device_->GetRenderTargetData(own_target_, staging);
        D3DLOCKED_RECT from, to;
        if (SUCCEEDED(hr)) hr = staging->LockRect(&from, nullptr, D3DLOCK_READONLY);
        if (SUCCEEDED(hr)) {
            hr = surface_->LockRect(&to, nullptr, 0);
            if (SUCCEEDED(hr)) {
                // The two pitches may be padded differently; copying the smaller one keeps within
                // both rows.
                const size_t row = std::min<size_t>(static_cast<size_t>(from.Pitch), static_cast<size_t>(to.Pitch));
                for (UINT y = 0; y < desc_.Height; ++y)
                    std::memcpy(static_cast<BYTE*>(to.pBits) + static_cast<size_t>(y) * to.Pitch,
                                static_cast<const BYTE*>(from.pBits) + static_cast<size_t>(y) * from.Pitch, row);
                surface_->UnlockRect();
            }
            staging->UnlockRect();
        }
        // Reached whether or not the locks succeeded, so the staging surface does not outlive the
        // call.
        staging->Release();
        return hr;
    }

    // Fixed at construction, so the cached depth buffer and target always fit it.
    D3DXRTS_DESC desc_;
    IDirect3DSurface9* depth_ = nullptr;
    IDirect3DSurface9* own_target_ = nullptr;
    // Between BeginScene and EndScene: the surface drawn into, and what the device had.
    IDirect3DSurface9* surface_ = nullptr;
    // Decided anew by each begin and read by the end that closes it.
    bool through_own_target_ = false;
    IDirect3DSurface9* saved_target_ = nullptr;
    IDirect3DSurface9* saved_depth_ = nullptr;
    D3DVIEWPORT9 saved_viewport_ = {};
};

}  // namespace

extern "C" HRESULT WINAPI D3DXCreateRenderToSurface(IDirect3DDevice9* pDevice, UINT Width, UINT Height,
                                                    D3DFORMAT Format, BOOL DepthStencil, D3DFORMAT DepthStencilFormat,
                                                    LPD3DXRENDERTOSURFACE* ppRenderToSurface) {
    journal::Call call("D3DXCreateRenderToSurface");
    call.obj(pDevice).arg(Width).arg(Height).arg(static_cast<unsigned>(Format)).arg(DepthStencil);
    call.arg(static_cast<unsigned>(DepthStencilFormat));
    // Cleared before any check, so the caller finds null after every failure.
    if (ppRenderToSurface) *ppRenderToSurface = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateRenderToSurface", &hr)) return call.obj(nullptr).ret(hr);
    // Formats are not checked here; one the device rejects shows up in begin, when surfaces are
    // created.
    if (!pDevice || !ppRenderToSurface || Width == 0 || Height == 0) return call.ret(D3DERR_INVALIDCALL);
    const D3DXRTS_DESC desc = {Width, Height, Format, DepthStencil, DepthStencilFormat};
    // Only the description is stored, and no surface is created until the first scene.
    auto* object = new RenderToSurface(pDevice, desc);
    *ppRenderToSurface = object;
    return call.obj(object).ret(D3D_OK);
}
