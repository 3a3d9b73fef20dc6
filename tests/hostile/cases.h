// The hostile files of the table, shared by the tests of the calls and the test of the demo.
#pragma once

#include <string>
#include <vector>

struct HostileFile {
    const char* name;
    std::string bytes;
};

// Shader sources: empty, one byte, 10 MB, deep nesting, runaway macros, huge identifiers,
// literals out of range … each of which the compiler must refuse.
std::vector<HostileFile> HostileShaderSources();
// Bitmaps with impossible sizes, offsets, palettes and run-length data.
std::vector<HostileFile> HostileBitmapFiles();
