// A program whose entry point is wWinMain, linked with the start-up code: it prints each
// character of the wide command line it was given as a code point and returns 9.
#include <windows.h>

#include <cstdio>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    std::printf("%d %d %d [", instance == GetModuleHandleW(nullptr), previous == nullptr, showCommand);
    for (LPWSTR c = commandLine; *c; ++c) std::printf(c == commandLine ? "%x" : " %x", static_cast<unsigned>(*c));
    std::printf("]\n");
    return 9;
}
