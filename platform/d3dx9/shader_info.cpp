// What can be read from a shader's token stream without compiling anything: its comment
// blocks, the sampler names of its constant table, the semantics of its inputs and outputs,
// and the constant table read with flags.
//
// Every pointer handed back (comment data, sampler names) points into the caller's own
// stream, as D3DX's do, so it lives as long as the shader code does.
#include <cstring>
#include <string>
#include <vector>

#include "journal.h"
#include "shader_internal.h"
#include "sm2.h"

namespace {

// The stream decoded, bounded by its own end token; false when it does not decode.
bool decode_stream(const DWORD* code, sm2::Program* program) {
    const uint32_t* tokens = reinterpret_cast<const uint32_t*>(code);
    size_t size = sm2::stream_size(tokens, 1u << 24);
    std::string why;
    return size != 0 && sm2::decode(tokens, size, program, &why);
}

// The semantic that a shader model 2 register stands for. ps_2_0 declares t# and v# with a
// usage of zero, so the register type says what they are; outputs before 3_0 have no dcl
// at all and are named by their register.
bool semantic_of(const sm2::Program& p, const sm2::Reg& reg, bool output, D3DXSEMANTIC* s) {
    using sm2::RegType;
    if (!output) {
        if (p.version.is_pixel() && reg.type == RegType::Texture) *s = {D3DDECLUSAGE_TEXCOORD, reg.index};
        else if (p.version.is_pixel() && reg.type == RegType::Input) *s = {D3DDECLUSAGE_COLOR, reg.index};
        else return false;
        return true;
    }
    switch (reg.type) {
    case RegType::RastOut:
        if (reg.index == sm2::kRastPosition) *s = {D3DDECLUSAGE_POSITION, 0};
        else if (reg.index == sm2::kRastFog) *s = {D3DDECLUSAGE_FOG, 0};
        else *s = {D3DDECLUSAGE_PSIZE, 0};
        return true;
    case RegType::AttrOut: *s = {D3DDECLUSAGE_COLOR, reg.index}; return true;
    case RegType::TexCrdOut: *s = {D3DDECLUSAGE_TEXCOORD, reg.index}; return true;
    case RegType::ColorOut: *s = {D3DDECLUSAGE_COLOR, reg.index}; return true;
    case RegType::DepthOut: *s = {D3DDECLUSAGE_DEPTH, 0}; return true;
    default: return false;
    }
}

// Inputs in the order of their dcl; outputs in the order they are first written; each
// semantic once.
HRESULT shader_semantics(const DWORD* code, D3DXSEMANTIC* semantics, UINT* count, bool output) {
    sm2::Program p;
    if (!decode_stream(code, &p)) return D3DXERR_INVALIDDATA;
    std::vector<D3DXSEMANTIC> found;
    auto add = [&](D3DXSEMANTIC s) {
        for (const D3DXSEMANTIC& f : found)
            if (f.Usage == s.Usage && f.UsageIndex == s.UsageIndex) return;
        found.push_back(s);
    };
    for (const sm2::Instruction& ins : p.instructions) {
        if (!ins.has_dst) continue;
        D3DXSEMANTIC s{};
        if (ins.op == sm2::Opcode::Dcl) {
            if (ins.dst.reg.type == sm2::RegType::Sampler) continue;
            bool is_output = ins.dst.reg.type == sm2::RegType::Output && p.version.major >= 3;
            if (is_output != output) continue;
            if (p.version.is_vertex() || p.version.major >= 3) {
                add({static_cast<UINT>(ins.decl.usage), ins.decl.usage_index});
            } else if (semantic_of(p, ins.dst.reg, false, &s)) {
                add(s);
            }
        } else if (output && p.version.major < 3 && semantic_of(p, ins.dst.reg, true, &s)) {
            add(s);
        }
    }
    if (semantics)
        for (size_t i = 0; i < found.size() && i < MAXD3DDECLLENGTH; ++i) semantics[i] = found[i];
    if (count) *count = static_cast<UINT>(found.size());
    return S_OK;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXGetShaderConstantTableEx(CONST DWORD* pFunction, DWORD Flags,
                                                       LPD3DXCONSTANTTABLE* ppConstantTable) {
    journal::Call call("D3DXGetShaderConstantTableEx");
    call.arg(static_cast<unsigned long>(Flags));
    HRESULT hr;
    if (journal::inject("D3DXGetShaderConstantTableEx", &hr)) return call.ret(hr);
    if (!pFunction || !ppConstantTable) return call.ret(D3DERR_INVALIDCALL);
    // D3DXCONSTTABLE_LARGEADDRESSAWARE only forbids names in place of handles; a table that
    // takes both serves either way.
    hr = d3dx9::new_constant_table(pFunction, ppConstantTable);
    if (SUCCEEDED(hr)) call.obj(*ppConstantTable);
    return call.ret(hr);
}

extern "C" HRESULT WINAPI D3DXFindShaderComment(CONST DWORD* pFunction, DWORD FourCC, LPCVOID* ppData,
                                                UINT* pSizeInBytes) {
    journal::Call call("D3DXFindShaderComment");
    call.arg(static_cast<unsigned long>(FourCC));
    if (HRESULT fault; journal::inject("D3DXFindShaderComment", &fault)) return call.ret(fault);
    if (ppData) *ppData = nullptr;
    if (pSizeInBytes) *pSizeInBytes = 0;
    if (!pFunction) return call.ret(D3DERR_INVALIDCALL);
    sm2::Program p;
    if (!decode_stream(pFunction, &p)) return call.ret(D3DXERR_INVALIDDATA);
    for (const sm2::Comment& c : p.comments) {
        if (c.words.empty() || c.fourcc() != FourCC) continue;
        // The data follows the comment token and the FOURCC.
        if (ppData) *ppData = pFunction + c.offset + 2;
        if (pSizeInBytes) *pSizeInBytes = static_cast<UINT>((c.words.size() - 1) * 4);
        return call.ret(S_OK);
    }
    return call.ret(S_FALSE);
}

extern "C" HRESULT WINAPI D3DXGetShaderSamplers(CONST DWORD* pFunction, LPCSTR* pSamplers, UINT* pCount) {
    journal::Call call("D3DXGetShaderSamplers");
    if (HRESULT fault; journal::inject("D3DXGetShaderSamplers", &fault)) return call.ret(fault);
    if (pCount) *pCount = 0;
    if (!pFunction) return call.ret(D3DERR_INVALIDCALL);
    size_t size = sm2::stream_size(reinterpret_cast<const uint32_t*>(pFunction), 1u << 24);
    const uint32_t* data;
    size_t bytes;
    sm2::ConstantTable table;
    std::string why;
    // A shader without a table names no samplers.
    if (size == 0) return call.ret(D3DXERR_INVALIDDATA);
    if (!sm2::find_constant_table(reinterpret_cast<const uint32_t*>(pFunction), size, &data, &bytes))
        return call.ret(S_OK);
    if (!sm2::read_constant_table(data, bytes, &table, &why)) return call.ret(D3DXERR_INVALIDDATA);
    // The table has been checked: its records and names lie inside it.
    const char* base = reinterpret_cast<const char*>(data);
    uint32_t records;
    std::memcpy(&records, base + 16, 4);
    UINT n = 0;
    for (size_t i = 0; i < table.constants.size(); ++i) {
        if (table.constants[i].set != sm2::RegisterSet::Sampler) continue;
        uint32_t name;
        std::memcpy(&name, base + records + 20 * i, 4);
        if (pSamplers) pSamplers[n] = base + name;
        ++n;
    }
    if (pCount) *pCount = n;
    return call.ret(S_OK);
}

extern "C" HRESULT WINAPI D3DXGetShaderInputSemantics(CONST DWORD* pFunction, D3DXSEMANTIC* pSemantics,
                                                      UINT* pCount) {
    journal::Call call("D3DXGetShaderInputSemantics");
    if (HRESULT fault; journal::inject("D3DXGetShaderInputSemantics", &fault)) return call.ret(fault);
    if (pCount) *pCount = 0;
    if (!pFunction) return call.ret(D3DERR_INVALIDCALL);
    return call.ret(shader_semantics(pFunction, pSemantics, pCount, false));
}

extern "C" HRESULT WINAPI D3DXGetShaderOutputSemantics(CONST DWORD* pFunction, D3DXSEMANTIC* pSemantics,
                                                       UINT* pCount) {
    journal::Call call("D3DXGetShaderOutputSemantics");
    if (HRESULT fault; journal::inject("D3DXGetShaderOutputSemantics", &fault)) return call.ret(fault);
    if (pCount) *pCount = 0;
    if (!pFunction) return call.ret(D3DERR_INVALIDCALL);
    return call.ret(shader_semantics(pFunction, pSemantics, pCount, true));
}
