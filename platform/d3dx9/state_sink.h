// The device an effect's passes set their state on: the effect's device itself, or, once a
// program has given the effect a state manager, that manager for the calls it takes. The
// constant tables write their registers through it as through any device.
#pragma once

#include <d3dx9.h>

namespace d3dx9 {

// The setters that ID3DXEffectStateManager also has go to the manager when there is one; the rest
// of the interface goes straight to the device. A manager's result is returned as it is, with no
// second try on the device if it fails. Deriving from IDirect3DDevice9 is what lets code written
// for a device use the sink unchanged, and it obliges the class to implement the whole interface.
class StateSink final : public IDirect3DDevice9 {
public:
    // The device must not be null, since the methods use it unchecked, and it has to outlive the
    // sink, which takes no reference to it.
    explicit StateSink(IDirect3DDevice9* device) : device_(device) {}
    // Takes effect from the next call; null sends the setters back to the device. State already
    // set is not replayed to the new manager. No reference is taken, so the caller must keep the
    // manager alive for as long as it is set here.
    void set_manager(ID3DXEffectStateManager* manager) { manager_ = manager; }

    // Owned by its effect: references to it are the effect's.
    HRESULT QueryInterface(REFIID riid, void** object) override { return device_->QueryInterface(riid, object); }
    // A constant, not a count: AddRef and Release change nothing, so an unmatched Release cannot
    // destroy the sink and a reference cannot prolong its life. QueryInterface, by contrast, hands
    // out the device's own interfaces and takes real references on them; calls made through those
    // bypass the manager.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT TestCooperativeLevel() override { return device_->TestCooperativeLevel(); }
    UINT GetAvailableTextureMem() override { return device_->GetAvailableTextureMem(); }
    HRESULT EvictManagedResources() override { return device_->EvictManagedResources(); }
    // From here to the drawing calls most methods only pass their arguments on. They stay in the
    // order of the Direct3D header, which makes a gap easy to spot.
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override { return device_->GetDirect3D(ppD3D9); }
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override { return device_->GetDeviceCaps(pCaps); }
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override {
        return device_->GetDisplayMode(iSwapChain, pMode);
    }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override {
        return device_->GetCreationParameters(pParameters);
    }
    HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override {
        return device_->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
    }
    // The device's method returns void as well; C++ allows a void call as the operand of return,
    // which keeps the forwarding uniform.
    void SetCursorPosition(int X, int Y, DWORD Flags) override { return device_->SetCursorPosition(X, Y, Flags); }
    BOOL ShowCursor(BOOL bShow) override { return device_->ShowCursor(bShow); }
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                      IDirect3DSwapChain9** pSwapChain) override {
        return device_->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain);
    }
    HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override {
        return device_->GetSwapChain(iSwapChain, pSwapChain);
    }
    UINT GetNumberOfSwapChains() override { return device_->GetNumberOfSwapChains(); }
    // The manager is not told of a reset. It stays set afterwards, and whatever it remembers of
    // the device's state is its own to renew.
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override {
        return device_->Reset(pPresentationParameters);
    }
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override {
        return device_->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion);
    }
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override {
        return device_->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer);
    }
    HRESULT GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override {
        return device_->GetRasterStatus(iSwapChain, pRasterStatus);
    }
    HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override { return device_->SetDialogBoxMode(bEnableDialogs); }
    void SetGammaRamp(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) override {
        return device_->SetGammaRamp(iSwapChain, Flags, pRamp);
    }
    void GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override {
        return device_->GetGammaRamp(iSwapChain, pRamp);
    }
    // This and the other Create calls run on the real device, which never sees the sink, so what
    // they make belongs to that device and not to this object.
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override {
        return device_->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
    }
    HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                HANDLE* pSharedHandle) override {
        return device_->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool, ppVolumeTexture,
                                            pSharedHandle);
    }
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override {
        return device_->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture, pSharedHandle);
    }
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override {
        return device_->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
    }
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override {
        return device_->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle);
    }
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                               HANDLE* pSharedHandle) override {
        return device_->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable, ppSurface,
                                           pSharedHandle);
    }
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override {
        return device_->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard,
                                                  ppSurface, pSharedHandle);
    }
    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                          IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override {
        return device_->UpdateSurface(pSourceSurface, pSourceRect, pDestinationSurface, pDestPoint);
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override {
        return device_->UpdateTexture(pSourceTexture, pDestinationTexture);
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override {
        return device_->GetRenderTargetData(pRenderTarget, pDestSurface);
    }
    HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override {
        return device_->GetFrontBufferData(iSwapChain, pDestSurface);
    }
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                        const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override {
        return device_->StretchRect(pSourceSurface, pSourceRect, pDestSurface, pDestRect, Filter);
    }
    HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override {
        return device_->ColorFill(pSurface, pRect, color);
    }
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override {
        return device_->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
    }
    // Render targets and the depth surface have no counterpart in the manager's interface, so
    // these changes reach the device even while a manager is set.
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override {
        return device_->SetRenderTarget(RenderTargetIndex, pRenderTarget);
    }
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override {
        return device_->GetRenderTarget(RenderTargetIndex, ppRenderTarget);
    }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override {
        return device_->SetDepthStencilSurface(pNewZStencil);
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override {
        return device_->GetDepthStencilSurface(ppZStencilSurface);
    }
    // Scene calls and clears act at once on the device, whatever the manager may be holding back.
    HRESULT BeginScene() override { return device_->BeginScene(); }
    HRESULT EndScene() override { return device_->EndScene(); }
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override {
        return device_->Clear(Count, pRects, Flags, Color, Z, Stencil);
    }
    // With a manager set, the device sees the matrix only if the manager passes it on. The same
    // split applies to the other setters that test manager_.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override {
        return manager_ ? manager_->SetTransform(State, pMatrix) : device_->SetTransform(State, pMatrix);
    }
    // Getters ask the device, not the manager. After a set that the manager filtered or delayed,
    // the value read here is still the device's old one.
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override {
        return device_->GetTransform(State, pMatrix);
    }
    // Not part of the manager's interface, so the product is formed with the matrix the device
    // holds now, and the manager does not learn of the result.
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override {
        return device_->MultiplyTransform(State, pMatrix);
    }
    // The viewport, like clip planes and the scissor rectangle further down, bypasses the manager
    // because its interface has no such calls.
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override { return device_->SetViewport(pViewport); }
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override { return device_->GetViewport(pViewport); }
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override {
        return manager_ ? manager_->SetMaterial(pMaterial) : device_->SetMaterial(pMaterial);
    }
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override { return device_->GetMaterial(pMaterial); }
    // The light's description and its on or off switch are separate calls, and both go the same
    // way, so a manager sees the complete setup of a light.
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override {
        return manager_ ? manager_->SetLight(Index, pLight) : device_->SetLight(Index, pLight);
    }
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override { return device_->GetLight(Index, pLight); }
    HRESULT LightEnable(DWORD Index, BOOL Enable) override {
        return manager_ ? manager_->LightEnable(Index, Enable) : device_->LightEnable(Index, Enable);
    }
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override { return device_->GetLightEnable(Index, pEnable); }
    HRESULT SetClipPlane(DWORD Index, const float* pPlane) override { return device_->SetClipPlane(Index, pPlane); }
    HRESULT GetClipPlane(DWORD Index, float* pPlane) override { return device_->GetClipPlane(Index, pPlane); }
    // A manager often exists to drop repeated values here. The sink does no filtering of its own:
    // setting the same value twice makes two calls.
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
        return manager_ ? manager_->SetRenderState(State, Value) : device_->SetRenderState(State, Value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override {
        return device_->GetRenderState(State, pValue);
    }
    // The block captures from the device, so state that a manager has not yet passed on is not in
    // it.
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override {
        return device_->CreateStateBlock(Type, ppSB);
    }
    // Recording happens on the device. While a manager is set, the setters it takes enter the
    // block only if it forwards them to this same device before EndStateBlock.
    HRESULT BeginStateBlock() override { return device_->BeginStateBlock(); }
    HRESULT EndStateBlock(IDirect3DStateBlock9** ppSB) override { return device_->EndStateBlock(ppSB); }
    HRESULT SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) override { return device_->SetClipStatus(pClipStatus); }
    HRESULT GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override { return device_->GetClipStatus(pClipStatus); }
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override {
        return device_->GetTexture(Stage, ppTexture);
    }
    // The stage goes through unchanged, including the special numbers Direct3D 9 uses for vertex
    // textures, such as D3DVERTEXTEXTURESAMPLER0. Null, which unbinds a texture, reaches the
    // manager as well.
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override {
        return manager_ ? manager_->SetTexture(Stage, pTexture) : device_->SetTexture(Stage, pTexture);
    }
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override {
        return device_->GetTextureStageState(Stage, Type, pValue);
    }
    // Texture stage states drive the fixed-function pipeline and are separate from the sampler
    // states below, so the manager receives them through different methods.
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override {
        return manager_ ? manager_->SetTextureStageState(Stage, Type, Value)
                        : device_->SetTextureStageState(Stage, Type, Value);
    }
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override {
        return device_->GetSamplerState(Sampler, Type, pValue);
    }
    // Sampler numbers are independent of texture stages beyond the fixed-function ones, and the
    // sink does not check their range; an invalid one is for the receiver to refuse.
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override {
        return manager_ ? manager_->SetSamplerState(Sampler, Type, Value)
                        : device_->SetSamplerState(Sampler, Type, Value);
    }
    // Judges the state as the device holds it, so it says nothing about settings still waiting in
    // a manager.
    HRESULT ValidateDevice(DWORD* pNumPasses) override { return device_->ValidateDevice(pNumPasses); }
    HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override {
        return device_->SetPaletteEntries(PaletteNumber, pEntries);
    }
    HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override {
        return device_->GetPaletteEntries(PaletteNumber, pEntries);
    }
    HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override {
        return device_->SetCurrentTexturePalette(PaletteNumber);
    }
    HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override {
        return device_->GetCurrentTexturePalette(PaletteNumber);
    }
    HRESULT SetScissorRect(const RECT* pRect) override { return device_->SetScissorRect(pRect); }
    HRESULT GetScissorRect(RECT* pRect) override { return device_->GetScissorRect(pRect); }
    HRESULT SetSoftwareVertexProcessing(BOOL bSoftware) override {
        return device_->SetSoftwareVertexProcessing(bSoftware);
    }
    BOOL GetSoftwareVertexProcessing() override { return device_->GetSoftwareVertexProcessing(); }
    // Part of the manager's interface, unlike the palette, scissor and vertex processing setters
    // just before it, which go to the device alone.
    HRESULT SetNPatchMode(float nSegments) override {
        return manager_ ? manager_->SetNPatchMode(nSegments) : device_->SetNPatchMode(nSegments);
    }
    float GetNPatchMode() override { return device_->GetNPatchMode(); }
    // Drawing uses the state on the device at this moment, so a manager that delays its calls must
    // have applied them before the program draws.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override {
        return device_->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override {
        return device_->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices, startIndex,
                                             primCount);
    }
    // Direct3D 9 leaves stream 0 without a buffer after this call, and the indexed form also
    // clears the index buffer. Callers have to bind theirs again, as on a plain device.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override {
        return device_->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override {
        return device_->DrawIndexedPrimitiveUP(PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount, pIndexData,
                                               IndexDataFormat, pVertexStreamZeroData, VertexStreamZeroStride);
    }
    HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer,
                            IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override {
        return device_->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, pDestBuffer, pVertexDecl, Flags);
    }
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override {
        return device_->CreateVertexDeclaration(pVertexElements, ppDecl);
    }
    // The manager's interface has SetFVF but no call for declarations, so this one always goes to
    // the device. Both set the same device state and the later call wins, so a manager that delays
    // SetFVF can change which one is in force.
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override {
        return device_->SetVertexDeclaration(pDecl);
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override {
        return device_->GetVertexDeclaration(ppDecl);
    }
    // An FVF code goes to the manager, whereas a declaration does not; see SetVertexDeclaration
    // for how the two interact.
    HRESULT SetFVF(DWORD FVF) override { return manager_ ? manager_->SetFVF(FVF) : device_->SetFVF(FVF); }
    HRESULT GetFVF(DWORD* pFVF) override { return device_->GetFVF(pFVF); }
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override {
        return device_->CreateVertexShader(pFunction, ppShader);
    }
    // Null is passed on like any shader and selects the fixed-function vertex pipeline on a
    // Direct3D 9 device.
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override {
        return manager_ ? manager_->SetVertexShader(pShader) : device_->SetVertexShader(pShader);
    }
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override { return device_->GetVertexShader(ppShader); }
    // The count is in registers of four floats: a start of 4 and a count of 4 covers c4 to c7 and
    // reads 16 floats. A constant table writing through the sink ends up here, so its values reach
    // the manager too.
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override {
        return manager_ ? manager_->SetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount)
                        : device_->SetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override {
        return device_->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    // Registers here are four ints each, so the data must hold four times the count. They are a
    // separate register file from the float constants: i0 and c0 do not overlap.
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override {
        return manager_ ? manager_->SetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount)
                        : device_->SetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override {
        return device_->GetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    // Unlike the float and int forms, the count is in single BOOLs: a count of 3 reads three
    // values and sets three registers.
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override {
        return manager_ ? manager_->SetVertexShaderConstantB(StartRegister, pConstantData, BoolCount)
                        : device_->SetVertexShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override {
        return device_->GetVertexShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    // Geometry is the program's business rather than an effect's: streams and indices are not in
    // the manager's interface and go directly to the device.
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override {
        return device_->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride);
    }
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override {
        return device_->GetStreamSource(StreamNumber, ppStreamData, pOffsetInBytes, pStride);
    }
    HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override {
        return device_->SetStreamSourceFreq(StreamNumber, Setting);
    }
    HRESULT GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override {
        return device_->GetStreamSourceFreq(StreamNumber, pSetting);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override { return device_->SetIndices(pIndexData); }
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override { return device_->GetIndices(ppIndexData); }
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override {
        return device_->CreatePixelShader(pFunction, ppShader);
    }
    // Vertex and pixel shaders are set by separate calls, so a manager may see one change without
    // the other; the sink does not pair them.
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override {
        return manager_ ? manager_->SetPixelShader(pShader) : device_->SetPixelShader(pShader);
    }
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override { return device_->GetPixelShader(ppShader); }
    // Pixel shader constants have register files of their own, so the same start register here and
    // in SetVertexShaderConstantF names two different places, and a manager that caches values
    // must keep them apart.
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override {
        return manager_ ? manager_->SetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount)
                        : device_->SetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override {
        return device_->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
    }
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override {
        return manager_ ? manager_->SetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount)
                        : device_->SetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override {
        return device_->GetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount);
    }
    // Counts single BOOLs, as the vertex shader form does.
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override {
        return manager_ ? manager_->SetPixelShaderConstantB(StartRegister, pConstantData, BoolCount)
                        : device_->SetPixelShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override {
        return device_->GetPixelShaderConstantB(StartRegister, pConstantData, BoolCount);
    }
    // Patches are drawn by the device with its current state, so the rule for the other drawing
    // calls holds: delayed state has to be applied first.
    HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override {
        return device_->DrawRectPatch(Handle, pNumSegs, pRectPatchInfo);
    }
    HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override {
        return device_->DrawTriPatch(Handle, pNumSegs, pTriPatchInfo);
    }
    HRESULT DeletePatch(UINT Handle) override { return device_->DeletePatch(Handle); }
    HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override {
        return device_->CreateQuery(Type, ppQuery);
    }

private:
    // Borrowed, not owned: the class has no destructor that would release it. It is set once in
    // the constructor and not changed afterwards.
    IDirect3DDevice9* device_;
    // Null means that the setters go to the device. It is tested anew on each call, so a manager
    // can be set or removed between any two calls. Borrowed like the device.
    ID3DXEffectStateManager* manager_ = nullptr;
};

}  // namespace d3dx9
