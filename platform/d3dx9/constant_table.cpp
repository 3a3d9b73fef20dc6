// ID3DXConstantTable: a shader's 'CTAB' block read into a tree of constants (members and
// array elements are nodes of their own), and the Set calls that turn logical values into
// register writes on the device.
//
// A handle is the address of a node's name, so it reads as that name in a debugger. Any
// handle argument that is not one of this table's nodes is taken as a name, as D3DX does.
// An array's elements carry the array's own name, as D3DX reports them.
//
// Every Set call comes down to fill(): the caller's values are laid over the constant by its
// own class and size (a vector set on a scalar gives one component, a 4x4 matrix set on a
// float3x3 gives three registers of three), each converted to the constant's type (an int
// constant in float registers holds whole numbers, a bool 1.0 or 0.0), and the registers
// built are written to the register set the constant lives in.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "journal.h"
#include "shader_internal.h"
#include "sm2.h"
#include "unknown.h"

namespace d3dx9 {

namespace {

// The code of a fault injected into `call`, or S_OK when none is.
HRESULT injected(const char* call) {
    // hr is read back just when inject() returned true, so it needs no starting value. Callers of
    // this helper test the result with FAILED, so an injected success code counts as none;
    // SetDefaults and D3DXGetShaderConstantTable call inject() themselves and return whatever code
    // it gives.
    HRESULT hr;
    return journal::inject(call, &hr) ? hr : S_OK;
}

// A node has elements when the constant is an array of two or more, or members when it is a
// struct, never both: the fields of an array of structs hang under each element. Both lists hold
// borrowed pointers; the table's nodes_ owns the nodes.
struct Node {
    // The address of these characters is the node's handle and its desc.Name. The string must not
    // change and the node must not move once build() has registered it, because a short string may
    // keep its characters inside the Node itself.
    std::string name;
    D3DXCONSTANT_DESC desc{};
    std::vector<Node*> members;
    std::vector<Node*> elements;
    const float* defaults = nullptr;  // into the table's own bytes, four floats per register
    // Counted to the end of the whole constant's defaults, not of this part: in an array of four
    // float4 with defaults, element 0 has 4 here and element 1 has 3. SetDefaults therefore limits
    // it by RegisterCount.
    unsigned default_registers = 0;
};

// What a constant of `type` holds for the value v: bools are 1 or 0, ints whole (cut towards
// zero, as a C conversion does).
float as_type(D3DXPARAMETER_TYPE type, float v) {
    // NaN compares unequal to zero, so it becomes 1.
    if (type == D3DXPT_BOOL) return v != 0.0f ? 1.0f : 0.0f;
    if (type == D3DXPT_INT) {
        // The test is written as a negation so that NaN enters the branch too and gives 0;
        // anything at or below the lowest int stays at that int. A value such as -3.7 passes on
        // and is cut to -3.
        if (!(v > -2147483648.0f)) return v != v ? 0.0f : -2147483648.0f;
        if (!(v < 2147483648.0f)) return 2147483648.0f;
        return std::trunc(v);
    }
    return v;
}

// Registers the declared type needs, which may be more than the shader was given. A float4x4 in
// columns takes 4, an array of three of them 12; a struct of one such matrix and a float3 takes 4
// + 1 = 5.
unsigned register_count(const sm2::TypeInfo& t) {
    unsigned per;
    switch (t.cls) {
    case sm2::ParamClass::MatrixColumns: per = t.columns; break;
    case sm2::ParamClass::MatrixRows: per = t.rows; break;
    case sm2::ParamClass::Struct: {
        per = 0;
        // Each member's type carries its own element count, so a member declared as float4 c[2]
        // adds 2, and nested structs add up by recursion.
        for (const sm2::StructMember& m : t.members) per += register_count(m.type);
        break;
    }
    default: per = 1; break;
    }
    return per * (t.elements ? t.elements : 1);
}

// The constructor builds the whole tree; later calls just read it. Most Set calls share one path:
// log and check the arguments, turn the values into floats or matrix pointers, find the node, then
// let set_logical() or set_matrices() pass one element at a time to fill(), which ends in
// write_registers(). No value and no device is kept between calls.
class ConstantTable final : public Unknown<ID3DXConstantTable> {
public:
    // The block is copied into raw_ and the names into the nodes, so the caller's shader code need
    // not outlive this call.
    ConstantTable(const uint32_t* data, size_t bytes, const sm2::ConstantTable& table, bool vertex)
        : Unknown("ID3DXConstantTable", IID_ID3DXConstantTable),
          raw_(reinterpret_cast<const unsigned char*>(data), reinterpret_cast<const unsigned char*>(data) + bytes),
          creator_(table.creator), version_(table.version), vertex_(vertex) {
        // The records were checked by read_constant_table; a default's offset is read again
        // here so that DefaultValue points into the table's own bytes, as D3DX's does.
        uint32_t records = 0;
        // The header's word at byte 16 is the offset of the constant records, so 20 bytes must be
        // there to read it.
        if (raw_.size() >= 20) std::memcpy(&records, raw_.data() + 16, 4);
        for (size_t i = 0; i < table.constants.size(); ++i) {
            const sm2::ConstantInfo& c = table.constants[i];
            const float* defaults = nullptr;
            uint32_t offset = 0;
            // A record is 20 bytes with the default's offset in its last word. With records
            // starting at 28, constant 1 has that word at 28 + 20 + 16 = 64.
            if (!c.default_value.empty() && records + 20 * i + 20 <= raw_.size()) {
                std::memcpy(&offset, raw_.data() + records + 20 * i + 16, 4);
                // Offset 0 means no default. The whole default, four bytes a value, must lie
                // inside the block, or the constant is built without one.
                if (offset && offset + c.default_value.size() * 4 <= raw_.size())
                    defaults = reinterpret_cast<const float*>(raw_.data() + offset);
            }
            // Top-level nodes are pushed in the order of the records, which is the order
            // GetConstant counts in.
            top_.push_back(build(c.name, c.type, static_cast<D3DXREGISTER_SET>(c.set), c.index, c.count, defaults,
                                 defaults ? c.count : 0));
        }
    }

