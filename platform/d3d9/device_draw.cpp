// The draw path: the bindings a draw reads (textures, streams, indices, declaration,
// shaders, constant registers), the lazy application of the shadow state to OpenGL, the
// program cache, and the draws.
//
// Everything a draw needs is made when the device is; a draw allocates nothing, asks the
// GL nothing and applies only what changed since the last one.
#include "device.h"

#include "buffer.h"
#include "declaration.h"
#include "gl_enums.h"
#include "shader.h"
#include "state_block.h"
#include "surface.h"
#include "texture.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace d3d9 {

namespace {

// Replaces a binding, counting the device's use of the objects.
template <class T>
bool rebind(T*& slot, T* object) {
    // Setting an object that is already bound is a no-op that returns false, and the setters use
    // this to avoid marking state dirty. It also keeps the use count at one per slot, however
    // often the same object is set.
    if (slot == object) return false;
    if (object) object->bind();
    // The slot takes the new object before the old one is let go, so whatever the unbind sets off
    // can no longer find the old pointer here. Null is allowed on either side: setting null just
    // empties the slot.
    T* old = slot;
    slot = object;
    if (old) old->unbind();
    return true;
}

// Direct3D passes float-valued states through DWORD parameters as raw bits, so a numeric cast
// would give the wrong value: 0x3f800000 has to come out as 1.0, not as 1065353216.0. The memcpy
// reads the bits without breaking aliasing rules.
float as_float(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Sizes in bytes, indexed by uniform block number, so the order has to match the block constants
// and kUniformBlockNames. A register takes 16 bytes, and booleans are packed four to a 16-byte row
// after the integers: 16 integer and 16 boolean registers would need (16 + 4) * 16 = 320 bytes.
constexpr GLsizeiptr kUniformBlockSizes[kUniformBlockCount] = {
    kVertexConstantsF * 16, (kConstantsI + kConstantsB / 4) * 16, kPixelConstantsF * 16,
    (kConstantsI + kConstantsB / 4) * 16, sizeof(ShaderParameters), sizeof(FixedUniforms),
};

// The shader of a fixed-function key, compiled the first time the key is drawn with.
template <class Map, class Key, class Make>
const auto* fixed_shader(Map& shaders, const Key& key, uint32_t* next_id, GLenum stage, Make make, bool flat = false) {
    using Shader = typename Map::mapped_type;
    // Looks the key up first, then compiles whatever is lacking: the plain shader for a new key,
    // and the flat variant only once a flat draw asks for it. A null result means that a compile
    // failed, and use_program turns it into a refused draw.
    auto found = shaders.find(key);
    Shader* shader = found != shaders.end() ? &found->second : nullptr;
    if (!shader) {
        Shader made;
        const std::string source = make(&made.inputs);
        made.shader = compile_glsl(stage, source);
        // A shader that fails to compile is not stored and uses up no id, so the next draw with
        // this key tries again.
        if (!made.shader) return static_cast<const Shader*>(nullptr);
        // Vertex and pixel shaders draw their ids from the one counter the callers pass. The id,
        // not the key, goes into the program cache's key.
        made.id = (*next_id)++;
        // Callers keep pointers into the stored entry: use_program remembers the address of its
        // inputs in vertex_inputs_. The map must therefore be of a kind that leaves its entries in
        // place when it grows.
        shader = &shaders.emplace(key, std::move(made)).first->second;
    }
    if (flat && !shader->flat_shader) {
        std::vector<VertexInput> inputs;
        // The source is generated again and rewritten for flat colours. The inputs it reports go
        // to a throwaway list, because the entry already holds those of the plain shader.
        shader->flat_shader = compile_glsl(stage, with_flat_colors(make(&inputs)));
        if (!shader->flat_shader) return static_cast<const Shader*>(nullptr);
    }
    return static_cast<const Shader*>(shader);
}

// The bit of a program's key that says its colours are flat.
constexpr uint64_t kFlatProgram = 1ull << 62;
// The bit of a program's key that says its vertex shader writes clip distances.
constexpr uint64_t kClipProgram = 1ull << 61;
// The bit of a program's key that says its pixel shader takes point sprite coordinates.
constexpr uint64_t kSpriteProgram = 1ull << 60;
// The bit of a program's key that says its translated shaders fog.
constexpr uint64_t kFogProgram = 1ull << 59;

}  // namespace

// Makes the GL objects that live as long as the device and sets the GL state that draws never
// touch again. It needs a current GL context. On failure it fills in *error and returns
// D3DERR_NOTAVAILABLE; release_draw_path deletes what is made here.
HRESULT Device::build_draw_path(std::string* error) {
    // One vertex array object stays bound from here on. attribute_pointers_ and
    // attributes_enabled_ shadow its contents, so binding another one would make them wrong.
    glGenVertexArrays(1, &vertex_array_);
    glBindVertexArray(vertex_array_);
    // OpenGL starts with dithering enabled, so it has to be turned off explicitly.
    glDisable(GL_DITHER);
    // Direct3D's front faces are clockwise on screen; with its y running down they reach
    // OpenGL's window space counter-clockwise.
    glFrontFace(GL_CCW);
    // Flat shading takes the first vertex's colour, as in Direct3D.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Points have the size the vertex shader's epilogue gives them.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Clip control is core from OpenGL 4.5 and an extension before that. Direct3D's clip space has
    // z from 0 to w where OpenGL's default is -w to w, and GL_ZERO_TO_ONE makes the GL take
    // Direct3D's range directly.
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
        // The window's framebuffer is drawn upside down with respect to the device's own;
        // turning the origin keeps the shaders, the winding and the fill rule the same.
        glClipControl(window_is_back_buffer_ ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        // Records in the parameter block that clip control is in force. apply_render_states reads
        // the flag back when it works out the sign of the window's y direction.
        parameters_.flags[2] = 1;
    }
    // All blocks share one buffer, and glBindBufferRange only accepts offsets that are multiples
    // of this alignment, so the blocks are laid out at rounded-up positions.
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // The floor of 16 keeps blocks on whole registers, and it also keeps the division below from
    // dividing by zero if the query leaves the value at 0.
    if (alignment < 16) alignment = 16;
    GLintptr size = 0;
    for (unsigned i = 0; i < kUniformBlockCount; ++i) {
        uniform_offsets_[i] = size;
        // Rounds the block's size up to the alignment. With an alignment of 256, a block of 320
        // bytes takes (320 + 255) / 256 * 256 = 512 bytes, and the next one starts there.
        size += (kUniformBlockSizes[i] + alignment - 1) / alignment * alignment;
    }
    glGenBuffers(1, &uniform_buffer_);
    glBindBuffer(GL_UNIFORM_BUFFER, uniform_buffer_);
    // The blocks start as zeros, so a register that has never been marked dirty reads as 0 in the
    // shaders and not as undefined memory.
    std::vector<char> zero(static_cast<size_t>(size), 0);
    glBufferData(GL_UNIFORM_BUFFER, size, zero.data(), GL_DYNAMIC_DRAW);
    // Binding a range binds the buffer to the generic point too, where it stays.
    for (unsigned i = 0; i < kUniformBlockCount; ++i)
        glBindBufferRange(GL_UNIFORM_BUFFER, i, uniform_buffer_, uniform_offsets_[i], kUniformBlockSizes[i]);
    // Each texture unit keeps one sampler object for good. Sampling state then belongs to the
    // unit, as in Direct3D, and not to the texture: one texture can be bound in two units with
    // different filters, and apply_sampler only edits parameters.
    glGenSamplers(kSamplerCount, samplers_);
    for (unsigned i = 0; i < kSamplerCount; ++i) glBindSampler(i, samplers_[i]);
    // These two buffers hold the vertices and indices of draws from program memory;
    // upload_temporary replaces their contents for each such draw.
    glGenBuffers(1, &temporary_vertices_);
    glGenBuffers(1, &temporary_indices_);
    // The default stages are what most draws without a pixel shader use: a shader that
    // does not compile here would fail every one of them.
    FixedPixelKey key;
    // The key is derived from the device's state at this moment, so the states must already have
    // their defaults when this method is called.
    fixed_pixel_key(&key);
    if (!fixed_shader(fixed_pixel_, key, &next_fixed_id_, GL_FRAGMENT_SHADER,
                      [&](std::vector<VertexInput>*) { return fixed_pixel_shader(key); })) {
        *error = "the fixed-function pixel shader does not compile";
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

// Empties each slot a draw reads from through rebind, so the use counts stay balanced. It sets no
// dirty bits, which means the GL keeps its old bindings and a caller that goes on drawing has to
// mark the state itself.
void Device::unbind_all() {
    // Objects the program has released but the device still used go now.
    for (TextureStorage*& texture : textures_) rebind<TextureStorage>(texture, nullptr);
    for (Stream& stream : streams_) rebind<VertexBuffer>(stream.buffer, nullptr);
    rebind<IndexBuffer>(indices_, nullptr);
    rebind<VertexDeclaration>(declaration_, nullptr);
    rebind<VertexShader>(vertex_shader_, nullptr);
    rebind<PixelShader>(pixel_shader_, nullptr);
}

// The bindings go first, because declaration_ may be one of the declarations made by SetFVF.
// Dropping those afterwards gives up the device's own hold on them, and clearing the list makes a
// later SetFVF build them afresh.
void Device::release_bindings() {
    unbind_all();
    for (auto& [fvf, declaration] : fvf_declarations_) declaration->drop();
    fvf_declarations_.clear();
}

// Undoes build_draw_path and empties the caches filled by draws. It issues GL deletes, so the
// context must still be current. Bound objects are released before the buffer pool and the vertex
// array go.
void Device::release_draw_path() {
    release_bindings();
    for (auto& [key, program] : programs_) glDeleteProgram(program);
    programs_.clear();
    // With the programs deleted, the remembered name must not match one that the GL may hand out
    // again.
    program_in_use_ = 0;
    // An entry that never drew flat has a flat shader of 0, which glDeleteShader ignores.
    for (auto& [key, shader] : fixed_vertex_) glDeleteShader(shader.shader), glDeleteShader(shader.flat_shader);
    for (auto& [key, shader] : fixed_pixel_) glDeleteShader(shader.shader), glDeleteShader(shader.flat_shader);
    fixed_vertex_.clear();
    fixed_pixel_.clear();
    glDeleteBuffers(1, &temporary_vertices_);
    glDeleteBuffers(1, &temporary_indices_);
    buffer_pool_.release(true);
    glDeleteSamplers(kSamplerCount, samplers_);
    glDeleteBuffers(1, &uniform_buffer_);
    glDeleteVertexArrays(1, &vertex_array_);
}

// Binds a texture for work other than drawing. It uses the unit just past the kSamplerCount units
// that draws use, so the textures, flat_units_, volume_units_ and cube_units_ of the draw path
// stay true. Leaving active_unit_ on the scratch unit tells bind_unit that it has to switch back.
void Device::bind_scratch_texture(GLuint texture, GLenum target) {
    if (active_unit_ != kSamplerCount) {
        glActiveTexture(GL_TEXTURE0 + kSamplerCount);
        active_unit_ = kSamplerCount;
    }
    glBindTexture(target, texture);
}

// Deletes the linked programs made from the shader with this serial, on either side. Without it
// the cache would keep programs for a shader that can no longer be bound.
void Device::forget_programs(uint64_t serial) {
    for (auto it = programs_.begin(); it != programs_.end();) {
        // Takes the key apart as use_program built it. Vertex serial 5 with pixel serial 9 and the
        // alpha test on gives a high word of 5 and a low word of 9 * 2 + 1 = 19; shifting the low
        // word right by one drops the alpha test bit and gives 9 again. The variant bits are
        // masked off first because they lie inside the high word.
        if (((it->first & ~(kFlatProgram | kClipProgram | kSpriteProgram | kFogProgram)) >> 32) == serial ||
            ((it->first & 0xffffffffu) >> 1) == serial) {
            // The GL puts off deleting a program that is current, and its name may later be given
            // to another. Forgetting it here makes use_program call glUseProgram next time instead
            // of trusting an equal name.
            if (it->second == program_in_use_) program_in_use_ = 0;
            glDeleteProgram(it->second);
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
    // The next draw must look its program up again, since the one it would have gone on using may
    // have just been deleted.
    dirty_ |= kDirtyProgram;
}

// ---- Bindings -------------------------------------------------------------------------------

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
    // Binds a texture to a sampler, or null to empty it. The checks come before the recording
    // branch, so a state block never takes in a call that the device would refuse. Nothing goes to
    // the GL here; bind_unit does that at the next draw.
    journal::Call call("IDirect3DDevice9::SetTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Stage).obj(pTexture);
    D3D9_INJECT(call, "IDirect3DDevice9::SetTexture");
    // The stage number is mapped to a compact slot, negative for a stage that has none. The slot
    // indexes textures_ and is also the texture unit and the bit in dirty_textures_.
    const int slot = sampler_slot(Stage);
    if (slot < 0) return call.ret(D3DERR_INVALIDCALL);
    TextureStorage* texture = texture_from(pTexture);
    // Textures in system memory are never sampled; they only feed UpdateTexture.
    if (texture && !texture->gl_texture()) return call.ret(D3DERR_INVALIDCALL);
    // While a state block is being recorded, the call goes into the block alone and leaves the
    // device's own binding as it was. The other setters here follow the same rule.
    if (recording_) {
        recording_->record_texture(static_cast<unsigned>(slot), texture);
        return call.ret(D3D_OK);
    }
    if (rebind(textures_[slot], texture)) {
        dirty_textures_ |= 1u << slot;
        // The generated pixel shader depends on what its stages have bound, so a change there may
        // need another program. Slots from kFixedStageCount up only need the texture bound again.
        if (slot < static_cast<int>(kFixedStageCount)) dirty_ |= kDirtyProgram;  // the stages sample it
    }
    return call.ret(D3D_OK);
}

// Answers from the shadow binding and never asks the GL. The caller receives a reference of its
// own, taken with retain, and has to release it; an empty slot gives null and D3D_OK.
HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
    journal::Call call("IDirect3DDevice9::GetTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Stage);
    D3D9_INJECT(call, "IDirect3DDevice9::GetTexture");
    const int slot = sampler_slot(Stage);
    if (!ppTexture || slot < 0) return call.ret(D3DERR_INVALIDCALL);
    TextureStorage* texture = textures_[slot];
    if (texture) texture->retain();
    *ppTexture = texture ? texture->base_interface() : nullptr;
    return call.ret(D3D_OK);
}

// Sets the buffer, offset and stride of one stream. A null buffer is accepted and empties the
// stream, and set_up_vertex_input then feeds constants to the inputs that read it.
HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                UINT Stride) {
    journal::Call call("IDirect3DDevice9::SetStreamSource");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StreamNumber).obj(pStreamData).arg(OffsetInBytes).arg(Stride);
    D3D9_INJECT(call, "IDirect3DDevice9::SetStreamSource");
    // The offset has to be a multiple of 4: 12 passes and 14 is refused. The stride is not
    // checked, and a stride of 0 has a meaning of its own in set_up_vertex_input.
    if (StreamNumber >= kStreamCount || OffsetInBytes % 4 != 0) return call.ret(D3DERR_INVALIDCALL);
    Stream& stream = streams_[StreamNumber];
    VertexBuffer* buffer = static_cast<VertexBuffer*>(pStreamData);
    if (recording_) {
        recording_->record_stream(StreamNumber, buffer, OffsetInBytes, Stride);
        return call.ret(D3D_OK);
    }
    // The rebind must run even when only the offset or stride differs, and its result is merged
    // with that comparison so the vertex pointers are looked at again only after a real change.
    bool changed = rebind(stream.buffer, buffer);
    if (stream.offset != OffsetInBytes || stream.stride != Stride) {
        stream.offset = OffsetInBytes;
        stream.stride = Stride;
        changed = true;
    }
    if (changed) dirty_ |= kDirtyVertexInput;
    return call.ret(D3D_OK);
}

// The three output pointers are all required. The offset and stride are reported as last set, even
// when the stream has no buffer.
HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                UINT* pStride) {
    journal::Call call("IDirect3DDevice9::GetStreamSource");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StreamNumber);
    D3D9_INJECT(call, "IDirect3DDevice9::GetStreamSource");
    if (StreamNumber >= kStreamCount || !ppStreamData || !pOffsetInBytes || !pStride)
        return call.ret(D3DERR_INVALIDCALL);
    const Stream& stream = streams_[StreamNumber];
    if (stream.buffer) stream.buffer->retain();
    *ppStreamData = stream.buffer;
    *pOffsetInBytes = stream.offset;
    *pStride = stream.stride;
    return call.ret(D3D_OK);
}

// Stores the setting for GetStreamSourceFreq to report. No dirty bit is raised, because no step of
// the draw path here reads the frequency.
HRESULT Device::SetStreamSourceFreq(UINT StreamNumber, UINT Setting) {
    journal::Call call("IDirect3DDevice9::SetStreamSourceFreq");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StreamNumber).arg(Setting);
    D3D9_INJECT(call, "IDirect3DDevice9::SetStreamSourceFreq");
    if (StreamNumber >= kStreamCount) return call.ret(D3DERR_INVALIDCALL);
    // A divider of 0, data both indexed and per instance, and instance data on stream 0 are
    // refused whatever the device.
    const bool indexed = Setting & D3DSTREAMSOURCE_INDEXEDDATA, instanced = Setting & D3DSTREAMSOURCE_INSTANCEDATA;
    // The low 30 bits are the divider and the two bits above them are the flags. Indexed data with
    // a divider of 1 passes; the same flag with a divider of 0 is refused, although the setting as
    // a whole is not 0.
    if ((Setting & 0x3fffffff) == 0 || (indexed && instanced) || (instanced && StreamNumber == 0))
        return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_stream_frequency(StreamNumber, Setting);
        return call.ret(D3D_OK);
    }
    // Instancing is not offered; only the plain frequency of 1 draws as Direct3D would.
    streams_[StreamNumber].frequency = Setting;
    return call.ret(D3D_OK);
}

