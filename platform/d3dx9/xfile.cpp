// D3DXLoadMeshFromX for text and binary .x files: either form is read into one tree of data
// objects (type, optional name, the numbers and strings inside it with their separators
// dropped, child objects and references), then every Mesh in it, under the transforms of the
// Frames that hold it, is turned into one ID3DXMesh.
//
// The binary form is the text form's tokens written as little-endian WORDs, names, strings
// and runs of numbers each as a record after its token; it carries the same objects in the
// same order, so its reader builds the same tree and nothing after the readers knows which
// form a file had.
//
// A reference ("{ Name }") stays among the children where it was written, as a child of type
// "{}" holding the name as its one value, so that lists keep their order.
//
// The templates the loader reads all have a fixed shape, so a flat list of values is enough
// to walk each object: Mesh is a count, that many vectors, a count and that many faces (each
// a count of indices and the indices); MeshNormals the same over normals; MeshTextureCoords
// a count and that many (u, v); MeshVertexColors a count and that many (index, r, g, b, a);
// MeshMaterialList the material count, the face count, the faces' material indices, then its
// Material objects or references to them, each perhaps with a TextureFilename and an
// EffectInstance (a file name and parameters, each a name and a string, a DWORD or floats).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "journal.h"
#include "mesh_internal.h"
#include "shader_internal.h"

namespace d3dx9 {

namespace {

struct Value {
    bool is_string = false;
    double number = 0;
    std::string text;
};

struct XObject {
    std::string type, name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<XObject>> children;
};

const char* const kReference = "{}";

// ---- Reading -----------------------------------------------------------------------------

class Reader {
public:
    Reader(const char* data, size_t size) : p_(data), end_(data + size) {}

    // file = header object*  (the header already checked)
    bool read_file(XObject* root) {
        p_ += 16;
        while (skip_space(), p_ < end_) {
            std::string word = identifier();
            if (word.empty()) return false;
            if (word == "template") {
                if (!skip_block()) return false;
                continue;
            }
            auto child = std::make_unique<XObject>();
            if (!read_object(word, child.get())) return false;
            root->children.push_back(std::move(child));
        }
        return true;
    }

private:
    const char* p_;
    const char* end_;
    int depth_ = 0;

    void skip_space() {
        while (p_ < end_) {
            if (std::isspace(static_cast<unsigned char>(*p_))) {
                ++p_;
            } else if (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) {
                while (p_ < end_ && *p_ != '\n') ++p_;
            } else {
                break;
            }
        }
    }

    static bool name_char(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    }

    std::string identifier() {
        skip_space();
        const char* start = p_;
        if (p_ < end_ && (std::isalpha(static_cast<unsigned char>(*p_)) || *p_ == '_'))
            while (p_ < end_ && name_char(*p_)) ++p_;
        return std::string(start, p_);
    }

    // A template's body: everything up to its closing brace.
    bool skip_block() {
        int open = 0;
        while (p_ < end_) {
            char c = *p_++;
            if (c == '{') ++open;
            else if (c == '}' && --open == 0) return true;
        }
        return false;
    }

