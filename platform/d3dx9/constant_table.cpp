// ID3DXConstantTable: a shader's 'CTAB' block read into a tree of constants (members and
// array elements are nodes of their own), and the Set calls that turn logical values into
// register writes on the device.
//
// A handle is the address of a node's name, so it reads as that name in a debugger. Any
// handle argument that is not one of this table's nodes is taken as a name, as D3DX does.
#include <algorithm>
#include <cstdlib>
#include <cstring>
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

struct Node {
    std::string name;
    D3DXCONSTANT_DESC desc{};
    std::vector<Node*> members;
    std::vector<Node*> elements;
    std::vector<float> defaults;  // register layout, four floats per register
};

unsigned register_count(const sm2::TypeInfo& t) {
    unsigned per;
    switch (t.cls) {
    case sm2::ParamClass::MatrixColumns: per = t.columns; break;
    case sm2::ParamClass::MatrixRows: per = t.rows; break;
    case sm2::ParamClass::Struct: {
        per = 0;
        for (const sm2::StructMember& m : t.members) per += register_count(m.type);
        break;
    }
    default: per = 1; break;
    }
    return per * (t.elements ? t.elements : 1);
}

class ConstantTable final : public Unknown<ID3DXConstantTable> {
public:
    ConstantTable(const uint32_t* data, size_t bytes, const sm2::ConstantTable& table, bool vertex)
        : Unknown({"ID3DXConstantTable::QueryInterface", "ID3DXConstantTable::AddRef", "ID3DXConstantTable::Release"},
                  IID_ID3DXConstantTable),
          raw_(reinterpret_cast<const unsigned char*>(data), reinterpret_cast<const unsigned char*>(data) + bytes),
          creator_(table.creator), version_(table.version), vertex_(vertex) {
        for (const sm2::ConstantInfo& c : table.constants) {
            unsigned index = c.index;
            Node* n = build(c.name, c.type, static_cast<D3DXREGISTER_SET>(c.set), index, c.count);
            if (!c.default_value.empty()) {
                n->defaults.resize(c.default_value.size());
                std::memcpy(n->defaults.data(), c.default_value.data(), c.default_value.size() * 4);
                n->desc.DefaultValue = n->defaults.data();
            }
            top_.push_back(n);
        }
    }

    LPVOID GetBufferPointer() override {
        journal::Call call("ID3DXConstantTable::GetBufferPointer");
        call.obj(this).done();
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
        if (!desc) return call.ret(D3DERR_INVALIDCALL);
        desc->Creator = creator_.c_str();
        desc->Version = version_;
        desc->Constants = static_cast<UINT>(top_.size());
        return call.ret(S_OK);
    }

    HRESULT GetConstantDesc(D3DXHANDLE h, D3DXCONSTANT_DESC* desc, UINT* count) override {
        journal::Call call("ID3DXConstantTable::GetConstantDesc");
        call.obj(this);
        Node* n = node(h);
        call.str(n ? n->name.c_str() : h);
        if (!n) return call.ret(D3DERR_INVALIDCALL);
        if (desc) {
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
        UINT index = n && n->desc.RegisterSet == D3DXRS_SAMPLER ? n->desc.RegisterIndex : static_cast<UINT>(-1);
        return static_cast<UINT>(call.ret_value(index));
    }

    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override {
        journal::Call call("ID3DXConstantTable::GetConstant");
        call.obj(this).str(parent ? name_of(parent) : nullptr).arg(index);
        const std::vector<Node*>* list = &top_;
        if (parent) {
            Node* p = node(parent);
            if (!p) return done(call, nullptr);
            list = &p->members;
        }
        return done(call, index < list->size() ? (*list)[index] : nullptr);
    }

    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, LPCSTR name) override {
        journal::Call call("ID3DXConstantTable::GetConstantByName");
        call.obj(this).str(parent ? name_of(parent) : nullptr).str(name);
        if (!name) return done(call, nullptr);
        if (parent) {
            Node* p = node(parent);
            return done(call, p ? by_path(p->members, name) : nullptr);
        }
        return done(call, by_path(top_, name));
    }

