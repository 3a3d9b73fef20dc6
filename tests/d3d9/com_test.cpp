// The COM side of every object a device makes, as programs written against Windows rely
// on it: reference counts, the device reference, QueryInterface, private data and
// priority, and the surfaces of textures, which share their texture's count.
#include "fixture.h"
#include "shaders.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// The program's count on an object, read without changing it.
ULONG count_of(IUnknown* object) {
    // AddRef comes first so that the count cannot reach zero here. Release then returns the count
    // left after undoing that AddRef, which is the count from before the call: with 2 references,
    // AddRef makes 3 and Release returns 2. The object must still hold a reference when this is
    // called.
    object->AddRef();
    return object->Release();
}

// {aa…} and {bb…}: two GUIDs of the program's own.
constexpr GUID kGuidA = {0xaaaaaaaa, 0xaaaa, 0xaaaa, {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa}};
constexpr GUID kGuidB = {0xbbbbbbbb, 0xbbbb, 0xbbbb, {0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb}};

// One object of each kind, made on a device, with what it answers for.
struct Made {
    std::string what;
    IUnknown* object = nullptr;
    // Pointers to the IID globals, not copies; the tests pass them on dereferenced to
    // QueryInterface.
    std::vector<const IID*> iids;  // besides IUnknown
    // IUnknown has no GetDevice, so the call is wrapped here while the concrete interface type is
    // still known.
    std::function<HRESULT(IDirect3DDevice9**)> get_device;
    // Doubles as the flag that picks the resource checks: the private data test skips entries
    // where it is null.
    IDirect3DResource9* resource = nullptr;  // nullptr for shaders and declarations
    D3DRESOURCETYPE type = D3DRTYPE_SURFACE;  // what GetType says, for resources
    // Decides which priorities the private data test expects; make_all sets it for objects created
    // in D3DPOOL_MANAGED.
    bool managed = false;
};

// Takes a concrete interface pointer and keeps what its type T can tell before that type is lost
// behind IUnknown. No reference is added: the entry and its get_device callback use the caller's,
// so neither may be used after the final Release.
template <class T>
Made made(const char* what, T* object, std::vector<const IID*> iids, D3DRESOURCETYPE type = D3DRTYPE_SURFACE) {
    Made m;
    m.what = what;
    m.object = object;
    m.iids = std::move(iids);
    m.get_device = [object](IDirect3DDevice9** device) { return object->GetDevice(device); };
    // Shader and declaration interfaces do not derive from IDirect3DResource9, so this assignment
    // would not compile for them. With if constexpr the branch is dropped and resource stays null.
    if constexpr (std::is_base_of_v<IDirect3DResource9, T>) m.resource = object;
    m.type = type;
    return m;
}

// Fixture that adds one list of objects for the tests to walk. It creates no device itself, so a
// test calls make_device before make_all, and it has no clean-up of its own: the tests release
// what they made, and check the counts as they do so.
class Com : public D3D9 {
protected:
    // Every kind of object, each holding one reference of the program's.
    std::vector<Made> make_all() {
        // The creations below are checked with EXPECT because a fatal ASSERT needs a function
        // returning void, and this one returns the list.
        std::vector<Made> all;
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
        all.push_back(made("vertex buffer", vb, {&IID_IDirect3DResource9, &IID_IDirect3DVertexBuffer9},
                           D3DRTYPE_VERTEXBUFFER));
        all.back().managed = true;
        IDirect3DIndexBuffer9* ib = nullptr;
        // The default pool, unlike the vertex buffer's managed one, so that buffers appear on both
        // sides of the priority check.
        EXPECT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr), D3D_OK);
        all.push_back(made("index buffer", ib, {&IID_IDirect3DResource9, &IID_IDirect3DIndexBuffer9},
                           D3DRTYPE_INDEXBUFFER));
        IDirect3DTexture9* texture = nullptr;
        // Zero levels asks for the full mipmap chain, here 8, 4, 2 and 1 texels wide; the cube
        // texture below asks for a single level.
        EXPECT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        all.push_back(made("texture", texture,
                           {&IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DTexture9}, D3DRTYPE_TEXTURE));
        all.back().managed = true;
        IDirect3DCubeTexture9* cube = nullptr;
        EXPECT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
        all.push_back(made("cube texture", cube,
                           {&IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DCubeTexture9},
                           D3DRTYPE_CUBETEXTURE));
        all.back().managed = true;
        IDirect3DSurface9* plain = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr),
                  D3D_OK);
        // No type is passed for this surface or the render target below, as the default of made is
        // already D3DRTYPE_SURFACE.
        all.push_back(made("offscreen plain surface", plain, {&IID_IDirect3DResource9, &IID_IDirect3DSurface9}));
        IDirect3DSurface9* target = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                  D3D_OK);
        all.push_back(made("render target", target, {&IID_IDirect3DResource9, &IID_IDirect3DSurface9}));
        const std::vector<DWORD> vs_code = assemble(kPassVertexShader);
        IDirect3DVertexShader9* vs = nullptr;
        EXPECT_EQ(device->CreateVertexShader(vs_code.data(), &vs), D3D_OK);
        all.push_back(made("vertex shader", vs, {&IID_IDirect3DVertexShader9}));
        const std::vector<DWORD> ps_code = assemble(kConstantPixelShader);
        IDirect3DPixelShader9* ps = nullptr;
        EXPECT_EQ(device->CreatePixelShader(ps_code.data(), &ps), D3D_OK);
        all.push_back(made("pixel shader", ps, {&IID_IDirect3DPixelShader9}));
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        all.push_back(made("vertex declaration", declaration, {&IID_IDirect3DVertexDeclaration9}));
        return all;
    }
};

