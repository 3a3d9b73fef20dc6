// The start-up code of a Windows program: main hands over to WinMain with the module
// handle, no previous instance, the command line and SW_SHOWDEFAULT, and WinMain's result
// becomes the exit code.
#include <windows.h>

#include <cstdio>
#include <string>

#include <journal.h>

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
    return WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
}
