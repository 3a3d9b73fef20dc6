// DXGetErrorString9A and W: the journal's table of result names, with "Unknown" for the rest.
// The wide names are made once each and kept, so that they too are never freed.
#include <dxerr9.h>

#include <map>
#include <mutex>
#include <string>

#include "journal.h"

extern "C" const char* WINAPI DXGetErrorString9A(HRESULT result) {
    const char* name = journal::hresult_name(result);
    return name ? name : "Unknown";
}

extern "C" const WCHAR* WINAPI DXGetErrorString9W(HRESULT result) {
    static std::mutex lock;
    static std::map<HRESULT, std::wstring> names;
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = names.try_emplace(result);
    if (added) {
        // The names are ASCII.
        for (const char* c = DXGetErrorString9A(result); *c; ++c) it->second += static_cast<wchar_t>(*c);
    }
    return it->second.c_str();
}
