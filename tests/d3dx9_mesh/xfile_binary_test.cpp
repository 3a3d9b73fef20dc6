// D3DXLoadMeshFromXInMemory over binary .x files this test writes token by token (the text
// fixture crate.x in binary, with 32- and 64-bit floats), the binary files it refuses, and
// the text features exporters add: vertex colours, frames that name a mesh, and effect
// instances.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

// Token values of the binary form.
enum : WORD {
    // The WORD base matches the 16 bits a token takes in the file.
    NAME = 1, STRING = 2, INTEGER = 3, GUID_TOKEN = 5, INTEGER_LIST = 6, FLOAT_LIST = 7,
    OBRACE = 10, CBRACE = 11, COMMA = 19, SEMICOLON = 20, TEMPLATE = 31, FLOAT_TYPE = 42,
};

// Builds a binary .x file in memory. Each call appends to the string and returns the builder, so a
// chain reads in file order. Nothing is checked on the way, which lets the tests write broken
// files with it as well.
class BinaryX {
public:
    // The header is 16 characters: magic and version, four for the form, four for the float size.
    // The header swap in the refusal test counts on that length.
    explicit BinaryX(bool doubles = false, const char* form = "bin ")
        : data_(std::string("xof 0303") + form + (doubles ? "0064" : "0032")), doubles_(doubles) {}

    // Low byte first: TEMPLATE, 31, is written as 1F 00.
    BinaryX& token(WORD t) {
        data_.push_back(char(t & 0xFF));
        data_.push_back(char(t >> 8));
        return *this;
    }
    BinaryX& dword(uint32_t d) {
        // Shifting fixes the order as low byte first whatever the host's own order is.
        for (int i = 0; i < 4; ++i) data_.push_back(char((d >> (8 * i)) & 0xFF));
        return *this;
    }
    BinaryX& name(const std::string& s) {
        // The length goes in front of the characters, and no terminating zero follows them.
        token(NAME).dword(uint32_t(s.size()));
        data_ += s;
        return *this;
    }
    // The terminator as the WORD token files carry, or as the DWORD the reference pages show.
    BinaryX& string(const std::string& s, bool dword_terminator) {
        token(STRING).dword(uint32_t(s.size()));
        data_ += s;
        // Both forms carry the value of SEMICOLON; they differ in taking four bytes or two, and a
        // reader that assumes the wrong width loses its place in the tokens after it.
        return dword_terminator ? dword(SEMICOLON) : token(SEMICOLON);
    }
    BinaryX& ints(const std::vector<uint32_t>& v) {
        // The count is of values, not bytes, and the values follow with no separators.
        token(INTEGER_LIST).dword(uint32_t(v.size()));
        for (uint32_t i : v) dword(i);
        return *this;
    }
    BinaryX& floats(const std::vector<double>& v) {
        token(FLOAT_LIST).dword(uint32_t(v.size()));
        // Values come in as doubles and are narrowed only for 32-bit files. The count written
        // above is the same for both widths; only the header tells a reader how many bytes each
        // value takes.
        for (double d : v) {
            char bytes[8];
            if (doubles_) {
                std::memcpy(bytes, &d, 8);
                data_.append(bytes, 8);
            } else {
                float f = float(d);
                std::memcpy(bytes, &f, 4);
                data_.append(bytes, 4);
            }
        }
        return *this;
    }
    BinaryX& guid() {
        token(GUID_TOKEN);
        // The 16 bytes follow the token directly, with no length in front.
        data_.append(16, '\x5A');
        return *this;
    }
    BinaryX& open(const std::string& type, const std::string& object_name = "") {
        name(type);
        // An unnamed object gets no name token at all, rather than one of length 0. Each open()
        // needs its own close().
        if (!object_name.empty()) name(object_name);
        return token(OBRACE);
    }
    BinaryX& close() { return token(CBRACE); }
    const std::string& data() const { return data_; }

private:
    std::string data_;
    bool doubles_;
};

