// The demo's own release, in this process: after ReleaseObjects the runtime has no object
// left alive, whether the start-up ran to its end and drew frames or stopped at any one of
// its calls failing. The calls to fail are read from the journal of a whole start-up, so
// the table grows with the start-up itself.
#include <d3d9.h>
#include <journal.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/frame.h"
#include "render/device.h"
#include "render/scene_resources.h"

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class DemoRelease : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The demo reads its shaders and bitmaps from the working directory.
        std::filesystem::current_path(ORV_SOURCE_DIR "/data");
    }
    void SetUp() override {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "DemoRelease";
        ASSERT_NE(RegisterClassExA(&wc), 0);
        window = CreateWindowExA(0, "DemoRelease", "demo", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        journal::clear_faults();
        journal::stop_recording();
        DestroyWindow(window);
        UnregisterClassA("DemoRelease", GetModuleHandleA(nullptr));
    }

    // The start-up as WinMain runs it; true when it ran to its end.
    bool start() { return SUCCEEDED(InitDevice(window)) && SUCCEEDED(CreateSceneResources()); }

    HWND window = nullptr;
};

TEST_F(DemoRelease, LeavesNothingAliveAfterFrames) {
    ASSERT_TRUE(start());
    for (int i = 0; i < 3; ++i) RenderFrame();
    EXPECT_GT(d3d9::live_objects(), 0u);
    ReleaseObjects();
    EXPECT_EQ(d3d9::live_objects(), 0u);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(d3d, nullptr);
}

TEST_F(DemoRelease, LeavesNothingAliveAfterAStartUpThatFailsAtAnyCall) {
    // Every call of a whole start-up that succeeded, with its occurrence: "…::CreateTexture" #3.
    journal::record_to_memory();
    ASSERT_TRUE(start());
    std::vector<std::string> calls = journal::lines();
    journal::stop_recording();
    ReleaseObjects();
    ASSERT_EQ(d3d9::live_objects(), 0u);

    std::vector<std::pair<std::string, unsigned>> failing;
    std::map<std::string, unsigned> seen;
    for (const std::string& line : calls) {
        const size_t paren = line.find('(');
        const bool succeeded = line.size() > 7 && line.compare(line.size() - 7, 7, "-> S_OK") == 0;
        if (paren == std::string::npos || !succeeded) continue;
        const std::string name = line.substr(0, paren);
        failing.emplace_back(name, ++seen[name]);
    }
    ASSERT_FALSE(failing.empty());

    for (const auto& [name, occurrence] : failing) {
        SCOPED_TRACE(name + " #" + std::to_string(occurrence));
        journal::clear_faults();
        journal::add_fault(name, occurrence, E_OUTOFMEMORY);
        testing::internal::CaptureStderr();  // the message box of the failure, with no display
        start();
        testing::internal::GetCapturedStderr();
        ReleaseObjects();
        EXPECT_EQ(d3d9::live_objects(), 0u);
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(d3d, nullptr);
    }
}

}  // namespace
