// Fault injection as a run of the demo sees it: ORV_FAULTS is checked against the table of
// fault points before the program starts, every call a run makes has a row there, `#N`
// counts the calls the trace shows, and the demo copes with each newly covered fault.
#include <gtest/gtest.h>

#include <journal.h>

#include <set>

#include "demo_run.h"

namespace {

std::string NameOf(const std::string& call) { return call.substr(0, call.find('(')); }

int Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(CallsStartingWith(calls, prefix).size());
}

}  // namespace

TEST(Faults, ASpecificationNoCallCanMeetEndsTheRunBeforeItStarts) {
    struct Case {
        const char* spec;
        const char* named;  // the part of the ORV_FAULTS text the error names
    };
    const Case cases[] = {
        {"IDirect3DDevice9::SetPixelShadr#2=D3DERR_INVALIDCALL", "IDirect3DDevice9::SetPixelShadr"},
        {"timeGetTime#1=0", "timeGetTime cannot fail"},
        {"IDirect3DVertexBuffer9::Release#1=0", "IDirect3DVertexBuffer9::Release cannot fail"},
        {"IDirect3DDevice9::Present#1=E_FAIL", "IDirect3DDevice9::Present cannot return E_FAIL"},
        {"D3DXCompileShaderFromFileA#1=0x80001234", "D3DXCompileShaderFromFileA cannot return 0x80001234"},
        {"IDirect3DDevice9::BeginScene#2=D3DERR_INVALIDCALL,ID3DXFont::DrawTextA#1=FALSE",
         "ID3DXFont::DrawTextA cannot return FALSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        DemoRun run = RunDemo(3, {{"ORV_FAULTS", c.spec}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one line: " << run.errors;
        EXPECT_TRUE(run.calls.empty()) << "no call is made: " << run.calls.front();
    }
}

TEST(Faults, EveryCallOfATracedRunHasAFaultPointOrCannotFail) {
    DemoRun run = RunDemo(3);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::set<std::string> names;
    for (const std::string& call : run.calls) names.insert(NameOf(call));
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names) EXPECT_TRUE(journal::has_fault_point(name)) << name;
}

TEST(Faults, TheNthCallIsTheNthThatTheTraceShows) {
    DemoRun run = RunDemo(3, {{"ORV_FAULTS", "IDirect3DDevice9::SetPixelShader#2=D3DERR_INVALIDCALL"}});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> set = CallsStartingWith(run.calls, "IDirect3DDevice9::SetPixelShader(");
    ASSERT_GE(set.size(), 3u);
    EXPECT_NE(set[0].find("-> S_OK"), std::string::npos) << set[0];
    EXPECT_NE(set[1].find("-> D3DERR_INVALIDCALL"), std::string::npos) << set[1];
    EXPECT_NE(set[2].find("-> S_OK"), std::string::npos) << set[2];

    // The close that ORV_EXIT_AFTER_FRAMES posts is the layer's own: it is no PostMessageA of
    // the program's, so a fault on the program's first one leaves it alone and the run ends.
    DemoRun quiet = RunDemo(3, {{"ORV_FAULTS", "PostMessageA#1=E_FAIL"}});
    ASSERT_FALSE(quiet.timedOut);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.errors;
    EXPECT_EQ(Count(quiet.calls, "PostMessageA("), 0);
    EXPECT_EQ(Count(quiet.calls, "IDirect3DDevice9::Present("), 3);
}

TEST(Faults, TheDemoCopesWithEachNewlyCoveredFault) {
    struct Case {
        const char* spec;
        const char* faulted;  // the faulted call (its n-th line) as the trace shows it, result included
        int presents;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        // A Peek that finds nothing leaves the close queued: one more frame, then the end.
        {"PeekMessageA#4=FALSE", "PeekMessageA({}, NULL, 0, 0, 1) -> 0", 4, {}},
        // The frame-rate text of one frame is missing; the frame is still presented.
        {"ID3DXFont::DrawTextA#2=0", "ID3DXFont::DrawTextA(#21, NULL, \"FPS : waiting ...\", -1, {2, 0, 0, 0}, 256, 4294967295) -> 0",
         3, {}},
        // A constant the table does not find is not set, and the frame goes on.
        {"ID3DXConstantTable::GetConstantByName#1=NULL",
         "ID3DXConstantTable::GetConstantByName(#8, NULL, \"modelViewProj\") -> NULL", 3, {}},
        {"ID3DXConstantTable::SetMatrix#1=D3DERR_INVALIDCALL", "-> D3DERR_INVALIDCALL", 3, {}},
        // The font gets the smallest height there is.
        {"MulDiv#1=-1", "MulDiv(9, 96, 72) -> -1", 3, {}},
        // The class is registered with no module, which only names it.
        {"GetModuleHandleA#1=E_FAIL", "GetModuleHandleA(NULL) -> NULL", 3, {}},
        // The texture loader cannot read the level it made: the first bitmap fails to load.
        {"IDirect3DTexture9::GetLevelDesc#1=D3DERR_INVALIDCALL", "IDirect3DTexture9::GetLevelDesc(#22, 0) -> D3DERR_INVALIDCALL",
         0, {"MessageBoxA(NULL, \"Could not find metal.bmp\", \"Nimbrel.exe\", 0) -> 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const std::string spec = c.spec;
        const std::string name = spec.substr(0, spec.find('#'));
        const size_t n = std::stoul(spec.substr(spec.find('#') + 1));
        DemoRun run = RunDemo(3, {{"ORV_FAULTS", spec}});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        std::vector<std::string> made = CallsStartingWith(run.calls, name + "(");
        ASSERT_GE(made.size(), n);
        const std::string& line = made[n - 1];
        const std::string expected = c.faulted;
        if (expected.rfind("->", 0) == 0) EXPECT_EQ(line.substr(line.rfind(") -> ") + 2), expected) << line;
        else EXPECT_EQ(line, expected);
        EXPECT_EQ(Count(run.calls, "IDirect3DDevice9::Present("), c.presents);
        EXPECT_EQ(CallsStartingWith(run.calls, "MessageBoxA("), c.boxes);
    }
}
