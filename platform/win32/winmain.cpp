// The start-up code of a Windows program: main hands over to WinMain (or, in a program
// that has wWinMain instead, to wWinMain with the command line as wide text) with the
// module handle, no previous instance, the command line and SW_SHOWDEFAULT, and the entry
// point's result becomes the exit code.
#include <windows.h>

#include <cstdio>
#include <string>

#include <journal.h>

#include "wide_text.h"

// A program defines one of the two; the other stays null.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) __attribute__((weak));
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) __attribute__((weak));

int main(int argc, char** argv) {
    // A run asked to fail somewhere it cannot would test nothing: it ends before it starts.
    if (const char* error = journal::faults_error()) {
        journal::report("%s", error);
        return 2;
    }
    // The command line as WinMain sees it: the arguments after the program's name.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    if (!WinMain && !wWinMain) {
        std::fprintf(stderr, "the program has neither WinMain nor wWinMain\n");
        return 1;
    }
    if (!WinMain) {
        std::wstring wide = win32::wide_from_utf8(line);
        return wWinMain(GetModuleHandleA(nullptr), nullptr, wide.data(), SW_SHOWDEFAULT);
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
}
