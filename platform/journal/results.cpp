// The names of result codes: the one table that the journal, ORV_FAULTS and
// DXGetErrorString9A all read.
#include "journal.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdlib>

namespace journal {
namespace {

// Translates between HRESULT values and their macro names by scanning one constant table in either
// direction. hresult_name goes from code to name; hresult_from_name goes back and also takes a
// plain number, so a code the table lacks can still be written. Nothing here changes after
// start-up.
struct Name {
    HRESULT code;
    const char* name;
};

// The # operator takes the argument before macro expansion, so ORV_RESULT(E_FAIL) gives the code's
// value beside the text "E_FAIL", not the text of its number.
#define ORV_RESULT(code) {code, #code}
const Name kNames[] = {
    ORV_RESULT(S_OK),
    ORV_RESULT(S_FALSE),
    ORV_RESULT(E_NOTIMPL),
    ORV_RESULT(E_NOINTERFACE),
    ORV_RESULT(E_POINTER),
    ORV_RESULT(E_ABORT),
    ORV_RESULT(E_FAIL),
    ORV_RESULT(E_UNEXPECTED),
    ORV_RESULT(E_ACCESSDENIED),
    ORV_RESULT(E_HANDLE),
    ORV_RESULT(E_OUTOFMEMORY),
    ORV_RESULT(E_INVALIDARG),
    ORV_RESULT(D3DERR_WRONGTEXTUREFORMAT),
    ORV_RESULT(D3DERR_UNSUPPORTEDCOLOROPERATION),
    ORV_RESULT(D3DERR_UNSUPPORTEDCOLORARG),
    ORV_RESULT(D3DERR_UNSUPPORTEDALPHAOPERATION),
    ORV_RESULT(D3DERR_UNSUPPORTEDALPHAARG),
    ORV_RESULT(D3DERR_TOOMANYOPERATIONS),
    ORV_RESULT(D3DERR_CONFLICTINGTEXTUREFILTER),
    ORV_RESULT(D3DERR_UNSUPPORTEDFACTORVALUE),
    ORV_RESULT(D3DERR_CONFLICTINGRENDERSTATE),
    ORV_RESULT(D3DERR_UNSUPPORTEDTEXTUREFILTER),
    ORV_RESULT(D3DERR_CONFLICTINGTEXTUREPALETTE),
    ORV_RESULT(D3DERR_DRIVERINTERNALERROR),
    ORV_RESULT(D3DERR_NOTFOUND),
    ORV_RESULT(D3DERR_MOREDATA),
    ORV_RESULT(D3DERR_DEVICELOST),
    ORV_RESULT(D3DERR_DEVICENOTRESET),
    ORV_RESULT(D3DERR_NOTAVAILABLE),
    ORV_RESULT(D3DERR_OUTOFVIDEOMEMORY),
    ORV_RESULT(D3DERR_INVALIDDEVICE),
    ORV_RESULT(D3DERR_INVALIDCALL),
    ORV_RESULT(D3DERR_DRIVERINVALIDCALL),
    ORV_RESULT(D3DERR_WASSTILLDRAWING),
    ORV_RESULT(D3DOK_NOAUTOGEN),
    ORV_RESULT(D3DXERR_CANNOTMODIFYINDEXBUFFER),
    ORV_RESULT(D3DXERR_INVALIDMESH),
    ORV_RESULT(D3DXERR_CANNOTATTRSORT),
    ORV_RESULT(D3DXERR_SKINNINGNOTSUPPORTED),
    ORV_RESULT(D3DXERR_TOOMANYINFLUENCES),
    ORV_RESULT(D3DXERR_INVALIDDATA),
    ORV_RESULT(D3DXERR_LOADEDMESHASNODATA),
    ORV_RESULT(D3DXERR_DUPLICATENAMEDFRAGMENT),
    ORV_RESULT(D3DXERR_CANNOTREMOVELASTITEM),
};
#undef ORV_RESULT

}  // namespace

// Returns a string literal that the caller must not free, or nullptr for a code the table lacks.
const char* hresult_name(HRESULT result) {
    for (const Name& n : kNames)
        if (n.code == result) return n.name;
    return nullptr;
}

// Names match exactly, case included. *result is written only when the call returns true.
bool hresult_from_name(const std::string& name, HRESULT* result) {
    for (const Name& n : kNames) {
        if (name == n.name) {
            *result = n.code;
            return true;
        }
    }
    // strtoll reads an empty string as 0 with nothing left over, which would pass for S_OK.
    if (name.empty()) return false;
    char* end = nullptr;
    // Base 0 takes decimal, 0x hex and leading-zero octal.
    long long value = std::strtoll(name.c_str(), &end, 0);
    // The range spans both spellings of a code: -2147467259 and 0x80004005 both give E_FAIL, while
    // 0x100000000 is refused.
    if (*end != '\0' || value < INT32_MIN || value > UINT32_MAX) return false;
    *result = static_cast<HRESULT>(static_cast<uint32_t>(value));
    return true;
}

}  // namespace journal