HRESULT Device::GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) {
    journal::Call call("IDirect3DDevice9::GetStreamSourceFreq");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StreamNumber);
    D3D9_INJECT(call, "IDirect3DDevice9::GetStreamSourceFreq");
    if (StreamNumber >= kStreamCount || !pSetting) return call.ret(D3DERR_INVALIDCALL);
    *pSetting = streams_[StreamNumber].frequency;
    return call.ret(D3D_OK);
}

// Null is a valid argument and leaves the device without indices, after which DrawIndexedPrimitive
// refuses to draw.
HRESULT Device::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
    journal::Call call("IDirect3DDevice9::SetIndices");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pIndexData);
    D3D9_INJECT(call, "IDirect3DDevice9::SetIndices");
    if (recording_) {
        recording_->record_indices(static_cast<IndexBuffer*>(pIndexData));
        return call.ret(D3D_OK);
    }
    if (rebind(indices_, static_cast<IndexBuffer*>(pIndexData))) dirty_ |= kDirtyIndices;
    return call.ret(D3D_OK);
}

// Hands out a reference that the caller has to release, or null when no index buffer is bound.
HRESULT Device::GetIndices(IDirect3DIndexBuffer9** ppIndexData) {
    journal::Call call("IDirect3DDevice9::GetIndices");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetIndices");
    if (!ppIndexData) return call.ret(D3DERR_INVALIDCALL);
    if (indices_) indices_->retain();
    *ppIndexData = indices_;
    return call.ret(D3D_OK);
}

// Binds an explicit declaration. The vertex input is marked because the elements may lie in other
// streams, at other offsets or in other formats.
HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
    journal::Call call("IDirect3DDevice9::SetVertexDeclaration");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pDecl);
    D3D9_INJECT(call, "IDirect3DDevice9::SetVertexDeclaration");
    if (recording_) {
        recording_->record_declaration(static_cast<VertexDeclaration*>(pDecl), 0);
        return call.ret(D3D_OK);
    }
    // Without a vertex shader the declaration shapes the fixed-function program too.
    if (rebind(declaration_, static_cast<VertexDeclaration*>(pDecl))) dirty_ |= kDirtyVertexInput | kDirtyProgram;
    // A declaration set directly has no format code, so GetFVF reports 0 afterwards. This happens
    // even when the declaration was already bound through SetFVF. A recording passes the same 0
    // along.
    fvf_ = 0;
    return call.ret(D3D_OK);
}

