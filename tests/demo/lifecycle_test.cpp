// The demo's start-up, frames and end, seen through its call journal.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "demo_run.h"

namespace {

// "#12" → "#", and the result dropped, so that lines compare by their shape and arguments.
std::string Shape(const std::string& call, bool keepResult = false) {
    // Every id becomes the same "#", so two lines with the same arguments compare equal even when
    // the runs number their objects differently.
    std::string shaped = RenameIds(call, [](const std::string&) { return std::string("#"); });
    if (!keepResult) {
        // The search runs from the end of the line, and the cut keeps the closing parenthesis:
        // "IDirect3DDevice9::EndScene(#) -> S_OK" becomes "IDirect3DDevice9::EndScene(#)". A line
        // with no result stays whole.
        size_t arrow = shaped.rfind(") -> ");
        if (arrow != std::string::npos) shaped.resize(arrow + 1);
    }
    return shaped;
}

// Keeps the order and the number of lines, so a whole list of calls can be compared with one
// EXPECT_EQ, repeats included.
std::vector<std::string> Shapes(const std::vector<std::string>& calls, bool keepResult = false) {
    std::vector<std::string> shaped;
    for (const std::string& call : calls) shaped.push_back(Shape(call, keepResult));
    return shaped;
}

}  // namespace

TEST(Startup, AFailedStartShowsItsOneBoxKeepsTheWindowHiddenAndExitsWithZero) {
    struct Case {
        const char* name;
        // Handed to the run as ORV_FAULTS. "Name#n=RESULT" makes the n-th call of that function
        // give that result.
        const char* faults;
        // The expected lines in the form Shape gives them, without the result. An empty list means
        // that no box may show at all.
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"no Direct3D object", "Direct3DCreate9#1=NULL", {}},
        {"no device", "IDirect3D9::CreateDevice#1=D3DERR_NOTAVAILABLE",
         {"MessageBoxA(NULL, \"Could not create the device\", \"Nimbrel.exe\", 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three frames are asked for, so a start that wrongly went on would leave ShowWindow and
        // Present lines for the checks below to find.
        DemoRun run = RunDemo(3, {{"ORV_FAULTS", c.faults}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(Shapes(CallsStartingWith(run.calls, "MessageBoxA(")), c.boxes);
        // The text between the first pair of quotes must also reach the error output behind the
        // program's name, here "Nimbrel.exe: Could not create the device". With no expected box
        // the loop does nothing.
        for (const std::string& box : c.boxes) {
            std::string text = box.substr(box.find('"') + 1);
            text = text.substr(0, text.find('"'));
            EXPECT_NE(run.errors.find("Nimbrel.exe: " + text), std::string::npos) << run.errors;
        }
        // IndexOf gives -1 when no line starts with the text, so -1 here means the call was never
        // made.
        EXPECT_EQ(IndexOf(run.calls, "ShowWindow("), -1);
        EXPECT_EQ(IndexOf(run.calls, "IDirect3DDevice9::Present("), -1);
        EXPECT_TRUE(CallsStartingWith(run.calls, "IDirect3D9::Release(").empty()) << "nothing is released";
        // The list has one entry, so the window class must be unregistered exactly once, even
        // though start-up failed.
        EXPECT_EQ(Shapes(CallsStartingWith(run.calls, "UnregisterClassA(")),
                  std::vector<std::string>{"UnregisterClassA(\"Orvantis\", #)"});
    }
}

TEST(Startup, TheWindowIsMadeAsTheDemoAsksAndShownOnlyAfterStartUp) {
    DemoRun run = RunDemo(1);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    int created = IndexOf(run.calls, "CreateWindowExA(");
    // The position is used as an index next, so a missing line has to end the test here.
    ASSERT_GE(created, 0);
    // After the style come the position 100, 100 and the outer size 800 by 600. The ids of the
    // menu-less window's instance and of its parentless handle values are not compared, only their
    // places.
    EXPECT_EQ(Shape(run.calls[created]),
              "CreateWindowExA(0, \"Orvantis\", \"Orvantis : texture, lighting and bump mapping\", "
              "13565952, 100, 100, 800, 600, #, NULL, #, NULL)");
    int device = IndexOf(run.calls, "IDirect3D9::CreateDevice(");
    ASSERT_GE(device, 0);
    // A windowed HAL device with hardware vertex processing on the window, a 16-bit
    // automatic depth buffer and immediate presentation; every other field zero.
    EXPECT_EQ(Shape(run.calls[device], true),
              "IDirect3D9::CreateDevice(#, 0, 1, #, 64, {0, 0, 0, 1, 0, 0, 1, #, 1, 1, 80, 0, 0, 2147483648}) -> S_OK, #");
    EXPECT_EQ(Shape(run.calls[IndexOf(run.calls, "Direct3DCreate9(")], true), "Direct3DCreate9(2147483680) -> #");
    int shown = IndexOf(run.calls, "ShowWindow(");
    int firstFrame = IndexOf(run.calls, "IDirect3DDevice9::Clear(");
    // The four positions form one chain: window, device, ShowWindow, first Clear. A window shown
    // before the device exists would break it in the middle.
    EXPECT_LT(created, device);
    EXPECT_LT(device, shown);
    EXPECT_EQ(Shape(run.calls[shown]), "ShowWindow(#, 10)");
    EXPECT_LT(shown, firstFrame);
}

TEST(Frames, EachFrameMakesItsCallsInOrder) {
    DemoRun run = RunDemo(3);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The second frame is taken, so that nothing particular to the first frame enters the
    // comparison.
    std::vector<std::string> frame = Shapes(FrameCalls(run.calls, 2));
    // Five positions are named below: three from the front and two from the back. With at least
    // five calls they are distinct, and size() - 2 cannot wrap around.
    ASSERT_GE(frame.size(), 5u);
    // Clear and the clock reading come before BeginScene, which is why a frame whose scene fails
    // to begin still has them.
    EXPECT_EQ(frame[0], "IDirect3DDevice9::Clear(#, 0, NULL, 3, 4278190080, 1, 0)");
    EXPECT_EQ(frame[1], "timeGetTime()");
    EXPECT_EQ(frame[2], "IDirect3DDevice9::BeginScene(#)");
    EXPECT_EQ(frame[frame.size() - 2], "IDirect3DDevice9::EndScene(#)");
    EXPECT_EQ(frame.back(), "IDirect3DDevice9::Present(#, NULL, NULL, NULL, NULL)");
}

TEST(Frames, AFrameWhoseSceneCannotBeginIsClearedAndPresentedOnly) {
    // The fault hits the second BeginScene of the run, which belongs to the second frame because
    // each frame begins one scene.
    DemoRun run = RunDemo(3, {{"ORV_FAULTS", "IDirect3DDevice9::BeginScene#2=D3DERR_INVALIDCALL"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // These are line beginnings with results kept. The failure code is thus compared, while the
    // time that timeGetTime returns stays open.
    std::vector<std::string> expected = {
        "IDirect3DDevice9::Clear(#, 0, NULL, 3, 4278190080, 1, 0) -> S_OK",
        "timeGetTime() -> ",
        "IDirect3DDevice9::BeginScene(#) -> D3DERR_INVALIDCALL",
        "IDirect3DDevice9::Present(#, NULL, NULL, NULL, NULL) -> S_OK",
    };
    std::vector<std::string> frame = Shapes(FrameCalls(run.calls, 2), true);
    // The exact count is what rules out EndScene and any draw call in the skipped frame. It also
    // keeps the loop inside both lists.
    ASSERT_EQ(frame.size(), expected.size());
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    for (size_t i = 0; i < frame.size(); ++i) EXPECT_EQ(frame[i].rfind(expected[i], 0), 0u) << frame[i];
    EXPECT_NE(Shapes(FrameCalls(run.calls, 3)), std::vector<std::string>{}) << "the next frame is whole again";
}

TEST(Shutdown, ClosingReleasesEverythingOnceInOrderAndNoFrameFollows) {
    DemoRun run = RunDemo(2);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // The object each file became, from the lines that made them.
    std::map<std::string, std::string> made;
    // Keys are file names, cut from between the first two quotes, and values are ids. This works
    // for both calls although the texture call has the device before its file name and the compile
    // call begins with the name. The font has no file and gets a key of its own.
    for (const std::string& call : run.calls) {
        std::string id = MadeId(call);
        if (id.empty()) continue;
        if (call.rfind("D3DXCreateTextureFromFileA(#", 0) == 0 || call.rfind("D3DXCompileShaderFromFileA(\"", 0) == 0) {
            size_t open = call.find('"');
            made[call.substr(open + 1, call.find('"', open + 1) - open - 1)] = id;
        }
        if (call.rfind("D3DXCreateFontA(", 0) == 0) made["font"] = id;
    }

    // The release runs inside DestroyWindow, whose own line comes when it returns.
    int first = -1;
    std::vector<std::string> interfaces, objects;
    // Each release line is split in two: "IDirect3DTexture9::Release(#7)" gives the interface
    // "IDirect3DTexture9" and the object "#7". The offset 10 is the length of "::Release(", so the
    // "#" stays part of the id, as it does in the ids kept in made.
    for (int i = 0; i < static_cast<int>(run.calls.size()); ++i) {
        const std::string& call = run.calls[i];
        size_t at = call.find("::Release(#");
        // Buffer releases are not in the expected order below, and counting them would shift every
        // later position.
        if (at == std::string::npos || call.rfind("ID3DXBuffer", 0) == 0) continue;
        if (first < 0) first = i;
        interfaces.push_back(call.substr(0, at));
        objects.push_back(call.substr(at + 10, call.find(')', at) - at - 10));
    }
    ASSERT_GE(first, 0);
    // Textures go first, then each shader with what belongs to it, the vertex buffers and the
    // font. The device comes after everything made from it, and the Direct3D object last.
    const std::vector<std::string> order = {
        "IDirect3DTexture9", "IDirect3DTexture9", "IDirect3DTexture9", "IDirect3DTexture9",
        "IDirect3DTexture9", "IDirect3DTexture9", "IDirect3DVertexShader9", "IDirect3DVertexDeclaration9",
        "ID3DXConstantTable", "IDirect3DVertexShader9", "IDirect3DVertexDeclaration9", "ID3DXConstantTable",
        "IDirect3DPixelShader9", "ID3DXConstantTable", "IDirect3DPixelShader9", "ID3DXConstantTable",
        "IDirect3DVertexBuffer9", "IDirect3DVertexBuffer9", "IDirect3DVertexBuffer9", "ID3DXFont",
        "IDirect3DDevice9", "IDirect3D9"};
    EXPECT_EQ(interfaces, order);
    // The indexes below reach 19, so the length must be right before they are used.
    ASSERT_EQ(objects.size(), order.size());
    const std::vector<std::pair<int, std::string>> which = {
        {0, "cross.bmp"},   {1, "metal.bmp"},       {2, "floor.bmp"},   {3, "normal_map.bmp"},
        {4, "normal_floor.bmp"}, {5, "cross_normal.bmp"}, {8, "vs_pass.cg"}, {11, "vs_torus.cg"},
        {13, "ps_pass.cg"}, {15, "ps_torus.cg"},    {19, "font"}};
    // For a shader file the id is that of its constant table: places 8, 11, 13 and 15 are the
    // ID3DXConstantTable entries above.
    for (const auto& [index, source] : which) EXPECT_EQ(objects[index], made[source]) << source;
    // A set drops repeats, so it is as long as the list only when no id occurs twice.
    EXPECT_EQ(std::set<std::string>(objects.begin(), objects.end()).size(), objects.size())
        << "each object is released once";
    for (int i = first; i < static_cast<int>(run.calls.size()); ++i)
        EXPECT_EQ(run.calls[i].find("IDirect3DDevice9::Clear("), std::string::npos) << "no frame after the release";
    EXPECT_EQ(CallsStartingWith(run.calls, "IDirect3DDevice9::Present(").size(), 2u);
    // The search starts at the first release. A missing PostQuitMessage gives -1 and fails too,
    // because first is at least 0 here.
    EXPECT_GT(IndexOf(run.calls, "PostQuitMessage(0)", first), first);
}
