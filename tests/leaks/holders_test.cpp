// The runtime's own accounting of its objects: the live count returns to 0 once a program
// has released what it made, and a device (or Direct3D object) released while objects made
// from it still hold it names them on standard error when the journal is on.
#include <d3d9.h>
#include <journal.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "test_window.h"

namespace {

class Holders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = window.parameters();
        p.EnableAutoDepthStencil = FALSE;
        ASSERT_EQ(window.create_device(d3d, p, &device), D3D_OK);
    }
    void TearDown() override {
        journal::stop_recording();
        EXPECT_EQ(d3d9::live_objects(), 0u);
    }

    std::string id(const void* object) { return "#" + std::to_string(journal::object_id(object)); }

    TestWindow window{32, 32};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(Holders, ADeviceReleasedBeforeItsObjectsNamesThem) {
    journal::record_to_memory();
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    // Bound to the device, the texture is no reference of the program's: only the buffer holds.
    IDirect3DTexture9* bound = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bound, nullptr), D3D_OK);
    device->SetTexture(0, bound);
    bound->Release();

    testing::internal::CaptureStderr();
    EXPECT_EQ(device->Release(), 2u);
    EXPECT_EQ(d3d->Release(), 1u) << "the device holds the Direct3D object";
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("d3d9: IDirect3DDevice9 " + id(device) + " was released while 2 objects still hold it: " +
                          "IDirect3DTexture9 " + id(texture) + ", IDirect3DVertexBuffer9 " + id(buffer) + "\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("d3d9: IDirect3D9 " + id(d3d) +
                          " was released while 1 object still holds it: " + "IDirect3DDevice9 " + id(device) + "\n"),
              std::string::npos)
        << errors;

    // The last holder's release takes the device, its bindings and the Direct3D object with it.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_GT(d3d9::live_objects(), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(Holders, NothingIsSaidWhileTheProgramStillHoldsTheDeviceOrWithTheJournalOff) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    testing::internal::CaptureStderr();
    journal::record_to_memory();
    device->AddRef();
    EXPECT_EQ(device->Release(), 2u) << "one reference of the program's, one of the texture's";
    journal::stop_recording();
    EXPECT_EQ(device->Release(), 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