// Turns a format code into a declaration and binds that, so the draw path knows only declarations.
// Because the same code always yields the same object, rebind sees no change when a program sets
// one format again and again.
HRESULT Device::SetFVF(DWORD FVF) {
    journal::Call call("IDirect3DDevice9::SetFVF");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(FVF);
    D3D9_INJECT(call, "IDirect3DDevice9::SetFVF");
    // A format of 0 is accepted and changes nothing: the declaration and the reported format stay
    // as they were.
    if (FVF == 0) return call.ret(D3D_OK);
    // A flexible vertex format stands for the declaration it implies, made once per format.
    VertexDeclaration* declaration = nullptr;
    // A plain search through the list of formats seen so far. The list grows by one entry for each
    // new format and is emptied in release_bindings.
    for (auto& [fvf, made] : fvf_declarations_)
        if (fvf == FVF) declaration = made;
    // The declaration is made here even while a state block is being recorded, because the block
    // needs the object itself. A code that describes no valid layout is refused before anything is
    // stored.
    if (!declaration) {
        std::vector<D3DVERTEXELEMENT9> elements;
        if (!VertexDeclaration::elements_of_fvf(FVF, &elements) ||
            FAILED(VertexDeclaration::create(this, elements.data(), &declaration)))
            return call.ret(D3DERR_INVALIDCALL);
        // The device owns it; its reference on the device would never let the device go.
        drop();
        fvf_declarations_.push_back({FVF, declaration});
    }
    // The format code is recorded next to its declaration, so that the block holds both values
    // that this call would set.
    if (recording_) {
        recording_->record_declaration(declaration, FVF);
        return call.ret(D3D_OK);
    }
    // Marks the program as well as the vertex input: without a vertex shader, the generated one is
    // chosen by the elements that the declaration offers.
    if (rebind(declaration_, declaration)) dirty_ |= kDirtyVertexInput | kDirtyProgram;
    fvf_ = FVF;
    return call.ret(D3D_OK);
}

// Reports the code of the last SetFVF, or 0 if a declaration has been set directly since.
HRESULT Device::GetFVF(DWORD* pFVF) {
    journal::Call call("IDirect3DDevice9::GetFVF");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetFVF");
    if (!pFVF) return call.ret(D3DERR_INVALIDCALL);
    *pFVF = fvf_;
    return call.ret(D3D_OK);
}

// After SetFVF this returns the declaration made for the format, with a reference for the caller
// to release.
HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) {
    journal::Call call("IDirect3DDevice9::GetVertexDeclaration");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetVertexDeclaration");
    if (!ppDecl) return call.ret(D3DERR_INVALIDCALL);
    if (declaration_) declaration_->retain();
    *ppDecl = declaration_;
    return call.ret(D3D_OK);
}

// Null goes back to the generated vertex shader. The vertex input is marked too, because another
// shader may read other inputs or read them at other locations.
HRESULT Device::SetVertexShader(IDirect3DVertexShader9* pShader) {
    journal::Call call("IDirect3DDevice9::SetVertexShader");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pShader);
    D3D9_INJECT(call, "IDirect3DDevice9::SetVertexShader");
    if (recording_) {
        recording_->record_vertex_shader(static_cast<VertexShader*>(pShader));
        return call.ret(D3D_OK);
    }
    if (rebind(vertex_shader_, static_cast<VertexShader*>(pShader))) dirty_ |= kDirtyProgram | kDirtyVertexInput;
    return call.ret(D3D_OK);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** ppShader) {
    journal::Call call("IDirect3DDevice9::GetVertexShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetVertexShader");
    if (!ppShader) return call.ret(D3DERR_INVALIDCALL);
    if (vertex_shader_) vertex_shader_->retain();
    *ppShader = vertex_shader_;
    return call.ret(D3D_OK);
}

// Null goes back to the generated stages. The vertex input does not depend on the pixel shader, so
// only the program is marked.
HRESULT Device::SetPixelShader(IDirect3DPixelShader9* pShader) {
    journal::Call call("IDirect3DDevice9::SetPixelShader");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pShader);
    D3D9_INJECT(call, "IDirect3DDevice9::SetPixelShader");
    if (recording_) {
        recording_->record_pixel_shader(static_cast<PixelShader*>(pShader));
        return call.ret(D3D_OK);
    }
    if (rebind(pixel_shader_, static_cast<PixelShader*>(pShader))) dirty_ |= kDirtyProgram;
    return call.ret(D3D_OK);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** ppShader) {
    journal::Call call("IDirect3DDevice9::GetPixelShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetPixelShader");
    if (!ppShader) return call.ret(D3DERR_INVALIDCALL);
    if (pixel_shader_) pixel_shader_->retain();
    *ppShader = pixel_shader_;
    return call.ret(D3D_OK);
}

// ---- Constant registers -----------------------------------------------------------------------

namespace {

// Stores `count` four-component registers from `start`; false when nothing changed.
template <class T>
HRESULT store_registers(T (*registers)[4], UINT capacity, UINT start, const T* data, UINT count, bool* changed) {
    // Comparing the count with the room that is left avoids an overflow in start + count. With 256
    // registers, a start of 250 and a count of 0xffffffff, the room is 6 and the call is refused,
    // where the sum would have wrapped round to 249. A start equal to the capacity passes only
    // with a count of 0.
    if (!data || start > capacity || count > capacity - start) return D3DERR_INVALIDCALL;
    *changed = std::memcmp(registers[start], data, count * sizeof(T) * 4) != 0;
    // The comparison is on bits, not on values: 0.0 replaced by -0.0 counts as a change, and a NaN
    // stored again with the same bits does not. Programs often set the same constants for each
    // object, and equal data then costs no upload.
    if (*changed) std::memcpy(registers[start], data, count * sizeof(T) * 4);
    return D3D_OK;
}

// Reads back from the shadow registers, with the same limits as store_registers. A refused call
// leaves the caller's memory untouched.
template <class T>
HRESULT load_registers(const T (*registers)[4], UINT capacity, UINT start, T* data, UINT count) {
    if (!data || start > capacity || count > capacity - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, registers[start], count * sizeof(T) * 4);
    return D3D_OK;
}

// Booleans are counted one by one and not in rows of four, so start and count are single registers
// here. Like store_registers, it reports a change only when some bits differ.
HRESULT store_bools(BOOL* registers, UINT start, const BOOL* data, UINT count, bool* changed) {
    if (!data || start > kConstantsB || count > kConstantsB - start) return D3DERR_INVALIDCALL;
    *changed = std::memcmp(registers + start, data, count * sizeof(BOOL)) != 0;
    if (*changed) std::memcpy(registers + start, data, count * sizeof(BOOL));
    return D3D_OK;
}

HRESULT load_bools(const BOOL* registers, UINT start, BOOL* data, UINT count) {
    if (!data || start > kConstantsB || count > kConstantsB - start) return D3DERR_INVALIDCALL;
    std::memcpy(data, registers + start, count * sizeof(BOOL));
    return D3D_OK;
}

}  // namespace