    // object = type name? "{" ("<" guid ">")? (value | separator | object | "{" name "}")* "}"
    bool read_object(const std::string& type, XObject* o) {
        if (++depth_ > 64) return false;
        o->type = type;
        skip_space();
        if (p_ < end_ && *p_ != '{') o->name = identifier();
        skip_space();
        if (p_ >= end_ || *p_ != '{') return false;
        ++p_;
        while (true) {
            skip_space();
            if (p_ >= end_) return false;
            char c = *p_;
            if (c == '}') {
                ++p_;
                --depth_;
                return true;
            }
            if (c == ';' || c == ',') {
                ++p_;
            } else if (c == '<') {
                while (p_ < end_ && *p_ != '>') ++p_;
                if (p_ < end_) ++p_;
            } else if (c == '"') {
                const char* start = ++p_;
                while (p_ < end_ && *p_ != '"') ++p_;
                if (p_ >= end_) return false;
                Value v;
                v.is_string = true;
                v.text.assign(start, p_++);
                o->values.push_back(std::move(v));
            } else if (c == '{') {
                ++p_;
                std::string name = identifier();
                skip_space();
                if (name.empty() || p_ >= end_ || *p_ != '}') return false;
                ++p_;
                auto ref = std::make_unique<XObject>();
                ref->type = kReference;
                Value v;
                v.is_string = true;
                v.text = name;
                ref->values.push_back(std::move(v));
                o->children.push_back(std::move(ref));
            } else if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
                char* after = nullptr;
                std::string text(p_, std::min<size_t>(64, end_ - p_));
                double d = std::strtod(text.c_str(), &after);
                if (after == text.c_str()) return false;
                p_ += after - text.c_str();
                Value v;
                v.number = d;
                o->values.push_back(v);
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                std::string word = identifier();
                auto child = std::make_unique<XObject>();
                if (!read_object(word, child.get())) return false;
                o->children.push_back(std::move(child));
            } else {
                return false;
            }
        }
    }
};

// The binary form. Tokens that carry a record: NAME and STRING (a DWORD length and the
// bytes), INTEGER (a DWORD), GUID (16 bytes), INTEGER_LIST and FLOAT_LIST (a DWORD count
// and that many DWORDs, or floats of the size the header gives).
enum : WORD {
    TOKEN_NAME = 1,
    TOKEN_STRING = 2,
    TOKEN_INTEGER = 3,
    TOKEN_GUID = 5,
    TOKEN_INTEGER_LIST = 6,
    TOKEN_FLOAT_LIST = 7,
    TOKEN_OBRACE = 10,
    TOKEN_CBRACE = 11,
    TOKEN_COMMA = 19,
    TOKEN_SEMICOLON = 20,
    TOKEN_TEMPLATE = 31,
};

class BinaryReader {
public:
    BinaryReader(const char* data, size_t size, bool doubles)
        : p_(reinterpret_cast<const unsigned char*>(data) + 16), end_(reinterpret_cast<const unsigned char*>(data) + size),
          doubles_(doubles) {}

    // file = header (template | object)*
    bool read_file(XObject* root) {
        while (p_ < end_) {
            Token t;
            if (!next(&t)) return false;
            if (t.kind == TOKEN_TEMPLATE) {
                if (!skip_template()) return false;
                continue;
            }
            if (t.kind != TOKEN_NAME) return false;
            auto child = std::make_unique<XObject>();
            if (!read_object(t.text, child.get())) return false;
            root->children.push_back(std::move(child));
        }
        return true;
    }

private:
    struct Token {
        WORD kind = 0;
        std::string text;
        std::vector<Value> numbers;
    };

    const unsigned char* p_;
    const unsigned char* end_;
    bool doubles_;
    int depth_ = 0;

    bool dword(uint32_t* out) {
        if (end_ - p_ < 4) return false;
        *out = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
        p_ += 4;
        return true;
    }

    bool bytes(uint32_t count, std::string* out) {
        if (uint32_t(end_ - p_) < count) return false;
        out->assign(reinterpret_cast<const char*>(p_), count);
        p_ += count;
        return true;
    }

    // A token with its record read into `t`: the name or string as text, a list as numbers.
    bool next(Token* t) {
        if (end_ - p_ < 2) return false;
        t->kind = WORD(p_[0] | p_[1] << 8);
        p_ += 2;
        t->text.clear();
        t->numbers.clear();
        uint32_t count = 0;
        switch (t->kind) {
        case TOKEN_NAME: return dword(&count) && bytes(count, &t->text);
        case TOKEN_STRING:
            if (!dword(&count) || !bytes(count, &t->text)) return false;
            // The reference pages give the terminator a DWORD; files write a WORD token, so a
            // zero WORD after it (never a token) is taken as the DWORD's upper half. The
            // separator carries nothing: dropped here as a DWORD, skipped by the object as a WORD.
            if (end_ - p_ >= 4 && (p_[0] == TOKEN_COMMA || p_[0] == TOKEN_SEMICOLON) && p_[1] == 0 && p_[2] == 0 &&
                p_[3] == 0)
                p_ += 4;
            return true;
        case TOKEN_INTEGER: {
            Value v;
            if (!dword(&count)) return false;
            v.number = count;
            t->numbers.push_back(v);
            return true;
        }
        case TOKEN_GUID:
            if (end_ - p_ < 16) return false;
            p_ += 16;
            return true;
        case TOKEN_INTEGER_LIST:
        case TOKEN_FLOAT_LIST: {
            const size_t size = t->kind == TOKEN_FLOAT_LIST && doubles_ ? 8 : 4;
            if (!dword(&count) || size_t(end_ - p_) / size < count) return false;
            t->numbers.resize(count);
            for (Value& v : t->numbers) {
                if (t->kind == TOKEN_INTEGER_LIST) {
                    uint32_t i = 0;
                    dword(&i);
                    v.number = i;
                } else if (size == 8) {
                    double d;
                    std::memcpy(&d, p_, 8);
                    p_ += 8;
                    v.number = d;
                } else {
                    float f;
                    std::memcpy(&f, p_, 4);
                    p_ += 4;
                    v.number = f;
                }
            }
            return true;
        }
        default: return true;  // a token without a record
        }
    }

