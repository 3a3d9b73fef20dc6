// The Direct3D object and the device: creation and its error codes, the presentation
// parameters it fills in, reference counts, scenes, Present and the layer's settings.
#include "fixture.h"
#include "scratch.h"

#include <cstdio>
#include <string>

#include <journal.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

// Creates the object once for each version and releases it at once. The SDK version is 32 and the
// debug bit is the top one, so 32 and 0x80000020 succeed. Their neighbours 31, 33 and 0x80000021
// fail, and 0x40000020 shows that no other high bit is masked away.
TEST(Direct3DCreate9, AcceptsTheSdkVersionWithOrWithoutTheDebugBit) {
    struct Case {
        UINT version;
        bool made;
    } cases[] = {
        {32, true}, {0x80000020, true}, {31, false}, {33, false}, {0, false}, {0x80000021, false}, {0x40000020, false},
    };
    for (const Case& c : cases) {
        IDirect3D9* d3d = Direct3DCreate9(c.version);
        EXPECT_EQ(d3d != nullptr, c.made) << c.version;
        if (d3d) {
            // The creator holds the only reference, so a single Release must bring the count to
            // zero.
            EXPECT_EQ(d3d->Release(), 0u);
        }
    }
    // Checked after the whole loop, so an object left behind by a refused version shows up here as
    // well.
    EXPECT_EQ(d3d9::live_objects(), 0u);
}

// Each row of the table departs from an otherwise valid call in one respect, so the returned code
// can be put down to that respect. Null pointers for the parameters and for the result do not fit
// the table and are tried after the loop.
TEST_F(D3D9, CreateDeviceRejectsBadArgumentsWithTheApiCodes) {
    struct Case {
        const char* what;
        UINT adapter;
        D3DDEVTYPE type;
        bool window;
        DWORD flags;
        // Edits the parameters before the call, with nullptr leaving them as they are. The lambdas
        // in the table capture nothing, which is what lets them convert to this plain function
        // pointer.
        void (*change)(D3DPRESENT_PARAMETERS*);
        HRESULT expected;
    } cases[] = {
        {"second adapter", 1, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, D3DERR_INVALIDCALL},
        {"reference device", 0, D3DDEVTYPE_REF, true, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, D3DERR_NOTAVAILABLE},
        {"unknown device type", 0, static_cast<D3DDEVTYPE>(9), true, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr,
         D3DERR_INVALIDCALL},
        {"no vertex processing", 0, D3DDEVTYPE_HAL, true, 0, nullptr, D3DERR_INVALIDCALL},
        {"two vertex processings", 0, D3DDEVTYPE_HAL, true,
         D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, D3DERR_INVALIDCALL},
        {"pure software device", 0, D3DDEVTYPE_HAL, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
         nullptr, D3DERR_INVALIDCALL},
        {"no window", 0, D3DDEVTYPE_HAL, false, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->hDeviceWindow = nullptr; }, D3DERR_INVALIDCALL},
        {"four back buffers", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 4; }, D3DERR_INVALIDCALL},
        {"no swap effect", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = static_cast<D3DSWAPEFFECT>(0); }, D3DERR_INVALIDCALL},
        {"windowed refresh rate", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->FullScreen_RefreshRateInHz = 60; }, D3DERR_INVALIDCALL},
        {"interval two", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->PresentationInterval = D3DPRESENT_INTERVAL_TWO; }, D3DERR_INVALIDCALL},
        {"colour depth buffer", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->AutoDepthStencilFormat = D3DFMT_X8R8G8B8; }, D3DERR_INVALIDCALL},
        {"multisampling", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; }, D3DERR_INVALIDCALL},
        {"palette back buffer", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_P8; }, D3DERR_INVALIDCALL},
        {"full screen of no size", 0, D3DDEVTYPE_HAL, true, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS* p) { p->Windowed = FALSE; }, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so neither the change of one row nor anything CreateDevice
        // writes back can reach the next.
        D3DPRESENT_PARAMETERS p = parameters();
        if (c.change) c.change(&p);
        IDirect3DDevice9* made = nullptr;
        // The window can come from this argument or from hDeviceWindow, which is why the "no
        // window" row clears both.
        EXPECT_EQ(d3d->CreateDevice(c.adapter, c.type, c.window ? window : nullptr, c.flags, &p, &made), c.expected)
            << c.what;
        EXPECT_EQ(made, nullptr) << c.what;
    }
    D3DPRESENT_PARAMETERS p = parameters();
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr),
              D3DERR_INVALIDCALL);
    // Every creation above failed, so a device or surface that was half built and then abandoned
    // would raise this count.
    EXPECT_EQ(d3d9::live_objects(), 1u);  // the Direct3D object alone
}