// Stores float registers for the vertex shader in the shadow copy and widens the range to upload.
// The GL sees them in upload_constants at the next draw, so several calls between two draws cost
// one upload.
HRESULT Device::SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) {
    journal::Call call("IDirect3DDevice9::SetVertexShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister);
    // This runs before the arguments are checked, so it has its own guard: the data is read only
    // if the count could be valid at all. A wild count would otherwise make the journal read far
    // past the caller's array.
    if (pConstantData && Vector4fCount <= kVertexConstantsF) call.floats(pConstantData, Vector4fCount * 4);
    call.arg(Vector4fCount);
    D3D9_INJECT(call, "IDirect3DDevice9::SetVertexShaderConstantF");
    // The limits are checked again here because a recorded call never reaches store_registers, and
    // a bad range would otherwise be accepted into the state block.
    if (recording_) {
        if (!pConstantData || StartRegister > kVertexConstantsF || Vector4fCount > kVertexConstantsF - StartRegister)
            return call.ret(D3DERR_INVALIDCALL);
        recording_->record_vertex_floats(StartRegister, pConstantData, Vector4fCount);
        return call.ret(D3D_OK);
    }
    bool changed = false;
    HRESULT hr = store_registers(vertex_float_, kVertexConstantsF, StartRegister, pConstantData, Vector4fCount, &changed);
    // The range is half open: a start of 4 and a count of 6 mark registers 4 to 9 as begin 4 and
    // end 10. A refused call leaves changed at false and marks nothing.
    if (changed) dirty_vertex_float_.add(StartRegister, StartRegister + Vector4fCount);
    return call.ret(hr);
}

// Returns what the program last stored, whether or not a draw has uploaded it yet.
HRESULT Device::GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) {
    journal::Call call("IDirect3DDevice9::GetVertexShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(Vector4fCount);
    D3D9_INJECT(call, "IDirect3DDevice9::GetVertexShaderConstantF");
    return call.ret(load_registers(vertex_float_, kVertexConstantsF, StartRegister, pConstantData, Vector4fCount));
}

// Works as the float version does, except that the journal gets only the start and the count, not
// the values.
HRESULT Device::SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) {
    journal::Call call("IDirect3DDevice9::SetVertexShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(Vector4iCount);
    D3D9_INJECT(call, "IDirect3DDevice9::SetVertexShaderConstantI");
    if (recording_) {
        if (!pConstantData || StartRegister > kConstantsI || Vector4iCount > kConstantsI - StartRegister)
            return call.ret(D3DERR_INVALIDCALL);
        recording_->record_vertex_ints(StartRegister, pConstantData, Vector4iCount);
        return call.ret(D3D_OK);
    }
    bool changed = false;
    HRESULT hr = store_registers(vertex_int_.ints, kConstantsI, StartRegister, pConstantData, Vector4iCount, &changed);
    // The integers and booleans share one small structure that is uploaded whole, so a single flag
    // is enough. It is merged with |=, so a call that changes nothing does not clear a change
    // still waiting for its upload.
    dirty_vertex_int_ |= changed;
    return call.ret(hr);
}

HRESULT Device::GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) {
    journal::Call call("IDirect3DDevice9::GetVertexShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(Vector4iCount);
    D3D9_INJECT(call, "IDirect3DDevice9::GetVertexShaderConstantI");
    return call.ret(load_registers(vertex_int_.ints, kConstantsI, StartRegister, pConstantData, Vector4iCount));
}

// Stores booleans beside the integers in vertex_int_ and raises the same flag, since both are sent
// as one block.
HRESULT Device::SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
    journal::Call call("IDirect3DDevice9::SetVertexShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(BoolCount);
    D3D9_INJECT(call, "IDirect3DDevice9::SetVertexShaderConstantB");
    if (recording_) {
        if (!pConstantData || StartRegister > kConstantsB || BoolCount > kConstantsB - StartRegister)
            return call.ret(D3DERR_INVALIDCALL);
        recording_->record_vertex_bools(StartRegister, pConstantData, BoolCount);
        return call.ret(D3D_OK);
    }
    bool changed = false;
    HRESULT hr = store_bools(vertex_int_.bools, StartRegister, pConstantData, BoolCount, &changed);
    dirty_vertex_int_ |= changed;
    return call.ret(hr);
}

HRESULT Device::GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
    journal::Call call("IDirect3DDevice9::GetVertexShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(BoolCount);
    D3D9_INJECT(call, "IDirect3DDevice9::GetVertexShaderConstantB");
    return call.ret(load_bools(vertex_int_.bools, StartRegister, pConstantData, BoolCount));
}

// The pixel shader has registers of its own, with their own capacity and dirty range; storing here
// never affects the vertex side. As there, the values are journalled only when the count could be
// valid.
HRESULT Device::SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) {
    journal::Call call("IDirect3DDevice9::SetPixelShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister);
    if (pConstantData && Vector4fCount <= kPixelConstantsF) call.floats(pConstantData, Vector4fCount * 4);
    call.arg(Vector4fCount);
    D3D9_INJECT(call, "IDirect3DDevice9::SetPixelShaderConstantF");
    if (recording_) {
        if (!pConstantData || StartRegister > kPixelConstantsF || Vector4fCount > kPixelConstantsF - StartRegister)
            return call.ret(D3DERR_INVALIDCALL);
        recording_->record_pixel_floats(StartRegister, pConstantData, Vector4fCount);
        return call.ret(D3D_OK);
    }
    bool changed = false;
    HRESULT hr = store_registers(pixel_float_, kPixelConstantsF, StartRegister, pConstantData, Vector4fCount, &changed);
    if (changed) dirty_pixel_float_.add(StartRegister, StartRegister + Vector4fCount);
    return call.ret(hr);
}

HRESULT Device::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) {
    journal::Call call("IDirect3DDevice9::GetPixelShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(Vector4fCount);
    D3D9_INJECT(call, "IDirect3DDevice9::GetPixelShaderConstantF");
    return call.ret(load_registers(pixel_float_, kPixelConstantsF, StartRegister, pConstantData, Vector4fCount));
}

// The pixel side's integers, kept with its booleans in pixel_int_ and uploaded together under
// dirty_pixel_int_.
HRESULT Device::SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) {
    journal::Call call("IDirect3DDevice9::SetPixelShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(Vector4iCount);
    D3D9_INJECT(call, "IDirect3DDevice9::SetPixelShaderConstantI");
    if (recording_) {
        if (!pConstantData || StartRegister > kConstantsI || Vector4iCount > kConstantsI - StartRegister)
            return call.ret(D3DERR_INVALIDCALL);
        recording_->record_pixel_ints(StartRegister, pConstantData, Vector4iCount);
        return call.ret(D3D_OK);
    }
    bool changed = false;
    HRESULT hr = store_registers(pixel_int_.ints, kConstantsI, StartRegister, pConstantData, Vector4iCount, &changed);
    dirty_pixel_int_ |= changed;
    return call.ret(hr);
}

HRESULT Device::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) {
    journal::Call call("IDirect3DDevice9::GetPixelShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(Vector4iCount);
    D3D9_INJECT(call, "IDirect3DDevice9::GetPixelShaderConstantI");
    return call.ret(load_registers(pixel_int_.ints, kConstantsI, StartRegister, pConstantData, Vector4iCount));
}

// Shares its limits with the vertex side through store_bools, but writes to pixel_int_.
HRESULT Device::SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
    journal::Call call("IDirect3DDevice9::SetPixelShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(BoolCount);
    D3D9_INJECT(call, "IDirect3DDevice9::SetPixelShaderConstantB");
    if (recording_) {
        if (!pConstantData || StartRegister > kConstantsB || BoolCount > kConstantsB - StartRegister)
            return call.ret(D3DERR_INVALIDCALL);
        recording_->record_pixel_bools(StartRegister, pConstantData, BoolCount);
        return call.ret(D3D_OK);
    }
    bool changed = false;
    HRESULT hr = store_bools(pixel_int_.bools, StartRegister, pConstantData, BoolCount, &changed);
    dirty_pixel_int_ |= changed;
    return call.ret(hr);
}

HRESULT Device::GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
    journal::Call call("IDirect3DDevice9::GetPixelShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(StartRegister).arg(BoolCount);
    D3D9_INJECT(call, "IDirect3DDevice9::GetPixelShaderConstantB");
    return call.ret(load_bools(pixel_int_.bools, StartRegister, pConstantData, BoolCount));
}

// ---- Applying state -----------------------------------------------------------------------------

bool Device::use_program() {
    // Each half is a shader's serial, or a fixed-function shader's id with its top bit set.
    uint64_t vs_half, ps_half;
    // Picks the vertex and pixel shader variants that the current state calls for, links the pair
    // or finds it in the cache, and makes it current. On the way it marks the vertex input and the
    // fixed block when the choice affects them, so it has to run before those are applied. False
    // means that the draw cannot be made.
    GLuint vs_gl, ps_gl;
    const std::vector<VertexInput>* inputs;
    // Flat shading is a variant of both halves, whose colours must agree in how they
    // interpolate.
    const bool flat = render_states_[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    // Only a translated vertex shader gets the clip variant. The mask drops bits beyond the planes
    // that exist: with six planes it is 0x3f, and a state holding only higher bits does not count
    // as clipping.
    const bool clip = vertex_shader_ && (render_states_[D3DRS_CLIPPLANEENABLE] & ((1u << kClipPlaneCount) - 1)) != 0;
    // With a translated shader on either side, fog is a variant of the translated ones; the
    // generated sides fog by their keys. A vertex factor crosses to the pixel side in orv_fog.
    const uint8_t fog_source = (vertex_shader_ || pixel_shader_) ? this->fog_source() : 0;
    const bool fog = fog_source != 0;
    // The vertex shader needs its fog variant when a translated pixel shader is there to receive a
    // value, or when the vertex shader itself supplies the factor (source 1). In the remaining
    // case the generated pixel stages work the fog out by their key, and the plain variants below
    // will do.
    if (vertex_shader_ && fog && (pixel_shader_ || fog_source == 1)) {
        vs_half = vertex_shader_->serial();
        vs_gl = vertex_shader_->gl_fog_shader((flat ? ShaderCode::kFogFlat : 0) | (clip ? ShaderCode::kFogClip : 0));
        inputs = &vertex_shader_->translation().inputs;
    } else if (vertex_shader_) {
        // The serial is the same for each variant of a shader. The variant is told apart by the
        // flag bits of the program's key, so a new kind of variant needs a new bit.
        vs_half = vertex_shader_->serial();
        vs_gl = clip   ? vertex_shader_->gl_clip_shader(flat)
                : flat ? vertex_shader_->gl_flat_shader(false)
                       : vertex_shader_->gl_shader();
        inputs = &vertex_shader_->translation().inputs;
    } else {
        FixedVertexKey key;
        // The state may call for something that the generated shader has no key for; the draw is
        // then refused.
        if (!fixed_vertex_key(&key)) return false;
        const FixedShader* fixed = fixed_shader(fixed_vertex_, key, &next_fixed_id_, GL_VERTEX_SHADER,
                                                [&](std::vector<VertexInput>* in) { return fixed_vertex_shader(key, in); },
                                                flat);
        if (!fixed) return false;
        // Bit 31 of this half becomes bit 63 of the key, above the variant bits, so a generated
        // shader's id cannot be mistaken for a serial.
        vs_half = 0x80000000u | fixed->id;
        vs_gl = flat ? fixed->flat_shader : fixed->shader;
        inputs = &fixed->inputs;
    }
    // A pixel shader links without its alpha test unless the test is on; the generated
    // stages always have it.
    const bool alpha_test = pixel_shader_ && render_states_[D3DRS_ALPHATESTENABLE];
    // A point has one vertex, so a sprite's colours are flat already.
    const bool sprites = pixel_shader_ && drawing_points_ && render_states_[D3DRS_POINTSPRITEENABLE];
    if (pixel_shader_ && fog) {
        ps_half = pixel_shader_->serial();
        ps_gl = pixel_shader_->gl_fog_shader((alpha_test ? ShaderCode::kFogAlphaTest : 0) |
                                             (sprites ? ShaderCode::kFogSprites
                                              : flat  ? ShaderCode::kFogFlat
                                                      : 0));
        // The formula and its depth are values of the fixed block, read by every fog mode;
        // the depth is w as for the generated stages (fixed_pixel_key).
        const D3DMATRIX& p = transforms_[D3DTS_PROJECTION];
        // Decides whether fog depth is w. An orthographic projection has _34 = 0 and _44 = 1,
        // which makes w 1 everywhere and useless as a depth, so z is used. A usual perspective one
        // has _34 = 1 and _44 = 0 and selects w, as do vertices that arrive already transformed.
        const bool over_w =
            (declaration_ && declaration_->find(D3DDECLUSAGE_POSITIONT, 0)) || p._34 != 0.0f || p._44 != 1.0f;
        // Packs the formula and the choice of depth into one number: source 3 under a perspective
        // projection gives 2 + kFogFromW, and 2 under an orthographic one. Source 1 means the
        // vertex shader's factor, for which depth plays no part.
        const float from =
            fog_source == 1 ? kFogFromVertex : static_cast<float>(fog_source - 1) + (over_w ? kFogFromW : 0.0f);
        // Written only when it differs, so that draws with the same fog do not upload the fixed
        // block again. The upload comes later in the same apply_dirty_state.
        if (fixed_uniforms_.fog[3] != from) {
            fixed_uniforms_.fog[3] = from;
            dirty_ |= kDirtyFixed;
        }
    } else if (pixel_shader_) {
        // Without fog, one variant is chosen in order of precedence: sprites, then flat colours,
        // then the alpha test. The first two take the alpha test as an argument, so it is never
        // lost.
        ps_half = pixel_shader_->serial();
        ps_gl = sprites      ? pixel_shader_->gl_sprite_shader(alpha_test)
                : flat       ? pixel_shader_->gl_flat_shader(alpha_test)
                : alpha_test ? pixel_shader_->gl_alpha_test_shader()
                             : pixel_shader_->gl_shader();
    } else {
        FixedPixelKey key;
        // Unlike the vertex key, this one has no failure to report; only the compile below can
        // refuse the draw.
        fixed_pixel_key(&key);
        const FixedShader* fixed = fixed_shader(fixed_pixel_, key, &next_fixed_id_, GL_FRAGMENT_SHADER,
                                                [&](std::vector<VertexInput>*) { return fixed_pixel_shader(key); }, flat);
        if (!fixed) return false;
        // This half is shifted left by one in the key, so its mark is bit 30 and not bit 31: it
        // lands in bit 31 of the key and stays clear of the vertex half.
        ps_half = 0x40000000u | fixed->id;
        ps_gl = flat ? fixed->flat_shader : fixed->shader;
    }
    // Compares addresses, not contents. Variants of one shader share their input list, so going
    // from the plain to the flat variant leaves the vertex pointers alone.
    if (inputs != vertex_inputs_) {
        vertex_inputs_ = inputs;
        dirty_ |= kDirtyVertexInput;
    }
    // A pixel shader that fogs reads its fog values from the fixed block.
    const bool fixed = !vertex_shader_ || !pixel_shader_ || fog;
    // While neither side reads the fixed block, its changes are not uploaded and apply_dirty_state
    // still clears the bit. The block may therefore be stale when it comes back into use, and has
    // to be filled in again.
    if (fixed && !fixed_in_use_) dirty_ |= kDirtyFixed;
    fixed_in_use_ = fixed;
    // A variant that could not be made has the name 0. Stopping here keeps such a pair from being
    // linked.
    if (!vs_gl || !ps_gl) return false;
    // From the top: bit 63 marks a generated vertex shader, bits 59 to 62 the variants, then the
    // vertex half, the pixel half and the alpha test in bit 0. Generated vertex shader 3 with
    // pixel serial 9, alpha test and flat colours gives 0xC000000300000013. Serials have to stay
    // below 2^27 to keep clear of the variant bits; forget_programs relies on this layout.
    const uint64_t key = vs_half << 32 | ps_half << 1 | (alpha_test ? 1 : 0) | (flat ? kFlatProgram : 0) |
                         (clip ? kClipProgram : 0) | (sprites ? kSpriteProgram : 0) | (fog ? kFogProgram : 0);
    auto found = programs_.find(key);
    GLuint program = found != programs_.end() ? found->second : 0;
    if (!program) {
        // Linked once per pair of shaders, the first time they draw together.
        program = glCreateProgram();
        glAttachShader(program, vs_gl);
        glAttachShader(program, ps_gl);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        // A failed program is deleted and not cached, so each later draw that needs this pair
        // links it again and reports again.
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            report("the shaders do not link: %s", log);
            glDeleteProgram(program);
            return false;
        }
        // Block i reads from binding point i, where build_draw_path placed its range of the shared
        // buffer. A block that neither shader uses has no index and is skipped.
        for (unsigned i = 0; i < kUniformBlockCount; ++i) {
            GLuint index = glGetUniformBlockIndex(program, kUniformBlockNames[i]);
            if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, i);
        }
        // glUniform1i acts on the current program, so the new one must be in use before its
        // samplers are set. Recording it in program_in_use_ makes the check at the end skip a
        // second call.
        glUseProgram(program);
        program_in_use_ = program;
        // Sampler register n samples texture stage n.
        for (unsigned n = 0; n < kPixelSamplerCount; ++n) {
            char name[8];
            std::snprintf(name, sizeof name, "s%u", n);
            GLint location = glGetUniformLocation(program, name);
            // A sampler that the shaders do not read has the location -1. Sampler uniforms keep
            // their values in the program, so this is done once, at link time.
            if (location >= 0) glUniform1i(location, static_cast<GLint>(n));
        }
        programs_[key] = program;
    }
    if (program != program_in_use_) {
        glUseProgram(program);
        program_in_use_ = program;
    }
    return true;
}