    LPVOID GetBufferPointer() override {
        journal::Call call("ID3DXConstantTable::GetBufferPointer");
        call.obj(this).done();
        // These are the bytes that the DefaultValue pointers and SetDefaults read, so a caller
        // that writes here changes the defaults.
        return raw_.data();
    }
    DWORD GetBufferSize() override {
        journal::Call call("ID3DXConstantTable::GetBufferSize");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(static_cast<long long>(raw_.size())));
    }

    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override {
        journal::Call call("ID3DXConstantTable::GetDesc");
        call.obj(this);
        if (HRESULT hr = injected("ID3DXConstantTable::GetDesc"); FAILED(hr)) return call.ret(hr);
        if (!desc) return call.ret(D3DERR_INVALIDCALL);
        // The string belongs to the table, so the pointer is good as long as the table lives.
        desc->Creator = creator_.c_str();
        desc->Version = version_;
        // Counts top-level constants alone, so it bounds the index for GetConstant with a null
        // parent; members and elements are not included.
        desc->Constants = static_cast<UINT>(top_.size());
        return call.ret(S_OK);
    }

    HRESULT GetConstantDesc(D3DXHANDLE h, D3DXCONSTANT_DESC* desc, UINT* count) override {
        journal::Call call("ID3DXConstantTable::GetConstantDesc");
        call.obj(this);
        Node* n = node(h);
        // An unknown handle is logged as the text it was taken for.
        call.str(n ? n->name.c_str() : h);
        if (HRESULT hr = injected("ID3DXConstantTable::GetConstantDesc"); FAILED(hr)) return call.ret(hr);
        if (!n) return call.ret(D3DERR_INVALIDCALL);
        if (desc) {
            // On entry *count is the room in the caller's array, on return the number of
            // descriptions. There is one per constant here, so room for none fails; with a null
            // desc the call just reports the count.
            if (count && *count < 1) return call.ret(D3DERR_INVALIDCALL);
            *desc = n->desc;
        }
        if (count) *count = 1;
        return call.ret(S_OK);
    }

    UINT GetSamplerIndex(D3DXHANDLE h) override {
        journal::Call call("ID3DXConstantTable::GetSamplerIndex");
        call.obj(this);
        Node* n = node(h);
        call.str(n ? n->name.c_str() : h);
        if (FAILED(injected("ID3DXConstantTable::GetSamplerIndex"))) n = nullptr;
        // An unknown name, a constant in another register set and an injected failure all end in
        // the same answer, 0xFFFFFFFF.
        UINT index = n && n->desc.RegisterSet == D3DXRS_SAMPLER ? n->desc.RegisterIndex : static_cast<UINT>(-1);
        return static_cast<UINT>(call.ret_value(index));
    }

    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override {
        journal::Call call("ID3DXConstantTable::GetConstant");
        call.obj(this).str(parent ? name_of(parent) : nullptr).arg(index);
        if (FAILED(injected("ID3DXConstantTable::GetConstant"))) return done(call, nullptr);
        const std::vector<Node*>* list = &top_;
        if (parent) {
            Node* p = node(parent);
            if (!p) return done(call, nullptr);
            // An array of structs has no members of its own, so its fields are reached from one of
            // its elements, not from the array's handle.
            list = &p->members;
        }
        return done(call, index < list->size() ? (*list)[index] : nullptr);
    }

    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override {
        journal::Call call("ID3DXConstantTable::GetConstantByName");
        call.obj(this).str(parent ? name_of(parent) : nullptr).str(name);
        if (FAILED(injected("ID3DXConstantTable::GetConstantByName"))) return done(call, nullptr);
        if (!name) return done(call, nullptr);
        if (parent) {
            Node* p = node(parent);
            // The path is relative to the parent: with the parent "light", the name is "color",
            // not "light.color".
            return done(call, p ? by_path(p->members, name) : nullptr);
        }
        return done(call, by_path(top_, name));
    }

