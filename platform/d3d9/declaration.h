// IDirect3DVertexDeclaration9: a checked list of vertex elements, with the element of each
// usage and usage index found in one step when a draw matches it to the shader's inputs.
#pragma once

#include "gl_enums.h"
#include "resource.h"

#include <vector>

namespace d3d9 {

class Device;

class VertexDeclaration final : public DeviceChild<VertexDeclaration, IDirect3DVertexDeclaration9> {
public:
    // Checks the list up to its D3DDECL_END() record and makes the declaration.
    static HRESULT create(Device* device, const D3DVERTEXELEMENT9* elements, VertexDeclaration** declaration);
    // The elements of a flexible vertex format, ended by D3DDECL_END(); false for a
    // format that names no position or is not valid.
    static bool elements_of_fvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* elements);

    HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

    struct Element {
        D3DVERTEXELEMENT9 element;
        AttributeFormat format;
    };
    // The element of a usage and usage index, or nullptr when the declaration lacks it.
    const Element* find(BYTE usage, BYTE usage_index) const {
        int i = lookup_[usage * 16 + usage_index];
        return i < 0 ? nullptr : &elements_[i];
    }
    // One bit per stream that some element reads.
    unsigned streams() const { return streams_; }

private:
    explicit VertexDeclaration(Device* device);
    ~VertexDeclaration() override = default;

    std::vector<Element> elements_;
    signed char lookup_[(MAXD3DDECLUSAGE + 1) * 16];
    unsigned streams_ = 0;
};

}  // namespace d3d9