// Points the GL's attributes at the data for the inputs of the current vertex shader. It walks the
// shader's inputs and not the declaration, so elements that the shader ignores cost nothing. It
// needs vertex_inputs_ from use_program, and it sets vertex_shift_, which the draws add to their
// first vertex.
bool Device::set_up_vertex_input() {
    unsigned wanted = 0;
    int32_t w_is_one = 0;
    // A declaration that reads one stream is drawn from that stream's whole strides into its
    // GL buffer, shifting the draw's first vertex by as many: vertex buffers placed one after
    // another in a shared buffer then leave every pointer as it was.
    vertex_shift_ = 0;
    const unsigned streams = declaration_->streams();
    // A mask with exactly one bit set has no bit in common with itself minus one: 0b0100 & 0b0011
    // is 0, while 0b0110 & 0b0101 is not. Several streams could each need a different shift, so
    // they get none, and neither does vertex data from memory.
    if (streams && !(streams & (streams - 1)) && !memory_stream_) {
        const Stream& stream = streams_[__builtin_ctz(streams)];
        if (stream.buffer && stream.stride)
            vertex_shift_ = static_cast<GLint>((stream.buffer->gl_offset() + stream.offset) / stream.stride);
    }
    for (const VertexInput& input : *vertex_inputs_) {
        const GLuint location = input.reg;
        // The location is used as a bit number and as an index into attribute_pointers_, so it has
        // to stay below kAttributeCount.
        assert(location < kAttributeCount);
        const VertexDeclaration::Element* element = declaration_->find(input.usage, input.usage_index);
        if (!element) {
            // An input the declaration lacks reads (0, 0, 0, 1); its array, if it had one,
            // is turned off below.
            glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        const D3DVERTEXELEMENT9& e = element->element;
        const Stream& stream = streams_[e.Stream];
        AttributePointer pointer;
        uintptr_t base = 0;
        // During a draw from memory, the temporary buffer stands in for stream 0 only; elements of
        // the other streams still read their own buffers. The data begins at the start of the
        // temporary buffer, so base stays 0.
        if (e.Stream == 0 && memory_stream_) {
            pointer.buffer = memory_stream_;
            pointer.stride = static_cast<GLsizei>(memory_stride_);
        } else if (stream.buffer) {
            pointer.buffer = stream.buffer->gl_buffer();
            pointer.stride = static_cast<GLsizei>(stream.stride);
            // Takes the whole strides out again that vertex_shift_ gives to the draw. A buffer at
            // offset 4816 with a stride of 32 has a shift of 150 and a base of 4816 - 4800 = 16.
            // Its neighbour at 9616 has a shift of 300 and the same base of 16, so its pointers
            // compare equal and no GL call is needed.
            base = static_cast<uintptr_t>(stream.buffer->gl_offset()) + stream.offset -
                   static_cast<uintptr_t>(vertex_shift_) * stream.stride;
        }
        if (!pointer.buffer) {
            // A stream with no buffer reads as an element the declaration lacks.
            glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        pointer.size = element->format.size;
        pointer.type = element->format.type;
        pointer.normalized = element->format.normalized;
        pointer.offset = base + e.Offset;
        // A stride of 0 gives every vertex the stream's first; the GL's 0 would mean packed,
        // so the attribute advances per instance instead, and a draw has one instance.
        pointer.repeated = pointer.stride == 0;
        if (!(pointer == attribute_pointers_[location])) {
            // glVertexAttribPointer takes the buffer that is bound at the time of the call, so the
            // binding has to come first. The attribute keeps that buffer afterwards, whatever is
            // bound next.
            bind_array_buffer(pointer.buffer);
            glVertexAttribPointer(location, pointer.size, pointer.type, pointer.normalized, pointer.stride,
                                  reinterpret_cast<const void*>(pointer.offset));
            if (pointer.repeated != attribute_pointers_[location].repeated)
                glVertexAttribDivisor(location, pointer.repeated ? 0xffffffffu : 0u);
            attribute_pointers_[location] = pointer;
        }
        // Enabling is tracked apart from the pointers: an attribute can be turned off for a while
        // and come back with its old pointer still right.
        if (!(attributes_enabled_ & (1u << location))) {
            glEnableVertexAttribArray(location);
            attributes_enabled_ |= 1u << location;
        }
        wanted |= 1u << location;
        // One bit per location collects the formats whose w has to be taken as one; the shaders
        // receive the bits in parameters_.flags[0].
        if (element->format.w_is_one) w_is_one |= 1 << location;
    }
    // Turns off arrays left over from an earlier shader or declaration. With 0b1011 enabled and
    // 0b0011 wanted, 0b1000 is stale and location 3 is disabled. For inputs without data, this is
    // what lets the constant (0, 0, 0, 1) take effect.
    for (unsigned stale = attributes_enabled_ & ~wanted, location = 0; stale; stale >>= 1, ++location)
        if (stale & 1) glDisableVertexAttribArray(location);
    attributes_enabled_ = wanted;
    // apply_dirty_state uploads the parameters after this method has run, so the bit raised here
    // still reaches the draw being prepared.
    if (parameters_.flags[0] != w_is_one) {
        parameters_.flags[0] = w_is_one;
        dirty_ |= kDirtyParameters;
    }
    return true;
}

// To be called when a GL buffer goes away. The GL may give its name to a new buffer, and a shadow
// pointer that still held the name would compare equal and leave the attribute without its new
// buffer.
void Device::forget_buffer(GLuint buffer) {
    if (array_buffer_ == buffer) array_buffer_ = 0;
    for (AttributePointer& pointer : attribute_pointers_)
        if (pointer.buffer == buffer) {
            // The divisor stays as the GL has it.
            const bool repeated = pointer.repeated;
            // Everything but the divisor is reset, so the next use sets the pointer again.
            // set_up_vertex_input sends the divisor only when it differs from the shadow, so that
            // one value has to go on matching the GL.
            pointer = AttributePointer{};
            pointer.repeated = repeated;
        }
}

// Sends the sampler states of a slot to its sampler object. The object is addressed by name, so
// neither the active unit nor the bound texture matters.
void Device::apply_sampler(unsigned slot) {
    const DWORD* s = sampler_states_[slot];
    const GLuint sampler = samplers_[slot];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl_address(s[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl_address(s[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(gl_address(s[D3DSAMP_ADDRESSW])));
    const DWORD border = s[D3DSAMP_BORDERCOLOR];
    // Direct3D packs colours as alpha, red, green, blue from the top byte down, and the GL wants
    // red first. 0x80ff0000 becomes (1, 0, 0, 0.502).
    const float color[4] = {((border >> 16) & 0xff) / 255.0f, ((border >> 8) & 0xff) / 255.0f,
                            (border & 0xff) / 255.0f, ((border >> 24) & 0xff) / 255.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, color);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(gl_mag_filter(s[D3DSAMP_MAGFILTER])));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(gl_min_filter(s[D3DSAMP_MINFILTER], s[D3DSAMP_MIPFILTER])));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, as_float(s[D3DSAMP_MIPMAPLODBIAS]));
    // D3DSAMP_MAXMIPLEVEL names the most detailed level a draw may use.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[D3DSAMP_MAXMIPLEVEL]));
    // Anisotropic minification takes D3DSAMP_MAXANISOTROPY samples at most (the caps' 16),
    // where the GL offers it; elsewhere it is the linear filter it also is.
    static const bool anisotropic = epoxy_gl_version() >= 46 ||
                                    epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                    epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    if (anisotropic) {
        // Any filter other than anisotropic sets 1, which also undoes an earlier setting on the
        // same sampler. The count is kept within 1 to 16: a state of 0 gives 1 and a state of 32
        // gives 16.
        const DWORD samples = s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ? s[D3DSAMP_MAXANISOTROPY] : 1;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            static_cast<float>(samples < 1    ? 1
                                               : samples > 16 ? 16
                                                              : samples));
    }
}

// Translates the groups of render states whose dirty bits are set and leaves the others alone. It
// clears no bits itself; apply_dirty_state does so afterwards. The render target must be bound by
// then, because some of the values depend on it.
void Device::apply_render_states() {
    const DWORD* rs = render_states_;
    if (dirty_ & kDirtyDepth) {
        // The depth test needs both the state and a depth buffer. While the test is disabled the
        // GL writes no depth either, whatever the depth mask says.
        if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && depth_target_) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(gl_compare(rs[D3DRS_ZFUNC]));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    if (dirty_ & kDirtyCull) {
        // The states name the faces to remove. Direct3D's clockwise faces are the GL's front faces
        // here, so D3DCULL_CW culls GL_FRONT and D3DCULL_CCW culls GL_BACK.
        switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
        }
    }
    if (dirty_ & kDirtyBlend) {
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            glEnable(GL_BLEND);
            DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
            DWORD src_alpha = rs[D3DRS_SRCBLENDALPHA], dst_alpha = rs[D3DRS_DESTBLENDALPHA];
            DWORD op = rs[D3DRS_BLENDOP], op_alpha = rs[D3DRS_BLENDOPALPHA];
            // Without separate alpha blending, the alpha channel follows the colour's factors and
            // operation, and the alpha states are ignored even if they are set.
            if (!rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
                src_alpha = src;
                dst_alpha = dst;
                op_alpha = op;
            }
            // The two "both" factors set the source and the destination at once.
            auto both = [](DWORD* s, DWORD* d) {
                if (*s == D3DBLEND_BOTHSRCALPHA) *s = D3DBLEND_SRCALPHA, *d = D3DBLEND_INVSRCALPHA;
                if (*s == D3DBLEND_BOTHINVSRCALPHA) *s = D3DBLEND_INVSRCALPHA, *d = D3DBLEND_SRCALPHA;
            };
            // The pairs are resolved before the translation, since they have to replace the
            // destination factor as well: D3DBLEND_BOTHSRCALPHA with any destination becomes
            // SRCALPHA and INVSRCALPHA.
            both(&src, &dst);
            both(&src_alpha, &dst_alpha);
            glBlendFuncSeparate(gl_blend(src), gl_blend(dst), gl_blend(src_alpha), gl_blend(dst_alpha));
            glBlendEquationSeparate(gl_blend_op(op), gl_blend_op(op_alpha));
            const DWORD f = rs[D3DRS_BLENDFACTOR];
            glBlendColor(((f >> 16) & 0xff) / 255.0f, ((f >> 8) & 0xff) / 255.0f, (f & 0xff) / 255.0f,
                         ((f >> 24) & 0xff) / 255.0f);
        } else {
            glDisable(GL_BLEND);
        }
    }
    if (dirty_ & kDirtyColorMask) {
        const DWORD m = rs[D3DRS_COLORWRITEENABLE];
        // Alpha stays 1 in a target that has none (see Clear).
        const bool alpha = (m & D3DCOLORWRITEENABLE_ALPHA) && target_has_alpha();
        // glColorMask sets the mask of all draw buffers at once, so it has to come before the
        // glColorMaski calls that give the further targets their own.
        glColorMask(m & D3DCOLORWRITEENABLE_RED ? GL_TRUE : GL_FALSE, m & D3DCOLORWRITEENABLE_GREEN ? GL_TRUE : GL_FALSE,
                    m & D3DCOLORWRITEENABLE_BLUE ? GL_TRUE : GL_FALSE, alpha ? GL_TRUE : GL_FALSE);
        // The other targets take their own masks, and keep alpha by their own formats.
        static const D3DRENDERSTATETYPE kMasks[] = {D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2,
                                                    D3DRS_COLORWRITEENABLE3};
        // Target 0 has been dealt with above, so target i is found at more_targets_[i - 1] and its
        // mask at kMasks[i - 1]. Empty targets are passed over.
        for (unsigned i = 1; i < kRenderTargetCount; ++i) {
            const Surface* target = more_targets_[i - 1];
            if (!target) continue;
            const DWORD mi = rs[kMasks[i - 1]];
            const bool a = (mi & D3DCOLORWRITEENABLE_ALPHA) && format_has_alpha(target->desc().Format);
            glColorMaski(i, mi & D3DCOLORWRITEENABLE_RED ? GL_TRUE : GL_FALSE,
                         mi & D3DCOLORWRITEENABLE_GREEN ? GL_TRUE : GL_FALSE,
                         mi & D3DCOLORWRITEENABLE_BLUE ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
        }
    }
    if (dirty_ & kDirtyFill) glPolygonMode(GL_FRONT_AND_BACK, gl_fill(rs[D3DRS_FILLMODE]));
    if (dirty_ & kDirtyScissor) {
        if (rs[D3DRS_SCISSORTESTENABLE]) {
            // The clamping to 0 is for rectangles whose right or bottom edge lies before the left
            // or top one: the GL rejects a negative size and would keep the old rectangle, while a
            // size of 0 lets nothing through.
            set_scissor_test(true);
            // Row 0 of the back buffer is its top row, so the rectangle goes over as it is.
            glScissor(scissor_.left, gl_rect_y(scissor_.top, scissor_.bottom),
                      std::max<LONG>(scissor_.right - scissor_.left, 0),
                      std::max<LONG>(scissor_.bottom - scissor_.top, 0));
        } else {
            set_scissor_test(false);
        }
    }
    if (dirty_ & kDirtyViewport) {
        // Height and top are turned into the GL's y by the same helper as the scissor rectangle,
        // so the two stay in step whichever way up the target is.
        glViewport(static_cast<GLint>(viewport_.X),
                   gl_rect_y(static_cast<LONG>(viewport_.Y), static_cast<LONG>(viewport_.Y + viewport_.Height)),
                   static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
        glDepthRange(viewport_.MinZ, viewport_.MaxZ);
    }
    if (dirty_ & kDirtyStencil) {
        // Stencil needs bits in the depth buffer as well as the state. The result is compared with
        // stencil_test_, so the enable is only sent when it flips.
        const bool stencil = rs[D3DRS_STENCILENABLE] && depth_stencil_has_stencil_;
        if (stencil != stencil_test_) {
            if (stencil)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            stencil_test_ = stencil;
        }
        // With the test off, the functions, operations and masks are not sent. Turning it on
        // passes through this block as well, and they are all set then.
        if (stencil) {
            // The reference value is cut to the 8 bits of a stencil buffer: 0x1ff becomes 0xff.
            const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xff);
            const GLuint mask = rs[D3DRS_STENCILMASK];
            // Front faces are Direct3D's clockwise ones; the CCW states serve the others
            // when two-sided stencil is on.
            const bool two_sided = rs[D3DRS_TWOSIDEDSTENCILMODE];
            const DWORD back_func = two_sided ? rs[D3DRS_CCW_STENCILFUNC] : rs[D3DRS_STENCILFUNC];
            glStencilFuncSeparate(GL_FRONT, gl_compare(rs[D3DRS_STENCILFUNC]), ref, mask);
            glStencilFuncSeparate(GL_BACK, gl_compare(back_func), ref, mask);
            glStencilOpSeparate(GL_FRONT, gl_stencil_op(rs[D3DRS_STENCILFAIL]), gl_stencil_op(rs[D3DRS_STENCILZFAIL]),
                                gl_stencil_op(rs[D3DRS_STENCILPASS]));
            // Without two-sided stencil, the back faces get the front's operations. They must be
            // set explicitly, or they would keep those of an earlier two-sided draw.
            if (two_sided)
                glStencilOpSeparate(GL_BACK, gl_stencil_op(rs[D3DRS_CCW_STENCILFAIL]),
                                    gl_stencil_op(rs[D3DRS_CCW_STENCILZFAIL]), gl_stencil_op(rs[D3DRS_CCW_STENCILPASS]));
            else
                glStencilOpSeparate(GL_BACK, gl_stencil_op(rs[D3DRS_STENCILFAIL]), gl_stencil_op(rs[D3DRS_STENCILZFAIL]),
                                    gl_stencil_op(rs[D3DRS_STENCILPASS]));
            glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        }
    }
    if (dirty_ & kDirtyDepthBias) {
        // Both states are floats stored as bits. When both are 0 the offset is turned off for
        // filled, line and point polygons alike; otherwise it is turned on for all three, so the
        // bias holds in any fill mode.
        const float slope = as_float(rs[D3DRS_SLOPESCALEDEPTHBIAS]), bias = as_float(rs[D3DRS_DEPTHBIAS]);
        if (slope != 0.0f || bias != 0.0f) {
            // Direct3D's bias is in depth units; OpenGL's in steps of the depth buffer.
            const float steps = present_.AutoDepthStencilFormat == D3DFMT_D16 ? 65535.0f : 16777215.0f;
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glEnable(GL_POLYGON_OFFSET_POINT);
            // The slope factor means the same in both APIs and goes over as it is. The constant is
            // scaled: a bias of 0.001 becomes about 65.5 steps of a 16-bit buffer or about 16777
            // of a 24-bit one.
            glPolygonOffset(slope, bias * steps);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glDisable(GL_POLYGON_OFFSET_POINT);
        }
    }
    if (dirty_ & kDirtyParameters) {
        // The size of a pixel relative to the viewport: 800 by 600 gives 0.00125 and about
        // 0.00167. These values follow the viewport, so changing it has to mark the parameters
        // too.
        parameters_.pixel[0] = 1.0f / static_cast<float>(viewport_.Width);
        parameters_.pixel[1] = 1.0f / static_cast<float>(viewport_.Height);
        parameters_.pixel[2] = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xff);
        // Direct3D's window y runs down: up in OpenGL's window space when the window is
        // drawn into with its origin turned, the same way otherwise. dsy's sign.
        parameters_.pixel[3] = window_is_back_buffer_ && parameters_.flags[2] ? -1.0f : 1.0f;
        // One number says both whether the alpha test is on and which comparison it uses.
        // Direct3D's comparisons count from 1, which leaves 0 free to mean that the test is off.
        parameters_.flags[1] = rs[D3DRS_ALPHATESTENABLE] ? static_cast<int32_t>(rs[D3DRS_ALPHAFUNC]) : 0;
        // Fills in the point and clip plane fields of the same block, so it has to run before the
        // upload below.
        apply_points_and_clip_planes();
        for (unsigned i = 0; i < kTextureStageCount; ++i) {
            const DWORD* ts = texture_stage_states_[i];
            // The four bump matrix states have consecutive numbers, so adding k walks through the
            // matrix from 00 to 11.
            for (int k = 0; k < 4; ++k) parameters_.bump[i][k] = as_float(ts[D3DTSS_BUMPENVMAT00 + k]);
            parameters_.stage[i][0] = as_float(ts[D3DTSS_BUMPENVLSCALE]);
            parameters_.stage[i][1] = as_float(ts[D3DTSS_BUMPENVLOFFSET]);
            parameters_.stage[i][2] = (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) ? 1.0f : 0.0f;
        }
        // The block goes over whole. This relies on uniform_buffer_ still being bound to the
        // generic uniform target, as build_draw_path left it.
        glBufferSubData(GL_UNIFORM_BUFFER, uniform_offsets_[kParameterBlock], sizeof parameters_, &parameters_);
    }
}

