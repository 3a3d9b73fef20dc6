// A program made of WinMain alone, linked with the start-up code: it prints what WinMain
// was given and returns 7, for the start-up test to check.
#include <windows.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    std::printf("%d %d %d [%s]\n", instance == GetModuleHandleA(nullptr), previous == nullptr,
                showCommand, commandLine);
    return 7;
}