    D3DXHANDLE GetConstantElement(D3DXHANDLE h, UINT index) override {
        journal::Call call("ID3DXConstantTable::GetConstantElement");
        call.obj(this).str(h ? name_of(h) : nullptr).arg(index);
        Node* n = node(h);
        if (!n) return done(call, nullptr);
        if (n->elements.empty()) return done(call, index == 0 ? n : nullptr);
        return done(call, index < n->elements.size() ? n->elements[index] : nullptr);
    }

    HRESULT SetDefaults(IDirect3DDevice9* device) override {
        journal::Call call("ID3DXConstantTable::SetDefaults");
        call.obj(this).obj(device);
        HRESULT hr;
        if (journal::inject("ID3DXConstantTable::SetDefaults", &hr)) return call.ret(hr);
        if (!device) return call.ret(D3DERR_INVALIDCALL);
        for (Node* n : top_) {
            if (n->defaults.empty() || n->desc.RegisterSet != D3DXRS_FLOAT4) continue;
            UINT count = std::min<UINT>(n->desc.RegisterCount, static_cast<UINT>(n->defaults.size() / 4));
            write_f(device, n->desc.RegisterIndex, n->defaults.data(), count);
        }
        return call.ret(S_OK);
    }

    HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE h, LPCVOID data, UINT bytes) override {
        journal::Call call("ID3DXConstantTable::SetValue");
        call.obj(this).obj(device).str(name_of(h)).arg(bytes);
        Node* n = node(h);
        if (!device || !n || (!data && bytes)) return call.ret(D3DERR_INVALIDCALL);
        if (n->desc.Type == D3DXPT_FLOAT || n->desc.Class == D3DXPC_STRUCT) {
            return call.ret(set_logical(device, n, static_cast<const float*>(data), bytes / 4, false));
        }
        if (n->desc.Type == D3DXPT_INT || n->desc.Type == D3DXPT_BOOL) {
            std::vector<float> f(bytes / 4);
            const INT* v = static_cast<const INT*>(data);
            for (size_t i = 0; i < f.size(); ++i) f[i] = n->desc.Type == D3DXPT_BOOL ? (v[i] ? 1.0f : 0.0f) : float(v[i]);
            return call.ret(set_logical(device, n, f.data(), static_cast<UINT>(f.size()), false));
        }
        return call.ret(D3DERR_INVALIDCALL);
    }

    HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE h, BOOL b) override {
        journal::Call call("ID3DXConstantTable::SetBool");
        call.obj(this).obj(device).str(name_of(h)).arg(static_cast<int>(b));
        float f = b ? 1.0f : 0.0f;
        return call.ret(set_floats(device, h, &f, 1));
    }
    HRESULT SetBoolArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST BOOL* pb, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetBoolArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (!pb && count) return call.ret(D3DERR_INVALIDCALL);
        std::vector<float> f(count);
        for (UINT i = 0; i < count; ++i) f[i] = pb[i] ? 1.0f : 0.0f;
        return call.ret(set_floats(device, h, f.data(), count));
    }
    HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE h, INT v) override {
        journal::Call call("ID3DXConstantTable::SetInt");
        call.obj(this).obj(device).str(name_of(h)).arg(v);
        float f = static_cast<float>(v);
        return call.ret(set_floats(device, h, &f, 1));
    }
    HRESULT SetIntArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST INT* pn, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetIntArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (!pn && count) return call.ret(D3DERR_INVALIDCALL);
        std::vector<float> f(count);
        for (UINT i = 0; i < count; ++i) f[i] = static_cast<float>(pn[i]);
        return call.ret(set_floats(device, h, f.data(), count));
    }
    HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE h, FLOAT f) override {
        journal::Call call("ID3DXConstantTable::SetFloat");
        call.obj(this).obj(device).str(name_of(h)).arg(f);
        return call.ret(set_floats(device, h, &f, 1));
    }
    HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST FLOAT* pf, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetFloatArray");
        call.obj(this).obj(device).str(name_of(h)).floats(pf, pf ? count : 0);
        if (!pf && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_floats(device, h, pf, count));
    }
    HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXVECTOR4* v) override {
        journal::Call call("ID3DXConstantTable::SetVector");
        call.obj(this).obj(device).str(name_of(h));
        if (v) call.floats(&v->x, 4);
        if (!v) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_vectors(device, h, v, 1));
    }
    HRESULT SetVectorArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXVECTOR4* v, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetVectorArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (!v && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_vectors(device, h, v, count));
    }
    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m) override {
        journal::Call call("ID3DXConstantTable::SetMatrix");
        call.obj(this).obj(device).str(name_of(h));
        if (m) call.floats(&m->_11, 16);
        if (!m) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_matrices(device, h, &m, 1, false, false));
    }
    HRESULT SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        std::vector<const D3DXMATRIX*> list;
        for (UINT i = 0; i < count; ++i) list.push_back(m + i);
        return call.ret(set_matrices(device, h, list.data(), count, false, true));
    }
    HRESULT SetMatrixPointerArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX** m, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixPointerArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_matrices(device, h, m, count, false, true));
    }
    HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m) override {
        journal::Call call("ID3DXConstantTable::SetMatrixTranspose");
        call.obj(this).obj(device).str(name_of(h));
        if (m) call.floats(&m->_11, 16);
        if (!m) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_matrices(device, h, &m, 1, true, false));
    }
    HRESULT SetMatrixTransposeArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixTransposeArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        std::vector<const D3DXMATRIX*> list;
        for (UINT i = 0; i < count; ++i) list.push_back(m + i);
        return call.ret(set_matrices(device, h, list.data(), count, true, true));
    }
    HRESULT SetMatrixTransposePointerArray(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX** m,
                                           UINT count) override {
        journal::Call call("ID3DXConstantTable::SetMatrixTransposePointerArray");
        call.obj(this).obj(device).str(name_of(h)).arg(count);
        if (!m && count) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_matrices(device, h, m, count, true, true));
    }