// Fills in the point and clip plane part of the parameter block, and sets the GL's own switches
// for them. The caller uploads the block.
void Device::apply_points_and_clip_planes() {
    const DWORD* rs = render_states_;
    // The largest point size is capped at 64, whatever the state asks for. With a minimum of 0 and
    // a maximum of 256, the shader gets the limits 1 and 64.
    const float max_size = std::min(as_float(rs[D3DRS_POINTSIZE_MAX]), 64.0f);
    parameters_.point[0] = as_float(rs[D3DRS_POINTSIZE]);
    parameters_.point[1] = std::min(std::max(as_float(rs[D3DRS_POINTSIZE_MIN]), 1.0f), max_size);
    parameters_.point[2] = std::max(max_size, 1.0f);
    // The sprite state can stay on while triangles or lines are drawn, so it counts only when
    // points are.
    const bool sprites = drawing_points_ && rs[D3DRS_POINTSPRITEENABLE];
    parameters_.flags[3] = sprites ? 1 : 0;
    parameters_.point_scale[0] = as_float(rs[D3DRS_POINTSCALE_A]);
    parameters_.point_scale[1] = as_float(rs[D3DRS_POINTSCALE_B]);
    parameters_.point_scale[2] = as_float(rs[D3DRS_POINTSCALE_C]);
    parameters_.point_scale[3] = rs[D3DRS_POINTSCALEENABLE] ? 1.0f : 0.0f;
    // The sprite's first row is the top of the point as Direct3D draws it: the top of the
    // window when the device draws into the window upside down, OpenGL's bottom otherwise.
    if (sprites) glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, window_is_back_buffer_ ? GL_UPPER_LEFT : GL_LOWER_LEFT);
    for (unsigned i = 0; i < kClipPlaneCount; ++i) {
        const bool on = rs[D3DRS_CLIPPLANEENABLE] & (1u << i);
        // A plane that is off is stored as zeros. Its distance is then 0 for any finite position,
        // which does not clip, even if a shader works out all the distances.
        for (int k = 0; k < 4; ++k) parameters_.clip[i][k] = on ? clip_planes_[i][k] : 0.0f;
        if (on)
            glEnable(GL_CLIP_DISTANCE0 + i);
        else
            glDisable(GL_CLIP_DISTANCE0 + i);
    }
}