    D3DXHANDLE GetConstantElement(D3DXHANDLE h, UINT index) override {
        journal::Call call("ID3DXConstantTable::GetConstantElement");
        call.obj(this).str(h ? name_of(h) : nullptr).arg(index);
        if (FAILED(injected("ID3DXConstantTable::GetConstantElement"))) return done(call, nullptr);
        Node* n = node(h);
        if (!n) return done(call, nullptr);
        // A constant that is no array acts as an array of one, matching what by_path() does for
        // "c[0]".
        if (n->elements.empty()) return done(call, index == 0 ? n : nullptr);
        return done(call, index < n->elements.size() ? n->elements[index] : nullptr);
    }

    HRESULT SetDefaults(IDirect3DDevice9* device) override {
        journal::Call call("ID3DXConstantTable::SetDefaults");
        call.obj(this).obj(device);
        HRESULT hr;
        if (journal::inject("ID3DXConstantTable::SetDefaults", &hr)) return call.ret(hr);
        if (!device) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        // Defaults are the registers' own words: floats, ints, or a bool in the first word
        // of each register.
        for (Node* n : top_) {
            // Walking the top level is enough, because a constant's registers and defaults cover
            // those of its members and elements. Samplers have no values to write.
            if (!n->defaults || n->desc.RegisterSet == D3DXRS_SAMPLER) continue;
            // The smaller count keeps the read within the defaults and the write within the
            // constant's own registers.
            const UINT count = std::min<UINT>(n->desc.RegisterCount, n->default_registers);
            const UINT reg = n->desc.RegisterIndex;
            if (count == 0) continue;
            if (n->desc.RegisterSet == D3DXRS_FLOAT4) {
                write_registers(device, D3DXRS_FLOAT4, reg, n->defaults, count);
            } else if (n->desc.RegisterSet == D3DXRS_INT4) {
                // The words are already ints, so they go to the device directly; write_registers()
                // expects float values and would convert the bit patterns as if they were floats.
                const int* words = reinterpret_cast<const int*>(n->defaults);
                if (vertex_) device->SetVertexShaderConstantI(reg, words, count);
                else device->SetPixelShaderConstantI(reg, words, count);
            } else {
                const BOOL* words = reinterpret_cast<const BOOL*>(n->defaults);
                for (UINT r = 0; r < count; ++r) {
                    // Register r has its bool in word 4 * r, so the third one is word 8; the other
                    // three words are skipped. Any nonzero word becomes 1.
                    BOOL b = words[4 * r] != 0;
                    if (vertex_) device->SetVertexShaderConstantB(reg + r, &b, 1);
                    else device->SetPixelShaderConstantB(reg + r, &b, 1);
                }
            }
        }
        return call.ret(S_OK);
    }

    HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE h, LPCVOID data, UINT bytes) override {
        journal::Call call("ID3DXConstantTable::SetValue");
        call.obj(this).obj(device).str(name_of(h)).arg(bytes);
        if (HRESULT hr = injected("ID3DXConstantTable::SetValue"); FAILED(hr)) return call.ret(hr);
        Node* n = node(h);
        // Null data is accepted when there are no bytes to read from it.
        if (!device || !n || (!data && bytes)) return call.ret(D3DERR_INVALIDCALL);
        if (n->desc.Type == D3DXPT_FLOAT || n->desc.Class == D3DXPC_STRUCT) {
            // Whole four-byte values are counted; one to three bytes left over are dropped.
            return call.ret(set_logical(device, n, static_cast<const float*>(data), bytes / 4, false));
        }
        if (n->desc.Type == D3DXPT_INT || n->desc.Type == D3DXPT_BOOL) {
            std::vector<float> f(bytes / 4);
            const INT* v = static_cast<const INT*>(data);
            // The caller's bytes are INTs here. They become floats because the shared path carries
            // floats; fill() then applies the constant's own type.
            for (size_t i = 0; i < f.size(); ++i) f[i] = n->desc.Type == D3DXPT_BOOL ? (v[i] ? 1.0f : 0.0f) : float(v[i]);
            return call.ret(set_logical(device, n, f.data(), static_cast<UINT>(f.size()), false));
        }
        // Samplers, textures and other object types have no value that could be set from bytes.
        return call.ret(D3DERR_INVALIDCALL);
    }

    HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE h, BOOL b) override {
        journal::Call call("ID3DXConstantTable::SetBool");
        call.obj(this).obj(device).str(name_of(h)).arg(static_cast<int>(b));
        if (HRESULT hr = injected("ID3DXConstantTable::SetBool"); FAILED(hr)) return call.ret(hr);
        float f = b ? 1.0f : 0.0f;
        // Passed on as 1.0 or 0.0, so a bool can be set on a float, int or bool constant alike.
        return call.ret(set_floats(device, h, &f, 1));
    }
    HRESULT SetBoolArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST BOOL* pb, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetBoolArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (HRESULT hr = injected("ID3DXConstantTable::SetBoolArray"); FAILED(hr)) return call.ret(hr);
        // A null array is an error just when the caller says that it holds something.
        if (!pb && count) return call.ret(D3DERR_INVALIDCALL);
        std::vector<float> f(count);
        for (UINT i = 0; i < count; ++i) f[i] = pb[i] ? 1.0f : 0.0f;
        return call.ret(set_floats(device, h, f.data(), count));
    }
    HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE h, INT v) override {
        journal::Call call("ID3DXConstantTable::SetInt");
        call.obj(this).obj(device).str(name_of(h)).arg(v);
        if (HRESULT hr = injected("ID3DXConstantTable::SetInt"); FAILED(hr)) return call.ret(hr);
        // A float holds whole numbers exactly up to 16777216; larger ones may be rounded on this
        // path, even for an int constant.
        float f = static_cast<float>(v);
        return call.ret(set_floats(device, h, &f, 1));
    }
    HRESULT SetIntArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST INT* pn, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetIntArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (HRESULT hr = injected("ID3DXConstantTable::SetIntArray"); FAILED(hr)) return call.ret(hr);
        if (!pn && count) return call.ret(D3DERR_INVALIDCALL);
        std::vector<float> f(count);
        for (UINT i = 0; i < count; ++i) f[i] = static_cast<float>(pn[i]);
        return call.ret(set_floats(device, h, f.data(), count));
    }
    HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE h, FLOAT f) override {
        journal::Call call("ID3DXConstantTable::SetFloat");
        call.obj(this).obj(device).str(name_of(h)).arg(f);
        if (HRESULT hr = injected("ID3DXConstantTable::SetFloat"); FAILED(hr)) return call.ret(hr);
        return call.ret(set_floats(device, h, &f, 1));
    }
    HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST FLOAT* pf, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetFloatArray");
        // The values are logged before the null check below, so a null array is logged as zero
        // values.
        call.obj(this).obj(device).str(name_of(h)).floats(pf, pf ? count : 0);
        if (HRESULT hr = injected("ID3DXConstantTable::SetFloatArray"); FAILED(hr)) return call.ret(hr);
        if (!pf && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_floats(device, h, pf, count));
    }
    HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXVECTOR4* v) override {
        journal::Call call("ID3DXConstantTable::SetVector");
        call.obj(this).obj(device).str(name_of(h));
        // Logging comes before the argument check, so the pointer has to be tested here as well.
        if (v) call.floats(&v->x, 4);
        if (HRESULT hr = injected("ID3DXConstantTable::SetVector"); FAILED(hr)) return call.ret(hr);
        if (!v) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_vectors(device, h, v, 1));
    }
    HRESULT SetVectorArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXVECTOR4* v, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetVectorArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (HRESULT hr = injected("ID3DXConstantTable::SetVectorArray"); FAILED(hr)) return call.ret(hr);
        if (!v && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_vectors(device, h, v, count));
    }
    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m) override {
        journal::Call call("ID3DXConstantTable::SetMatrix");
        call.obj(this).obj(device).str(name_of(h));
        if (m) call.floats(&m->_11, 16);
        if (HRESULT hr = injected("ID3DXConstantTable::SetMatrix"); FAILED(hr)) return call.ret(hr);
        if (!m) return call.ret(D3DERR_INVALIDCALL);
        // A single matrix is passed as a list of one pointer. On an array constant it sets element
        // 0 and leaves the others as they are.
        return call.ret(set_matrices(device, h, &m, 1, false, false));
    }
    HRESULT SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (HRESULT hr = injected("ID3DXConstantTable::SetMatrixArray"); FAILED(hr)) return call.ret(hr);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        // set_matrices() takes pointers, so that consecutive matrices and the pointer arrays of
        // SetMatrixPointerArray share one path; the matrices themselves are not copied.
        std::vector<const D3DXMATRIX*> list;
        for (UINT i = 0; i < count; ++i) list.push_back(m + i);
        return call.ret(set_matrices(device, h, list.data(), count, false, true));
    }
    HRESULT SetMatrixPointerArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX** m, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixPointerArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (HRESULT hr = injected("ID3DXConstantTable::SetMatrixPointerArray"); FAILED(hr)) return call.ret(hr);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_matrices(device, h, m, count, false, true));
    }
    HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m) override {
        journal::Call call("ID3DXConstantTable::SetMatrixTranspose");
        call.obj(this).obj(device).str(name_of(h));
        if (m) call.floats(&m->_11, 16);
        if (HRESULT hr = injected("ID3DXConstantTable::SetMatrixTranspose"); FAILED(hr)) return call.ret(hr);
        if (!m) return call.ret(D3DERR_INVALIDCALL);
        // Differs from SetMatrix in the transpose flag alone, which swaps the indices as the
        // values are read.
        return call.ret(set_matrices(device, h, &m, 1, true, false));
    }
    HRESULT SetMatrixTransposeArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixTransposeArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (HRESULT hr = injected("ID3DXConstantTable::SetMatrixTransposeArray"); FAILED(hr)) return call.ret(hr);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        std::vector<const D3DXMATRIX*> list;
        for (UINT i = 0; i < count; ++i) list.push_back(m + i);
        return call.ret(set_matrices(device, h, list.data(), count, true, true));
    }
    HRESULT SetMatrixTransposePointerArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX** m,
                                           UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixTransposePointerArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (HRESULT hr = injected("ID3DXConstantTable::SetMatrixTransposePointerArray"); FAILED(hr)) return call.ret(hr);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_matrices(device, h, m, count, true, true));
    }