    // template = TEMPLATE name "{" guid member* restrictions? "}"
    bool skip_template() {
        int open = 0;
        Token t;
        while (next(&t)) {
            if (t.kind == TOKEN_OBRACE) ++open;
            else if (t.kind == TOKEN_CBRACE && --open == 0) return true;
        }
        return false;
    }

    // object = name name? "{" guid? (list | string sep | object | "{" name guid? "}")* "}"
    bool read_object(const std::string& type, XObject* o) {
        if (++depth_ > 64) return false;
        o->type = type;
        Token t;
        if (!next(&t)) return false;
        if (t.kind == TOKEN_NAME) {
            o->name = t.text;
            if (!next(&t)) return false;
        }
        if (t.kind != TOKEN_OBRACE) return false;
        while (true) {
            if (!next(&t)) return false;
            switch (t.kind) {
            case TOKEN_CBRACE: --depth_; return true;
            case TOKEN_GUID:
            case TOKEN_COMMA:
            case TOKEN_SEMICOLON: break;
            case TOKEN_INTEGER:
            case TOKEN_INTEGER_LIST:
            case TOKEN_FLOAT_LIST: o->values.insert(o->values.end(), t.numbers.begin(), t.numbers.end()); break;
            case TOKEN_STRING: {
                Value v;
                v.is_string = true;
                v.text = t.text;
                o->values.push_back(std::move(v));
                break;
            }
            case TOKEN_NAME: {
                auto child = std::make_unique<XObject>();
                if (!read_object(t.text, child.get())) return false;
                o->children.push_back(std::move(child));
                break;
            }
            case TOKEN_OBRACE: {
                Token name;
                if (!next(&name) || name.kind != TOKEN_NAME || !next(&t)) return false;
                if (t.kind == TOKEN_GUID && !next(&t)) return false;
                if (t.kind != TOKEN_CBRACE) return false;
                auto ref = std::make_unique<XObject>();
                ref->type = kReference;
                Value v;
                v.is_string = true;
                v.text = name.text;
                ref->values.push_back(std::move(v));
                o->children.push_back(std::move(ref));
                break;
            }
            default: return false;
            }
        }
    }
};

// The header: "xof ", a version, the form ("txt ", "bin ", or the compressed "tzip" and
// "bzip"), and the float size "0032" or "0064".
HRESULT read_tree(const char* data, size_t size, XObject* root) {
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) return D3DXERR_INVALIDDATA;
    const bool doubles = std::memcmp(data + 12, "0064", 4) == 0;
    if (!doubles && std::memcmp(data + 12, "0032", 4) != 0) return D3DXERR_INVALIDDATA;
    if (std::memcmp(data + 8, "txt ", 4) == 0) return Reader(data, size).read_file(root) ? D3D_OK : D3DXERR_INVALIDDATA;
    if (std::memcmp(data + 8, "bin ", 4) == 0)
        return BinaryReader(data, size, doubles).read_file(root) ? D3D_OK : D3DXERR_INVALIDDATA;
    if (std::memcmp(data + 8, "tzip", 4) == 0 || std::memcmp(data + 8, "bzip", 4) == 0) return E_NOTIMPL;
    return D3DXERR_INVALIDDATA;
}

