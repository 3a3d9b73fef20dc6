// The COM side of the kit's objects made on a device: each holds its device for its whole
// life, GetDevice adds a reference, QueryInterface answers for IUnknown and the object's
// interfaces only; and none of the kit's own device references shows in the journal.
#include "device_fixture.h"

#include <d3dx9.h>
#include <journal.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Creates a sprite, a render-to-surface object and a mesh through one table and checks reference
// counts around creation, GetDevice, QueryInterface and the last release. Counts are read by an
// AddRef and the Release that undoes it, whose return value is the count before the pair. Those
// calls would land in the journal too, so the device is counted only while recording is stopped.
ULONG count_of(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class D3DXObjects : public DeviceTest {
protected:
    // A failed ASSERT between starting a recording and checking it leaves the test body early, so
    // recording is stopped here, before the base class takes its own things down.
    void TearDown() override {
        journal::stop_recording();
        DeviceTest::TearDown();
    }
};

TEST_F(D3DXObjects, EachHoldsItsDeviceAndAnswersForItsOwnInterfaces) {
    struct Case {
        const char* what;
        std::function<HRESULT(IUnknown**)> make;
        std::function<HRESULT(IUnknown*, IDirect3DDevice9**)> get_device;
        std::vector<const IID*> iids;  // besides IUnknown
    };
    const Case cases[] = {
        {"sprite",
         [&](IUnknown** out) { return D3DXCreateSprite(device, reinterpret_cast<ID3DXSprite**>(out)); },
         [](IUnknown* o, IDirect3DDevice9** d) { return static_cast<ID3DXSprite*>(o)->GetDevice(d); },
         {&IID_ID3DXSprite}},
        {"render to surface",
         [&](IUnknown** out) {
             return D3DXCreateRenderToSurface(device, 16, 16, D3DFMT_A8R8G8B8, FALSE, D3DFMT_UNKNOWN,
                                              reinterpret_cast<ID3DXRenderToSurface**>(out));
         },
         [](IUnknown* o, IDirect3DDevice9** d) { return static_cast<ID3DXRenderToSurface*>(o)->GetDevice(d); },
         {&IID_ID3DXRenderToSurface}},
        {"mesh",
         [&](IUnknown** out) { return D3DXCreateBox(device, 1, 1, 1, reinterpret_cast<ID3DXMesh**>(out), nullptr); },
         [](IUnknown* o, IDirect3DDevice9** d) { return static_cast<ID3DXMesh*>(o)->GetDevice(d); },
         {&IID_ID3DXMesh, &IID_ID3DXBaseMesh}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ULONG device_alone = count_of(device);
        // The kit's own references on the device are not the program's calls.
        auto no_device_references = [](const char* when) {
            // The lines are read first and recording stopped after, which keeps the test's own
            // count_of and Release calls on the device out of the next check.
            for (const std::string& line : journal::lines()) {
                EXPECT_EQ(line.find("IDirect3DDevice9::AddRef"), std::string::npos) << when << ": " << line;
                EXPECT_EQ(line.find("IDirect3DDevice9::Release"), std::string::npos) << when << ": " << line;
            }
            journal::stop_recording();
        };
        journal::record_to_memory();
        IUnknown* object = nullptr;
        ASSERT_EQ(c.make(&object), D3D_OK);
        no_device_references("making it");
        const ULONG device_held = count_of(device);
        // At least one more, not exactly one: an object may take several references on the device.
        EXPECT_GE(device_held, device_alone + 1) << "the object holds its device";

        IDirect3DDevice9* got = nullptr;
        journal::record_to_memory();
        ASSERT_EQ(c.get_device(object, &got), D3D_OK);
        no_device_references("GetDevice");
        EXPECT_EQ(got, device);
        EXPECT_EQ(count_of(device), device_held + 1) << "GetDevice adds a reference";
        got->Release();
        EXPECT_EQ(c.get_device(object, nullptr), D3DERR_INVALIDCALL);

        std::vector<const IID*> iids = c.iids;
        iids.push_back(&IID_IUnknown);
        for (const IID* iid : iids) {
            void* same = nullptr;
            ASSERT_EQ(object->QueryInterface(*iid, &same), S_OK);
            EXPECT_EQ(same, object);
            // One reference from creation and one from QueryInterface; the Release below returns
            // the count to 1, which the final Release relies on to reach 0.
            EXPECT_EQ(count_of(object), 2u) << "QueryInterface adds a reference";
            object->Release();
        }
        // Starts as a non-null value, so finding null afterwards proves that the failed call wrote
        // it.
        void* other = &other;
        EXPECT_EQ(object->QueryInterface(IID_IDirect3DTexture9, &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

        journal::record_to_memory();
        EXPECT_EQ(object->Release(), 0u);
        no_device_references("its last release");
        // Equality here, unlike the lower bound after creation, so a reference left over from any
        // step above would show.
        EXPECT_EQ(count_of(device), device_alone) << "the last release gives the device back";
    }
}

}  // namespace
