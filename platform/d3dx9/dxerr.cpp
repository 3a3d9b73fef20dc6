// DXGetErrorString9A and W: the journal's table of result names, with "Unknown" for the rest;
// DXGetErrorDescription9A and W from a table of their own; DXTraceA and W. The wide texts are
// made once each and kept, so that they too are never freed.
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "journal.h"

// Turns Direct3D result codes into names and sentences, in narrow and wide text, and writes trace
// lines to the debugger. The narrow functions look their text up; the wide ones widen that text
// once for each code and keep it in a static map under a lock, so a pointer handed out earlier
// stays good while other codes are added. Both trace functions reduce their message to a narrow
// string and pass it to trace, which formats one line, sends it out and returns the result code it
// was given.
extern "C" const char* WINAPI DXGetErrorString9A(HRESULT result) {
    const char* name = journal::hresult_name(result);
    return name ? name : "Unknown";
}

extern "C" const WCHAR* WINAPI DXGetErrorString9W(HRESULT result) {
    static std::mutex lock;
    static std::map<HRESULT, std::wstring> names;
    // The lock covers the lookup and the filling together, so a second thread cannot read a string
    // the first is still appending to.
    std::lock_guard<std::mutex> guard(lock);
    // try_emplace makes an empty string on the first request for a code only. A code without a
    // name gets an entry of its own holding "Unknown".
    auto [it, added] = names.try_emplace(result);
    if (added) {
        // The names are ASCII.
        for (const char* c = DXGetErrorString9A(result); *c; ++c) it->second += static_cast<wchar_t>(*c);
    }
    return it->second.c_str();
}

namespace {

struct Description {
    HRESULT code;
    const char* text;
};

// Searched from the top by DXGetErrorDescription9A, and the first match wins. The texts must stay
// ASCII, because widened copies them one char at a time.
const Description kDescriptions[] = {
    {S_OK, "The call succeeded."},
    {S_FALSE, "The call succeeded but did nothing, or has no result yet."},
    {E_NOTIMPL, "The call is not implemented."},
    {E_NOINTERFACE, "The object does not support the interface asked for."},
    {E_POINTER, "A pointer argument is invalid."},
    {E_FAIL, "An unspecified error occurred."},
    {E_UNEXPECTED, "An unexpected error occurred."},
    {E_OUTOFMEMORY, "There is not enough memory to complete the call."},
    {E_INVALIDARG, "An argument is invalid."},
    {D3DERR_WRONGTEXTUREFORMAT, "The pixel format of the texture surface is not valid."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "The device does not support a colour operation that was set."},
    {D3DERR_UNSUPPORTEDCOLORARG, "The device does not support a colour argument that was set."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "The device does not support an alpha operation that was set."},
    {D3DERR_UNSUPPORTEDALPHAARG, "The device does not support an alpha argument that was set."},
    {D3DERR_TOOMANYOPERATIONS, "The texture stages ask for more operations than the device can do."},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "The current texture filters cannot be used together."},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "The device does not support the texture factor value."},
    {D3DERR_CONFLICTINGRENDERSTATE, "The current render states cannot be used together."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "The device does not support the texture filter."},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "The current textures cannot be used together."},
    {D3DERR_DRIVERINTERNALERROR, "The driver met an internal error."},
    {D3DERR_NOTFOUND, "The item asked for was not found."},
    {D3DERR_MOREDATA, "There is more data than the buffer given can hold."},
    {D3DERR_DEVICELOST, "The device is lost and cannot be reset yet."},
    {D3DERR_DEVICENOTRESET, "The device is lost and can be reset now."},
    {D3DERR_NOTAVAILABLE, "The device does not support what was asked for."},
    {D3DERR_OUTOFVIDEOMEMORY, "There is not enough display memory to complete the call."},
    {D3DERR_INVALIDDEVICE, "The device type asked for is not valid."},
    {D3DERR_INVALIDCALL, "The call is invalid: an argument may be wrong, or the call not allowed now."},
    {D3DERR_DRIVERINVALIDCALL, "The driver refused the call."},
    {D3DERR_WASSTILLDRAWING, "The device was still busy with an earlier operation on the surface."},
    {D3DOK_NOAUTOGEN, "The call succeeded, but the format gives no automatic mipmaps."},
    {D3DXERR_CANNOTMODIFYINDEXBUFFER, "The index buffer cannot be changed."},
    {D3DXERR_INVALIDMESH, "The mesh is not valid."},
    {D3DXERR_CANNOTATTRSORT, "The mesh cannot be sorted by attribute."},
    {D3DXERR_SKINNINGNOTSUPPORTED, "Skinning is not supported."},
    {D3DXERR_TOOMANYINFLUENCES, "There are too many influences."},
    {D3DXERR_INVALIDDATA, "The data is not valid."},
    {D3DXERR_LOADEDMESHASNODATA, "The loaded mesh has no data."},
    {D3DXERR_DUPLICATENAMEDFRAGMENT, "A fragment of that name already exists."},
    {D3DXERR_CANNOTREMOVELASTITEM, "The last item cannot be removed."},
};

// The map is the caller's and must outlive the returned pointer, which is why the caller passes a
// static one. text is read only when result is new to the map.
const WCHAR* widened(std::map<HRESULT, std::wstring>* texts, HRESULT result, const char* text) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = texts->try_emplace(result);
    if (added) {
        // The descriptions are ASCII.
        for (const char* c = text; *c; ++c) it->second += static_cast<wchar_t>(*c);
    }
    return it->second.c_str();
}

HRESULT trace(const char* file, DWORD line, HRESULT hr, const std::string& message, BOOL box) {
    // snprintf cuts a line that does not fit at 1023 characters and still ends it with a null.
    char text[1024];
    std::snprintf(text, sizeof text, "%s(%u): %s hr=%s (0x%08x)\n", file ? file : "", static_cast<unsigned>(line),
                  message.c_str(), DXGetErrorString9A(hr), static_cast<unsigned>(hr));
    OutputDebugStringA(text);
    // The box is modal to the calling thread, so with box set the call returns only once the user
    // has closed it.
    if (box) MessageBoxA(nullptr, text, "Unexpected error encountered", MB_OK | MB_ICONERROR);
    // The code comes back unchanged, so a caller can trace and return it in one statement.
    return hr;
}

}  // namespace

extern "C" const char* WINAPI DXGetErrorDescription9A(HRESULT result) {
    for (const Description& d : kDescriptions)
        if (d.code == result) return d.text;
    // A code outside the table gets this fixed text and not null, so callers can print the result
    // without a test.
    return "n/a";
}

extern "C" const WCHAR* WINAPI DXGetErrorDescription9W(HRESULT result) {
    static std::map<HRESULT, std::wstring> texts;
    return widened(&texts, result, DXGetErrorDescription9A(result));
}

extern "C" HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg,
                                   BOOL bPopMsgBox) {
    // A std::string cannot be built from a null pointer, so a missing message becomes an empty
    // one.
    return trace(strFile, dwLine, hr, strMsg ? strMsg : "", bPopMsgBox);
}

extern "C" HRESULT WINAPI DXTraceW(const char* strFile, DWORD dwLine, HRESULT hr, const WCHAR* strMsg,
                                   BOOL bPopMsgBox) {
    char message[512] = "";
    // The length -1 converts up to and including the terminator. A null message leaves the empty
    // string set above.
    if (strMsg) WideCharToMultiByte(CP_UTF8, 0, strMsg, -1, message, sizeof message, nullptr, nullptr);
    return trace(strFile, dwLine, hr, message, bPopMsgBox);
}
