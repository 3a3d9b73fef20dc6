// DXGetErrorString9A: the journal's table of result names, with "Unknown" for the rest.
#include <dxerr9.h>

#include "journal.h"

extern "C" const char* WINAPI DXGetErrorString9A(HRESULT result) {
    const char* name = journal::hresult_name(result);
    return name ? name : "Unknown";
}
