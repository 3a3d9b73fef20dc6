// The Direct3D 9 device: the CPU-side shadow of every state, the back buffer, scenes and
// presentation, and the draw path over OpenGL 3.3 core.
//
// Set* calls only store into the shadow state and mark what changed; draws and Present
// are the only calls that apply state to OpenGL, and they apply only what is dirty.
// The method bodies are spread over device*.cpp by area: creation and presentation in
// device.cpp, resources in device_resources.cpp, render targets and the copies between
// surfaces in device_targets.cpp, states in device_state.cpp, bindings, constants and
// draws in device_draw.cpp, and the entry points not offered in device_stubs.cpp.
#pragma once

#include "buffer_pool.h"
#include "fixed_function.h"
#include "glsl.h"
#include "object.h"
#include "state.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace d3d9 {

class Direct3D9;
class GlContext;
class Surface;
class TextureStorage;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;
class StateBlock;
class Query;
class SwapChain;

class Device final : public Object<IDirect3DDevice9> {
public:
    // Validates the arguments of IDirect3D9::CreateDevice (adapter and device type are
    // checked by the caller), makes the context and the back buffer, and fills in the
    // presentation parameters as Direct3D 9 does.
    static HRESULT create(Direct3D9* d3d, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                          D3DPRESENT_PARAMETERS* parameters, Device** device);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
    void SetCursorPosition(int X, int Y, DWORD Flags) override;
    BOOL ShowCursor(BOOL bShow) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) override;
    HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
    UINT GetNumberOfSwapChains() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    HRESULT GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override;
    void SetGammaRamp(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) override;
    void GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface, const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override;
    HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetClipPlane(DWORD Index, const float* pPlane) override;
    HRESULT GetClipPlane(DWORD Index, float* pPlane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** ppSB) override;
    HRESULT SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT ValidateDevice(DWORD* pNumPasses) override;
    HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override;
    HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
    HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override;
    HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT GetScissorRect(RECT* pRect) override;
    HRESULT SetSoftwareVertexProcessing(BOOL bSoftware) override;
    BOOL GetSoftwareVertexProcessing() override;
    HRESULT SetNPatchMode(float nSegments) override;
    float GetNPatchMode() override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) override;
    HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override;
    HRESULT GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override;
    HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override;
    HRESULT DeletePatch(UINT Handle) override;
    HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

    // For the objects made on the device: false when the GL is out of reach (the window
    // was destroyed), and then no GL call may be made.
    bool make_current();
    bool back_buffer_lockable() const { return present_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER; }
    // The presentation parameters as creation filled them in.
    const D3DPRESENT_PARAMETERS& presentation() const { return present_; }
    // Binds a texture for an upload on a unit that no sampler uses, so draws keep theirs.
    void bind_scratch_texture(GLuint texture, GLenum target = GL_TEXTURE_2D);
    BufferPool& buffer_pool() { return buffer_pool_; }
    // Forgets what the draw path knows of a GL buffer that is about to be deleted.
    void forget_buffer(GLuint buffer);
    // Deletes the linked programs that use a shader that is going away.
    void forget_programs(uint64_t shader_serial);
    // Reads back a rectangle of the back buffer as D3DFMT_A8R8G8B8 rows, top row first.
    void read_back_buffer(const RECT& rect, void* bits, INT pitch);
    // Writes the whole back buffer from D3DFMT_A8R8G8B8 rows, top row first.
    void write_back_buffer(const void* bits, INT pitch);
    // Reads back the whole of a surface that can be drawn into, in its own format's layout.
    void read_surface(Surface* surface, void* bits, INT pitch);
    // Whether a surface is one of the implicit swap chain's back buffers.
    bool is_back_buffer(const Surface* surface) const {
        return surface == back_buffer_ ||
               std::find(more_back_buffers_.begin(), more_back_buffers_.end(), surface) != more_back_buffers_.end();
    }
    // The swap chains: the implicit one and the additional ones alive now.
    UINT swap_chain_count() const { return 1 + static_cast<UINT>(additional_chains_.size()); }
    // An additional swap chain that is going away; the ones after it move down an index.
    void forget_swap_chain(SwapChain* chain);
    // Shows an additional chain's back buffer in its window (or the one given).
    HRESULT present_chain(SwapChain& chain, Surface* back_buffer, const RECT* source, const RECT* dest,
                          HWND override_window);