// Asks for zero back buffers and no particular size, then reads what CreateDevice wrote into the
// caller's structure. The surface description and the initial viewport must agree with those
// values.
TEST_F(D3D9, CreateDeviceFillsInTheBackBufferFromTheClientArea) {
    D3DPRESENT_PARAMETERS p = parameters();
    p.BackBufferCount = 0;
    ASSERT_EQ(create_device(p), D3D_OK);
    D3DPRESENT_PARAMETERS filled = parameters();
    filled.BackBufferCount = 0;
    // The first device has to go before the second is made in the same member. Clearing the
    // pointer keeps a released device from being used or released again.
    ASSERT_EQ(device->Release(), 0u);
    device = nullptr;
    // Called directly rather than through create_device, so that the structure filled in is the
    // one this test can inspect.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &filled, &device),
              D3D_OK);
    EXPECT_EQ(filled.BackBufferWidth, static_cast<UINT>(kWidth));
    EXPECT_EQ(filled.BackBufferHeight, static_cast<UINT>(kHeight));
    EXPECT_EQ(filled.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(filled.BackBufferCount, 1u);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, static_cast<UINT>(kWidth));
    EXPECT_EQ(desc.Height, static_cast<UINT>(kHeight));
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    back->Release();
    // With one back buffer only index 0 exists, and with one swap chain only chain 0, so going one
    // past either is refused.
    EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);

    D3DVIEWPORT9 viewport;
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(kWidth));
    EXPECT_EQ(viewport.Height, static_cast<DWORD>(kHeight));
    EXPECT_EQ(viewport.MaxZ, 1.0f);
}

