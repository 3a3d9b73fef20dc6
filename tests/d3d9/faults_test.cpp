// Faults injected into the device's calls fail them as the API documents, touch nothing, and
// leave the next call whole; a call that hands back an interface hands back NULL.
#include <journal.h>

#include <functional>

#include "fixture.h"

// Walks a table of calls through the same steps: clear old faults, inject one, call twice. The
// first call must return the injected code and the second D3D_OK. The lambdas capture by
// reference, so they use the device made above and the locals declared below.
TEST_F(D3D9, AFaultFailsOneCallWithItsCodeWritesNothingAndLeavesTheNextWhole) {
    make_device();
    struct Case {
        const char* call;
        HRESULT fault;
        std::function<HRESULT()> make;
    };
    // GetRenderState and ValidateDevice both write here, so resetting it before a case lets the
    // loop see whether the failed call touched it.
    DWORD value = 0;
    D3DVIEWPORT9 viewport = {};
    D3DCAPS9 caps = {};
    const Case cases[] = {
        {"IDirect3DDevice9::GetRenderState", D3DERR_INVALIDCALL,
         [&] { return device->GetRenderState(D3DRS_ZENABLE, &value); }},
        {"IDirect3DDevice9::GetViewport", D3DERR_INVALIDCALL, [&] { return device->GetViewport(&viewport); }},
        {"IDirect3DDevice9::GetDeviceCaps", D3DERR_INVALIDCALL, [&] { return device->GetDeviceCaps(&caps); }},
        {"IDirect3DDevice9::EvictManagedResources", D3DERR_OUTOFVIDEOMEMORY,
         [&] { return device->EvictManagedResources(); }},
        {"IDirect3DDevice9::ValidateDevice", D3DERR_UNSUPPORTEDTEXTUREFILTER,
         [&] { return device->ValidateDevice(&value); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        journal::clear_faults();
        HRESULT code;
        std::string error;
        // Asks the journal whether it accepts this code, by name, for this call. A refusal stops
        // the test with the journal's own message before anything is injected.
        ASSERT_TRUE(journal::fault_result(c.call, journal::hresult_name(c.fault), &code, &error)) << error;
        // The 1 picks the first matching call, which is why the second call below is expected to
        // succeed.
        journal::add_fault(c.call, 1, c.fault);
        value = 0xdeadbeef;
        EXPECT_EQ(c.make(), c.fault);
        EXPECT_EQ(value, 0xdeadbeefu) << "a failed call writes nothing";
        EXPECT_EQ(c.make(), D3D_OK) << "only the first call fails";
    }
    // The fixture's TearDown does not clear faults, so the test does it before it ends.
    journal::clear_faults();
}

TEST_F(D3D9, AFaultOnACallThatHandsBackAnInterfaceHandsBackNull) {
    make_device();
    journal::clear_faults();
    journal::add_fault("IDirect3DDevice9::QueryInterface", 1, E_NOINTERFACE);
    // Pointing the variable at itself makes it non-null, so the null seen after the failed call
    // must have been written by that call.
    void* object = &object;
    EXPECT_EQ(device->QueryInterface(IID_IDirect3DDevice9, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(device->QueryInterface(IID_IDirect3DDevice9, &object), D3D_OK);
    ASSERT_EQ(object, static_cast<void*>(device));
    // Drops the reference the successful QueryInterface added; TearDown expects its own Release of
    // the device to reach 0.
    device->Release();

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    journal::add_fault("IDirect3DSurface9::GetContainer", 1, D3DERR_INVALIDCALL);
    object = &object;
    EXPECT_EQ(back->GetContainer(IID_IDirect3DDevice9, &object), D3DERR_INVALIDCALL);
    EXPECT_EQ(object, nullptr);
    back->Release();
    journal::clear_faults();
}
