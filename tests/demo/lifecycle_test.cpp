// The demo's start-up, frames and end, seen through its call journal.
#include <gtest/gtest.h>

#include <regex>

#include "demo_run.h"

namespace {

// "#12" → "#", and the result dropped, so that lines compare by their shape and arguments.
std::string Shape(const std::string& call, bool keepResult = false) {
    std::string shaped = std::regex_replace(call, std::regex("#[0-9]+"), "#");
    if (!keepResult) {
        size_t arrow = shaped.rfind(") -> ");
        if (arrow != std::string::npos) shaped.resize(arrow + 1);
    }
    return shaped;
}

std::vector<std::string> Shapes(const std::vector<std::string>& calls, bool keepResult = false) {
    std::vector<std::string> shaped;
    for (const std::string& call : calls) shaped.push_back(Shape(call, keepResult));
    return shaped;
}

std::string MethodOf(const std::string& call) { return call.substr(0, call.find('(')); }

}  // namespace

TEST(Startup, AFailedStartShowsItsOneBoxKeepsTheWindowHiddenAndExitsWithZero) {
    struct Case {
        const char* name;
        const char* faults;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"no Direct3D object", "Direct3DCreate9#1=E_FAIL", {}},
        {"no device", "IDirect3D9::CreateDevice#1=D3DERR_NOTAVAILABLE",
         {"MessageBoxA(NULL, \"Could not create the device\", \"Nimbrel.exe\", 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoRun run = RunDemo(3, {{"ORV_FAULTS", c.faults}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(Shapes(CallsStartingWith(run.calls, "MessageBoxA(")), c.boxes);
        for (const std::string& box : c.boxes) {
            std::string text = box.substr(box.find('"') + 1);
            text = text.substr(0, text.find('"'));
            EXPECT_NE(run.errors.find("Nimbrel.exe: " + text), std::string::npos) << run.errors;
        }
        EXPECT_EQ(IndexOf(run.calls, "ShowWindow("), -1);
        EXPECT_EQ(IndexOf(run.calls, "IDirect3DDevice9::Present("), -1);
        EXPECT_TRUE(CallsStartingWith(run.calls, "IDirect3D9::Release(").empty()) << "nothing is released";
        EXPECT_EQ(Shapes(CallsStartingWith(run.calls, "UnregisterClassA(")),
                  std::vector<std::string>{"UnregisterClassA(\"Orvantis\", #)"});
    }
}

TEST(Startup, TheWindowIsMadeAsTheDemoAsksAndShownOnlyAfterStartUp) {
    DemoRun run = RunDemo(1);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int created = IndexOf(run.calls, "CreateWindowExA(");
    ASSERT_GE(created, 0);
    EXPECT_EQ(Shape(run.calls[created]),
              "CreateWindowExA(0, \"Orvantis\", \"Orvantis : texture, lighting and bump mapping\", "
              "13565952, 100, 100, 800, 600, #, NULL, #, NULL)");
    int device = IndexOf(run.calls, "IDirect3D9::CreateDevice(");
    int shown = IndexOf(run.calls, "ShowWindow(");
    int firstFrame = IndexOf(run.calls, "IDirect3DDevice9::Clear(");
    EXPECT_LT(created, device);
    EXPECT_LT(device, shown);
    EXPECT_EQ(Shape(run.calls[shown]), "ShowWindow(#, 10)");
    EXPECT_LT(shown, firstFrame);
}

TEST(Frames, EachFrameMakesItsCallsInOrder) {
    DemoRun run = RunDemo(3);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> frame = Shapes(FrameCalls(run.calls, 2));
    ASSERT_GE(frame.size(), 5u);
    EXPECT_EQ(frame[0], "IDirect3DDevice9::Clear(#, 0, NULL, 3, 4278190080, 1, 0)");
    EXPECT_EQ(frame[1], "timeGetTime()");
    EXPECT_EQ(frame[2], "IDirect3DDevice9::BeginScene(#)");
    EXPECT_EQ(frame[frame.size() - 2], "IDirect3DDevice9::EndScene(#)");
    EXPECT_EQ(frame.back(), "IDirect3DDevice9::Present(#, NULL, NULL, NULL, NULL)");
}

TEST(Frames, AFrameWhoseSceneCannotBeginIsClearedAndPresentedOnly) {
    DemoRun run = RunDemo(3, {{"ORV_FAULTS", "IDirect3DDevice9::BeginScene#2=D3DERR_INVALIDCALL"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> expected = {
        "IDirect3DDevice9::Clear(#, 0, NULL, 3, 4278190080, 1, 0) -> S_OK",
        "timeGetTime() -> ",
        "IDirect3DDevice9::BeginScene(#) -> D3DERR_INVALIDCALL",
        "IDirect3DDevice9::Present(#, NULL, NULL, NULL, NULL) -> S_OK",
    };
    std::vector<std::string> frame = Shapes(FrameCalls(run.calls, 2), true);
    ASSERT_EQ(frame.size(), expected.size());
    for (size_t i = 0; i < frame.size(); ++i) EXPECT_EQ(frame[i].rfind(expected[i], 0), 0u) << frame[i];
    EXPECT_NE(Shapes(FrameCalls(run.calls, 3)), std::vector<std::string>{}) << "the next frame is whole again";
}

TEST(Shutdown, ClosingReleasesEverythingOnceInOrderAndNoFrameFollows) {
    DemoRun run = RunDemo(2);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The release runs inside DestroyWindow, whose own line comes when it returns.
    int destroy = -1;
    for (int i = 0; i < static_cast<int>(run.calls.size()) && destroy < 0; ++i)
        if (run.calls[i].find("::Release(") != std::string::npos) destroy = i;
    ASSERT_GE(destroy, 0);
    std::vector<std::string> releases;
    for (int i = destroy; i < static_cast<int>(run.calls.size()); ++i)
        if (run.calls[i].find("::Release(") != std::string::npos) releases.push_back(MethodOf(run.calls[i]));
    const std::vector<std::string> order = {"IDirect3DDevice9::Release", "IDirect3D9::Release"};
    EXPECT_EQ(releases, order);
    EXPECT_EQ(IndexOf(run.calls, "IDirect3DDevice9::Clear(", destroy), -1) << "no frame after the release";
    EXPECT_EQ(CallsStartingWith(run.calls, "IDirect3DDevice9::Present(").size(), 2u);
    EXPECT_EQ(IndexOf(run.calls, "PostQuitMessage(0)", destroy) > destroy, true);
}
