// The device's Create* calls: each checks what only the device can check, then leaves
// the rest of the checks and the building to the object's own create.
#include "device.h"

#include "buffer.h"
#include "declaration.h"
#include "format.h"
#include "query.h"
#include "shader.h"
#include "texture.h"
#include "volume.h"

namespace d3d9 {

// The order of the checks fixes what a failing caller sees. When make_current fails, *ppTexture
// keeps its old value; once the null check is passed, the later failures leave it null. The same
// sequence is followed by the volume, cube and buffer creators below.
HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Width).arg(Height).arg(Levels).arg(Usage);
    call.arg(static_cast<unsigned>(Format)).arg(static_cast<unsigned>(Pool));
    D3D9_INJECT(call, "IDirect3DDevice9::CreateTexture");
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    if (!ppTexture) return call.ret(D3DERR_INVALIDCALL);
    *ppTexture = nullptr;
    // Shared resources belong to Direct3D 9Ex.
    if (pSharedHandle) return call.ret(D3DERR_INVALIDCALL);
    Texture* texture = nullptr;
    // Dimensions, levels, usage, format and pool go on unexamined, so create has to refuse bad
    // combinations. It fills a local pointer, and the caller's pointer is written only once hr is
    // known to be a success.
    HRESULT hr = Texture::create(this, Width, Height, Levels, Usage, Format, Pool, &texture);
    if (FAILED(hr)) return call.ret(hr);
    // The cast gives the journal the same interface pointer that the application receives. A plain
    // Texture* could hold another address if the class has several bases.
    journal_new_object(static_cast<IDirect3DTexture9*>(texture));
    *ppTexture = texture;
    return call.ret_made(D3D_OK, static_cast<IDirect3DTexture9*>(texture));
}

// Depth is one more dimension for VolumeTexture::create to check; neither a zero nor an oversized
// value is caught here.
HRESULT Device::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                    D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateVolumeTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Width).arg(Height).arg(Depth).arg(Levels).arg(Usage);
    call.arg(static_cast<unsigned>(Format)).arg(static_cast<unsigned>(Pool));
    D3D9_INJECT(call, "IDirect3DDevice9::CreateVolumeTexture");
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    if (!ppVolumeTexture) return call.ret(D3DERR_INVALIDCALL);
    *ppVolumeTexture = nullptr;
    // The refusal comes after the output was cleared, so a caller that ignores the result finds
    // null and not a stale pointer.
    if (pSharedHandle) return call.ret(D3DERR_INVALIDCALL);
    VolumeTexture* texture = nullptr;
    HRESULT hr = VolumeTexture::create(this, Width, Height, Depth, Levels, Usage, Format, Pool, &texture);
    if (FAILED(hr)) return call.ret(hr);
    journal_new_object(static_cast<IDirect3DVolumeTexture9*>(texture));
    *ppVolumeTexture = texture;
    return call.ret_made(D3D_OK, static_cast<IDirect3DVolumeTexture9*>(texture));
}

// One EdgeLength stands for both width and height, since cube faces are square.
// CubeTexture::create gets it as it came, along with the level count.
HRESULT Device::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateCubeTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(EdgeLength).arg(Levels).arg(Usage);
    call.arg(static_cast<unsigned>(Format)).arg(static_cast<unsigned>(Pool));
    D3D9_INJECT(call, "IDirect3DDevice9::CreateCubeTexture");
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    if (!ppCubeTexture) return call.ret(D3DERR_INVALIDCALL);
    *ppCubeTexture = nullptr;
    if (pSharedHandle) return call.ret(D3DERR_INVALIDCALL);
    CubeTexture* texture = nullptr;
    HRESULT hr = CubeTexture::create(this, EdgeLength, Levels, Usage, Format, Pool, &texture);
    if (FAILED(hr)) return call.ret(hr);
    journal_new_object(static_cast<IDirect3DCubeTexture9*>(texture));
    *ppCubeTexture = texture;
    return call.ret_made(D3D_OK, static_cast<IDirect3DCubeTexture9*>(texture));
}