// crate.x, object for object.
std::string binary_crate(bool doubles, bool dword_terminator) {
    BinaryX x(doubles);
    // A template declaration stands ahead of the data, so the reader has to get past one before it
    // meets the first object.
    x.token(TEMPLATE).name("Vector").token(OBRACE).guid();
    for (const char* member : {"x", "y", "z"}) x.token(FLOAT_TYPE).name(member).token(SEMICOLON);
    x.close();
    // One list runs across several members: four floats of face colour, one of power, three of
    // specular and three of emissive.
    x.open("Material", "Wood").floats({0.8, 0.6, 0.4, 1.0, 12.5, 0.25, 0.25, 0.25, 0.0, 0.1, 0.0});
    x.open("TextureFilename").string("crate.bmp", dword_terminator).close().close();
    x.open("Frame", "Crate");
    // The translation is in the last row of the matrix: 2 along y.
    x.open("FrameTransformMatrix").floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}).close();
    x.open("Mesh", "CrateMesh").ints({5}).floats({-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0, 2, 2, 1});
    // Two faces: four corners 0, 1, 2, 3, then three corners 1, 4, 2. The count of corners
    // precedes each face, so one integer list holds them all.
    x.ints({2, 4, 0, 1, 2, 3, 3, 1, 4, 2});
    x.open("MeshNormals").ints({2}).floats({0, 0, -1, 0, 0.6, -0.8}).ints({2, 4, 0, 0, 0, 0, 3, 1, 1, 1}).close();
    x.open("MeshTextureCoords").ints({5}).floats({0, 1, 0, 0, 1, 0, 1, 1, 0.5, 0.5}).close();
    // Two materials for two faces: face 0 takes material 1 and face 1 takes material 0.
    x.open("MeshMaterialList").ints({2, 2, 1, 0});
    // A name alone in braces refers to an object written earlier. It makes Wood, with its texture,
    // material 0; the inline one after it is material 1 and has no texture.
    x.token(OBRACE).name("Wood").token(CBRACE);
    x.open("Material").floats({1, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0}).close();
    // These close the material list, the mesh and the frame, in that order.
    x.close().close().close();
    return x.data();
}

// Collects the outputs of one load and releases them when it goes out of scope. It is passed by
// pointer, since a copy would release the same objects a second time. The values hr and count
// start with are ones a successful load has to replace.
struct Loaded {
    HRESULT hr = E_FAIL;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 99;
    ~Loaded() {
        if (mesh) mesh->Release();
        if (adjacency) adjacency->Release();
        if (materials) materials->Release();
    }
};

std::vector<unsigned char> bytes_of(ID3DXMesh* mesh, bool vertices) {
    void* p = nullptr;
    // Two bytes an index suits the meshes of this fixture, which are loaded without
    // D3DXMESH_32BIT.
    size_t size = vertices ? mesh->GetNumVertices() * mesh->GetNumBytesPerVertex() : mesh->GetNumFaces() * 3 * 2;
    EXPECT_EQ(vertices ? mesh->LockVertexBuffer(D3DLOCK_READONLY, &p) : mesh->LockIndexBuffer(D3DLOCK_READONLY, &p),
              D3D_OK);
    std::vector<unsigned char> out(static_cast<unsigned char*>(p), static_cast<unsigned char*>(p) + size);
    vertices ? mesh->UnlockVertexBuffer() : mesh->UnlockIndexBuffer();
    return out;
}

class BinaryXFiles : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }
    void load(const std::string& data, Loaded* x) {
        // The size comes from the string's own length, since binary data contains zero bytes that
        // would end a C string early.
        x->hr = D3DXLoadMeshFromXInMemory(data.data(), DWORD(data.size()), D3DXMESH_MANAGED, device, &x->adjacency,
                                          &x->materials, nullptr, &x->count, &x->mesh);
    }
};