private:
    std::vector<unsigned char> raw_;
    std::string creator_;
    DWORD version_;
    bool vertex_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::set<const void*> handles_;
    std::vector<Node*> top_;

    // A lookup's line ends in "-> NULL" when nothing was found.
    D3DXHANDLE done(journal::Call& call, Node* n) {
        // A handle is the constant's name, so the line shows it.
        return call.ret_str(n ? n->name.c_str() : nullptr);
    }

    Node* build(const std::string& name, const sm2::TypeInfo& t, D3DXREGISTER_SET set, unsigned index,
                unsigned count) {
        nodes_.push_back(std::make_unique<Node>());
        Node* n = nodes_.back().get();
        n->name = name;
        handles_.insert(n->name.c_str());
        D3DXCONSTANT_DESC& d = n->desc;
        d.Name = n->name.c_str();
        d.RegisterSet = set;
        d.RegisterIndex = index;
        d.RegisterCount = count;
        d.Class = static_cast<D3DXPARAMETER_CLASS>(t.cls);
        d.Type = static_cast<D3DXPARAMETER_TYPE>(t.type);
        d.Rows = t.rows;
        d.Columns = t.columns;
        d.Elements = t.elements ? t.elements : 1;
        d.StructMembers = static_cast<UINT>(t.members.size());
        d.Bytes = 4 * t.rows * t.columns * d.Elements;
        sm2::TypeInfo one = t;
        one.elements = 1;
        unsigned per = register_count(one);
        if (d.Elements > 1) {
            for (unsigned e = 0; e < d.Elements; ++e) {
                unsigned start = index + e * per;
                unsigned used = start >= index + count ? 0 : std::min(per, index + count - start);
                Node* el = build(name + "[" + std::to_string(e) + "]", one, set, start, set == D3DXRS_SAMPLER ? 1 : used);
                n->elements.push_back(el);
            }
        } else if (t.cls == sm2::ParamClass::Struct) {
            unsigned at = index;
            for (const sm2::StructMember& m : t.members) {
                unsigned regs = register_count(m.type);
                unsigned used = at >= index + count ? 0 : std::min(regs, index + count - at);
                n->members.push_back(build(m.name, m.type, set, at, used));
                at += regs;
            }
        }
        return n;
    }

    const char* name_of(D3DXHANDLE h) const {
        return h ? h : nullptr;
    }

    Node* node(D3DXHANDLE h) {
        if (!h) return nullptr;
        if (handles_.count(h))
            for (auto& n : nodes_)
                if (n->name.c_str() == h) return n.get();
        return by_path(top_, h);
    }

    // "name", "name.member", "name[2]" and their combinations. Views, not strings: a
    // program looks constants up by name in every frame, and that must not allocate.
    Node* by_path(const std::vector<Node*>& level, std::string_view path) {
        size_t cut = path.find_first_of(".[");
        std::string_view head = path.substr(0, cut);
        Node* n = nullptr;
        for (Node* c : level) {
            std::string_view base = c->name;
            if (size_t dot = base.rfind('.'); dot != std::string_view::npos) base.remove_prefix(dot + 1);
            if (base == head) {
                n = c;
                break;
            }
        }
        if (!n || cut == std::string_view::npos) return n;
        if (path[cut] == '.') return by_path(n->members, path.substr(cut + 1));
        size_t close = path.find(']', cut);
        if (close == std::string_view::npos) return nullptr;
        unsigned i = 0;
        for (size_t k = cut + 1; k < close && path[k] >= '0' && path[k] <= '9'; ++k) i = i * 10 + (path[k] - '0');
        if (i >= n->elements.size()) return nullptr;
        Node* e = n->elements[i];
        if (close + 1 >= path.size()) return e;
        if (path[close + 1] == '.') return by_path(e->members, path.substr(close + 2));
        return nullptr;
    }

    void write_f(IDirect3DDevice9* device, UINT reg, const float* data, UINT count) {
        if (count == 0) return;
        if (vertex_) device->SetVertexShaderConstantF(reg, data, count);
        else device->SetPixelShaderConstantF(reg, data, count);
    }

    // Writes `count` logical values (matrices row by row, arrays element by element, structs
    // member by member) into the registers of n. `vectors` lays each value of a float
    // array out as a whole register, as SetVectorArray does.
    HRESULT set_logical(IDirect3DDevice9* device, Node* n, const float* v, UINT count, bool vectors) {
        const D3DXCONSTANT_DESC& d = n->desc;
        if (d.RegisterSet == D3DXRS_SAMPLER || d.Class == D3DXPC_OBJECT) return D3DERR_INVALIDCALL;
        if (d.RegisterSet != D3DXRS_FLOAT4) return write_int_or_bool(device, n, v, count);
        UINT used = 0;
        if (!n->elements.empty()) {
            for (Node* e : n->elements) {
                if (used >= count) break;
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
        UINT take = vectors ? 4 * (d.Class == D3DXPC_MATRIX_COLUMNS ? cols : rows) : rows * cols;
        take = std::min(take, count);
        UINT regs = d.RegisterCount;
        if (regs == 0) return take;
        if (regs == 1 && (d.Class == D3DXPC_SCALAR || d.Class == D3DXPC_VECTOR)) {
            // The usual case, set every frame: the values in order, the rest of the register 0.
            float one[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (UINT c = 0; c < take && c < 4; ++c) one[c] = v[c];
            write_f(device, d.RegisterIndex, one, 1);
            return take;
        }
        // Registers of one element go through a buffer on the stack when they fit, so
        // that setting a constant in a frame allocates nothing.
        float local[4 * 16];
        std::vector<float> heap;
        float* out = local;
        if (regs <= 16) {
            std::fill(local, local + regs * 4, 0.0f);
        } else {
            heap.assign(regs * 4, 0.0f);
            out = heap.data();
        }
        for (UINT r = 0; r < rows; ++r)
            for (UINT c = 0; c < cols; ++c) {
                UINT i = vectors ? r * 4 + c : r * cols + c;
                if (i >= take) continue;
                UINT reg, comp;
                if (d.Class == D3DXPC_MATRIX_COLUMNS) {
                    reg = c;
                    comp = r;
                } else if (d.Class == D3DXPC_MATRIX_ROWS) {
                    reg = r;
                    comp = c;
                } else {
                    reg = 0;
                    comp = c;
                }
                if (reg < regs) out[reg * 4 + comp] = v[i];
            }
        if (vectors && d.Class != D3DXPC_MATRIX_COLUMNS && d.Class != D3DXPC_MATRIX_ROWS)
            for (UINT c = cols; c < 4 && c < take; ++c) out[c] = v[c];
        write_f(device, d.RegisterIndex, out, regs);
        return take;
    }

    HRESULT write_int_or_bool(IDirect3DDevice9* device, Node* n, const float* v, UINT count) {
        const D3DXCONSTANT_DESC& d = n->desc;
        if (d.RegisterSet == D3DXRS_BOOL) {
            std::vector<BOOL> b(d.RegisterCount, FALSE);
            for (UINT i = 0; i < b.size() && i < count; ++i) b[i] = v[i] != 0;
            if (b.empty()) return S_OK;
            if (vertex_) device->SetVertexShaderConstantB(d.RegisterIndex, b.data(), static_cast<UINT>(b.size()));
            else device->SetPixelShaderConstantB(d.RegisterIndex, b.data(), static_cast<UINT>(b.size()));
            return S_OK;
        }
        std::vector<int> iv(d.RegisterCount * 4, 0);
        for (UINT i = 0; i < iv.size() && i < count; ++i) iv[i] = static_cast<int>(v[i]);
        if (iv.empty()) return S_OK;
        if (vertex_) device->SetVertexShaderConstantI(d.RegisterIndex, iv.data(), d.RegisterCount);
        else device->SetPixelShaderConstantI(d.RegisterIndex, iv.data(), d.RegisterCount);
        return S_OK;
    }

    HRESULT set_floats(IDirect3DDevice9* device, D3DXHANDLE h, const float* v, UINT count) {
        Node* n = node(h);
        if (!device || !n) return D3DERR_INVALIDCALL;
        return set_logical(device, n, v, count, false);
    }

    HRESULT set_vectors(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) {
        Node* n = node(h);
        if (!device || !n) return D3DERR_INVALIDCALL;
        if (n->desc.Class == D3DXPC_MATRIX_ROWS || n->desc.Class == D3DXPC_MATRIX_COLUMNS) return D3DERR_INVALIDCALL;
        return set_logical(device, n, &v->x, count * 4, true);
    }

    HRESULT set_matrices(IDirect3DDevice9* device, D3DXHANDLE h, const D3DXMATRIX* const* m, UINT count,
                         bool transpose, bool array) {
        Node* n = node(h);
        if (!device || !n) return D3DERR_INVALIDCALL;
        const D3DXCONSTANT_DESC& d = n->desc;
        if (d.Class != D3DXPC_MATRIX_ROWS && d.Class != D3DXPC_MATRIX_COLUMNS) return D3DERR_INVALIDCALL;
        Node* const single[1] = {n};
        Node* const* targets = n->elements.empty() ? single : n->elements.data();
        const size_t target_count = n->elements.empty() ? 1 : n->elements.size();
        if (!array) count = 1;
        for (UINT i = 0; i < count && i < target_count; ++i) {
            Node* t = targets[i];
            float logical[16];
            // The logical matrix of rows x columns, taken from the top-left of the 4x4 passed.
            UINT k = 0;
            for (UINT r = 0; r < t->desc.Rows; ++r)
                for (UINT c = 0; c < t->desc.Columns; ++c) logical[k++] = transpose ? m[i]->m[c][r] : m[i]->m[r][c];
            fill(device, t, logical, k, false);
        }
        return S_OK;
    }
};

}  // namespace

HRESULT new_constant_table(const DWORD* code, ID3DXConstantTable** out) {
    *out = nullptr;
    size_t size = sm2::stream_size(reinterpret_cast<const uint32_t*>(code), 1u << 24);
    if (size == 0) return D3DXERR_INVALIDDATA;
    const uint32_t* data;
    size_t bytes;
    if (!sm2::find_constant_table(reinterpret_cast<const uint32_t*>(code), size, &data, &bytes)) return D3DXERR_INVALIDDATA;
    sm2::ConstantTable table;
    std::string why;
    if (!sm2::read_constant_table(data, bytes, &table, &why)) return D3DXERR_INVALIDDATA;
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
    if (SUCCEEDED(hr)) call.obj(*ppConstantTable);
    return call.ret(hr);
}