// ---- Meshes ------------------------------------------------------------------------------

// Walks the values of one object in order.
struct Values {
    const std::vector<Value>& v;
    size_t at = 0;
    bool ok = true;
    double number() {
        if (at >= v.size() || v[at].is_string) {
            ok = false;
            return 0;
        }
        return v[at++].number;
    }
    // A count, bounded by what is left so that a bad file cannot ask for a huge vector.
    size_t count(size_t per_item) {
        double d = number();
        if (!ok || d < 0 || d > double(v.size())) return ok = false, 0;
        size_t n = static_cast<size_t>(d);
        if (per_item && n > (v.size() - at) / per_item) return ok = false, 0;
        return n;
    }
};

struct Face {
    std::vector<uint32_t> positions, normals;
};

struct EffectDefault {
    std::string name;
    D3DXEFFECTDEFAULTTYPE type = D3DXEDT_DWORD;
    std::vector<unsigned char> value;
};

struct Material {
    D3DMATERIAL9 d3d{};
    std::string texture;
    bool has_texture = false;
    std::string effect;  // the effect file's name
    bool has_effect = false;
    std::vector<EffectDefault> defaults;
};

// EffectInstance { "file"; EffectParamString { "name"; "value"; } EffectParamDWord { "name";
// n; } EffectParamFloats { "name"; count; floats; } ... }
bool read_effect(const XObject& o, Material* m) {
    if (o.values.empty() || !o.values[0].is_string) return false;
    m->effect = o.values[0].text;
    m->has_effect = true;
    for (const auto& child : o.children) {
        const std::vector<Value>& v = child->values;
        if (child->type != "EffectParamString" && child->type != "EffectParamDWord" &&
            child->type != "EffectParamFloats")
            continue;
        if (v.size() < 2 || !v[0].is_string) return false;
        EffectDefault d;
        d.name = v[0].text;
        if (child->type == "EffectParamString") {
            if (!v[1].is_string) return false;
            d.type = D3DXEDT_STRING;
            d.value.assign(v[1].text.begin(), v[1].text.end());
            d.value.push_back(0);
        } else if (child->type == "EffectParamDWord") {
            if (v[1].is_string) return false;
            DWORD x = static_cast<DWORD>(v[1].number);
            d.type = D3DXEDT_DWORD;
            d.value.resize(4);
            std::memcpy(d.value.data(), &x, 4);
        } else {
            Values f{v, 1};
            size_t n = f.count(1);
            d.type = D3DXEDT_FLOATS;
            for (size_t i = 0; i < n && f.ok; ++i) {
                float x = static_cast<float>(f.number());
                const unsigned char* b = reinterpret_cast<const unsigned char*>(&x);
                d.value.insert(d.value.end(), b, b + 4);
            }
            if (!f.ok) return false;
        }
        m->defaults.push_back(std::move(d));
    }
    return true;
}

// One loaded mesh, gathered into the result: vertices (position, normal, uv), triangles and
// their material index.
struct Gathered {
    bool normals = false, uvs = false, colors = false;
    std::vector<D3DXVECTOR3> positions, normal_values;
    std::vector<D3DXVECTOR2> uv_values;
    std::vector<D3DCOLOR> color_values;
    std::vector<uint32_t> indices;
    std::vector<DWORD> attributes;
    std::vector<Material> materials;
};

bool read_material(const XObject& o, Material* m) {
    Values v{o.values};
    float c[11];
    for (float& f : c) f = static_cast<float>(v.number());
    if (!v.ok) return false;
    m->d3d.Diffuse = {c[0], c[1], c[2], c[3]};
    m->d3d.Power = c[4];
    m->d3d.Specular = {c[5], c[6], c[7], 1.0f};
    m->d3d.Emissive = {c[8], c[9], c[10], 1.0f};
    for (const auto& child : o.children) {
        if (child->type == "TextureFilename" || child->type == "TextureFileName") {
            if (!child->values.empty() && child->values[0].is_string) {
                m->texture = child->values[0].text;
                m->has_texture = true;
            }
        } else if (child->type == "EffectInstance" && !read_effect(*child, m)) {
            return false;
        }
    }
    return true;
}