private:
    // Must not be resized after construction: the nodes' defaults and the pointer given out by
    // GetBufferPointer aim into it.
    std::vector<unsigned char> raw_;
    std::string creator_;
    DWORD version_;
    // Chooses between the device's vertex and pixel shader setters; the two have separate
    // registers.
    bool vertex_;
    // Owns all nodes of the tree. The vector grows while build() recurses, and holding pointers
    // keeps the nodes, and with them the handles, at their addresses.
    std::vector<std::unique_ptr<Node>> nodes_;
    // Keys are compared as addresses, not as text, so an array and its elements have different
    // handles although they share one name.
    std::map<const void*, Node*> handles_;  // by the address of the node's name
    std::vector<Node*> top_;

    // A lookup's line ends in "-> NULL" when nothing was found.
    D3DXHANDLE done(journal::Call& call, Node* n) {
        // A handle is the constant's name, so the line shows it.
        return call.ret_str(n ? n->name.c_str() : nullptr);
    }

    // `defaults` holds `default_registers` registers of default values from `index` on.
    Node* build(const std::string& name, const sm2::TypeInfo& t, D3DXREGISTER_SET set, unsigned index,
                unsigned count, const float* defaults, unsigned default_registers) {
        nodes_.push_back(std::make_unique<Node>());
        Node* n = nodes_.back().get();
        n->name = name;
        // Registered once the name has its final storage; assigning to the name later could move
        // the characters and leave a stale key.
        handles_.emplace(n->name.c_str(), n);
        D3DXCONSTANT_DESC& d = n->desc;
        d.Name = n->name.c_str();
        d.RegisterSet = set;
        d.RegisterIndex = index;
        d.RegisterCount = count;
        d.Class = static_cast<D3DXPARAMETER_CLASS>(t.cls);
        d.Type = static_cast<D3DXPARAMETER_TYPE>(t.type);
        d.Rows = t.rows;
        d.Columns = t.columns;
        // An element count of 0 in the type information is reported as 1.
        d.Elements = t.elements ? t.elements : 1;
        d.StructMembers = static_cast<UINT>(t.members.size());
        d.Bytes = 4 * t.rows * t.columns * d.Elements;
        // Without defaults DefaultValue keeps the null that desc{} gave it.
        if (defaults && default_registers) {
            n->defaults = defaults;
            n->default_registers = default_registers;
            d.DefaultValue = defaults;
        }
        // The defaults of a part of the constant, `skip` registers in.
        auto part = [&](unsigned skip) { return skip < default_registers ? defaults + 4 * skip : nullptr; };
        // Unsigned, so the test also prevents wrapping below zero. With three registers of
        // defaults, a part one register in has 2 left; a part three registers in has 0 and a null
        // pointer.
        auto left = [&](unsigned skip) { return skip < default_registers ? default_registers - skip : 0u; };
        // The elements are built from the same type with a count of 1, which ends the recursion
        // for arrays.
        sm2::TypeInfo one = t;
        one.elements = 1;
        unsigned per = register_count(one);
        if (d.Elements > 1) {
            for (unsigned e = 0; e < d.Elements; ++e) {
                unsigned start = index + e * per;
                // The shader may have been given fewer registers than the type declares. For
                // float4 c[5] at register 10 with a count of 3, elements 0 to 2 get registers 10
                // to 12 and elements 3 and 4 get a count of 0. They still exist as nodes, and
                // fill() skips their values.
                unsigned used = start >= index + count ? 0 : std::min(per, index + count - start);
                Node* el = build(name, one, set, start, set == D3DXRS_SAMPLER ? 1 : used, part(e * per),
                                 left(e * per));
                n->elements.push_back(el);
            }
        } else if (t.cls == sm2::ParamClass::Struct) {
            // Members follow each other at their declared sizes. For a struct of a float4x4 and a
            // float3 at register 8 with a count of 5, the matrix gets 8 to 11 and the vector 12.
            unsigned at = index;
            for (const sm2::StructMember& m : t.members) {
                unsigned regs = register_count(m.type);
                unsigned used = at >= index + count ? 0 : std::min(regs, index + count - at);
                n->members.push_back(build(m.name, m.type, set, at, used, part(at - index), left(at - index)));
                at += regs;
            }
        }
        return n;
    }

    const char* name_of(D3DXHANDLE h) const {
        // A handle is a pointer to a zero-ended name in either of its forms, so it can be logged
        // without a lookup.
        return h ? h : nullptr;
    }

    Node* node(D3DXHANDLE h) {
        if (!h) return nullptr;
        // The address is tried first, which costs no string comparison. If it is unknown, h is
        // read as text, so it must point to a zero-ended string.
        if (auto found = handles_.find(h); found != handles_.end()) return found->second;
        return by_path(top_, h);
    }

    // "name", "name.member", "name[2]" and their combinations. Views, not strings: a
    // program looks constants up by name in every frame, and that must not allocate.
    Node* by_path(const std::vector<Node*>& level, std::string_view path) {
        // Splits off the first part of the path. For "lights[2].color" the cut is at 6 and the
        // head is "lights".
        size_t cut = path.find_first_of(".[");
        std::string_view head = path.substr(0, cut);
        Node* n = nullptr;
        for (Node* c : level) {
            std::string_view base = c->name;
            // A node's name is compared from its last dot on, so a node named "light.color" would
            // match "color". The first match in the level wins.
            if (size_t dot = base.rfind('.'); dot != std::string_view::npos) base.remove_prefix(dot + 1);
            if (base == head) {
                n = c;
                break;
            }
        }
        if (!n || cut == std::string_view::npos) return n;
        // What follows the dot is looked up among the members; an array has none, so a member of
        // an array element needs its index in the path.
        if (path[cut] == '.') return by_path(n->members, path.substr(cut + 1));
        size_t close = path.find(']', cut);
        if (close == std::string_view::npos) return nullptr;
        unsigned i = 0;
        // In "lights[2].color" the bracket closes at 8 and i becomes 2. Reading stops at the first
        // character that is no digit.
        for (size_t k = cut + 1; k < close && path[k] >= '0' && path[k] <= '9'; ++k) i = i * 10 + (path[k] - '0');
        // "c[0]" of a constant that is no array is the constant itself, as in D3DX.
        Node* e;
        if (n->elements.empty()) {
            if (i != 0) return nullptr;
            e = n;
        } else {
            if (i >= n->elements.size()) return nullptr;
            e = n->elements[i];
        }
        // Ends here for "lights[2]". After the bracket just a dot may follow, and the rest of the
        // path, "color", is looked up in the element; anything else finds nothing.
        if (close + 1 >= path.size()) return e;
        if (path[close + 1] == '.') return by_path(e->members, path.substr(close + 2));
        return nullptr;
    }

    // Writes `count` registers of four floats to the register set given: int registers take
    // the values cut to whole numbers, a bool register its first component as TRUE or FALSE.
    void write_registers(IDirect3DDevice9* device, D3DXREGISTER_SET set, UINT reg, const float* data, UINT count) {
        if (count == 0) return;
        journal::Quiet quiet;
        if (set == D3DXRS_FLOAT4) {
            if (vertex_) device->SetVertexShaderConstantF(reg, data, count);
            else device->SetPixelShaderConstantF(reg, data, count);
            return;
        }
        if (set == D3DXRS_INT4) {
            // Room for 16 registers of four ints, so the usual small writes need no allocation;
            // larger counts move to the heap vector.
            int local[4 * 16];
            std::vector<int> heap;
            int* iv = local;
            if (count > 16) {
                heap.resize(count * 4);
                iv = heap.data();
            }
            // as_type() turns NaN into 0 first, because casting NaN to int is undefined.
            for (UINT i = 0; i < count * 4; ++i) iv[i] = static_cast<int>(as_type(D3DXPT_INT, data[i]));
            if (vertex_) device->SetVertexShaderConstantI(reg, iv, count);
            else device->SetPixelShaderConstantI(reg, iv, count);
            return;
        }
        if (set == D3DXRS_BOOL) {
            BOOL local[16];
            // BOOL is an int type, so this is an ordinary vector with contiguous data, unlike
            // std::vector<bool>.
            std::vector<BOOL> heap;
            BOOL* bv = local;
            if (count > 16) {
                heap.resize(count);
                bv = heap.data();
            }
            // The data comes at four floats a register, while the device takes one BOOL for each,
            // so the step is 4.
            for (UINT i = 0; i < count; ++i) bv[i] = data[4 * i] != 0.0f;
            if (vertex_) device->SetVertexShaderConstantB(reg, bv, count);
            else device->SetPixelShaderConstantB(reg, bv, count);
        }
    }

    // Writes `count` logical values (matrices row by row, arrays element by element, structs
    // member by member) into the registers of n; values past the constant's size are not
    // used. `vectors` takes the values four at a time, one group per element, as
    // SetVector(Array) passes them: an element uses as many of the four as it has columns.
    HRESULT set_logical(IDirect3DDevice9* device, Node* n, const float* v, UINT count, bool vectors) {
        const D3DXCONSTANT_DESC& d = n->desc;
        // Samplers and objects hold no numbers, so each Set call that ends here fails for them.
        if (d.RegisterSet == D3DXRS_SAMPLER || d.Class == D3DXPC_OBJECT) return D3DERR_INVALIDCALL;
        UINT used = 0;
        if (!n->elements.empty()) {
            for (Node* e : n->elements) {
                // Elements for which no values are left keep what the device has: eight floats set
                // on float4 c[3] write elements 0 and 1 and leave element 2 alone.
                if (used >= count) break;
                // fill() returns the values consumed even for an element without registers, which
                // keeps the next element aligned with its values.
                used += fill(device, e, v + used, count - used, vectors);
            }
            return S_OK;
        }
        fill(device, n, v, count, vectors);
        return S_OK;
    }

    // One element: returns how many values it took.
    UINT fill(IDirect3DDevice9* device, Node* n, const float* v, UINT count, bool vectors) {
        const D3DXCONSTANT_DESC& d = n->desc;
        // Members take their values one after the other from the same list, without padding, and
        // the sum goes back to the caller so that an array of structs can go on from there.
        if (d.Class == D3DXPC_STRUCT) {
            UINT used = 0;
            for (Node* m : n->members) {
                if (used >= count) break;
                if (!m->elements.empty()) {
                    for (Node* e : m->elements) used += fill(device, e, v + used, count - used, vectors);
                } else {
                    used += fill(device, m, v + used, count - used, vectors);
                }
            }
            return used;
        }
        UINT rows = d.Rows, cols = d.Columns;
        // Values this element consumes, which may be more than it uses. A float3 set from vectors
        // takes 4 and uses 3, so the next element starts at the next vector; set from plain floats
        // it takes 3.
        UINT take = vectors ? 4 * (d.Class == D3DXPC_MATRIX_COLUMNS ? cols : rows) : rows * cols;
        take = std::min(take, count);
        UINT regs = d.RegisterCount;
        // The shader uses no register of this element. Its values are still reported as taken, so
        // those that follow land where they belong.
        if (regs == 0) return take;
        // Registers of one element go through a buffer on the stack when they fit, so
        // that setting a constant in a frame allocates nothing.
        float local[4 * 16];
        std::vector<float> heap;
        float* out = local;
        if (regs <= 16) {
            // Registers are written whole, so components that get no value, such as w of a float3,
            // must be zero and not stack garbage.
            std::fill(local, local + regs * 4, 0.0f);
        } else {
            heap.assign(regs * 4, 0.0f);
            out = heap.data();
        }
        // Float constants, nearly all of them, take the values as they are.
        const bool exact = d.Type == D3DXPT_FLOAT;
        // The distance between rows in the caller's values: vectors come four wide whatever the
        // constant's width.
        const UINT stride = vectors ? 4 : cols;
        // Taken when all values and all column registers are present, so the copy needs no test
        // for each value. In a float3x3, v[5] is row 1, column 2 and lands in out[9], which is y
        // of the third register.
        if (d.Class == D3DXPC_MATRIX_COLUMNS && exact && !vectors && take == rows * cols && regs >= cols) {
            // A whole matrix in its column registers, as shaders take them by default.
            for (UINT c = 0; c < cols; ++c)
                for (UINT r = 0; r < rows; ++r) out[c * 4 + r] = v[r * cols + c];
        } else if (d.Class == D3DXPC_MATRIX_ROWS || d.Class == D3DXPC_MATRIX_COLUMNS) {
            const bool by_columns = d.Class == D3DXPC_MATRIX_COLUMNS;
            for (UINT r = 0; r < rows; ++r)
                for (UINT c = 0; c < cols; ++c) {
                    const UINT i = r * stride + c, reg = by_columns ? c : r;
                    // The first test stops at the end of the caller's values, the second drops
                    // columns or rows the shader was given no register for, as when a float4x4 has
                    // just three. Row matrices put r in the register and c in the component,
                    // column matrices the other way round.
                    if (i < take && reg < regs) out[reg * 4 + (by_columns ? r : c)] = exact ? v[i] : as_type(d.Type, v[i]);
                }
        } else {
            // A vector of bools or ints in their own registers takes one register a
            // component; in float registers it is one register.
            const bool per_component = d.RegisterSet == D3DXRS_BOOL;
            // Just the bool register set spreads components over registers; an int vector in an
            // int register fills that register's x to w.
            for (UINT r = 0; r < rows; ++r)
                for (UINT c = 0; c < cols; ++c) {
                    const UINT i = r * stride + c, reg = per_component ? c : 0;
                    // A bool3 in bool registers fills out[0], out[4] and out[8], the first
                    // components that write_registers() then reads.
                    if (i < take && reg < regs) out[reg * 4 + (per_component ? 0 : c)] = exact ? v[i] : as_type(d.Type, v[i]);
                }
        }
        // One write covers all registers of the element, so the device call is made once for a
        // whole matrix.
        write_registers(device, d.RegisterSet, d.RegisterIndex, out, regs);
        return take;
    }

    HRESULT set_floats(IDirect3DDevice9* device, D3DXHANDLE h, const float* v, UINT count) {
        Node* n = node(h);
        if (!device || !n) return D3DERR_INVALIDCALL;
        // No null check on v is needed here, as the public calls have refused a null array with a
        // nonzero count.
        return set_logical(device, n, v, count, false);
    }

    HRESULT set_vectors(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) {
        Node* n = node(h);
        if (!device || !n) return D3DERR_INVALIDCALL;
        // Vectors cannot be set on a matrix constant, nor on an array of them, since an array's
        // node has the class of its elements.
        if (n->desc.Class == D3DXPC_MATRIX_ROWS || n->desc.Class == D3DXPC_MATRIX_COLUMNS) return D3DERR_INVALIDCALL;
        // D3DXVECTOR4 is four floats in a row, so the vectors are read as one list of count * 4
        // values.
        return set_logical(device, n, &v->x, count * 4, true);
    }

    HRESULT set_matrices(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* const* m, UINT count,
                         bool transpose, bool array) {
        Node* n = node(h);
        if (!device || !n) return D3DERR_INVALIDCALL;
        const D3DXCONSTANT_DESC& d = n->desc;
        // A struct is refused as well, even when its members are matrices; those have to be set
        // through their own handles.
        if (d.Class != D3DXPC_MATRIX_ROWS && d.Class != D3DXPC_MATRIX_COLUMNS) return D3DERR_INVALIDCALL;
        Node* const single[1] = {n};
        // A plain matrix is treated as a list of one, so the loop below serves both cases.
        Node* const* targets = n->elements.empty() ? single : n->elements.data();
        const size_t target_count = n->elements.empty() ? 1 : n->elements.size();
        if (!array) count = 1;
        // Surplus matrices are ignored, and elements beyond the last matrix passed keep their
        // registers.
        for (UINT i = 0; i < count && i < target_count; ++i) {
            Node* t = targets[i];
            float logical[16];
            // The logical matrix of rows x columns, taken from the top-left of the 4x4 passed.
            UINT k = 0;
            // Packs the used corner without gaps: for a float3x3, k ends at 9 and logical[3] is
            // m[1][0], or m[0][1] when transposing. The buffer has 16 places, so this relies on
            // Rows and Columns of 4 at most.
            for (UINT r = 0; r < t->desc.Rows; ++r)
                for (UINT c = 0; c < t->desc.Columns; ++c) logical[k++] = transpose ? m[i]->m[c][r] : m[i]->m[r][c];
            fill(device, t, logical, k, false);
        }
        return S_OK;
    }
};

}  // namespace