// Follows the exact values AddRef and Release return through each way of gaining a reference:
// creation, GetBackBuffer, GetDirect3D and QueryInterface. The checks depend on their order, since
// each starts from the count the previous one left.
TEST_F(D3D9, ReferenceCountsAreTrueCounts) {
    make_device();
    // The device holds the Direct3D object; the back buffer has a count of its own and
    // holds the device while the program holds it.
    EXPECT_EQ(d3d->AddRef(), 3u);
    EXPECT_EQ(d3d->Release(), 2u);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // One reference belongs to the program and one to the held back buffer, so AddRef makes three.
    EXPECT_EQ(device->AddRef(), 3u);
    EXPECT_EQ(device->Release(), 2u);
    EXPECT_EQ(back->AddRef(), 2u);
    EXPECT_EQ(back->Release(), 1u);
    EXPECT_EQ(back->Release(), 0u);
    // The back buffer reached zero just above and gave up its hold on the device, so the program's
    // reference is the only one left and AddRef gives 2, not 3.
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);
    IDirect3D9* parent = nullptr;
    ASSERT_EQ(device->GetDirect3D(&parent), D3D_OK);
    EXPECT_EQ(parent, d3d);
    // GetDirect3D added a reference that the caller must give back: 2 became 3, and this Release
    // returns it to 2.
    EXPECT_EQ(parent->Release(), 2u);
    IDirect3DDevice9* same = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDirect3DDevice9, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, device);
    // A successful QueryInterface also adds a reference, even though it returns the same pointer.
    EXPECT_EQ(same->Release(), 1u);
    void* other = nullptr;
    EXPECT_EQ(device->QueryInterface(IID_IDirect3D9, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // Releasing the program's reference to the Direct3D object first keeps it for the device.
    EXPECT_EQ(d3d->Release(), 1u);
    // The test has given up the fixture's reference, so the member is cleared to keep it from
    // being released a second time. From here the object lives only through the device.
    d3d = nullptr;
    ASSERT_EQ(device->GetDirect3D(&parent), D3D_OK);
    EXPECT_EQ(parent->Release(), 1u);
}

// Walks through both states. EndScene fails outside a scene, and the refused second BeginScene
// leaves the first scene open, so exactly one EndScene succeeds after it.
TEST_F(D3D9, ScenesDoNotNestAndEndOnlyWhenBegun) {
    make_device();
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(D3D9, ClearFillsTheViewportOrItsRectangles) {
    make_device();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff0000ff, 1.0f, 0), D3D_OK);
    std::vector<D3DCOLOR> pixels = read_back();
    EXPECT_EQ(pixel(pixels, 0, 0), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, kWidth - 1, kHeight - 1), 0x0000ffu);

    // Rectangles are in back-buffer pixels with the first row at the top; the right and
    // bottom edges are outside.
    D3DRECT rects[] = {{0, 0, 8, 4}, {60, 40, 100, 100}};
    // The first rectangle covers x 0 to 7 and y 0 to 3. The second reaches x = 100, past the right
    // edge, so it must be clipped rather than refused. The pixels checked lie on both sides of
    // these edges.
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0), D3D_OK);
    pixels = read_back();
    EXPECT_EQ(pixel(pixels, 7, 3), 0xff0000u);
    EXPECT_EQ(pixel(pixels, 8, 3), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, 7, 4), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, 63, 47), 0xff0000u);
    EXPECT_EQ(pixel(pixels, 59, 47), 0x0000ffu);

    // Without rectangles a clear covers the viewport.
    D3DVIEWPORT9 viewport = {16, 8, 16, 8, 0.0f, 1.0f};
    // Covers x 16 to 31 and y 8 to 15. Of the pixels read below, two are opposite corners inside
    // it, and the other three are one step to the right, below and to the left, where the first
    // clear's blue must remain.
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
    pixels = read_back();
    EXPECT_EQ(pixel(pixels, 16, 8), 0x00ff00u);
    EXPECT_EQ(pixel(pixels, 31, 15), 0x00ff00u);
    EXPECT_EQ(pixel(pixels, 32, 15), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, 16, 16), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, 15, 8), 0x0000ffu);
}