// Sends the registers changed since the last draw. These have their own ranges and flags and no
// bits in dirty_, so prepare_draw has to test them separately.
void Device::upload_constants() {
    auto upload = [this](unsigned block, Range* range, const float (*registers)[4]) {
        if (range->begin == range->end) return;
        // A register takes 16 bytes, so a range from 4 to 10 writes 96 bytes at 64 bytes into the
        // block. Only one range is kept per block, and registers between its ends are sent along
        // with the changed ones.
        glBufferSubData(GL_UNIFORM_BUFFER, uniform_offsets_[block] + range->begin * 16, (range->end - range->begin) * 16,
                        registers[range->begin]);
        *range = Range{};
    };
    upload(kVertexFloatBlock, &dirty_vertex_float_, vertex_float_);
    upload(kPixelFloatBlock, &dirty_pixel_float_, pixel_float_);
    if (dirty_vertex_int_) {
        glBufferSubData(GL_UNIFORM_BUFFER, uniform_offsets_[kVertexIntBlock], sizeof vertex_int_, &vertex_int_);
        dirty_vertex_int_ = false;
    }
    if (dirty_pixel_int_) {
        glBufferSubData(GL_UNIFORM_BUFFER, uniform_offsets_[kPixelIntBlock], sizeof pixel_int_, &pixel_int_);
        dirty_pixel_int_ = false;
    }
}

// The common way into a draw. It refuses a draw outside a scene or without a declaration, then
// makes the context current, since the steps after that call the GL. A failure means that the
// caller must not draw.
HRESULT Device::prepare_draw() {
    if (!in_scene_) return D3DERR_INVALIDCALL;
    if (!declaration_) return D3DERR_INVALIDCALL;
    if (!make_current()) return D3DERR_DEVICELOST;
    // The usual draw after the first of a pass changes nothing, and then calls nothing.
    if (!(dirty_ | dirty_textures_ | dirty_samplers_ | dirty_vertex_int_ | dirty_pixel_int_) &&
        dirty_vertex_float_.begin == dirty_vertex_float_.end && dirty_pixel_float_.begin == dirty_pixel_float_.end)
        return D3D_OK;
    return apply_dirty_state();
}

