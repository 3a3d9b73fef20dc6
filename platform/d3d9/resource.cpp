// The shared COM methods' bodies that need the device, and resources' private data.
#include "resource.h"

#include "device.h"

#include <algorithm>
#include <iterator>

namespace d3d9 {

// The order here must follow enum Method, which journal_name() uses as the index. The
// static_assert compares only the counts, so two swapped names would still compile and mislabel
// journal lines.
std::vector<std::string> journal_names(const char* interface_name) {
    static const char* const kMethods[] = {
        "QueryInterface", "AddRef", "Release", "GetDevice",
        "SetPrivateData", "GetPrivateData", "FreePrivateData", "SetPriority", "GetPriority", "PreLoad", "GetType",
        "SetLOD", "GetLOD", "GetLevelCount", "SetAutoGenFilterType", "GetAutoGenFilterType", "GenerateMipSubLevels",
    };
    static_assert(std::size(kMethods) == static_cast<size_t>(Method::Count));
    std::vector<std::string> names;
    for (const char* method : kMethods) names.push_back(std::string(interface_name) + "::" + method);
    return names;
}

// The retain() is the reference the program receives with the pointer and must release; unlike
// AddRef, it leaves no journal line of its own.
HRESULT get_device(journal::Call& call, Device* device, IDirect3DDevice9** out) {
    if (!out) return call.ret(D3DERR_INVALIDCALL);
    device->retain();
    *out = device;
    return call.ret(D3D_OK);
}

PrivateData::~PrivateData() {
    // Releasing what the program handed over is the layer's call, not the program's.
    QuietJournal quiet;
    for (Entry& entry : entries_)
        if (entry.unknown) entry.unknown->Release();
}

// A failed call leaves an entry already stored under the GUID untouched, since every check comes
// before the list changes.
HRESULT PrivateData::set(REFGUID guid, const void* data, DWORD size, DWORD flags) {
    if (!data && size) return D3DERR_INVALIDCALL;
    Entry entry{guid, {}, nullptr};
    if (flags & D3DSPD_IUNKNOWN) {
        // The data is the interface itself, which the resource holds from now on.
        if (size != sizeof(IUnknown*) || !data) return D3DERR_INVALIDCALL;
        entry.unknown = static_cast<IUnknown*>(const_cast<void*>(data));
        QuietJournal quiet;
        entry.unknown->AddRef();
    } else {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        entry.bytes.assign(bytes, bytes + size);
    }
    // The new reference is taken before the old entry goes, so storing the same interface again
    // cannot drop its last reference in between. D3DERR_NOTFOUND just means there was nothing to
    // replace.
    free(guid);
    entries_.push_back(std::move(entry));
    return D3D_OK;
}

HRESULT PrivateData::get(REFGUID guid, void* data, DWORD* size) const {
    if (!size) return D3DERR_INVALIDCALL;
    auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.guid == guid; });
    if (entry == entries_.end()) return D3DERR_NOTFOUND;
    const DWORD needed = entry->unknown ? static_cast<DWORD>(sizeof(IUnknown*)) : static_cast<DWORD>(entry->bytes.size());
    // A size request takes no reference, even when the entry is an interface.
    if (!data) {
        *size = needed;
        return D3D_OK;
    }
    // With 16 bytes stored and *size at 8, *size becomes 16 and nothing is copied.
    if (*size < needed) {
        *size = needed;
        return D3DERR_MOREDATA;
    }
    *size = needed;
    if (entry->unknown) {
        // The program gets a reference of its own.
        QuietJournal quiet;
        entry->unknown->AddRef();
        std::memcpy(data, &entry->unknown, sizeof(IUnknown*));
    } else if (needed) {
        std::memcpy(data, entry->bytes.data(), needed);
    }
    return D3D_OK;
}

HRESULT PrivateData::free(REFGUID guid) {
    auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.guid == guid; });
    if (entry == entries_.end()) return D3DERR_NOTFOUND;
    // The pointer is copied out because erase() destroys the entry. Release comes last, so code it
    // runs finds the list already without the entry.
    IUnknown* unknown = entry->unknown;
    entries_.erase(entry);
    if (unknown) {
        QuietJournal quiet;
        unknown->Release();
    }
    return D3D_OK;
}

}  // namespace d3d9
