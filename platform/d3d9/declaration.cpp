// Vertex declarations: the checks of CreateVertexDeclaration and GetDeclaration.
#include "declaration.h"

#include "device.h"
#include "state.h"

#include <cstring>

namespace d3d9 {

VertexDeclaration::VertexDeclaration(Device* device) : DeviceChild(device, device) {
    // Filling every byte with 0xFF makes each signed entry -1, the mark for a usage and index that
    // no element has.
    std::memset(lookup_, -1, sizeof lookup_);
}

// Everything is checked and collected in locals first, so a refused array creates no object and
// leaves `result` untouched.
HRESULT VertexDeclaration::create(Device* device, const D3DVERTEXELEMENT9* elements,
                                  VertexDeclaration** result) {
    if (!elements) return D3DERR_INVALIDCALL;
    std::vector<Element> list;
    // One entry per pair of usage and usage index, at usage × 16 + index: texture coordinate 2
    // (usage 5) is at 82.
    signed char lookup[(MAXD3DDECLUSAGE + 1) * 16];
    std::memset(lookup, -1, sizeof lookup);
    unsigned streams = 0;
    // The array carries no length. The walk stops at the end record, at the first invalid element
    // or at the length limit.
    for (const D3DVERTEXELEMENT9* e = elements;; ++e) {
        if (e->Stream == 0xFF) {
            // The end record is exactly D3DDECL_END().
            if (e->Type != D3DDECLTYPE_UNUSED) return D3DERR_INVALIDCALL;
            break;
        }
        // This follows the end test, so a list of exactly the maximum length is accepted when its
        // end record comes next.
        if (list.size() >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
        if (e->Stream >= kStreamCount) return D3DERR_INVALIDCALL;
        if (e->Offset % 4 != 0) return D3DERR_INVALIDCALL;  // elements are DWORD-aligned
        // These bounds also protect the lookup below, which is indexed with the usage and the
        // usage index.
        if (e->Method > MAXD3DDECLMETHOD || e->Usage > MAXD3DDECLUSAGE || e->UsageIndex > MAXD3DDECLUSAGEINDEX)
            return D3DERR_INVALIDCALL;
        // Tessellator methods need N-patches; the lookups only sample a displacement map.
        if (e->Method != D3DDECLMETHOD_DEFAULT &&
            !((e->Method == D3DDECLMETHOD_LOOKUP || e->Method == D3DDECLMETHOD_LOOKUPPRESAMPLED) &&
              e->Usage == D3DDECLUSAGE_SAMPLE))
            return D3DERR_INVALIDCALL;
        AttributeFormat format;
        if (!attribute_format(e->Type, &format)) return D3DERR_INVALIDCALL;
        signed char& slot = lookup[e->Usage * 16 + e->UsageIndex];
        if (slot >= 0) return D3DERR_INVALIDCALL;  // one element per usage and index
        // The element's position in the list is stored; the length limit keeps it within a signed
        // char.
        slot = static_cast<signed char>(list.size());
        list.push_back({*e, format});
        // Collects one bit per stream used, so several elements of one stream set the same bit.
        streams |= 1u << e->Stream;
    }
    VertexDeclaration* declaration = new VertexDeclaration(device);
    declaration->elements_ = std::move(list);
    std::memcpy(declaration->lookup_, lookup, sizeof lookup);
    declaration->streams_ = streams;
    *result = declaration;
    return D3D_OK;
}

// Translates a vertex format into the element array that create() takes, all in stream 0. On false
// the output is not usable: it may be empty or hold elements without an end record.
bool VertexDeclaration::elements_of_fvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out) {
    std::vector<D3DVERTEXELEMENT9>& e = *out;
    e.clear();
    WORD offset = 0;
    // Each element starts where the previous one ended, so the order of the calls is the vertex
    // layout. XYZ, normal, diffuse and one two-float set land at 0, 12, 24 and 28.
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD size) {
        e.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset = static_cast<WORD>(offset + size);
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12); break;
    // Already transformed positions get a usage of their own, which keeps them distinct from XYZW
    // although both are four floats.
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16); break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
        // The XYZB codes are 2 apart, so XYZB3 gives (10 - 6) / 2 + 1 = 3 weights.
        int weights = static_cast<int>((position - D3DFVF_XYZB1) / 2 + 1);
        // With a last-beta flag the last "weight" holds the blend indices.
        const bool indices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
        // XYZB3 with a last-beta flag becomes two weights and one 4-byte index element, still 24
        // bytes with the position. XYZB1 has no weight left and gets indices only.
        if (indices) --weights;
        if (weights > 0)
            add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0,
                static_cast<WORD>(4 * weights));
        if (indices)
            add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES,
                0, 4);
        break;
    }
    default:
        return false;
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    // Specular shares the colour usage with diffuse and takes index 1, since create() refuses a
    // repeated pair.
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold more than the eight sets Direct3D 9 has. The limit also keeps the
    // shift below within 32 bits: the last set reads from bit 30.
    if (sets > 8) return false;
    for (DWORD i = 0; i < sets; ++i) {
        // Two bits per set from bit 16: 0 is two floats, 1 three, 2 four, 3 one.
        static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        static const WORD kSizes[4] = {8, 12, 16, 4};
        const DWORD code = (fvf >> (16 + 2 * i)) & 3;
        // Type and size come from the same code and must stay in step, or later elements would get
        // wrong offsets.
        add(kTypes[code], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i), kSizes[code]);
    }
    // The end record lets the result go straight to create(), whose walk depends on it.
    e.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    return true;
}

// Callers usually call twice: once without an array for the count, then with an array of that many
// elements.
HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) {
    journal::Call call("IDirect3DVertexDeclaration9::GetDeclaration");
    call.obj(static_cast<IDirect3DVertexDeclaration9*>(this));
    D3D9_INJECT(call, "IDirect3DVertexDeclaration9::GetDeclaration");
    if (!pNumElements) return call.ret(D3DERR_INVALIDCALL);
    // The count includes the end record; without an array only the count is returned.
    *pNumElements = static_cast<UINT>(elements_.size() + 1);
    // No capacity is passed in, so the caller's array must have room for all elements and the end
    // record.
    if (pElement) {
        for (size_t i = 0; i < elements_.size(); ++i) pElement[i] = elements_[i].element;
        pElement[elements_.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    }
    return call.ret(D3D_OK);
}

}  // namespace d3d9
