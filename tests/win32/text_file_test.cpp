// Text conversion, the lstr… functions, files through handles, and the process's path,
// command line and current directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <unistd.h>

#include "scratch.h"

namespace {

// Each conversion is tried three ways: with no buffer, which only counts, with a buffer that fits,
// and with calls that must be refused. A refusal returns 0 and leaves its reason in the last
// error.
TEST(Text, MultiByteToWideCharCountsConvertsAndFails) {
    // "é" is two bytes of UTF-8 and one character; -1 counts the NUL too.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xc3\xa9", -1, nullptr, 0), 5);
    // The 5 bytes given here are c, a, f and the two of é, without the NUL, so the answer is 4
    // where -1 gave 5. CP_ACP reads the bytes as UTF-8, in step with GetACP at the end of the
    // test.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "caf\xc3\xa9", 5, nullptr, 0), 4);
    wchar_t wide[8];
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "caf\xc3\xa9", -1, wide, 8), 5);
    EXPECT_STREQ(wide, L"caf\u00e9");
    // An explicit length converts no NUL.
    wmemset(wide, L'x', 8);
    // The x written beforehand is what shows this: "abc" cut to 2 fills wide[0] and wide[1], and
    // wide[2] must still hold its x.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 2, wide, 8), 2);
    EXPECT_EQ(wide[2], L'x');
    // A row is one refused call. The room is counted in characters and must stay within the 8 that
    // wide really has, since the call is told it may write that many.
    struct Failure {
        const char* what;
        UINT code_page;
        DWORD flags;
        const char* text;
        int length;
        int room;
        DWORD error;
    } failures[] = {
        {"a buffer too small", CP_UTF8, 0, "abcdef", -1, 3, ERROR_INSUFFICIENT_BUFFER},
        {"no text", CP_UTF8, 0, nullptr, -1, 8, ERROR_INVALID_PARAMETER},
        {"a length of 0", CP_UTF8, 0, "abc", 0, 8, ERROR_INVALID_PARAMETER},
        {"a broken sequence, asked to fail", CP_UTF8, MB_ERR_INVALID_CHARS, "a\xc3(", -1, 8,
         ERROR_NO_UNICODE_TRANSLATION},
        {"an unknown flag", CP_UTF8, 0x1000, "abc", -1, 8, ERROR_INVALID_FLAGS},
        {"a code page not known here", 1253, 0, "abc", -1, 8, ERROR_INVALID_PARAMETER},
    };
    for (const Failure& f : failures) {
        // Neighbouring rows can expect the same error, so a code left over from the row before
        // could pass for this one's if it were not cleared.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(MultiByteToWideChar(f.code_page, f.flags, f.text, f.length, wide, f.room), 0) << f.what;
        EXPECT_EQ(GetLastError(), f.error) << f.what;
    }
    // Not asked to fail, a broken sequence becomes U+FFFD.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xc3(", -1, wide, 8), 4);
    // The count of 4 is a, U+FFFD, the parenthesis and the NUL: the lead byte 0xc3 is replaced
    // alone and does not swallow the character after it.
    EXPECT_STREQ(wide, L"a\ufffd(");
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(Text, WideCharToMultiByteCountsConvertsAndFails) {
    // é takes two bytes, € takes three and the NUL one, which makes 6.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9\u20ac", -1, nullptr, 0, nullptr, nullptr), 6);
    char text[8];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u00e9\u20ac", -1, text, 8, nullptr, nullptr), 6);
    EXPECT_STREQ(text, "\xc3\xa9\xe2\x82\xac");
    SetLastError(ERROR_SUCCESS);
    // The three bytes of € would fit, but -1 asks for the NUL as well, so a room of 3 is one byte
    // short.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20ac", -1, text, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    BOOL used = FALSE;
    // UTF-8 has no default character to report on, so a pointer for that answer is refused even
    // though "a" would convert.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", -1, text, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xd800), 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, text, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    // Without the flag the surrogate becomes U+FFFD, three bytes in UTF-8; with a and the NUL that
    // makes 5.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, text, 8, nullptr, nullptr), 5);
    EXPECT_STREQ(text, "a\xef\xbf\xbd");
}