TEST_F(Com, EveryObjectCountsQueriesAndHoldsItsDevice) {
    make_device();
    // Taken before anything is created, as the base for the sums below. With the nine objects of
    // make_all alive the device must stand at this count plus 9.
    const ULONG device_alone = count_of(device);
    std::vector<Made> all = make_all();
    // Each object holds one reference to the device that made it.
    EXPECT_EQ(count_of(device), device_alone + all.size());
    for (Made& m : all) {
        SCOPED_TRACE(m.what);
        // make_all leaves one reference on the object, so AddRef gives 2 and the Release after it
        // returns to 1. The later counts in this loop start from that 1.
        EXPECT_EQ(m.object->AddRef(), 2u) << "AddRef returns the new count";
        EXPECT_EQ(m.object->Release(), 1u) << "Release returns the new count";

        IDirect3DDevice9* got = nullptr;
        ASSERT_EQ(m.get_device(&got), D3D_OK);
        EXPECT_EQ(got, device);
        EXPECT_EQ(count_of(device), device_alone + all.size() + 1) << "GetDevice adds a reference";
        // Gives back the reference from GetDevice; otherwise the device count would be one too
        // high for the next object.
        got->Release();
        EXPECT_EQ(m.get_device(nullptr), D3DERR_INVALIDCALL);

        std::vector<const IID*> iids = m.iids;
        iids.push_back(&IID_IUnknown);
        for (const IID* iid : iids) {
            void* same = nullptr;
            ASSERT_EQ(m.object->QueryInterface(*iid, &same), S_OK);
            // Comparing addresses works because these interfaces form a single inheritance chain
            // from IUnknown, so a pointer to a derived interface and one to its base are the same
            // address.
            EXPECT_EQ(static_cast<IUnknown*>(same), m.object) << "one object behind every interface it has";
            EXPECT_EQ(count_of(m.object), 2u) << "QueryInterface adds a reference";
            // Drops the reference the query added. It can go through m.object since both pointers
            // are the same object, and it puts the count back to 1 for the next IID.
            m.object->Release();
        }
        // The last entry depends on the kind of object, because a resource would rightly answer
        // for IDirect3DResource9. A texture is asked for the vertex shader interface, a pixel
        // shader for the resource one.
        const IID* foreign[] = {&IID_IDirect3DDevice9, &IID_IDirect3DVolumeTexture9, &IID_IDirect3DSwapChain9,
                                m.resource ? &IID_IDirect3DVertexShader9 : &IID_IDirect3DResource9};
        for (const IID* iid : foreign) {
            // Starts as a non-null value, its own address, so that finding null afterwards proves
            // the failed query wrote to it.
            void* other = &other;
            EXPECT_EQ(m.object->QueryInterface(*iid, &other), E_NOINTERFACE);
            EXPECT_EQ(other, nullptr) << "a failed query empties the pointer";
        }
        EXPECT_EQ(m.object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
        EXPECT_EQ(count_of(m.object), 1u) << "failed queries add nothing";
        if (m.resource) {
            EXPECT_EQ(m.resource->GetType(), m.type);
        }
    }
    for (Made& m : all) EXPECT_EQ(m.object->Release(), 0u) << m.what;
    EXPECT_EQ(count_of(device), device_alone) << "the last release of each gives its device reference back";
}

TEST_F(Com, ResourcesKeepPrivateDataAndPriority) {
    make_device();
    std::vector<Made> all = make_all();
    // Taken after make_all, so it already includes the nine references the objects hold on the
    // device.
    const ULONG device_before = count_of(device);
    for (Made& m : all) {
        IDirect3DResource9* r = m.resource;
        if (!r) continue;
        SCOPED_TRACE(m.what);
        // Read afresh for each resource, because every resource handled before has kept the device
        // as private data. The third one, for example, starts at device_before + 2.
        const ULONG device_count = count_of(device);
        const BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        BYTE out[16] = {};
        DWORD size = sizeof out;
        EXPECT_EQ(r->GetPrivateData(kGuidA, out, &size), D3DERR_NOTFOUND);
        EXPECT_EQ(r->FreePrivateData(kGuidA), D3DERR_NOTFOUND);
        ASSERT_EQ(r->SetPrivateData(kGuidA, bytes, sizeof bytes, 0), D3D_OK);

        struct Read {
            const char* what;
            bool with_buffer;
            DWORD size;
            HRESULT expected;
        } reads[] = {
            {"a buffer too small", true, 4, D3DERR_MOREDATA},
            {"a buffer of size 0", true, 0, D3DERR_MOREDATA},
            {"no buffer", false, 0, D3D_OK},
            {"a large buffer", true, sizeof out, D3D_OK},
        };
        // The size goes in as the room available and comes out as the 8 bytes stored, even when
        // the call fails or no buffer is given. The large buffer must stay last: it leaves the
        // complete data in out for the comparison after the loop.
        for (const Read& read : reads) {
            size = read.size;
            EXPECT_EQ(r->GetPrivateData(kGuidA, read.with_buffer ? out : nullptr, &size), read.expected) << read.what;
            EXPECT_EQ(size, sizeof bytes) << read.what << ": the size of the data is written back";
        }
        EXPECT_EQ(std::memcmp(out, bytes, sizeof bytes), 0) << "the data is a copy of the program's";
        EXPECT_EQ(r->GetPrivateData(kGuidA, out, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(r->GetPrivateData(kGuidB, out, &size), D3DERR_NOTFOUND) << "each GUID keeps its own";

        // Setting a GUID again replaces what it held.
        const BYTE one = 9;
        // One byte replaces eight, so the size of 1 read back shows that the old length is gone
        // along with the old data.
        ASSERT_EQ(r->SetPrivateData(kGuidA, &one, 1, 0), D3D_OK);
        size = sizeof out;
        ASSERT_EQ(r->GetPrivateData(kGuidA, out, &size), D3D_OK);
        EXPECT_EQ(size, 1u);
        EXPECT_EQ(out[0], 9);
        EXPECT_EQ(r->FreePrivateData(kGuidA), D3D_OK);
        EXPECT_EQ(r->GetPrivateData(kGuidA, out, &size), D3DERR_NOTFOUND);

        // An interface as private data is held until it is freed, replaced or its resource goes.
        EXPECT_EQ(r->SetPrivateData(kGuidB, device, 1, D3DSPD_IUNKNOWN), D3DERR_INVALIDCALL);
        // With D3DSPD_IUNKNOWN the interface pointer itself is passed as the data, not its
        // address, and the size must be that of a pointer, which is why a size of 1 was refused
        // above.
        ASSERT_EQ(r->SetPrivateData(kGuidB, device, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);
        EXPECT_EQ(count_of(device), device_count + 1);
        IUnknown* held = nullptr;
        size = sizeof held;
        ASSERT_EQ(r->GetPrivateData(kGuidB, &held, &size), D3D_OK);
        EXPECT_EQ(held, device);
        EXPECT_EQ(count_of(device), device_count + 2) << "the program gets a reference of its own";
        // Returns the program's own reference, leaving the one held by the resource, so the
        // replacement below has exactly one to release.
        held->Release();
        ASSERT_EQ(r->SetPrivateData(kGuidB, bytes, sizeof bytes, 0), D3D_OK);
        EXPECT_EQ(count_of(device), device_count) << "replacing the interface releases it";
        ASSERT_EQ(r->SetPrivateData(kGuidB, device, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);
        EXPECT_EQ(r->FreePrivateData(kGuidB), D3D_OK);
        EXPECT_EQ(count_of(device), device_count) << "freeing the interface releases it";
        // Left in place on purpose: the final Release of the resource has to give this reference
        // back, which the count after the loop checks.
        ASSERT_EQ(r->SetPrivateData(kGuidB, device, sizeof(IUnknown*), D3DSPD_IUNKNOWN), D3D_OK);

        // Only managed resources keep a priority.
        EXPECT_EQ(r->SetPriority(5), 0u);
        // SetPriority returns the priority it replaces. A managed resource goes from 0 to 5 to 7,
        // so this call returns 5 and GetPriority then says 7; the others stay at 0.
        EXPECT_EQ(r->SetPriority(7), m.managed ? 5u : 0u);
        EXPECT_EQ(r->GetPriority(), m.managed ? 7u : 0u);
        r->PreLoad();
    }
    // The last releases return two sets of device references: one for each of the nine objects and
    // one for each of the six resources that kept the device as private data. The latter were
    // added after device_before was read, so the count ends at device_before minus 9.
    for (Made& m : all) EXPECT_EQ(m.object->Release(), 0u) << m.what;
    // Each resource released the device it held as private data.
    EXPECT_EQ(count_of(device), device_before - all.size());
}

TEST_F(Com, SurfacesOfTexturesShareTheirTexturesCount) {
    make_device();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    // The second level rather than the first, so that sharing is checked on a surface that is not
    // the top of the chain; the cube face below is likewise not the first face.
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    IDirect3DSurface9* face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &face), D3D_OK);

    struct Case {
        const char* what;
        IDirect3DSurface9* surface;
        IUnknown* container;
        const IID* container_iid;
        const IID* not_the_container;
    } cases[] = {
        {"texture level", level, texture, &IID_IDirect3DTexture9, &IID_IDirect3DCubeTexture9},
        {"cube face", face, cube, &IID_IDirect3DCubeTexture9, &IID_IDirect3DTexture9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One reference comes from creating the container and one from GetSurfaceLevel or
        // GetCubeMapSurface.
        EXPECT_EQ(count_of(c.container), 2u) << "getting the surface counted on its container";
        EXPECT_EQ(c.surface->AddRef(), 3u) << "the surface's count is its container's";
        EXPECT_EQ(count_of(c.container), 3u);
        EXPECT_EQ(c.surface->Release(), 2u);

        void* container = nullptr;
        // The container answers for its own interface and for the bases it derives from. The
        // reference from each answer is released in the loop, so the count is 3 every time and 2
        // again at the end.
        for (const IID* iid : {c.container_iid, &IID_IDirect3DBaseTexture9, &IID_IDirect3DResource9}) {
            ASSERT_EQ(c.surface->GetContainer(*iid, &container), D3D_OK);
            EXPECT_EQ(static_cast<IUnknown*>(container), c.container);
            EXPECT_EQ(count_of(c.container), 3u) << "GetContainer adds a reference to the container";
            c.container->Release();
        }
        // Non-null again, so that the null after the refused call must have been written by it.
        container = &container;
        EXPECT_EQ(c.surface->GetContainer(*c.not_the_container, &container), E_NOINTERFACE);
        EXPECT_EQ(container, nullptr);
        EXPECT_EQ(c.surface->GetContainer(*c.container_iid, nullptr), D3DERR_INVALIDCALL);

        // QueryInterface on the surface counts on the container as well.
        void* same = nullptr;
        ASSERT_EQ(c.surface->QueryInterface(IID_IDirect3DSurface9, &same), S_OK);
        EXPECT_EQ(count_of(c.container), 3u);
        // Releasing through the surface lowers the shared count from 3 to 2, which the container's
        // release below relies on.
        c.surface->Release();

        // The container outlives the program's reference to it while its surface is held.
        EXPECT_EQ(c.container->Release(), 1u);
        D3DSURFACE_DESC desc = {};
        EXPECT_EQ(c.surface->GetDesc(&desc), D3D_OK);
        // This is the last reference of the shared count, so surface and container go together,
        // and neither pointer in the case may be used afterwards.
        EXPECT_EQ(c.surface->Release(), 0u);
    }

    // A surface of its own answers for the device that made it.
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    void* container = nullptr;
    ASSERT_EQ(plain->GetContainer(IID_IDirect3DDevice9, &container), D3D_OK);
    EXPECT_EQ(container, device);
    // The container returned is the device itself, so the reference GetContainer added is given
    // back through the device.
    device->Release();
    EXPECT_EQ(plain->Release(), 0u);
}

}  // namespace