TEST_F(BinaryXFiles, LoadAsTheirTextForm) {
    // Opened as binary so that the text reaches the loader without line ends being translated.
    std::ifstream file(std::string(ORV_SOURCE_DIR) + "/tests/d3dx9_mesh/crate.x", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Loaded want;
    load(text, &want);
    // Fatal, because the comparisons below read through the text mesh and its buffers.
    ASSERT_EQ(want.hr, D3D_OK);
    struct Row {
        const char* what;
        bool doubles, dword_terminator;
    };
    const Row rows[] = {
        {"32-bit floats", false, false},
        {"64-bit floats", true, false},
        {"a string ended by a DWORD", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Loaded got;
        load(binary_crate(r.doubles, r.dword_terminator), &got);
        ASSERT_EQ(got.hr, D3D_OK);
        EXPECT_EQ(got.mesh->GetFVF(), want.mesh->GetFVF());
        EXPECT_EQ(got.mesh->GetNumFaces(), want.mesh->GetNumFaces());
        // Bytes are compared, so a 64-bit value has to narrow to exactly the float that the text
        // form gives.
        EXPECT_EQ(bytes_of(got.mesh, true), bytes_of(want.mesh, true));
        EXPECT_EQ(bytes_of(got.mesh, false), bytes_of(want.mesh, false));
        ASSERT_EQ(got.count, want.count);
        const D3DXMATERIAL* a = static_cast<const D3DXMATERIAL*>(got.materials->GetBufferPointer());
        const D3DXMATERIAL* b = static_cast<const D3DXMATERIAL*>(want.materials->GetBufferPointer());
        for (DWORD m = 0; m < got.count; ++m) {
            // D3DMATERIAL9 is made of floats alone, with no padding to upset a byte comparison.
            EXPECT_EQ(std::memcmp(&a[m].MatD3D, &b[m].MatD3D, sizeof(D3DMATERIAL9)), 0);
            // The names are pointers into two different buffers, so only their presence is
            // compared here; the text is checked for material 0, the textured one.
            EXPECT_EQ(a[m].pTextureFilename == nullptr, b[m].pTextureFilename == nullptr);
        }
        ASSERT_NE(a[0].pTextureFilename, nullptr);
        EXPECT_STREQ(a[0].pTextureFilename, "crate.bmp");
        ASSERT_EQ(got.adjacency->GetBufferSize(), want.adjacency->GetBufferSize());
        EXPECT_EQ(std::memcmp(got.adjacency->GetBufferPointer(), want.adjacency->GetBufferPointer(),
                              got.adjacency->GetBufferSize()),
                  0);
    }
}

TEST_F(BinaryXFiles, FilesItCannotReadAreRefused) {
    const std::string crate = binary_crate(false, false);
    // The smallest mesh that loads, one face over three vertices, appended to whatever header the
    // builder was given. Taking the builder by value leaves the caller's own as it was.
    auto triangle = [](BinaryX x) {
        x.open("Mesh").ints({3}).floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).ints({1, 3, 0, 1, 2}).close();
        return x.data();
    };
    struct Row {
        const char* what;
        std::string data;
        HRESULT hr;
    };
    // Dropping two bytes removes just the last closing brace, one token, and leaves the frame
    // open. The list row claims 1000 integers and supplies one. The 16-bit row puts another header
    // in front of a body that is otherwise readable.
    const Row rows[] = {
        {"cut short inside a list", crate.substr(0, crate.size() / 2), D3DXERR_INVALIDDATA},
        {"cut short before the last brace", crate.substr(0, crate.size() - 2), D3DXERR_INVALIDDATA},
        {"a list longer than the file", BinaryX().open("Mesh").token(INTEGER_LIST).dword(1000).dword(3).data(),
         D3DXERR_INVALIDDATA},
        {"an object with no brace", BinaryX().name("Mesh").name("A").name("B").data(), D3DXERR_INVALIDDATA},
        {"a token that is none", BinaryX().open("Mesh").token(99).close().data(), D3DXERR_INVALIDDATA},
        {"a float size of 16 bits", "xof 0303bin 0016" + triangle(BinaryX()).substr(16), D3DXERR_INVALIDDATA},
        // Compressed files are not read here.
        {"an MSZIP-compressed binary file", triangle(BinaryX(false, "bzip")), E_NOTIMPL},
        {"an MSZIP-compressed text file", triangle(BinaryX(false, "tzip")), E_NOTIMPL},
        {"no mesh at all", BinaryX().open("Frame", "Empty").close().data(), D3DXERR_LOADEDMESHASNODATA},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Loaded x;
        load(r.data, &x);
        EXPECT_EQ(x.hr, r.hr);
        EXPECT_EQ(x.mesh, nullptr);
    }
    Loaded x;
    // The same triangle behind a plain header loads, so the rows built on it fail for their header
    // alone. It has no material list and still reports one material.
    load(triangle(BinaryX()), &x);
    ASSERT_EQ(x.hr, D3D_OK);
    EXPECT_EQ(x.mesh->GetNumFaces(), 1u);
    EXPECT_EQ(x.count, 1u);
}

TEST_F(BinaryXFiles, TextVertexColoursAndMeshesNamedByFrames) {
    // Three corners, two of them coloured; a frame that names the mesh written before it
    // and moves it by 1 in x.
    const std::string text = "xof 0303txt 0032\n"
                             "Mesh Tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n"
                             "  MeshVertexColors { 2; 0; 1.0; 0.0; 0.0; 1.0;;, 2; 0.0; 0.5; 1.0; 0.25;;; }\n"
                             "}\n"
                             "Frame Moved {\n"
                             "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }\n"
                             "  { Tri }\n"
                             "}\n";
    Loaded x;
    load(text, &x);
    ASSERT_EQ(x.hr, D3D_OK);
    EXPECT_EQ(x.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    // The mesh itself, and its copy under the frame.
    ASSERT_EQ(x.mesh->GetNumVertices(), 6u);
    // Position and colour, 16 bytes, as the vertex format checked above lays them out.
    struct Vertex {
        D3DXVECTOR3 p;
        D3DCOLOR c;
    };
    void* p = nullptr;
    ASSERT_EQ(x.mesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
    const Vertex* v = static_cast<const Vertex*>(p);
    // D3DXCOLOR's rounding: 0.5 is 128, 0.25 is 64; the unlisted corner is opaque white.
    const D3DCOLOR colours[3] = {0xFFFF0000u, 0xFFFFFFFFu, 0x400080FFu};
    // Vertices 3 to 5 repeat 0 to 2 in the same order, moved by the frame. Corner 1 lies at x = 1,
    // so vertex 4 is expected at 1 + 1 = 2. The colours do not change with the transform.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].c, colours[i % 3]);
        EXPECT_EQ(v[i].p.x, (i >= 3 ? 1.0f : 0.0f) + (i % 3 == 1 ? 1.0f : 0.0f));
    }
    x.mesh->UnlockVertexBuffer();

    // The frame refers to a name that no object has, which fails the whole load although the mesh
    // after it is complete.
    const std::string dangling = "xof 0303txt 0032\nFrame F { { Nowhere } }\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }";
    Loaded y;
    load(dangling, &y);
    EXPECT_EQ(y.hr, D3DXERR_INVALIDDATA);
    // The colour is given for vertex 3, while the mesh has only vertices 0 to 2.
    const std::string colour_past_the_end =
        "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshVertexColors { 1; 3; 1;1;1;1;;; } }";
    Loaded z;
    load(colour_past_the_end, &z);
    EXPECT_EQ(z.hr, D3DXERR_INVALIDDATA);
}

TEST_F(BinaryXFiles, EffectInstancesOfTheMaterials) {
    const std::string text = "xof 0303txt 0032\n"
                             "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;\n"
                             " MeshMaterialList { 1; 1; 0;;\n"
                             "  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n"
                             "   EffectInstance { \"bump.fx\";\n"
                             "    EffectParamString { \"NormalMap\"; \"wall_n.dds\"; }\n"
                             "    EffectParamDWord { \"Passes\"; 2; }\n"
                             "    EffectParamFloats { \"Tint\"; 3; 0.5, 0.25, 1.0;; }\n"
                             "   }\n"
                             "  }\n"
                             " }\n"
                             "}\n";
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* effects = nullptr;
    // The outputs this test does not need, adjacency, materials and their count, are passed as
    // null.
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(text.data(), DWORD(text.size()), D3DXMESH_MANAGED, device, nullptr, nullptr,
                                        &effects, nullptr, &mesh),
              D3D_OK);
    ASSERT_NE(effects, nullptr);
    const char* begin = static_cast<const char*>(effects->GetBufferPointer());
    const char* end = begin + effects->GetBufferSize();
    // The names, values and arrays must lie within the returned buffer: the caller has only that
    // one object to release, so memory elsewhere would be left without an owner.
    auto inside = [&](const void* p) { return p >= begin && p < end; };
    // The file has one material, so the buffer starts with its single instance.
    const D3DXEFFECTINSTANCE& e = *static_cast<const D3DXEFFECTINSTANCE*>(effects->GetBufferPointer());
    // Fatal, so that the string is read only once its pointer is known to lie in the buffer.
    ASSERT_TRUE(inside(e.pEffectFilename));
    EXPECT_STREQ(e.pEffectFilename, "bump.fx");
    ASSERT_EQ(e.NumDefaults, 3u);
    ASSERT_TRUE(inside(e.pDefaults));
    // The defaults are expected in the order in which the file lists them.
    const D3DXEFFECTDEFAULT* d = e.pDefaults;
    EXPECT_STREQ(d[0].pParamName, "NormalMap");
    EXPECT_EQ(d[0].Type, D3DXEDT_STRING);
    // Ten characters of wall_n.dds and the terminating zero, which is counted for strings.
    EXPECT_EQ(d[0].NumBytes, 11u);
    EXPECT_STREQ(static_cast<const char*>(d[0].pValue), "wall_n.dds");
    EXPECT_STREQ(d[1].pParamName, "Passes");
    EXPECT_EQ(d[1].Type, D3DXEDT_DWORD);
    ASSERT_EQ(d[1].NumBytes, 4u);
    EXPECT_EQ(*static_cast<const DWORD*>(d[1].pValue), 2u);
    EXPECT_STREQ(d[2].pParamName, "Tint");
    EXPECT_EQ(d[2].Type, D3DXEDT_FLOATS);
    // Three floats of four bytes. The 3 written in the file is an element count, while NumBytes is
    // in bytes.
    ASSERT_EQ(d[2].NumBytes, 12u);
    const float* tint = static_cast<const float*>(d[2].pValue);
    EXPECT_EQ(std::vector<float>(tint, tint + 3), (std::vector<float>{0.5f, 0.25f, 1.0f}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(inside(d[i].pParamName));
        EXPECT_TRUE(inside(d[i].pValue));
    }
    EXPECT_EQ(effects->Release(), 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

}  // namespace