// The effect instances in one buffer: the records, then each one's defaults, then the values
// (four-byte aligned), then the names.
ID3DXBuffer* effect_buffer(const std::vector<Material>& materials) {
    size_t records = materials.size() * sizeof(D3DXEFFECTINSTANCE), defaults = 0, values = 0, names = 0;
    for (const Material& m : materials) {
        if (m.has_effect) names += m.effect.size() + 1;
        for (const EffectDefault& d : m.defaults) {
            defaults += sizeof(D3DXEFFECTDEFAULT);
            values += (d.value.size() + 3) & ~size_t(3);
            names += d.name.size() + 1;
        }
    }
    ID3DXBuffer* buffer = new_buffer(nullptr, records + defaults + values + names);
    if (!buffer) return nullptr;
    char* base = static_cast<char*>(buffer->GetBufferPointer());
    D3DXEFFECTINSTANCE* record = reinterpret_cast<D3DXEFFECTINSTANCE*>(base);
    D3DXEFFECTDEFAULT* next_default = reinterpret_cast<D3DXEFFECTDEFAULT*>(base + records);
    char* next_value = base + records + defaults;
    char* next_name = next_value + values;
    auto put_name = [&](const std::string& name) {
        char* at = next_name;
        std::memcpy(at, name.c_str(), name.size() + 1);
        next_name += name.size() + 1;
        return at;
    };
    for (const Material& m : materials) {
        record->pEffectFilename = m.has_effect ? put_name(m.effect) : nullptr;
        record->NumDefaults = static_cast<DWORD>(m.defaults.size());
        record->pDefaults = m.defaults.empty() ? nullptr : next_default;
        for (const EffectDefault& d : m.defaults) {
            next_default->pParamName = put_name(d.name);
            next_default->Type = d.type;
            next_default->NumBytes = static_cast<DWORD>(d.value.size());
            next_default->pValue = next_value;
            std::memcpy(next_value, d.value.data(), d.value.size());
            next_value += (d.value.size() + 3) & ~size_t(3);
            ++next_default;
        }
        ++record;
    }
    return buffer;
}

const XObject* find_named(const XObject& root, const std::string& name) {
    for (const auto& c : root.children) {
        if (c->type != kReference && c->name == name) return c.get();
        if (const XObject* found = find_named(*c, name)) return found;
    }
    return nullptr;
}

bool read_faces(Values& v, size_t vertex_count, std::vector<std::vector<uint32_t>>* faces) {
    size_t n = v.count(1);
    faces->resize(n);
    for (size_t f = 0; f < n && v.ok; ++f) {
        size_t corners = v.count(1);
        if (corners < 3) return false;
        for (size_t k = 0; k < corners && v.ok; ++k) {
            double i = v.number();
            if (i < 0 || i >= double(vertex_count)) return false;
            (*faces)[f].push_back(static_cast<uint32_t>(i));
        }
    }
    return v.ok;
}

