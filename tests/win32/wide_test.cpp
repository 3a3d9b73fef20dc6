// The wide forms of the window functions, and the conversion between wide text and the
// UTF-8 that the narrow forms take.
#include "fixture.h"

#include <wide_text.h>

#include <cstring>
#include <string>

namespace {

TEST(WideText, CodePointsRoundTripThroughUtf8) {
    // The values sit on the borders between UTF-8 lengths: one byte up to 0x7f, two up to 0x7ff,
    // three up to 0xffff and four up to 0x10ffff. Each must fit a single wchar_t, so the list
    // needs that type to be 32 bits wide.
    const std::wstring text = {L'A', 0x7f, 0x80, 0xfc, 0x7ff, 0x800, 0x20ac, 0xffff, 0x10000, 0x10ffff};
    const std::string utf8 = win32::utf8_from_wide(text.c_str());
    EXPECT_EQ(utf8,
              "A\x7f\xc2\x80\xc3\xbc\xdf\xbf\xe0\xa0\x80\xe2\x82\xac\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf");
    EXPECT_EQ(win32::wide_from_utf8(utf8), text);
}

TEST(WideText, WhatIsNoCodePointBecomesTheReplacementCharacter) {
    // The literal expected below is split before its b, because b is a hex digit and would
    // otherwise be read as part of \xbd.
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xd800), L'b', 0};
    EXPECT_EQ(win32::utf8_from_wide(surrogate),
              "a\xef\xbf\xbd"
              "b");
    // Each byte that cannot be used gives its own U+FFFD, and decoding goes on at the very next
    // byte. So the three bytes of an encoded surrogate give three replacements, while "\xc3("
    // gives one and keeps the parenthesis.
    struct Case {
        const char* utf8;
        std::wstring wide;
    } cases[] = {
        {"a\xc3", L"a\xfffd"},                              // cut short at the end
        {"\xc3(", L"\xfffd("},                              // a lead byte without its continuation
        {"\xc0\xaf", L"\xfffd\xfffd"},                      // an overlong '/'
        {"\xe0\x80\xaf", L"\xfffd\xfffd\xfffd"},            // another
        {"\xed\xa0\x80", L"\xfffd\xfffd\xfffd"},            // a surrogate's encoding
        {"\xf4\x90\x80\x80", L"\xfffd\xfffd\xfffd\xfffd"},  // past U+10FFFF
        {"\x80x", L"\xfffdx"},                              // a continuation byte alone
    };
    for (const Case& c : cases) EXPECT_EQ(win32::wide_from_utf8(c.utf8), c.wide) << c.utf8;
}

// Doubling wParam gives an answer the default procedure would not, so the result shows both that
// this procedure ran and that the parameter arrived intact.
LRESULT CALLBACK WideProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(Win32, WideClassAndWindowKeepTheirNamesAsUtf8) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WideProcedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.lpszClassName = L"Wide class";
    ASSERT_NE(wc.hCursor, nullptr);
    ASSERT_NE(RegisterClassExW(&wc), 0);
    EXPECT_EQ(RegisterClassExW(&wc), 0);  // not registered twice
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    const wchar_t title[] = {L'G', L'r', 0xfc, 0xdf, L'e', L' ', 0x20ac, 0};
    // The class was registered as "Wide class"; it is found here because class names are matched
    // without regard to case.
    HWND w = CreateWindowExW(0, L"wide CLASS", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, instance,
                             nullptr);
    ASSERT_NE(w, nullptr);
    char narrow[32];
    // G, r, e and the space take one byte each, ü and ß two each and € three, 11 in all. The wide
    // form below counts the same title as 7 characters.
    EXPECT_EQ(GetWindowTextA(w, narrow, sizeof narrow), 11);
    EXPECT_STREQ(narrow,
                 "Gr\xc3\xbc\xc3\x9f"
                 "e \xe2\x82\xac");
    wchar_t wide[32];
    EXPECT_EQ(GetWindowTextW(w, wide, 32), 7);
    EXPECT_EQ(std::wstring(wide), title);
    // Cut to the buffer in characters, not in bytes.
    EXPECT_EQ(GetWindowTextW(w, wide, 4), 3);
    EXPECT_EQ(std::wstring(wide), std::wstring(title, 3));
    EXPECT_TRUE(SetWindowTextW(w, L"\x3a9"));
    EXPECT_EQ(GetWindowTextA(w, narrow, sizeof narrow), 2);
    EXPECT_STREQ(narrow, "\xce\xa9");

    // Messages reach the procedure through the wide forms as through the narrow ones.
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 21, 0), 42);
    EXPECT_TRUE(PostMessageW(w, WM_USER + 1, 5, 0));
    MSG msg;
    // The filter takes only the posted message, whatever else is waiting for the window;
    // dispatching it then doubles the 5.
    ASSERT_TRUE(PeekMessageW(&msg, w, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(DispatchMessageW(&msg), 10);

    EXPECT_FALSE(UnregisterClassW(L"Wide class", instance));  // a window of it is open
    // The window has to go first, since its class cannot be unregistered while it is open.
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_TRUE(UnregisterClassW(L"Wide class", instance));
}

TEST_F(Win32, WideFormsPassNullAndResourceNumbersThrough) {
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleA(nullptr));
    // The resource number travels where a string pointer is expected, so the wide form must hand
    // it on without reading it as text.
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), LoadIconA(nullptr, MAKEINTRESOURCEA(32512)));
    EXPECT_EQ(RegisterClassExW(nullptr), 0);
    EXPECT_EQ(CreateWindowExW(0, L"no such class", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    HWND w = make();
    wchar_t text[4] = {L'x', 0};
    EXPECT_EQ(GetWindowTextW(w, text, 0), 0);
    EXPECT_EQ(text[0], L'x');  // a buffer of no characters is left alone
}

TEST(Wsprintf, FormatsNarrowAndWideTextIntoAtMost1024Characters) {
    char narrow[1100];
    EXPECT_EQ(wsprintfA(narrow, "%s=%04d%c", "x", 42, '!'), 7);
    EXPECT_STREQ(narrow, "x=0042!");
    const std::string long_text(2000, 'a');
    // With the buffer full of z, a byte written beyond the terminator at index 1024 would show.
    std::memset(narrow, 'z', sizeof narrow);
    EXPECT_EQ(wsprintfA(narrow, "%s", long_text.c_str()), 1024);
    EXPECT_EQ(narrow[1023], 'a');
    EXPECT_EQ(narrow[1024], '\0');
    EXPECT_EQ(narrow[1025], 'z');  // nothing past the limit is touched

    wchar_t wide[1100];
    // In the wide form %s and %c take wide arguments while %S and %C take narrow ones, and %%
    // gives a single percent sign. The result has 10 characters.
    EXPECT_EQ(wsprintfW(wide, L"%s|%S|%c|%C|%%s", L"w", "n", L'c', 'C'), 10);
    EXPECT_EQ(std::wstring(wide), L"w|n|c|C|%s");
    const std::wstring long_wide(1500, L'b');
    EXPECT_EQ(wsprintfW(wide, L"%s", long_wide.c_str()), 1024);
    EXPECT_EQ(wide[1024], L'\0');
}

}  // namespace