// Reduces a comparison to -1, 0 or 1, because only the sign of the result has a meaning to
// callers. For 5 it gives 1 - 0 = 1, for -5 it gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(Text, LstrcmpSortsWordsAsWindowsDoes) {
    // The order expected from the forms that heed case is cmp, and cmpi from those that ignore it.
    // "coop" and "co-op" match once the hyphen is passed over, so the hyphen only breaks the tie;
    // strcmp would put "co-op" first. "Texture2" follows "texture10" because 2 is greater than 1
    // where they first differ.
    struct Case {
        const char *a, *b;
        int cmp, cmpi;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"a", "B", -1, -1},  // letters before case: unlike strcmp
        {"a", "A", -1, 0},   // lowercase first
        {"Apple", "apple", 1, 0},
        {"apple", "apples", -1, -1},
        {"", "a", -1, -1},
        {"coop", "co-op", -1, -1},  // hyphens count last
        {"co-op", "cop", -1, -1},
        {"Texture2", "texture10", 1, 1},  // digits by character, not by number
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(lstrcmpA(c.a, c.b)), c.cmp) << c.a << " " << c.b;
        // Swapping the arguments must turn the sign round, or a sort built on the function would
        // have no consistent order.
        EXPECT_EQ(sign(lstrcmpA(c.b, c.a)), -c.cmp) << c.b << " " << c.a;
        EXPECT_EQ(sign(lstrcmpiA(c.a, c.b)), c.cmpi) << c.a << " " << c.b;
        // Widening byte by byte is correct only for ASCII, which the texts in the table must
        // therefore remain.
        std::wstring wa(c.a, c.a + std::strlen(c.a)), wb(c.b, c.b + std::strlen(c.b));
        EXPECT_EQ(sign(lstrcmpW(wa.c_str(), wb.c_str())), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(sign(lstrcmpiW(wa.c_str(), wb.c_str())), c.cmpi) << c.a << " " << c.b;
    }
    // A null string compares equal to an empty one.
    EXPECT_EQ(lstrcmpA(nullptr, ""), 0);
}

TEST(Text, LstrCopiesAndCharCaseConversions) {
    char text[16];
    EXPECT_EQ(lstrcpyA(text, "frame"), text);
    EXPECT_EQ(lstrcatA(text, " 12"), text);
    EXPECT_STREQ(text, "frame 12");
    EXPECT_EQ(lstrlenA(text), 8);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    // The count includes the NUL, so 5 leaves room for the four characters "trun".
    EXPECT_EQ(lstrcpynA(text, "truncated", 5), text);
    EXPECT_STREQ(text, "trun");
    wchar_t wide[16];
    lstrcpyW(wide, L"ab");
    lstrcatW(wide, L"\u00e9");
    EXPECT_EQ(lstrlenW(wide), 3);
    lstrcpynW(wide, L"xyz", 3);
    EXPECT_STREQ(wide, L"xy");
    // The case functions change the text in place and return the same pointer, so this has to be a
    // writable array and not a pointer to a literal.
    char word[] = "Mesh_01.x";
    EXPECT_EQ(CharUpperA(word), word);
    EXPECT_STREQ(word, "MESH_01.X");
    CharLowerA(word);
    EXPECT_STREQ(word, "mesh_01.x");
    // A single character rides in the pointer's low word.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>('q')))),
              static_cast<uintptr_t>('Q'));
    wchar_t wword[] = L"\u00e9t\u00e9";
    CharUpperW(wword);
    EXPECT_EQ(wword[1], L'T');
}

class Files : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The tests rely on no file being at this path yet: the
    // first one expects CREATE_ALWAYS to report ERROR_SUCCESS, not ERROR_ALREADY_EXISTS.
    void SetUp() override {
        path = scratch.path("win32_file.bin");
    }
    Scratch scratch;
    std::string path;
};