bool add_mesh(const XObject& root, const XObject& mesh, const D3DXMATRIX& transform, Gathered* out) {
    Values v{mesh.values};
    size_t vertex_count = v.count(3);
    std::vector<D3DXVECTOR3> positions(vertex_count);
    for (auto& p : positions) {
        float x = float(v.number()), y = float(v.number()), z = float(v.number());
        p = D3DXVECTOR3(x, y, z);
    }
    std::vector<std::vector<uint32_t>> faces;
    if (!v.ok || !read_faces(v, vertex_count, &faces)) return false;

    std::vector<D3DXVECTOR3> normals;
    std::vector<std::vector<uint32_t>> normal_faces;
    std::vector<D3DXVECTOR2> uvs;
    std::vector<D3DCOLOR> colors;
    std::vector<DWORD> face_materials;
    std::vector<Material> materials;
    for (const auto& child : mesh.children) {
        if (child->type == "MeshNormals") {
            Values n{child->values};
            normals.resize(n.count(3));
            for (auto& x : normals) {
                float a = float(n.number()), b = float(n.number()), c = float(n.number());
                x = D3DXVECTOR3(a, b, c);
            }
            if (!n.ok || !read_faces(n, normals.size(), &normal_faces) || normal_faces.size() != faces.size())
                return false;
            for (size_t f = 0; f < faces.size(); ++f)
                if (normal_faces[f].size() != faces[f].size()) return false;
        } else if (child->type == "MeshTextureCoords") {
            Values t{child->values};
            uvs.resize(t.count(2));
            for (auto& x : uvs) {
                float a = float(t.number()), b = float(t.number());
                x = D3DXVECTOR2(a, b);
            }
            if (!t.ok || uvs.size() != vertex_count) return false;
        } else if (child->type == "MeshVertexColors") {
            // Vertices the list leaves out are opaque white.
            Values c{child->values};
            size_t n = c.count(5);
            colors.assign(vertex_count, 0xFFFFFFFFu);
            for (size_t i = 0; i < n && c.ok; ++i) {
                double index = c.number();
                float r = float(c.number()), g = float(c.number()), b = float(c.number()), a = float(c.number());
                if (index < 0 || index >= double(vertex_count)) return false;
                colors[size_t(index)] = D3DXCOLOR(r, g, b, a);
            }
            if (!c.ok) return false;
        } else if (child->type == "MeshMaterialList") {
            Values m{child->values};
            size_t count = m.count(0);
            size_t listed = m.count(1);
            for (size_t i = 0; i < listed && m.ok; ++i) {
                double index = m.number();
                if (index < 0 || index >= double(count)) return false;
                face_materials.push_back(static_cast<DWORD>(index));
            }
            if (!m.ok) return false;
            // Materials inline and by reference, in the order the list gives them.
            for (const auto& entry : child->children) {
                const XObject* mat = entry.get();
                if (mat->type == kReference) mat = find_named(root, mat->values[0].text);
                else if (mat->type != "Material") continue;
                Material x;
                if (!mat || mat->type != "Material" || !read_material(*mat, &x)) return false;
                materials.push_back(x);
            }
            if (materials.size() != count) return false;
        }
    }

    // The normal matrix: the inverse transpose of the transform's upper 3 x 3.
    D3DXMATRIX normal_matrix;
    if (!D3DXMatrixInverse(&normal_matrix, nullptr, &transform)) D3DXMatrixIdentity(&normal_matrix);
    D3DXMatrixTranspose(&normal_matrix, &normal_matrix);

    // A vertex of the result for each position and, with normals, each normal it meets: the
    // positions' own vertices first, in file order, then copies for their other normals.
    const uint32_t first = static_cast<uint32_t>(out->positions.size());
    std::vector<uint32_t> normal_of(vertex_count, UINT32_MAX);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> copies;
    for (size_t i = 0; i < vertex_count; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &positions[i], &transform);
        out->positions.push_back(p);
        out->normal_values.push_back(D3DXVECTOR3(0, 0, 0));
        out->uv_values.push_back(uvs.empty() ? D3DXVECTOR2(0, 0) : uvs[i]);
        out->color_values.push_back(colors.empty() ? 0xFFFFFFFFu : colors[i]);
    }
    auto vertex_for = [&](uint32_t position, uint32_t normal) -> uint32_t {
        if (normals.empty()) return first + position;
        D3DXVECTOR3 n;
        D3DXVec3TransformNormal(&n, &normals[normal], &normal_matrix);
        if (D3DXVec3Length(&n) > 0) D3DXVec3Normalize(&n, &n);
        if (normal_of[position] == UINT32_MAX || normal_of[position] == normal) {
            normal_of[position] = normal;
            out->normal_values[first + position] = n;
            return first + position;
        }
        auto found = copies.find({position, normal});
        if (found != copies.end()) return found->second;
        uint32_t copy = static_cast<uint32_t>(out->positions.size());
        out->positions.push_back(out->positions[first + position]);
        out->normal_values.push_back(n);
        out->uv_values.push_back(out->uv_values[first + position]);
        out->color_values.push_back(out->color_values[first + position]);
        copies[{position, normal}] = copy;
        return copy;
    };

    const DWORD material_base = static_cast<DWORD>(out->materials.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        // Faces past the end of the material list take its last entry.
        DWORD material = face_materials.empty() ? 0
                         : f < face_materials.size() ? face_materials[f]
                                                     : face_materials.back();
        const auto& face = faces[f];
        std::vector<uint32_t> corner(face.size());
        for (size_t k = 0; k < face.size(); ++k)
            corner[k] = vertex_for(face[k], normals.empty() ? 0 : normal_faces[f][k]);
        // A polygon becomes a fan of triangles round its first corner.
        for (size_t k = 1; k + 1 < face.size(); ++k) {
            out->indices.insert(out->indices.end(), {corner[0], corner[k], corner[k + 1]});
            out->attributes.push_back(material_base + (materials.empty() ? 0 : material));
        }
    }
    out->normals = out->normals || !normals.empty();
    out->uvs = out->uvs || !uvs.empty();
    out->colors = out->colors || !colors.empty();
    if (materials.empty()) {
        // A mesh with no material list draws with one plain grey material.
        Material grey;
        grey.d3d.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        grey.d3d.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
        materials.push_back(grey);
    }
    out->materials.insert(out->materials.end(), materials.begin(), materials.end());
    return true;
}