// The device is made without a depth buffer, so clearing depth or stencil is an error instead of
// being ignored. A count of one with no rectangles and an unknown flag bit are refused too.
TEST_F(D3D9, ClearRejectsWhatTheDeviceLacks) {
    D3DPRESENT_PARAMETERS p = parameters();
    p.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(create_device(p), D3D_OK);
    D3DRECT rect = {0, 0, 1, 1};
    struct Case {
        DWORD count;
        const D3DRECT* rects;
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {0, nullptr, D3DCLEAR_TARGET, D3D_OK},
        {1, nullptr, D3DCLEAR_TARGET, D3DERR_INVALIDCALL},
        {0, nullptr, D3DCLEAR_ZBUFFER, D3DERR_INVALIDCALL},
        {0, nullptr, D3DCLEAR_STENCIL, D3DERR_INVALIDCALL},
        {0, nullptr, 0x10, D3DERR_INVALIDCALL},
        {1, &rect, D3DCLEAR_TARGET, D3D_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device->Clear(c.count, c.rects, c.flags, 0, 1.0f, 0), c.expected) << c.flags;
}

TEST_F(D3D9, SetViewportTakesViewportsPastTheBackBufferAndClearsOnlyInsideIt) {
    make_device();
    // Direct3D 9, unlike 8, does not check the viewport against the target.
    D3DVIEWPORT9 outside = {32, 0, 40, 10, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&outside), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0), D3D_OK);
    D3DVIEWPORT9 all = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
    // Painting the whole target blue first makes the red clear that follows show exactly which
    // part of the oversized viewport was written.
    ASSERT_EQ(device->SetViewport(&all), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->SetViewport(&outside), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0), D3D_OK);
    std::vector<D3DCOLOR> pixels = read_back();
    EXPECT_EQ(pixel(pixels, 31, 0), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, 32, 0), 0xff0000u);
    EXPECT_EQ(pixel(pixels, kWidth - 1, 9), 0xff0000u);
    EXPECT_EQ(pixel(pixels, kWidth - 1, 10), 0x0000ffu);
    // This viewport misses the target altogether. Its clear must succeed and write nothing: an
    // empty overlap must not turn into a clear of everything, so the pixel at 40, 5 stays red.
    D3DVIEWPORT9 far = {1000, 1000, 10, 10, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&far), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(pixel(read_back(), 40, 5), 0xff0000u);
    EXPECT_EQ(device->SetViewport(nullptr), D3DERR_INVALIDCALL);
    // The depth values 0.25 and 0.5 are exact in binary, so comparing for equality is sound. The
    // zeroed structure ensures that the values read come from GetViewport.
    D3DVIEWPORT9 inside = {32, 0, 32, 10, 0.25f, 0.5f}, read = {};
    EXPECT_EQ(device->SetViewport(&inside), D3D_OK);
    EXPECT_EQ(device->GetViewport(&read), D3D_OK);
    EXPECT_EQ(read.X, 32u);
    EXPECT_EQ(read.MinZ, 0.25f);
}