TEST_F(Files, WriteThenReadBackThroughHandles) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // it was not there
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "level 3\n", 8, &written, nullptr));
    EXPECT_EQ(written, 8u);
    char buffer[16];
    // Starts at 99 so that the 0 checked after the failed read can only have come from ReadFile.
    DWORD read = 99;
    // A handle opened for writing cannot read.
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(file));
    // Closing ends the handle's life, so the same value is refused the second time.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at 7, to show that the upper half of the size is really written as 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 8u);
    EXPECT_EQ(high, 0u);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 8);
    // Asking for 16 bytes of an 8-byte file succeeds with the 8 there are. No NUL is added, so the
    // text is built from the count.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(std::string(buffer, read), "level 3\n");
    // At the end of the file a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u);
    // Offset 6 is the digit in "level 3\n", after five letters and a space.
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    ASSERT_TRUE(ReadFile(file, buffer, 1, &read, nullptr));
    EXPECT_EQ(buffer[0], '3');
    // Two back from the end of 8 bytes is again position 6.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_END), 6u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(Files, DispositionsAndTheirErrors) {
    // The rows run in order on one path and each depends on the file the earlier ones left: the
    // first two need it missing, the third creates it, and the rest find it there.
    struct Step {
        const char* what;
        DWORD disposition;
        bool opens;
        DWORD error;  // the last error after the call, success or not
    } steps[] = {
        {"open a file that is not there", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {"truncate a file that is not there", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {"create it new", CREATE_NEW, true, ERROR_SUCCESS},
        {"create it new again", CREATE_NEW, false, ERROR_FILE_EXISTS},
        {"create it always, found", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {"open it always, found", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {"open it", OPEN_EXISTING, true, ERROR_SUCCESS},
        {"an unknown disposition", 9, false, ERROR_INVALID_PARAMETER},
    };
    for (const Step& s : steps) {
        // No row expects 12345, so a successful open must itself set the last error, to
        // ERROR_SUCCESS or ERROR_ALREADY_EXISTS.
        SetLastError(12345);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, s.disposition, 0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, s.opens) << s.what;
        EXPECT_EQ(GetLastError(), s.error) << s.what;
        // The file is opened with no sharing, so a handle left open could make the next step fail
        // for the wrong reason.
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    DWORD read;
    char byte;
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x1234), &byte, 1, &read, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, TheWideFormOpensTheSameFile) {
    // One wide character for each byte, which matches the narrow path only while that path is
    // ASCII.
    std::wstring wide(path.begin(), path.end());
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Process, ModulePathCommandLineAndCurrentDirectory) {
    char name[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(name), length);
    EXPECT_NE(std::string(name).find("win32_tests"), std::string::npos);
    // Cut short, the name still ends with a NUL and the result is the buffer's size.
    char small[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[3], '\0');
    wchar_t wide[MAX_PATH];
    // Equal lengths in both forms presume an ASCII path, with one byte to each character.
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, MAX_PATH), length);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), name, MAX_PATH), 0u);

    std::string line = GetCommandLineA();
    EXPECT_NE(line.find("win32_tests"), std::string::npos);
    EXPECT_EQ(std::wcslen(GetCommandLineW()), line.size());

    char before[MAX_PATH];
    // Without room the answer is the size needed, NUL included; with room it is the length without
    // it. For "/" that would be 2 and then 1.
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, before), needed - 1);  // the NUL counts only in the size
    // Copied before the buffer is used again. The current directory belongs to the whole process,
    // so the last line has to put it back for the tests that follow.
    const std::string original = before;
    EXPECT_EQ(GetCurrentDirectoryA(2, before), needed);
    ASSERT_TRUE(SetCurrentDirectoryA("/"));
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_STREQ(now, "/");
    wchar_t wnow[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, wnow), 1u);
    EXPECT_FALSE(SetCurrentDirectoryA("/no/such/folder"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(SetCurrentDirectoryA(original.c_str()));
}

}  // namespace
