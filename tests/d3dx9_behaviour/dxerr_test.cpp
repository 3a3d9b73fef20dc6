// The DirectX error utility as programs use it: descriptions of result codes, the trace
// call that reports a failure and hands it back, and the trace macros of a release build.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>

#include <cstring>
#include <string>

namespace {

TEST(ErrorDescriptions, SayWhatEachCodeMeansInBothForms) {
    const HRESULT codes[] = {D3DERR_INVALIDCALL, D3DERR_DEVICELOST, D3DERR_NOTAVAILABLE, D3DXERR_INVALIDDATA,
                             E_OUTOFMEMORY, S_OK};
    for (HRESULT code : codes) {
        SCOPED_TRACE(DXGetErrorString9A(code));
        const char* text = DXGetErrorDescription9A(code);
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::strlen(text), 8u);
        EXPECT_STRNE(text, "n/a");
        const WCHAR* wide = DXGetErrorDescription9W(code);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::wstring(wide), std::wstring(text, text + std::strlen(text)));
        // Static text: the same pointer every time.
        EXPECT_EQ(DXGetErrorDescription9W(code), wide);
    }
    EXPECT_STRNE(DXGetErrorDescription9A(D3DERR_DEVICELOST), DXGetErrorDescription9A(D3DERR_DEVICENOTRESET));
    EXPECT_STREQ(DXGetErrorDescription9A(static_cast<HRESULT>(0x8badf00d)), "n/a");
}

TEST(ErrorTrace, WritesWhereAndWhatToTheDebuggerAndGivesBackTheResult) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DXTraceA("scene.cpp", 42, D3DERR_INVALIDCALL, "CreateVertexBuffer", FALSE), D3DERR_INVALIDCALL);
    EXPECT_EQ(DXTraceW("scene.cpp", 7, E_FAIL, L"Reset", FALSE), E_FAIL);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("scene.cpp(42): CreateVertexBuffer hr=D3DERR_INVALIDCALL (0x8876086c)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("scene.cpp(7): Reset hr=E_FAIL (0x80004005)"), std::string::npos) << out;
    // A release build's macros are the result itself and cost no call.
    HRESULT hr = D3DERR_NOTAVAILABLE;
    EXPECT_EQ(DXTRACE_ERR(TEXT("CreateDevice"), hr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(DXTRACE_ERR_MSGBOX(TEXT("CreateDevice"), hr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(DXTRACE_MSG(TEXT("frame")), 0L);
}

}  // namespace
