// A software Direct3D 9 device, just enough to draw text: shaders run in the sm2 reference
// interpreter, triangles are rasterised with Direct3D 9's pixel-centre rule into an ARGB
// back buffer, and every state a font may touch is kept so that a test can compare it
// before and after. Everything else a device has fails with D3DERR_INVALIDCALL.
#pragma once

#include <cstring>

#include <d3d9.h>
#include <sm2_program.h>

#include <cstdint>
#include <vector>

// Stands in for a graphics card in tests. A caller creates shaders, textures and a vertex
// declaration, binds them with the Set methods, and hands vertices to DrawPrimitiveUP, the one
// draw call here that does not simply fail. Shading and rasterising are split into two private
// helpers, and the picture lives in target_, which a test wipes with clear() and reads with
// pixel(). Each kind of state has its own member with a Set and Get pair over it, so drawing code
// can save and restore what it changes one state at a time.
class SoftDevice final : public IDirect3DDevice9 {
public:
    SoftDevice(UINT width, UINT height);
    ~SoftDevice();

    // The back buffer, 0xAARRGGBB, row by row from the top.
    uint32_t pixel(int x, int y) const { return target_[static_cast<size_t>(y) * width_ + x]; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    // Passing the vector's own size keeps the dimensions and overwrites each pixel, whatever the
    // viewport or scene state. Tests use this because the interface's Clear fails.
    void clear(uint32_t colour) { target_.assign(target_.size(), colour); }
    // Reads the count without changing it. A new device reports 1, so a test can compare the value
    // before and after some code to see whether that code gave back the references it took.
    ULONG references() const { return refs_; }
    unsigned draws() const { return draws_; }
    unsigned textures_created() const { return textures_created_; }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs_; }
    // Only counts. Reaching zero deletes nothing, so the lifetime belongs to whoever constructed
    // the object, and it can live on the stack. The count is a plain integer with no locking, so
    // it suits use from one thread.
    ULONG Release() override { return --refs_; }

    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                          D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    // Vector4fCount is in registers of four floats, not in floats: a 4x4 matrix is a count of 4
    // and reads 16 floats from pConstantData. The three float methods below count the same way.
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                            const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