// Length, FVF and the usage flags are not compared with each other here; VertexBuffer::create
// receives them all and its HRESULT is returned unchanged.
HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateVertexBuffer");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Length).arg(Usage).arg(FVF).arg(static_cast<unsigned>(Pool));
    // This runs before any check, so pSharedHandle may be null here, and a call that is refused
    // further down has already passed its pointer to the journal.
    journal_memory(call, pSharedHandle);
    D3D9_INJECT(call, "IDirect3DDevice9::CreateVertexBuffer");
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    if (!ppVertexBuffer) return call.ret(D3DERR_INVALIDCALL);
    *ppVertexBuffer = nullptr;
    if (pSharedHandle) return call.ret(D3DERR_INVALIDCALL);
    VertexBuffer* buffer = nullptr;
    HRESULT hr = VertexBuffer::create(this, Length, Usage, FVF, Pool, &buffer);
    if (FAILED(hr)) return call.ret(hr);
    journal_new_object(static_cast<IDirect3DVertexBuffer9*>(buffer));
    *ppVertexBuffer = buffer;
    return call.ret_made(D3D_OK, static_cast<IDirect3DVertexBuffer9*>(buffer));
}

// Format is the index format and is forwarded without a check that it is one, so
// IndexBuffer::create has to turn away the others.
HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateIndexBuffer");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Length).arg(Usage).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool));
    journal_memory(call, pSharedHandle);
    D3D9_INJECT(call, "IDirect3DDevice9::CreateIndexBuffer");
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    if (!ppIndexBuffer) return call.ret(D3DERR_INVALIDCALL);
    *ppIndexBuffer = nullptr;
    if (pSharedHandle) return call.ret(D3DERR_INVALIDCALL);
    IndexBuffer* buffer = nullptr;
    HRESULT hr = IndexBuffer::create(this, Length, Usage, Format, Pool, &buffer);
    if (FAILED(hr)) return call.ret(hr);
    journal_new_object(static_cast<IDirect3DIndexBuffer9*>(buffer));
    *ppIndexBuffer = buffer;
    return call.ret_made(D3D_OK, static_cast<IDirect3DIndexBuffer9*>(buffer));
}

// Unlike the other Create* calls here, this one does not call make_current.
// VertexDeclaration::create therefore cannot count on it having been called, and there is no
// D3DERR_DEVICELOST return of this method's own. A null pVertexElements is passed on too, for
// create to judge.
HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                        IDirect3DVertexDeclaration9** ppDecl) {
    journal::Call call("IDirect3DDevice9::CreateVertexDeclaration");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    journal_memory(call, pVertexElements);
    D3D9_INJECT(call, "IDirect3DDevice9::CreateVertexDeclaration");
    if (!ppDecl) return call.ret(D3DERR_INVALIDCALL);
    *ppDecl = nullptr;
    VertexDeclaration* declaration = nullptr;
    HRESULT hr = VertexDeclaration::create(this, pVertexElements, &declaration);
    if (FAILED(hr)) return call.ret(hr);
    journal_new_object(static_cast<IDirect3DVertexDeclaration9*>(declaration));
    *ppDecl = declaration;
    return call.ret_made(D3D_OK, static_cast<IDirect3DVertexDeclaration9*>(declaration));
}