bool gather(const XObject& root, const XObject& o, const D3DXMATRIX& transform, Gathered* out) {
    for (const auto& child : o.children) {
        // A frame may name a mesh written elsewhere in the file.
        const XObject* c = child.get();
        if (c->type == kReference) {
            c = find_named(root, c->values[0].text);
            if (!c) return false;
            if (c->type != "Mesh") continue;
        }
        if (c->type == "Mesh") {
            if (!add_mesh(root, *c, transform, out)) return false;
        } else if (c->type == "Frame") {
            // A frame's own matrix applies first, then those of the frames around it.
            D3DXMATRIX local;
            D3DXMatrixIdentity(&local);
            for (const auto& t : c->children)
                if (t->type == "FrameTransformMatrix") {
                    Values v{t->values};
                    for (int i = 0; i < 16; ++i) local.m[i / 4][i % 4] = float(v.number());
                    if (!v.ok) return false;
                }
            D3DXMATRIX combined;
            D3DXMatrixMultiply(&combined, &local, &transform);
            if (!gather(root, *c, combined, out)) return false;
        }
    }
    return true;
}

HRESULT load(const char* data, size_t size, DWORD options, IDirect3DDevice9* device, ID3DXBuffer** adjacency,
             ID3DXBuffer** materials, ID3DXBuffer** effects, DWORD* material_count, ID3DXMesh** mesh) {
    if (adjacency) *adjacency = nullptr;
    if (materials) *materials = nullptr;
    if (effects) *effects = nullptr;
    if (material_count) *material_count = 0;
    *mesh = nullptr;
    XObject root;
    HRESULT read = read_tree(data, size, &root);
    if (FAILED(read)) return read;
    Gathered g;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    if (!gather(root, root, identity, &g)) return D3DXERR_INVALIDDATA;
    if (g.indices.empty()) return D3DXERR_LOADEDMESHASNODATA;

    // Faces in order of their material, as the loader's attribute sort leaves them; vertices
    // stay where they are.
    std::vector<size_t> order(g.attributes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return g.attributes[a] < g.attributes[b]; });

    MeshData m;
    m.fvf = D3DFVF_XYZ | (g.normals ? D3DFVF_NORMAL : 0) | (g.colors ? D3DFVF_DIFFUSE : 0) | (g.uvs ? D3DFVF_TEX1 : 0);
    FvfLayout l;
    fvf_layout(m.fvf, &l);
    m.vertices.assign(g.positions.size() * l.size, 0);
    for (size_t i = 0; i < g.positions.size(); ++i) {
        unsigned char* v = &m.vertices[i * l.size];
        std::memcpy(v, &g.positions[i], 12);
        if (l.normal >= 0) std::memcpy(v + l.normal, &g.normal_values[i], 12);
        if (l.diffuse >= 0) std::memcpy(v + l.diffuse, &g.color_values[i], 4);
        if (l.texture[0] >= 0) std::memcpy(v + l.texture[0], &g.uv_values[i], 8);
    }
    for (size_t f : order) {
        m.indices.insert(m.indices.end(), {g.indices[f * 3], g.indices[f * 3 + 1], g.indices[f * 3 + 2]});
        m.attributes.push_back(g.attributes[f]);
    }
    HRESULT hr = make_mesh(device, options, m, mesh);
    if (FAILED(hr)) return hr;

    if (materials) {
        // The records, then the texture names they point at, in one buffer.
        size_t bytes = g.materials.size() * sizeof(D3DXMATERIAL);
        for (const Material& x : g.materials)
            if (x.has_texture) bytes += x.texture.size() + 1;
        *materials = new_buffer(nullptr, bytes);
        if (!*materials) {
            (*mesh)->Release();
            *mesh = nullptr;
            return E_OUTOFMEMORY;
        }
        char* base = static_cast<char*>((*materials)->GetBufferPointer());
        D3DXMATERIAL* records = reinterpret_cast<D3DXMATERIAL*>(base);
        char* names = base + g.materials.size() * sizeof(D3DXMATERIAL);
        for (size_t i = 0; i < g.materials.size(); ++i) {
            records[i].MatD3D = g.materials[i].d3d;
            records[i].pTextureFilename = nullptr;
            if (g.materials[i].has_texture) {
                std::memcpy(names, g.materials[i].texture.c_str(), g.materials[i].texture.size() + 1);
                records[i].pTextureFilename = names;
                names += g.materials[i].texture.size() + 1;
            }
        }
    }
    if (effects && !(*effects = effect_buffer(g.materials))) {
        if (materials && *materials) (*materials)->Release(), *materials = nullptr;
        (*mesh)->Release();
        *mesh = nullptr;
        return E_OUTOFMEMORY;
    }
    if (material_count) *material_count = static_cast<DWORD>(g.materials.size());
    if (adjacency) {
        *adjacency = adjacency_buffer(adjacency_of(m.vertices.data(), l.size, static_cast<DWORD>(g.positions.size()),
                                                   m.indices, 0.0f));
        if (!*adjacency) {
            if (materials && *materials) (*materials)->Release(), *materials = nullptr;
            if (effects && *effects) (*effects)->Release(), *effects = nullptr;
            (*mesh)->Release();
            *mesh = nullptr;
            return E_OUTOFMEMORY;
        }
    }
    return D3D_OK;
}

}  // namespace

}  // namespace d3dx9