    // A real device answers D3D_OK here when it is ready. Code that asks before drawing will take
    // this device for an unusable one.
    HRESULT TestCooperativeLevel() override { return D3DERR_INVALIDCALL; }
    // This return type has no room for an error code, so the refusal is a plain zero. The BOOL,
    // float and other UINT queries below do the same with {}, and the void methods do nothing.
    UINT GetAvailableTextureMem() override { return {}; }
    HRESULT EvictManagedResources() override { return D3DERR_INVALIDCALL; }
    HRESULT GetDirect3D(IDirect3D9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDeviceCaps(D3DCAPS9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetCursorProperties(UINT, UINT, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    void SetCursorPosition(int, int, DWORD) override {}
    BOOL ShowCursor(BOOL) override { return {}; }
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetSwapChain(UINT, IDirect3DSwapChain9**) override { return D3DERR_INVALIDCALL; }
    UINT GetNumberOfSwapChains() override { return {}; }
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return D3DERR_INVALIDCALL; }
    // No surface is handed out for the back buffer, so its contents are read through pixel().
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetRasterStatus(UINT, D3DRASTER_STATUS*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetDialogBoxMode(BOOL) override { return D3DERR_INVALIDCALL; }
    void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override {}
    void GetGammaRamp(UINT, D3DGAMMARAMP*) override {}
    HRESULT CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    // The device makes no vertex buffers of its own. Geometry to be drawn comes from the caller's
    // memory through DrawPrimitiveUP.
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetFrontBufferData(UINT, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) override { return D3DERR_INVALIDCALL; }
    HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3DERR_INVALIDCALL; }
    // With no transforms, positions have to be brought to clip space by the vertex shader, from
    // constants the caller sets.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3DERR_INVALIDCALL; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
    // State blocks are refused, so code that must leave the device as it found it has to read each
    // state with its Get method and set it back afterwards.
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) override { return D3DERR_INVALIDCALL; }
    HRESULT BeginStateBlock() override { return D3DERR_INVALIDCALL; }
    HRESULT EndStateBlock(IDirect3DStateBlock9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetClipStatus(const D3DCLIPSTATUS9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetClipStatus(D3DCLIPSTATUS9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT ValidateDevice(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPaletteEntries(UINT, const PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetCurrentTexturePalette(UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetCurrentTexturePalette(UINT*) override { return D3DERR_INVALIDCALL; }
    // There is no scissor rectangle to lean on: text that must stay inside a rectangle has to have
    // its quads cut before they are drawn.
    HRESULT SetScissorRect(const RECT*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetScissorRect(RECT*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetSoftwareVertexProcessing(BOOL) override { return D3DERR_INVALIDCALL; }
    BOOL GetSoftwareVertexProcessing() override { return {}; }
    HRESULT SetNPatchMode(float) override { return D3DERR_INVALIDCALL; }
    float GetNPatchMode() override { return {}; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) override { return D3DERR_INVALIDCALL; }
    // Vertex formats cannot be given as FVF codes, so the layout has to come through
    // SetVertexDeclaration.
    HRESULT SetFVF(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT GetFVF(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) override {
        // The range is checked before anything is copied, so a refused call leaves the registers
        // as they were. Start 14 with count 2 gives 16 and passes; start 15 with count 2 gives 17
        // and fails. A count of 0 succeeds and changes nothing, but data must still not be null.
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        // An integer register is four ints, 16 bytes, and count is in registers. Start 2 with
        // count 3 copies 48 bytes into rows 2, 3 and 4. This 16 is a byte size and has nothing to
        // do with the 16 registers in the check above.
        std::memcpy(vs_int_constants_[start], data, count * 16);
        return D3D_OK;
    }
    HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) override {
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        // The mirror of the setter: data must have room for four ints per register, so a count of
        // 2 needs 8 ints.
        std::memcpy(data, vs_int_constants_[start], count * 16);
        return D3D_OK;
    }
    HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) override {
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        // A boolean register is a single BOOL, not a group of four, so start moves the pointer by
        // one register each. Start 3 with count 2 fills registers 3 and 4. Values are copied as
        // they are, so a 5 reads back as 5, not as TRUE.
        std::memcpy(vs_bool_constants_ + start, data, count * sizeof(BOOL));
        return D3D_OK;
    }
    HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) override {
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        std::memcpy(data, vs_bool_constants_ + start, count * sizeof(BOOL));
        return D3D_OK;
    }
    HRESULT SetStreamSourceFreq(UINT, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT GetStreamSourceFreq(UINT, UINT*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetIndices(IDirect3DIndexBuffer9**) override { return D3DERR_INVALIDCALL; }
    // Pixel shader registers have their own arrays, so setting integer register 0 here leaves the
    // vertex shader's register 0 alone. The limits and units are those of the vertex versions.
    HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) override {
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        std::memcpy(ps_int_constants_[start], data, count * 16);
        return D3D_OK;
    }
    HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) override {
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        std::memcpy(data, ps_int_constants_[start], count * 16);
        return D3D_OK;
    }
    HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) override {
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        std::memcpy(ps_bool_constants_ + start, data, count * sizeof(BOOL));
        return D3D_OK;
    }
    HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) override {
        if (!data || start + count > 16) return D3DERR_INVALIDCALL;
        // Copies BOOLs one for one; data needs count elements, not four times that many.
        std::memcpy(data, ps_bool_constants_ + start, count * sizeof(BOOL));
        return D3D_OK;
    }
    HRESULT DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
    HRESULT DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
    HRESULT DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override { return D3DERR_INVALIDCALL; }

private:
    // Only declared here, so this header can use it through pointers and references but cannot
    // hold one by value.
    struct Vertex;
    bool shade_vertex(const uint8_t* data, Vertex* out);
    // The corners are const, so a vertex shared by two triangles can be passed again without being
    // shaded anew.
    void rasterise(const Vertex& a, const Vertex& b, const Vertex& c);

    // Starts at 1 for the creator's own reference, as COM objects do.
    ULONG refs_ = 1;
    // These have no default, so the constructor has to set them. width_ is also the row length of
    // target_.
    UINT width_, height_;
    // Pixel (x, y) is at y * width_ + x: with a width of 64, (3, 2) is element 131. pixel() checks
    // no range, and x equal to the width would land on the first pixel of the next row.
    std::vector<uint32_t> target_;
    // In Direct3D 9 drawing belongs between BeginScene and EndScene; a new device starts outside a
    // scene.
    bool in_scene_ = false;
    unsigned draws_ = 0;
    unsigned textures_created_ = 0;
    // Has no default here either, unlike the other state below.
    D3DVIEWPORT9 viewport_;
    // This and the other interface pointers are raw: they take and drop no reference by
    // themselves, so any AddRef or Release must be written out where they are changed.
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    // There is room for one stream's binding: buffer, offset and stride belong together and must
    // be saved and restored as a set.
    IDirect3DVertexBuffer9* stream_ = nullptr;
    UINT stream_offset_ = 0;
    UINT stream_stride_ = 0;
    IDirect3DBaseTexture9* textures_[16] = {};
    // Large enough for a D3DRENDERSTATETYPE to be the index. Zero is not Direct3D 9's default for
    // each state: D3DRS_CULLMODE, for one, starts as D3DCULL_CCW, which is 3.
    DWORD render_states_[256] = {};
    // Sampler state types run from 1 to 13, so 14 columns let the type be the index, with column 0
    // spare. The rows cover samplers 0 to 15, not the vertex texture samplers, whose numbers start
    // at 257.
    DWORD sampler_states_[16][14] = {};
    float vs_constants_[256][4] = {};
    // Shader model 2 pixel shaders have 32 float registers, c0 to c31, against 256 for vertex
    // shaders above.
    float ps_constants_[32][4] = {};
    // The first dimension of this and the three arrays below must agree with the literal 16 in the
    // range checks of their accessors; change them together.
    int vs_int_constants_[16][4] = {};
    int ps_int_constants_[16][4] = {};
    BOOL vs_bool_constants_[16] = {};
    BOOL ps_bool_constants_[16] = {};
};