// Brings the GL up to date with the shadow state. The order matters: choosing the program can mark
// the vertex input and the fixed block, and the vertex input can mark the parameters, so each step
// comes before those it may mark.
HRESULT Device::apply_dirty_state() {
    if (dirty_ & kDirtyProgram) {
        // A failure leaves the program's bit set along with the rest of the dirty state, so the
        // next draw starts over from here instead of drawing with half of it applied.
        if (!use_program()) return D3DERR_INVALIDCALL;
        dirty_ &= ~kDirtyProgram;
    }
    if (dirty_ & kDirtyVertexInput) {
        if (!set_up_vertex_input()) return D3DERR_INVALIDCALL;
        dirty_ &= ~kDirtyVertexInput;
    }
    if (dirty_ & kDirtyIndices) {
        // The index buffer binding belongs to the vertex array object, which stays bound, so it
        // lasts from draw to draw. A device without indices binds 0.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_ ? indices_->gl_buffer() : 0);
        dirty_ &= ~kDirtyIndices;
    }
    auto bind_unit = [this](unsigned slot) {
        // A unit holds a 2D texture, a volume or a cube, never two, so that a sampler finds
        // only its own; the other targets are cleared only when they may hold something.
        const TextureStorage* texture = textures_[slot];
        const bool cube = texture && texture->gl_target() == GL_TEXTURE_CUBE_MAP;
        const bool volume = texture && texture->gl_target() == GL_TEXTURE_3D;
        const bool flat = texture && !cube && !volume;
        const unsigned unit = 1u << slot;
        // A target is touched if the new texture uses it or the unit's bit says that it still
        // holds something. A unit going from a cube to a 2D texture binds the 2D target and clears
        // the cube one; a unit that is empty and stays empty returns without a GL call.
        const bool bind_flat = flat || (flat_units_ & unit);
        const bool bind_volume = volume || (volume_units_ & unit);
        const bool bind_cube = cube || (cube_units_ & unit);
        if (!bind_flat && !bind_volume && !bind_cube) return;
        if (active_unit_ != slot) {
            glActiveTexture(GL_TEXTURE0 + slot);
            active_unit_ = slot;
        }
        if (bind_flat) {
            glBindTexture(GL_TEXTURE_2D, flat ? texture->gl_texture() : 0);
            flat_units_ = flat ? flat_units_ | unit : flat_units_ & ~unit;
        }
        if (bind_volume) {
            glBindTexture(GL_TEXTURE_3D, volume ? texture->gl_texture() : 0);
            volume_units_ = volume ? volume_units_ | unit : volume_units_ & ~unit;
        }
        if (bind_cube) {
            glBindTexture(GL_TEXTURE_CUBE_MAP, cube ? texture->gl_texture() : 0);
            cube_units_ = cube ? cube_units_ | unit : cube_units_ & ~unit;
        }
    };
    // The active unit goes first: a pass that changes one or two textures then seldom
    // switches units.
    unsigned slots = dirty_textures_ & ((1u << kSamplerCount) - 1);
    // active_unit_ may be the scratch unit of bind_scratch_texture, which has no slot, hence the
    // range check. The slot handled here is taken out of the mask so that the loop does not bind
    // it twice.
    if (active_unit_ < kSamplerCount && (slots & (1u << active_unit_))) {
        bind_unit(active_unit_);
        slots &= ~(1u << active_unit_);
    }
    for (unsigned slot = 0; slots; slots >>= 1, ++slot)
        if (slots & 1) bind_unit(slot);
    dirty_textures_ = 0;
    for (unsigned slots = dirty_samplers_ & ((1u << kSamplerCount) - 1), slot = 0; slots; slots >>= 1, ++slot)
        if (slots & 1) apply_sampler(slot);
    dirty_samplers_ = 0;
    upload_constants();
    // The bit is cleared separately only when the block has been sent, so that a lone change to
    // the fixed values does not lead into apply_render_states. If the block is not in use, the bit
    // is dropped below and use_program raises it again when needed.
    if ((dirty_ & kDirtyFixed) && fixed_in_use_) {
        fill_fixed_uniforms();
        // The blended matrices only matter, and are only filled in, while blending is on.
        const GLsizeiptr bytes = render_states_[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE ? sizeof fixed_uniforms_
                                                                                     : offsetof(FixedUniforms, blend);
        // Leaving out the tail works only while blend stays the last part of FixedUniforms:
        // whatever is placed after it would not be uploaded with blending off.
        glBufferSubData(GL_UNIFORM_BUFFER, uniform_offsets_[kFixedBlock], bytes, &fixed_uniforms_);
        dirty_ &= ~kDirtyFixed;
    }
    // The target is bound before dirty_ is tested and the render states are applied, since the
    // colour mask, the depth test and the stencil test depend on which surfaces are attached.
    if (dirty_ & kDirtyFramebuffer) bind_render_target();
    if (dirty_) {
        apply_render_states();
        dirty_ = 0;
    }
    return D3D_OK;
}

// Copies a draw's data from program memory into one of the two temporary buffers. The vertex
// binding goes through bind_array_buffer, which keeps array_buffer_ true. An index upload replaces
// the index binding of the vertex array, so the caller has to mark the indices dirty.
void Device::upload_temporary(GLenum target, GLuint buffer, const void* data, GLsizeiptr bytes) {
    if (target == GL_ARRAY_BUFFER)
        bind_array_buffer(buffer);
    else
        glBindBuffer(target, buffer);
    // Fresh storage each time, so the upload never waits for the draw before it.
    glBufferData(target, bytes, data, GL_STREAM_DRAW);
}

// ---- Draws --------------------------------------------------------------------------------------

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
    // Draws consecutive vertices from the bound streams. The order is the same in the other draws:
    // check the arguments, note the primitive, prepare the state, and only then draw.
    journal::Call call("IDirect3DDevice9::DrawPrimitive");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(PrimitiveType)).arg(StartVertex);
    call.arg(PrimitiveCount);
    D3D9_INJECT(call, "IDirect3DDevice9::DrawPrimitive");
    const UINT vertices = vertex_count(PrimitiveType, PrimitiveCount);
    if (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN) return call.ret(D3DERR_INVALIDCALL);
    // This has to come before prepare_draw, because the choice of program and the sprite switches
    // depend on whether points are drawn.
    note_primitive(PrimitiveType);
    HRESULT hr = prepare_draw();
    if (FAILED(hr)) return call.ret(hr);
    // A count of 0 succeeds without drawing, but only after prepare_draw has had the chance to
    // report a missing scene or declaration.
    if (PrimitiveCount == 0) return call.ret(D3D_OK);
    // vertex_shift_ is right only after prepare_draw, which may have just recomputed it. With a
    // shift of 150, a StartVertex of 10 is the GL's vertex 160.
    glDrawArrays(gl_primitive(PrimitiveType), static_cast<GLint>(StartVertex) + vertex_shift_,
                 static_cast<GLsizei>(vertices));
    return call.ret(D3D_OK);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                     UINT NumVertices, UINT startIndex, UINT primCount) {
    // Draws through the bound index buffer. MinVertexIndex only reaches the journal, and
    // NumVertices serves only to recognise an empty draw; the GL needs neither.
    journal::Call call("IDirect3DDevice9::DrawIndexedPrimitive");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(PrimitiveType)).arg(BaseVertexIndex);
    call.arg(MinVertexIndex).arg(NumVertices).arg(startIndex).arg(primCount);
    D3D9_INJECT(call, "IDirect3DDevice9::DrawIndexedPrimitive");
    if (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN || !indices_)
        return call.ret(D3DERR_INVALIDCALL);
    // A draw of no vertices is skipped as Direct3D skips it, whatever its primitive count.
    if (NumVertices == 0) return call.ret(in_scene_ ? D3D_OK : D3DERR_INVALIDCALL);
    const UINT count = vertex_count(PrimitiveType, primCount);
    const UINT size = indices_->index_size();
    // The indices have to lie within the buffer, measured in bytes: 100 listed triangles are 300
    // indices, and starting at index 60 with 2 bytes each they need 720 bytes.
    if (static_cast<uint64_t>(startIndex + count) * size > indices_->size()) return call.ret(D3DERR_INVALIDCALL);
    note_primitive(PrimitiveType);
    HRESULT hr = prepare_draw();
    if (FAILED(hr)) return call.ret(hr);
    if (primCount == 0) return call.ret(D3D_OK);
    // The GL wants the start as a byte offset into the index buffer, so index 60 becomes 120 with
    // 16-bit indices. The shift is added to the base vertex, so the indices themselves need no
    // change.
    glDrawElementsBaseVertex(gl_primitive(PrimitiveType), static_cast<GLsizei>(count),
                             size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * size),
                             BaseVertexIndex + vertex_shift_);
    return call.ret(D3D_OK);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                                UINT VertexStreamZeroStride) {
    // Draws vertices straight from program memory. The data goes into a temporary buffer, which
    // stands in for stream 0 through memory_stream_ for the length of this one call.
    journal::Call call("IDirect3DDevice9::DrawPrimitiveUP");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(PrimitiveType)).arg(PrimitiveCount);
    journal_memory(call, pVertexStreamZeroData);
    call.arg(VertexStreamZeroStride);
    D3D9_INJECT(call, "IDirect3DDevice9::DrawPrimitiveUP");
    if (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN || !pVertexStreamZeroData ||
        VertexStreamZeroStride == 0)
        return call.ret(D3DERR_INVALIDCALL);
    // A draw from memory leaves stream 0 empty, as Direct3D documents.
    if (rebind<VertexBuffer>(streams_[0].buffer, nullptr)) dirty_ |= kDirtyVertexInput;
    streams_[0].offset = streams_[0].stride = 0;
    const UINT vertices = vertex_count(PrimitiveType, PrimitiveCount);
    // The upload needs a context, so these cases are caught before it. prepare_draw runs into the
    // same obstacle and supplies the error code that belongs to it.
    if (!in_scene_ || !declaration_ || !make_current()) return call.ret(prepare_draw());
    upload_temporary(GL_ARRAY_BUFFER, temporary_vertices_, pVertexStreamZeroData,
                     static_cast<GLsizeiptr>(vertices) * VertexStreamZeroStride);
    // set_up_vertex_input reads these two during prepare_draw, so they have to be set before it
    // and taken back after it.
    memory_stream_ = temporary_vertices_;
    memory_stride_ = VertexStreamZeroStride;
    dirty_ |= kDirtyVertexInput;
    note_primitive(PrimitiveType);
    HRESULT hr = prepare_draw();
    // The first vertex is 0 with no shift, because set_up_vertex_input gives none while
    // memory_stream_ is set.
    if (SUCCEEDED(hr) && PrimitiveCount > 0) glDrawArrays(gl_primitive(PrimitiveType), 0, static_cast<GLsizei>(vertices));
    // Reset on failure too, or the next ordinary draw would read stream 0 from the temporary
    // buffer. The vertex input is marked for the same reason; pointers that turn out unchanged
    // still cost no GL call, since the temporary buffer keeps its name.
    memory_stream_ = 0;
    dirty_ |= kDirtyVertexInput;
    return call.ret(hr);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                       UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                       const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
    // As DrawPrimitiveUP, with the indices taken from program memory as well, in 16 or 32 bits as
    // the format says.
    journal::Call call("IDirect3DDevice9::DrawIndexedPrimitiveUP");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(PrimitiveType)).arg(MinVertexIndex);
    call.arg(NumVertices).arg(PrimitiveCount);
    journal_memory(call, pIndexData);
    call.arg(static_cast<unsigned>(IndexDataFormat));
    journal_memory(call, pVertexStreamZeroData);
    call.arg(VertexStreamZeroStride);
    D3D9_INJECT(call, "IDirect3DDevice9::DrawIndexedPrimitiveUP");
    if (PrimitiveType < D3DPT_POINTLIST || PrimitiveType > D3DPT_TRIANGLEFAN || !pIndexData ||
        !pVertexStreamZeroData || VertexStreamZeroStride == 0 ||
        (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32))
        return call.ret(D3DERR_INVALIDCALL);
    // A draw from memory leaves stream 0 and the indices empty, as Direct3D documents.
    if (rebind<VertexBuffer>(streams_[0].buffer, nullptr)) dirty_ |= kDirtyVertexInput;
    streams_[0].offset = streams_[0].stride = 0;
    if (rebind<IndexBuffer>(indices_, nullptr)) dirty_ |= kDirtyIndices;
    // Without a scene or a declaration, prepare_draw returns the error. Asking it first means that
    // an empty draw succeeds only where a real one could be made.
    if (!in_scene_ || !declaration_) return call.ret(prepare_draw());
    if (NumVertices == 0) return call.ret(D3D_OK);
    const UINT count = vertex_count(PrimitiveType, PrimitiveCount);
    const UINT size = IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    // Indices count from the start of the caller's array, not from MinVertexIndex, so the vertices
    // before it are copied too: a minimum of 10 and 20 vertices upload 30 strides.
    upload_temporary(GL_ARRAY_BUFFER, temporary_vertices_, pVertexStreamZeroData,
                     static_cast<GLsizeiptr>(MinVertexIndex + NumVertices) * VertexStreamZeroStride);
    memory_stream_ = temporary_vertices_;
    memory_stride_ = VertexStreamZeroStride;
    dirty_ |= kDirtyVertexInput;
    note_primitive(PrimitiveType);
    HRESULT hr = prepare_draw();
    if (SUCCEEDED(hr) && PrimitiveCount > 0) {
        // The indices go up only after prepare_draw, which may still have to bind 0 or another
        // buffer as the index buffer. Uploaded earlier, they would be unbound again before the
        // draw.
        upload_temporary(GL_ELEMENT_ARRAY_BUFFER, temporary_indices_, pIndexData,
                         static_cast<GLsizeiptr>(count) * size);
        // The null pointer is an offset of 0 into the temporary index buffer that upload_temporary
        // has just bound.
        glDrawElements(gl_primitive(PrimitiveType), static_cast<GLsizei>(count),
                       size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    }
    memory_stream_ = 0;
    // The temporary buffer is still bound for indices, so the next draw has to bind the device's
    // own again, or none. The vertex input has to go back to the streams likewise.
    dirty_ |= kDirtyVertexInput | kDirtyIndices;
    return call.ret(hr);
}

}  // namespace d3d9