// pFunction carries no length and is not tested for null here, so VertexShader::create has to
// handle both the null case and finding the end of the code.
HRESULT Device::CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) {
    journal::Call call("IDirect3DDevice9::CreateVertexShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    journal_memory(call, pFunction);
    D3D9_INJECT(call, "IDirect3DDevice9::CreateVertexShader");
    // This comes before VertexShader::create, which can thus rely on make_current having
    // succeeded.
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    if (!ppShader) return call.ret(D3DERR_INVALIDCALL);
    *ppShader = nullptr;
    VertexShader* shader = nullptr;
    HRESULT hr = VertexShader::create(this, pFunction, &shader);
    if (FAILED(hr)) return call.ret(hr);
    journal_new_object(static_cast<IDirect3DVertexShader9*>(shader));
    *ppShader = shader;
    return call.ret_made(D3D_OK, static_cast<IDirect3DVertexShader9*>(shader));
}

// Follows CreateVertexShader step by step with the pixel shader types; a change to the order of
// checks in one belongs in the other as well.
HRESULT Device::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) {
    journal::Call call("IDirect3DDevice9::CreatePixelShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    journal_memory(call, pFunction);
    D3D9_INJECT(call, "IDirect3DDevice9::CreatePixelShader");
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    // Tested before anything is built, so no shader is created that could not be handed back and
    // released.
    if (!ppShader) return call.ret(D3DERR_INVALIDCALL);
    *ppShader = nullptr;
    PixelShader* shader = nullptr;
    HRESULT hr = PixelShader::create(this, pFunction, &shader);
    if (FAILED(hr)) return call.ret(hr);
    journal_new_object(static_cast<IDirect3DPixelShader9*>(shader));
    *ppShader = shader;
    return call.ret_made(D3D_OK, static_cast<IDirect3DPixelShader9*>(shader));
}

// Volumes must match in size and level count and are copied whole. Other textures may start at a
// smaller level of the source. All the argument checks come before the first copy, so a call
// refused by them leaves the destination as it was.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) {
    journal::Call call("IDirect3DDevice9::UpdateTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pSourceTexture).obj(pDestinationTexture);
    D3D9_INJECT(call, "IDirect3DDevice9::UpdateTexture");
    TextureStorage* source = texture_from(pSourceTexture);
    // The formats are compared by address below, which works only while format() returns a
    // reference to one shared entry per format and not to a copy.
    TextureStorage* dest = texture_from(pDestinationTexture);
    // From system memory to the default pool, between textures of one type and format.
    if (!source || !dest || source->pool() != D3DPOOL_SYSTEMMEM || dest->pool() != D3DPOOL_DEFAULT ||
        source->faces() != dest->faces() || &source->format() != &dest->format() ||
        source->gl_target() != dest->gl_target())
        return call.ret(D3DERR_INVALIDCALL);
    const bool source_generates = source->usage() & D3DUSAGE_AUTOGENMIPMAP;
    // Of the four combinations only a generating source with a plain destination is refused; two
    // generating textures are fine, because only the first level is then copied.
    const bool dest_generates = dest->usage() & D3DUSAGE_AUTOGENMIPMAP;
    // Levels a texture makes itself are no source for levels it does not.
    if (source_generates && !dest_generates) return call.ret(D3DERR_INVALIDCALL);
    // Testing the destination is enough for both, as differing GL targets were refused above. The
    // static_casts that follow have no run-time check and depend on that.
    if (dest->gl_target() == GL_TEXTURE_3D) {
        auto* from = static_cast<VolumeTexture*>(static_cast<IDirect3DVolumeTexture9*>(pSourceTexture));
        auto* to = static_cast<VolumeTexture*>(static_cast<IDirect3DVolumeTexture9*>(pDestinationTexture));
        // Volumes get no search for a fitting level: a 64x64x64 source is refused for a 32x32x32
        // destination even though its level 1 has that size.
        if (from->depth() != to->depth() || source->level_count() != dest->level_count() ||
            source->width() != dest->width() || source->height() != dest->height())
            return call.ret(D3DERR_INVALIDCALL);
        to->copy_volume_from(*from);
        return call.ret(D3D_OK);
    }
    // The destination's levels are the source's from the one of the destination's size
    // down; the source must have them all. A destination that makes its own levels takes
    // the first of them alone and makes the rest again.
    UINT first = 0;
    // A 256x256 source with 9 levels and a 64x64 destination with 7 levels: 256 and 128 do not
    // match, 64 does, so first is 2. Without a match first ends at level_count(), and the range
    // check below then fails because count is at least 1.
    while (first < source->level_count() &&
           (source->level_width(first) != dest->width() || source->level_height(first) != dest->height()))
        ++first;
    const UINT count = dest_generates ? 1 : static_cast<UINT>(dest->level_count());
    // In that example 2 + 7 = 9 is within the source's 9 levels. A source with only 8 levels would
    // be refused, as the destination's smallest level would have nothing to copy.
    if (first + count > source->level_count()) return call.ret(D3DERR_INVALIDCALL);
    // Called after the argument checks, so a bad call gets D3DERR_INVALIDCALL even when the device
    // is lost, the reverse of the texture creators' order.
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    dest->copy_levels_from(*source, first, count);
    // Has to follow the copy, since the smaller levels are made from the level just copied.
    if (dest_generates) dest->generate_levels();
    return call.ret(D3D_OK);
}

// An unsupported type is reported first, with or without ppQuery, and then *ppQuery is not
// written. The support question is answered without make_current, so it works on a lost device
// too.
HRESULT Device::CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) {
    journal::Call call("IDirect3DDevice9::CreateQuery");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(Type));
    D3D9_INJECT(call, "IDirect3DDevice9::CreateQuery");
    // Without somewhere to put the query, the call asks whether the type is supported.
    if (!Query::supported(Type)) return call.ret(D3DERR_NOTAVAILABLE);
    if (!ppQuery) return call.ret(D3D_OK);
    *ppQuery = nullptr;
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    // Built by its constructor and not by a create that returns an HRESULT, so the type has to be
    // known as supported before this point.
    Query* query = new Query(this, Type);
    journal_new_object(static_cast<IDirect3DQuery9*>(query));
    *ppQuery = query;
    return call.ret_made(D3D_OK, static_cast<IDirect3DQuery9*>(query));
}

}  // namespace d3d9