private:
    explicit Device(Direct3D9* d3d);
    ~Device() override;
    HRESULT build(std::string* error);
    // Every state as a new device has it, for the back buffer made now.
    void set_default_state();
    // The back buffer and the automatic depth buffer of the presentation parameters now,
    // and the surfaces that stand for them; made at creation and again at each Reset.
    bool window_can_hold_back_buffer() const;
    HRESULT make_back_buffer(std::string* error);
    void release_back_buffer();
    HRESULT reset(D3DPRESENT_PARAMETERS& parameters);
    bool needs_reset_ = false;  // after a refused Reset
    void write_screenshot();
    // What follows every frame, whichever way it was presented.
    void after_present();
    // Binds the framebuffer that draws and clears write: the back buffer's while the
    // program draws into it with the automatic depth buffer, the device's target
    // framebuffer with the surfaces set on it otherwise.
    void bind_render_target();
    // Binds a surface that can be drawn into at `target` (read or draw): true when its rows
    // are the window's, bottom row first.
    bool bind_surface(GLenum target, Surface* surface);
    void release_targets();
    // Copies a rectangle of a surface in memory into one of a surface the device draws
    // into, scaled to the rectangle `d` with `filter`.
    void copy_from_memory(Surface* source, const RECT& s, Surface* dest, const RECT& d, GLenum filter);
    bool target_has_alpha() const;
    // Whether a target of this format keeps alpha (X8R8G8B8 and the like keep 1).
    static bool format_has_alpha(D3DFORMAT format);
    // The size of the render target set now, which bounds viewports and scissor rectangles.
    UINT target_width() const;
    UINT target_height() const;
    // The framebuffer that holds the back buffer now: the window's own (0) or the device's.
    GLuint back_buffer_framebuffer() const { return window_is_back_buffer_ ? 0 : back_buffer_fbo_; }
    // The OpenGL y of the lowest row of a rectangle of the back buffer given by its top and
    // bottom rows: the window's framebuffer has its first row at the bottom.
    GLint gl_rect_y(LONG top, LONG bottom) const {
        return window_is_back_buffer_ ? static_cast<GLint>(present_.BackBufferHeight) - bottom : top;
    }
    void leave_window_framebuffer();
    // Shows the window's class brush until the next Present, as Windows does when the
    // background is erased.
    static void erase_window(void* device, float red, float green, float blue);
    // The GL objects of the draw path, made with the device and deleted with it.
    HRESULT build_draw_path(std::string* error);
    void release_draw_path();
    void release_bindings();
    void unbind_all();  // the bindings alone; the declarations SetFVF made stay
    // Checks that a draw can be made and applies what is dirty; D3D_OK when it can draw.
    HRESULT prepare_draw();
    HRESULT apply_dirty_state();
    bool use_program();
    // The fixed-function keys of the state now; false for a vertex key when the
    // declaration has no position.
    bool fixed_vertex_key(FixedVertexKey* key) const;
    void fixed_pixel_key(FixedPixelKey* key) const;
    // How a draw fogs: 0 not at all, 1 by the vertex's factor, else by table fog (D3DFOG_* + 1).
    uint8_t fog_source() const;
    void fill_fixed_uniforms();
    bool set_up_vertex_input();
    void apply_render_states();
    // The point size, point sprites and user clip planes of the parameter block, for the
    // primitive being drawn.
    void apply_points_and_clip_planes();
    // Records whether a draw draws points, which alone take a point sprite's coordinates.
    void note_primitive(D3DPRIMITIVETYPE type) {
        if ((type == D3DPT_POINTLIST) != drawing_points_) {
            drawing_points_ = type == D3DPT_POINTLIST;
            dirty_ |= kDirtyParameters | kDirtyProgram;
        }
    }
    bool drawing_points_ = false;
    void apply_sampler(unsigned slot);
    void upload_constants();
    void upload_temporary(GLenum target, GLuint buffer, const void* data, GLsizeiptr bytes);
    void bind_array_buffer(GLuint buffer) {
        if (buffer == array_buffer_) return;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        array_buffer_ = buffer;
    }

    Direct3D9* d3d_;
    GlContext* gl_ = nullptr;
    D3DDEVICE_CREATION_PARAMETERS creation_ = {};
    D3DPRESENT_PARAMETERS present_ = {};
    HWND window_ = nullptr;

    // The back buffer: the window's own framebuffer while it has the back buffer's size, so
    // that presenting needs no copy (a copy of what was just drawn makes a software
    // rasteriser finish the frame before it can start the next); otherwise, and from the
    // first Present that finds the window resized, an offscreen framebuffer of the size
    // fixed at creation, which Present scales to the window.
    bool window_is_back_buffer_ = false;
    GLuint back_buffer_fbo_ = 0;
    GLuint back_buffer_color_ = 0;
    GLuint depth_stencil_ = 0;
    bool depth_stencil_has_stencil_ = false;  // of the depth buffer set now
    Surface* back_buffer_ = nullptr;
    Surface* depth_stencil_surface_ = nullptr;
    // The implicit swap chain's back buffers after the first, render targets of its size.
    std::vector<Surface*> more_back_buffers_;
    // The surfaces draws go to (SetRenderTarget, SetDepthStencilSurface), and the
    // framebuffer that holds them when they are not the back buffer's pair; the other two
    // framebuffers serve copies between surfaces.
    Surface* render_target_ = nullptr;
    Surface* depth_target_ = nullptr;
    // The render targets of indices 1 to 3, for pixel shaders that write oC1 to oC3.
    static constexpr unsigned kRenderTargetCount = 4;
    Surface* more_targets_[kRenderTargetCount - 1] = {};
    GLuint target_fbo_ = 0;
    GLuint copy_fbos_[2] = {};

    // ORV_SCREENSHOT: a copy of the last presented frame, written when the device goes.
    std::string screenshot_path_;
    GLuint screenshot_fbo_ = 0;
    GLuint screenshot_color_ = 0;
    bool screenshot_taken_ = false;
    // ORV_EXIT_AFTER_FRAMES
    unsigned exit_after_presents_ = 0;
    unsigned presents_ = 0;
    // Frames in flight (ORV_MAX_FRAME_LATENCY, 0 for no bound): a fence after each Present;
    // the next Present but this many waits for it.
    static constexpr unsigned kMaxFrameLatency = 16;
    unsigned max_frame_latency_ = 3;
    GLsync frame_fences_[kMaxFrameLatency] = {};

    bool in_scene_ = false;

    GLuint vertex_array_ = 0;

    // ---- Bindings ----
    TextureStorage* textures_[kSamplerCount] = {};
    struct Stream {
        VertexBuffer* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
        UINT frequency = 1;
    };
    Stream streams_[kStreamCount];
    IndexBuffer* indices_ = nullptr;
    VertexDeclaration* declaration_ = nullptr;
    VertexShader* vertex_shader_ = nullptr;
    PixelShader* pixel_shader_ = nullptr;

    // ---- Constant registers: device state that every shader reads ----
    struct IntBoolConstants {
        int ints[kConstantsI][4];
        BOOL bools[kConstantsB];
    };
    float vertex_float_[kVertexConstantsF][4] = {};
    IntBoolConstants vertex_int_ = {};
    float pixel_float_[kPixelConstantsF][4] = {};
    IntBoolConstants pixel_int_ = {};
    struct Range {
        unsigned begin = 0, end = 0;
        void add(unsigned b, unsigned e) {
            if (begin == end) {
                begin = b;
                end = e;
            } else {
                if (b < begin) begin = b;
                if (e > end) end = e;
            }
        }
    };
    Range dirty_vertex_float_, dirty_pixel_float_;
    bool dirty_vertex_int_ = true, dirty_pixel_int_ = true;
    ShaderParameters parameters_ = {};
    // Every block lives in one buffer, each at its own offset, bound to its binding point
    // once: the buffer stays the one bound to GL_UNIFORM_BUFFER, so an upload needs no bind.
    GLuint uniform_buffer_ = 0;
    GLintptr uniform_offsets_[kUniformBlockCount] = {};
    GLuint program_in_use_ = 0;  // the last glUseProgram, so that a draw repeats none
    // Texture units that may hold a 2D texture, and a cube: the other target of a unit is
    // unbound only where it may hold one.
    unsigned flat_units_ = 0, cube_units_ = 0;
    unsigned volume_units_ = 0;  // and a volume
    unsigned active_unit_ = 0;  // the last glActiveTexture
    // GL_SCISSOR_TEST and GL_STENCIL_TEST as they are now, so that neither is set twice.
    bool scissor_test_ = false, stencil_test_ = false;
    void set_scissor_test(bool on) {
        if (on == scissor_test_) return;
        if (on)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        scissor_test_ = on;
    }

    // ---- GL objects of the draw path ----
    // Keyed by the two halves (a shader's serial, or a fixed-function shader's id with the
    // top bit of its half set) and the alpha test.
    std::unordered_map<uint64_t, GLuint> programs_;
    struct FixedShader {
        GLuint shader = 0;
        GLuint flat_shader = 0;  // with flat colours, made the first time D3DSHADE_FLAT draws
        uint32_t id = 0;
        std::vector<VertexInput> inputs;  // vertex shaders
    };
    std::unordered_map<FixedVertexKey, FixedShader, KeyBytes<FixedVertexKey>, KeyBytes<FixedVertexKey>> fixed_vertex_;
    std::unordered_map<FixedPixelKey, FixedShader, KeyBytes<FixedPixelKey>, KeyBytes<FixedPixelKey>> fixed_pixel_;
    uint32_t next_fixed_id_ = 1;
    // The inputs of the vertex side the current program has, and whether either side is
    // fixed-function (its uniforms are then kept up to date).
    const std::vector<VertexInput>* vertex_inputs_ = nullptr;
    bool fixed_in_use_ = false;
    FixedUniforms fixed_uniforms_ = {};
    // The declarations SetFVF made, one per format, kept until the device goes.
    std::vector<std::pair<DWORD, VertexDeclaration*>> fvf_declarations_;
    GLuint samplers_[kSamplerCount] = {};
    unsigned attributes_enabled_ = 0;
    // What GL_ARRAY_BUFFER and each attribute's pointer hold now, so that a draw sets only
    // what differs.
    GLuint array_buffer_ = 0;
    struct AttributePointer {
        GLuint buffer = 0;
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        uintptr_t offset = 0;
        bool repeated = false;  // a stride of 0: every vertex reads the first
        bool operator==(const AttributePointer&) const = default;
    };
    static constexpr unsigned kAttributeCount = 16;
    AttributePointer attribute_pointers_[kAttributeCount] = {};
    // The vertices a draw skips over: a stream that starts inside a shared buffer at a whole
    // number of strides is drawn from the buffer's first vertex of that stride, shifted.
    GLint vertex_shift_ = 0;
    BufferPool buffer_pool_;
    GLuint temporary_vertices_ = 0, temporary_indices_ = 0;
    // A draw from memory: the stream 0 buffer and stride that stand in for a bound one.
    GLuint memory_stream_ = 0;
    UINT memory_stride_ = 0;

    // ---- Shadow state ----
    DWORD render_states_[kRenderStateCount];
    DWORD sampler_states_[kSamplerCount][kSamplerStateCount];
    DWORD texture_stage_states_[kTextureStageCount][kTextureStageStateCount];
    D3DVIEWPORT9 viewport_ = {};
    RECT scissor_ = {};
    // Fixed-function state.
    static constexpr unsigned kTransformCount = 24 + 256;  // up to D3DTS_TEXTURE7, then the world matrices
    D3DMATRIX transforms_[kTransformCount];
    D3DMATERIAL9 material_ = {};
    static constexpr unsigned kLightCount = 8;
    // The lights the fixed function lights with: the first kLightCount enabled ones of
    // all_lights_, by index, packed from slot 0 (a slot past them is off).
    D3DLIGHT9 lights_[kLightCount] = {};
    BOOL light_enabled_[kLightCount] = {};
    static constexpr unsigned kClipPlaneCount = 6;
    float clip_planes_[kClipPlaneCount][4] = {};
    D3DCLIPSTATUS9 clip_status_ = {};
    DWORD fvf_ = 0;
    float npatch_segments_ = 0.0f;
    BOOL software_vertex_processing_ = FALSE;
    UINT texture_palette_ = 0;

    // What a draw must apply to OpenGL before it draws.
    enum Dirty : unsigned {
        kDirtyDepth = 1u << 0,
        kDirtyCull = 1u << 1,
        kDirtyBlend = 1u << 2,
        kDirtyColorMask = 1u << 3,
        kDirtyFill = 1u << 4,
        kDirtyScissor = 1u << 5,
        kDirtyViewport = 1u << 6,
        kDirtyStencil = 1u << 7,
        kDirtyDepthBias = 1u << 8,
        kDirtyParameters = 1u << 9,
        kDirtyFramebuffer = 1u << 10,
        kDirtyTextures = 1u << 11,
        kDirtyProgram = 1u << 12,
        kDirtyVertexInput = 1u << 13,
        kDirtyIndices = 1u << 14,
        kDirtyFixed = 1u << 15,  // the values of the OrvFixed block
        kDirtyAll = ~0u,
    };
    unsigned dirty_ = kDirtyAll;
    unsigned dirty_samplers_ = ~0u;  // one bit per sampler slot
    unsigned dirty_textures_ = ~0u;  // one bit per sampler slot
    static unsigned dirty_bits_of(D3DRENDERSTATETYPE state);

    // State blocks read the shadow state and set it through the Set* calls.
    friend class StateBlock;
    // The block that Set* calls go to instead of the device, between BeginStateBlock and
    // EndStateBlock; the device owns it until EndStateBlock hands it out.
    StateBlock* recording_ = nullptr;
    // Every light set or enabled, at any index, as the program gave it.
    struct Light {
        D3DLIGHT9 light;
        BOOL enabled;
    };
    std::map<DWORD, Light> all_lights_;
    void pack_lights();
    // The occlusion query counting samples now, if any: the GL counts for one at a time.
    friend class Query;
    Query* occlusion_query_ = nullptr;
    // Swap chain 0, made the first time GetSwapChain asks for it.
    SwapChain* swap_chain_ = nullptr;
    // The chains CreateAdditionalSwapChain made, by index from 1; each is the program's.
    std::vector<SwapChain*> additional_chains_;
    D3DGAMMARAMP gamma_ramp_ = {};
    bool cursor_shown_ = false;
    // SetDialogBoxMode: whether the presentation parameters allow GDI dialogs, and whether
    // the program asked for them.
    static bool dialogs_allowed(const D3DPRESENT_PARAMETERS& p, DWORD behavior_flags);
    bool dialog_box_mode_ = false;
    // SetPaletteEntries, by palette number.
    std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;
};

}  // namespace d3d9