// Clears *out first, so the caller gets null with each error returned. Code that cannot be
// measured, has no constant table or has one that cannot be read is reported as
// D3DXERR_INVALIDDATA.
HRESULT new_constant_table(const DWORD* code, ID3DXConstantTable** out) {
    *out = nullptr;
    size_t size = sm2::stream_size(reinterpret_cast<const uint32_t*>(code), 1u << 24);
    if (size == 0) return D3DXERR_INVALIDDATA;
    const uint32_t* data;
    size_t bytes;
    // The table is looked for within the size just measured, so finding the end of the code has to
    // come first.
    if (!sm2::find_constant_table(reinterpret_cast<const uint32_t*>(code), size, &data, &bytes)) return D3DXERR_INVALIDDATA;
    sm2::ConstantTable table;
    std::string why;
    if (!sm2::read_constant_table(data, bytes, &table, &why)) return D3DXERR_INVALIDDATA;
    // The upper half of the first token tells the shader's kind: vs_2_0 starts with 0xFFFE0200,
    // ps_2_0 with 0xFFFF0200.
    bool vertex = (code[0] & 0xFFFF0000u) == 0xFFFE0000u;
    ConstantTable* t = new (std::nothrow) ConstantTable(data, bytes, table, vertex);
    if (!t) return E_OUTOFMEMORY;
    journal::new_object(static_cast<ID3DXConstantTable*>(t));
    *out = t;
    return S_OK;
}

}  // namespace d3dx9

extern "C" HRESULT WINAPI D3DXGetShaderConstantTable(CONST DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable) {
    journal::Call call("D3DXGetShaderConstantTable");
    HRESULT hr;
    if (journal::inject("D3DXGetShaderConstantTable", &hr)) return call.ret(hr);
    if (!pFunction || !ppConstantTable) return call.ret(D3DERR_INVALIDCALL);
    hr = d3dx9::new_constant_table(pFunction, ppConstantTable);
    // On failure there is no object to log.
    if (SUCCEEDED(hr)) call.obj(*ppConstantTable);
    return call.ret(hr);
}