TEST_F(D3D9, PresentScalesToTheClientAreaAndSurvivesAResize) {
    make_device();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // SWP_NOMOVE and SWP_NOZORDER make the call ignore the position and the null window to insert
    // after, so only the size changes.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The back buffer keeps the size it was made with.
    std::vector<D3DCOLOR> pixels = read_back();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    RECT part = {0, 0, 8, 8};
    // A source rectangle is refused, so a present always takes the whole back buffer.
    EXPECT_EQ(device->Present(&part, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// While the window has the back buffer's size the device draws straight into it; a resize
// moves the back buffer offscreen. Either way its first row is the top one.
TEST_F(D3D9, RectanglesLandTopLeftBeforeAndAfterAResize) {
    make_device();
    // The unresized case has to come first, because the window keeps its new size for the rest of
    // the test.
    for (const bool resized : {false, true}) {
        if (resized) {
            ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        // Repainting everything green wipes the red corner of the previous pass, so the second
        // pass cannot succeed on old pixels.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
        const D3DRECT top_left = {0, 0, 4, 2};
        ASSERT_EQ(device->Clear(1, &top_left, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0), D3D_OK);
        std::vector<D3DCOLOR> pixels = read_back();
        EXPECT_EQ(pixel(pixels, 0, 0) & 0xffffff, 0xff0000u) << resized;
        EXPECT_EQ(pixel(pixels, 3, 1) & 0xffffff, 0xff0000u) << resized;
        EXPECT_EQ(pixel(pixels, 4, 1) & 0xffffff, 0x00ff00u) << resized;
        EXPECT_EQ(pixel(pixels, 0, 2) & 0xffffff, 0x00ff00u) << resized;
        EXPECT_EQ(pixel(pixels, kWidth - 1, kHeight - 1) & 0xffffff, 0x00ff00u) << resized;
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
}

// With a limit of two, the close message must come from the second present and be posted only
// once: the three presents yield 0, 1 and 0 messages.
TEST_F(D3D9, ExitAfterFramesPostsCloseToTheWindow) {
    setenv("ORV_EXIT_AFTER_FRAMES", "2", 1);
    make_device();
    // The variable is already gone when the first Present runs, so the setting must have been
    // taken while the device was made. Removing it also keeps it from devices made by later tests.
    unsetenv("ORV_EXIT_AFTER_FRAMES");
    // Empties the message queue and counts the WM_CLOSE messages for the fixture's window.
    // Messages are removed but not dispatched, so the window stays open, and each call counts only
    // what was posted since the previous one.
    auto closes = [&] {
        int count = 0;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_CLOSE && msg.hwnd == window) ++count;
        return count;
    };
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(closes(), 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(closes(), 1);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(closes(), 0);
}

// Presents a red frame with a blue top left corner, then clears to green without presenting. The
// file must show the presented frame, and the off-centre corner would reveal a picture stored
// upside down or mirrored.
TEST_F(D3D9, ScreenshotHoldsTheLastPresentedFrame) {
    Scratch scratch;
    std::string path = scratch.path("screenshot.png");
    setenv("ORV_SCREENSHOT", path.c_str(), 1);
    make_device();
    unsetenv("ORV_SCREENSHOT");
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0);
    D3DRECT top_left = {0, 0, 4, 2};
    device->Clear(1, &top_left, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // Drawn after the last present: not in the picture.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
    // The file is read only after the device is gone, so it may be written as late as this
    // Release.
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;

    int width = 0, height = 0, channels = 0;
    // Asking for four channels fixes the pixel size at four bytes whatever the file holds, and the
    // offsets below rely on that.
    unsigned char* image = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // Rows are packed without padding, so in an image 10 pixels wide the pixel at 3, 1 starts at
    // byte (1 * 10 + 3) * 4 = 52. The bytes come as red, green, blue and are joined in the order
    // of a D3DCOLOR without alpha.
    auto at = [&](int x, int y) {
        const unsigned char* p = image + (y * width + x) * 4;
        return static_cast<D3DCOLOR>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    EXPECT_EQ(at(0, 0), 0x0000ffu);  // the first row of the file is the top row
    EXPECT_EQ(at(3, 1), 0x0000ffu);
    EXPECT_EQ(at(4, 1), 0xff0000u);
    EXPECT_EQ(at(0, 2), 0xff0000u);
    stbi_image_free(image);
    std::remove(path.c_str());
}

// With both settings on, the screenshot must exist as soon as the last counted present returns,
// without waiting for the device to be released. Red for the first frame and green for the second
// tell which one was saved.
TEST_F(D3D9, ScreenshotIsWrittenAtThePresentThatEndsTheRun) {
    Scratch scratch;
    const std::string path = scratch.path("exit_screenshot.png");
    setenv("ORV_SCREENSHOT", path.c_str(), 1);
    setenv("ORV_EXIT_AFTER_FRAMES", "2", 1);
    make_device();
    unsetenv("ORV_SCREENSHOT");
    unsetenv("ORV_EXIT_AFTER_FRAMES");
    // Returns the colour of the middle pixel, or -1 when no picture can be loaded. A colour lies
    // between 0 and 0xffffff, so -1 cannot be mistaken for one.
    auto centre = [&]() -> long {
        int width = 0, height = 0, channels = 0;
        unsigned char* image = stbi_load(path.c_str(), &width, &height, &channels, 4);
        if (!image) return -1;
        const unsigned char* p = image + ((height / 2) * width + width / 2) * 4;
        long color = p[0] << 16 | p[1] << 8 | p[2];
        stbi_image_free(image);
        return color;
    };
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(centre(), -1) << "written before the last frame";
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // The device is still alive, as in a program that leaks it.
    EXPECT_EQ(centre(), 0x00ff00);
    MSG msg;
    // Reaching the frame limit also posts WM_CLOSE. Draining the queue keeps that message from a
    // later test on this thread.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    // Releasing the device must leave the picture as it was, whether or not it is written again.
    EXPECT_EQ(centre(), 0x00ff00);
}

TEST_F(D3D9, ErasingTheBackgroundWithTheClassBrushLeavesTheDeviceDrawing) {
    // A window whose class erases with a white brush, under a device that writes red only.
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "BrushedWindow";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND brushed = CreateWindowExA(0, "BrushedWindow", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    ASSERT_NE(brushed, nullptr);
    D3DPRESENT_PARAMETERS p = parameters();
    // The window named here takes precedence over the one passed to CreateDevice, so it has to be
    // changed as well for the device to present to the brushed window.
    p.hDeviceWindow = brushed;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, brushed, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
    // White drawn through this mask changes only the red channel. Over a black clear it gives
    // 0xff0000, so any green or blue read at the end means the brush's white remained or the mask
    // was lost.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    // Vertices already in screen space, as a strip in the order top left, top right, bottom left,
    // bottom right. Direct3D 9 puts pixel centres at whole coordinates, so moving the corners by
    // -0.5 covers every pixel exactly. The member order must match the FVF set in the frame:
    // position with rhw, then the diffuse colour.
    struct {
        FLOAT x, y, z, rhw;
        DWORD color;
    } quad[] = {{-0.5f, -0.5f, 0.5f, 1, 0xffffffff}, {kWidth - 0.5f, -0.5f, 0.5f, 1, 0xffffffff},
                {-0.5f, kHeight - 0.5f, 0.5f, 1, 0xffffffff}, {kWidth - 0.5f, kHeight - 0.5f, 0.5f, 1, 0xffffffff}};
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
    };
    // One frame is drawn and presented before the window is shown, so the erase falls between two
    // frames of a device already in use.
    frame();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    ShowWindow(brushed, SW_SHOW);
    UpdateWindow(brushed);  // WM_PAINT, and DefWindowProcA erases with the brush
    frame();
    EXPECT_EQ(pixel(read_back(), 10, 10), 0xff0000u);
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    // The order matters: the device goes before its window, and the window before its class,
    // because a class cannot be unregistered while one of its windows exists.
    DestroyWindow(brushed);
    EXPECT_TRUE(UnregisterClassA("BrushedWindow", wc.hInstance));
}

TEST_F(D3D9, FaultsAreInjectedAndCallsJournaled) {
    journal::record_to_memory();
    // The fault applies to the first CreateDevice call only, so the identical second call goes
    // through and makes the device.
    journal::add_fault("IDirect3D9::CreateDevice", 1, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(create_device(parameters()), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(create_device(parameters()), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DRECT rect = {0, 0, 8, 4};
    // The journal prints arguments in decimal, so this colour, 0xff000000, is expected there as
    // 4278190080.
    device->Clear(1, &rect, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    journal::clear_faults();
    std::vector<std::string> lines = journal::lines();
    journal::stop_recording();
    // Two creations, one render state and one clear make four lines. The count is asserted first
    // because the checks below index into the list.
    ASSERT_EQ(lines.size(), 4u);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the line begins with this text.
    EXPECT_EQ(lines[0].rfind("IDirect3D9::CreateDevice(", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("-> D3DERR_NOTAVAILABLE"), std::string::npos) << lines[0];
    // D3D_OK and S_OK are both zero, so a successful call is journaled as S_OK.
    EXPECT_NE(lines[1].find("-> S_OK"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("IDirect3DDevice9::SetRenderState(", 0), 0u) << lines[2];
    // D3DRS_CULLMODE is 22 and D3DCULL_NONE is 1.
    EXPECT_NE(lines[2].find(", 22, 1) -> S_OK"), std::string::npos) << lines[2];
    // Rectangles are memory, not objects: the line shows what they hold.
    EXPECT_NE(lines[3].find(", 1, [{0, 0, 8, 4}], 1, 4278190080, 1, 0) -> S_OK"), std::string::npos) << lines[3];
}

// Destroys the window while the device is alive and a vertex buffer is still bound to it. The
// present that follows has no result checked, since the test asks only that it returns and that
// everything can still be released.
TEST_F(D3D9, ADeviceOutlivingItsWindowIsReleasedCleanly) {
    make_device();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    device->SetStreamSource(0, buffer, 0, 16);
    DestroyWindow(window);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // The buffer is still bound to stream 0, yet the count reaches zero: the binding is not part
    // of the count the program sees.
    EXPECT_EQ(buffer->Release(), 0u);
    // The fixture releases the device and checks that nothing is left.
}

}  // namespace