extern "C" HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                                    LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                                    LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                                    DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
    journal::Call call("D3DXLoadMeshFromXInMemory");
    call.arg(static_cast<unsigned long>(SizeOfMemory)).arg(static_cast<unsigned long>(Options)).obj(pD3DDevice);
    HRESULT hr;
    if (journal::inject("D3DXLoadMeshFromXInMemory", &hr)) return call.ret(hr);
    if (!Memory || !SizeOfMemory || !pD3DDevice || !ppMesh) return call.ret(D3DERR_INVALIDCALL);
    hr = d3dx9::load(static_cast<const char*>(Memory), SizeOfMemory, Options, pD3DDevice, ppAdjacency, ppMaterials,
                     ppEffectInstances, pNumMaterials, ppMesh);
    if (SUCCEEDED(hr)) call.obj(*ppMesh);
    return call.ret(hr);
}

extern "C" HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                             LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                             LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials,
                                             LPD3DXMESH* ppMesh) {
    journal::Call call("D3DXLoadMeshFromXA");
    call.str(pFilename).arg(static_cast<unsigned long>(Options)).obj(pD3DDevice);
    HRESULT hr;
    if (journal::inject("D3DXLoadMeshFromXA", &hr)) return call.ret(hr);
    if (!pFilename || !pD3DDevice || !ppMesh) return call.ret(D3DERR_INVALIDCALL);
    std::ifstream file(pFilename, std::ios::binary);
    if (!file) return call.ret(D3DXERR_INVALIDDATA);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.empty()) return call.ret(D3DXERR_INVALIDDATA);
    hr = d3dx9::load(text.data(), text.size(), Options, pD3DDevice, ppAdjacency, ppMaterials, ppEffectInstances,
                     pNumMaterials, ppMesh);
    if (SUCCEEDED(hr)) call.obj(*ppMesh);
    return call.ret(hr);
}
