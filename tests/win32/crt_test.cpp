// Microsoft's C run-time names as programs built with MSVC use them: the secure functions
// with their errors, the array forms of C++, the old _snprintf, sscanf_s's sizes, _itoa and
// the generic names of <tchar.h>.
#include <windows.h>
#include <tchar.h>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "scratch.h"

namespace {

// A handler that returns, so that the functions give their error codes as documented.
class Crt : public ::testing::Test {
protected:
    // Static because the handler is a plain function pointer and gets no object to count in. It is
    // set to 0 before each test, so a test sees only its own calls.
    static inline int calls = 0;
    static void Count(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) { ++calls; }
    void SetUp() override {
        calls = 0;
        previous = _set_invalid_parameter_handler(Count);
    }
    // Puts back the handler that SetUp replaced; the test of the default behaviour, which runs
    // outside this fixture, depends on it.
    void TearDown() override { _set_invalid_parameter_handler(previous); }
    _invalid_parameter_handler previous = nullptr;
};

TEST_F(Crt, SprintfSFitsOrFailsWithAnEmptyBuffer) {
    char buffer[8];
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%d-%s", 42, "ab"), 5);
    EXPECT_STREQ(buffer, "42-ab");
    // The size is left out and taken from the type of the array, so this form needs a real array
    // and not a pointer.
    EXPECT_EQ(sprintf_s(buffer, "%.2f", 0.5), 4);  // the array form
    EXPECT_STREQ(buffer, "0.50");
    EXPECT_EQ(calls, 0);
    // Seven characters and the NUL fit; eight do not.
    EXPECT_EQ(sprintf_s(buffer, "%s", "1234567"), 7);
    // Eight characters need nine places with the NUL. Nothing is cut to fit: the buffer is
    // emptied, errno is set and the handler is called once.
    EXPECT_EQ(sprintf_s(buffer, "%s", "12345678"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(calls, 1);
    char wide_enough[32];
    // I64 is Microsoft's prefix for 64-bit numbers. The result is 14 characters for
    // -1099511627776, one for the bar and one for the 5, so 16.
    EXPECT_EQ(sprintf_s(wide_enough, "%I64d|%I64u", -(1ll << 40), 5ull), 16);
    EXPECT_STREQ(wide_enough, "-1099511627776|5");
}

TEST_F(Crt, TheOldSnprintfLeavesNoNulWhenFullAndSaysMinusOneWhenCut) {
    struct Case {
        const char* text;
        size_t count;
        int result;
        const char* kept;  // the first count characters of the buffer
    } cases[] = {
        {"abc", 8, 3, "abc"},
        {"abcd", 4, 4, "abcd"},  // exactly full: no NUL
        {"abcdef", 4, -1, "abcd"},
        {"", 1, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // The filler shows which places the call left alone, above all the one just behind the
        // count.
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(_snprintf(buffer, c.count, "%s", c.text), c.result) << c.text;
        // Compares by length, because a full buffer has no NUL to stop at.
        EXPECT_EQ(std::string(buffer, strlen(c.kept)), c.kept) << c.text;
        // There is a NUL only where the text is shorter than the count. "abc" with 8 has one at
        // index 3; "abcd" with 4 fills the count, so index 4 must still hold the filler.
        if (c.result >= 0 && static_cast<size_t>(c.result) < c.count) {
            EXPECT_EQ(buffer[c.result], '\0') << c.text;
        } else {
            EXPECT_EQ(buffer[c.count], '#') << c.text;
        }
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(Crt, SnprintfSCutsToTheCountOrToWhatFits) {
    char buffer[6];
    // With _TRUNCATE the cut is asked for: five characters and the NUL stay, and -1 reports the
    // cut without a call of the handler.
    EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, _TRUNCATE, "%s", "abcdefgh"), -1);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(_snprintf_s(buffer, _TRUNCATE, "%d", 12), 2);
    EXPECT_STREQ(buffer, "12");
    EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, 3, "%s", "abcdef"), -1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(calls, 0);
    // A count that cannot fit with its NUL is an error, not a cut.
    EXPECT_EQ(_snprintf_s(buffer, sizeof buffer, 6, "%s", "abcdefgh"), -1);
    // Six characters and their NUL need seven places, and the buffer has six, so nothing is kept.
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(calls, 1);
}

TEST_F(Crt, WideFormattingReadsPercentSAsWideText) {
    wchar_t buffer[16];
    // In Microsoft's wide functions %s means wide text and %S narrow text; standard C reads %s as
    // narrow text here.
    EXPECT_EQ(swprintf_s(buffer, 16, L"%s=%d", L"fps", 60), 6);
    EXPECT_STREQ(buffer, L"fps=60");
    EXPECT_EQ(swprintf_s(buffer, L"%S|%c", "ab", L'z'), 4);
    EXPECT_STREQ(buffer, L"ab|z");
    EXPECT_EQ(swprintf_s(buffer, L"%s", L"far too long for it"), -1);
    EXPECT_STREQ(buffer, L"");
    EXPECT_EQ(calls, 1);
    wchar_t small[4];
    EXPECT_EQ(_snwprintf(small, 4, L"%s", L"abcdef"), -1);
    // The old function leaves no NUL when it cuts, so the four places are compared by length.
    EXPECT_EQ(std::wstring(small, 4), L"abcd");
}

TEST_F(Crt, SecureCopiesAndTheirErrors) {
    struct Case {
        const char* what;
        size_t size;
        const char* source;
        size_t count;  // 0: strcpy_s, else strncpy_s
        errno_t result;
        const char* left;
    } cases[] = {
        {"a copy that fits", 8, "texture", 0, 0, "texture"},
        {"a copy one too long", 7, "texture", 0, ERANGE, ""},
        {"no source", 8, nullptr, 0, EINVAL, ""},
        {"a counted copy", 8, "texture", 3, 0, "tex"},
        {"a counted copy too long", 4, "texture", 5, ERANGE, ""},
        {"a cut to what fits", 4, "texture", _TRUNCATE, STRUNCATE, "tex"},
        {"a count past the text", 8, "ab", 6, 0, "ab"},
    };
    for (const Case& c : cases) {
        // Several cases call the handler, so the count starts again for each one.
        calls = 0;
        // The real buffer has 8 places in each case; a smaller size in the table is only what the
        // function is told.
        char buffer[8] = "xxxxxxx";
        errno_t result = c.count ? strncpy_s(buffer, c.size, c.source, c.count) : strcpy_s(buffer, c.size, c.source);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_STREQ(buffer, c.left) << c.what;
        // A cut that was asked for is reported by STRUNCATE alone; the other errors also reach the
        // handler, once each.
        EXPECT_EQ(calls, c.result && c.result != STRUNCATE ? 1 : 0) << c.what;
    }
}

TEST_F(Crt, ConcatenationsNeedRoomForTheWhole) {
    char path[12];
    strcpy_s(path, "data/");
    EXPECT_EQ(strcat_s(path, "sky.dds"), ERANGE);  // 12 characters and a NUL do not fit in 12
    EXPECT_STREQ(path, "");
    // The failed call emptied the path, so the first part has to be copied again.
    strcpy_s(path, "data/");
    EXPECT_EQ(strcat_s(path, "sky.dd"), 0);
    EXPECT_STREQ(path, "data/sky.dd");
    // The path already holds 11 characters and its NUL in 12 places, so no character of the
    // addition fits.
    EXPECT_EQ(strncat_s(path, sizeof path, "xyz", _TRUNCATE), STRUNCATE);
    wchar_t wide[8];
    EXPECT_EQ(wcscpy_s(wide, L"ab"), 0);
    EXPECT_EQ(wcscat_s(wide, L"cd"), 0);
    EXPECT_STREQ(wide, L"abcd");
    EXPECT_EQ(wcscat_s(wide, 8, L"efghij"), ERANGE);
    EXPECT_STREQ(wide, L"");
}

// Uses no fixture, so the default handler is in force. The copy runs in a child process, whose
// error output must contain the given words.
TEST(CrtDefault, ABadArgumentEndsTheProgram) {
    char small[4];
    EXPECT_DEATH(strcpy_s(small, "too long"), "invalid parameter");
}

TEST(CrtNames, ComparisonsNumbersAndSizes) {
    EXPECT_EQ(_stricmp("Shader.FX", "shader.fx"), 0);
    // Shows that case is folded before comparing: by plain character codes "B" would come before
    // "a".
    EXPECT_LT(_stricmp("apple", "Banana"), 0);
    EXPECT_EQ(_strnicmp("MeshA", "meshB", 4), 0);
    EXPECT_EQ(_wcsicmp(L"ABC", L"abc"), 0);
    struct Case {
        int value, radix;
        const char* text;
    } cases[] = {{0, 10, "0"}, {-42, 10, "-42"}, {255, 16, "ff"}, {5, 2, "101"}, {-1, 16, "ffffffff"}, {35, 36, "z"}};
    // The minus sign belongs to radix 10 only: -1 in radix 16 shows the 32 bits of the int, eight
    // times f.
    for (const Case& c : cases) {
        char buffer[40];
        EXPECT_STREQ(_itoa(c.value, buffer, c.radix), c.text) << c.value << " in " << c.radix;
    }
    char buffer[40];
    EXPECT_STREQ(_i64toa(-(1ll << 40), buffer, 10), "-1099511627776");
    EXPECT_EQ(_atoi64("-1099511627776"), -(1ll << 40));
    int table[7];
    static_assert(_countof(table) == 7);
    static_assert(sizeof(__int64) == 8 && sizeof(unsigned __int64) == 8 && _MAX_PATH == MAX_PATH);
    // An array and not a pointer to a literal, because _strupr and _strlwr change the text in
    // place.
    char word[] = "Hello";
    EXPECT_STREQ(_strupr(word), "HELLO");
    EXPECT_STREQ(_strlwr(word), "hello");
    char* copy = _strdup("dup");
    EXPECT_STREQ(copy, "dup");
    // The copy from _strdup belongs to the caller.
    free(copy);
    char list[] = "a,b;c";
    char* context = nullptr;
    // The first call cuts the list in place and notes in context where to go on; the second passes
    // null and continues from there.
    EXPECT_STREQ(strtok_s(list, ",;", &context), "a");
    EXPECT_STREQ(strtok_s(nullptr, ",;", &context), "b");
}

TEST_F(Crt, SscanfSTakesASizeAfterEachStringAndCharacter) {
    int level = 0;
    char name[8] = "?";
    char grade = '?';
    float scale = 0;
    // Each size follows its own buffer in the arguments, and numbers take none. The sizes are
    // unsigned, as the variable arguments are not converted for them.
    EXPECT_EQ(sscanf_s("3 castle B 1.5", "%d %s %c %f", &level, name, 8u, &grade, 1u, &scale), 4);
    EXPECT_EQ(level, 3);
    EXPECT_STREQ(name, "castle");
    EXPECT_EQ(grade, 'B');
    EXPECT_FLOAT_EQ(scale, 1.5f);
    // A word longer than its buffer ends the reading there, with the buffer empty.
    strcpy_s(name, "?");
    // "fortress" has eight letters and needs nine places, so only the 7 is counted and the last
    // number is never read.
    EXPECT_EQ(sscanf_s("7 fortress 2", "%d %s %d", &level, name, 8u, &level), 1);
    EXPECT_STREQ(name, "");
    // Literal text, suppressed fields, sets, %n and I64.
    char key[16];
    long long big = 0;
    int used = 0;
    // The suppressed number and %n do not count as results, which leaves the key and the 64-bit
    // number. %n gives the characters read so far: 15 up to the last number and its 13 digits make
    // 28.
    EXPECT_EQ(sscanf_s("width=640;skip 1099511627776", "%[^=]=%*d;skip %I64d%n", key, 16u, &big, &used), 2);
    EXPECT_STREQ(key, "width");
    EXPECT_EQ(big, 1ll << 40);
    EXPECT_EQ(used, 28);
    // Input that ends before the first conversion gives EOF; input that does not match gives 0.
    EXPECT_EQ(sscanf_s("", "%d", &level), EOF);
    EXPECT_EQ(sscanf_s("abc", "%d", &level), 0);
    char pair[2];
    // %2c stores two characters and no NUL, so an array of two is enough.
    EXPECT_EQ(sscanf_s("xy", "%2c", pair, 2u), 1);
    EXPECT_EQ(std::string(pair, 2), "xy");
    EXPECT_EQ(calls, 0);
}

TEST_F(Crt, FopenSAndTheWideOpen) {
    const Scratch scratch;
    std::string path = scratch.path("crt.txt");
    FILE* file = nullptr;
    ASSERT_EQ(fopen_s(&file, path.c_str(), "wt"), 0);  // MSVC's text mode letter is taken
    fputs("line\n", file);
    fclose(file);
    std::wstring wide(path.begin(), path.end());
    file = _wfopen(wide.c_str(), L"r, ccs=UTF-8");
    ASSERT_NE(file, nullptr);
    char line[16] = {};
    ASSERT_NE(fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "line\n");
    fclose(file);
    // With the file gone, the next open must fail, and it must also clear the old value of the
    // pointer.
    unlink(path.c_str());
    EXPECT_EQ(fopen_s(&file, path.c_str(), "rb"), ENOENT);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(fopen_s(nullptr, path.c_str(), "rb"), EINVAL);
    // A missing file is an ordinary error and only returned; the null result pointer is an invalid
    // argument and the one case that calls the handler.
    EXPECT_EQ(calls, 1);
}

TEST_F(Crt, TheGenericTextNamesReachTheNarrowForms) {
    TCHAR buffer[16];
    EXPECT_EQ(_tcscpy_s(buffer, _T("abc")), 0);
    EXPECT_EQ(_tcscat_s(buffer, 16, _T("def")), 0);
    EXPECT_EQ(_stprintf_s(buffer, _T("%s%d"), _T("x"), 1), 2);
    EXPECT_EQ(_tcsicmp(buffer, _T("X1")), 0);
    int n = 0;
    EXPECT_EQ(_stscanf_s(_T("12"), _T("%d"), &n), 1);
    EXPECT_EQ(n, 12);
    // The buffer has 16 places, so 15 characters and the NUL remain.
    EXPECT_EQ(_sntprintf_s(buffer, _TRUNCATE, _T("%s"), _T("0123456789abcdefgh")), -1);
    EXPECT_EQ(_tcslen(buffer), 15u);
}

}  // namespace
