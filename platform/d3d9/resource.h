// The COM methods that every object a device makes shares, written once: QueryInterface
// and GetDevice for each (AddRef and Release are Object's), and for resources the rest of
// IDirect3DResource9 (private data, priority, PreLoad, GetType).
//
// Each interface is named once, by D3D9_DEVICE_CHILD, D3D9_RESOURCE or D3D9_BASE_TEXTURE:
// its journal name,
// the interfaces it answers QueryInterface for, and a resource's type. Every method here
// is journalled and open to fault injection under that name, like every other method a
// program calls; calls the layer makes on its own objects go through retain() and the
// objects' own accessors, never through these.
#pragma once

#include "object.h"

#include <cstring>
#include <string>
#include <vector>

namespace d3d9 {

class Device;

template <class I>
struct Interface;

// An interface that QueryInterface answers for, with IUnknown and the bases listed.
#define D3D9_DEVICE_CHILD(I, ...)                                                             \
    template <>                                                                               \
    struct Interface<I> {                                                                     \
        static constexpr const char* name = #I;                                               \
        static constexpr const IID* iids[] = {&IID_IUnknown, __VA_ARGS__ __VA_OPT__(, ) &IID_##I}; \
    }
#define D3D9_RESOURCE(I, TYPE, ...)                                               \
    template <>                                                                   \
    struct Interface<I> {                                                         \
        static constexpr const char* name = #I;                                   \
        static constexpr const IID* iids[] = {&IID_IUnknown, __VA_ARGS__, &IID_##I}; \
        static constexpr D3DRESOURCETYPE type = TYPE;                             \
    }
// A texture, which is also an IDirect3DBaseTexture9 (texture.h has those methods).
#define D3D9_BASE_TEXTURE(I, TYPE) D3D9_RESOURCE(I, TYPE, &IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9)

D3D9_DEVICE_CHILD(IDirect3DVertexShader9);
D3D9_DEVICE_CHILD(IDirect3DPixelShader9);
D3D9_DEVICE_CHILD(IDirect3DVertexDeclaration9);
D3D9_RESOURCE(IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER, &IID_IDirect3DResource9);
D3D9_RESOURCE(IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER, &IID_IDirect3DResource9);
D3D9_RESOURCE(IDirect3DSurface9, D3DRTYPE_SURFACE, &IID_IDirect3DResource9);
D3D9_BASE_TEXTURE(IDirect3DTexture9, D3DRTYPE_TEXTURE);
D3D9_BASE_TEXTURE(IDirect3DCubeTexture9, D3DRTYPE_CUBETEXTURE);
D3D9_BASE_TEXTURE(IDirect3DVolumeTexture9, D3DRTYPE_VOLUMETEXTURE);
D3D9_DEVICE_CHILD(IDirect3DVolume9);
D3D9_DEVICE_CHILD(IDirect3DStateBlock9);
D3D9_DEVICE_CHILD(IDirect3DQuery9);
D3D9_DEVICE_CHILD(IDirect3DSwapChain9);

#undef D3D9_DEVICE_CHILD
#undef D3D9_RESOURCE
#undef D3D9_BASE_TEXTURE

// The methods written once for every interface that has them, and their journal names
// ("IDirect3DTexture9::GetDevice"), made once per interface.
enum class Method {
    QueryInterface, AddRef, Release, GetDevice,
    SetPrivateData, GetPrivateData, FreePrivateData, SetPriority, GetPriority, PreLoad, GetType,
    SetLOD, GetLOD, GetLevelCount, SetAutoGenFilterType, GetAutoGenFilterType, GenerateMipSubLevels,
    Count
};
std::vector<std::string> journal_names(const char* interface_name);

template <class I>
const char* journal_name(Method method) {
    static const std::vector<std::string> names = journal_names(Interface<I>::name);
    return names[static_cast<size_t>(method)].c_str();
}

// A lock may not both discard what it covers and promise to leave it as it is. (D3DLOCK_DISCARD
// on a texture that is not dynamic is no error: there is nothing it could discard.)
inline bool lock_flags_conflict(DWORD flags) {
    return (flags & (D3DLOCK_DISCARD | D3DLOCK_READONLY)) == (D3DLOCK_DISCARD | D3DLOCK_READONLY);
}

// The bodies that need the device or no template: GetDevice's, and the private data a
// resource keeps (copies of the program's bytes, or an IUnknown it holds a reference on).
HRESULT get_device(journal::Call& call, Device* device, IDirect3DDevice9** out);

class PrivateData {
public:
    PrivateData() = default;
    PrivateData(const PrivateData&) = delete;
    PrivateData& operator=(const PrivateData&) = delete;
    ~PrivateData();
    HRESULT set(REFGUID guid, const void* data, DWORD size, DWORD flags);
    HRESULT get(REFGUID guid, void* data, DWORD* size) const;
    HRESULT free(REFGUID guid);

private:
    struct Entry {
        GUID guid;
        std::vector<BYTE> bytes;
        IUnknown* unknown = nullptr;  // D3DSPD_IUNKNOWN: held until the entry goes
    };
    std::vector<Entry> entries_;
};

// An object of interface I that a device made, of class Derived. Derived may define
// hold(), the reference QueryInterface takes, where its count is not its own.
template <class Derived, class I>
class DeviceChild : public Object<I> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        const char* name = journal_name<I>(Method::QueryInterface);
        journal::Call call(name);
        call.obj(self());
        D3D9_INJECT_OUT(call, name, object);
        if (!object) return call.ret(E_POINTER);
        for (const IID* iid : Interface<I>::iids) {
            if (riid == *iid) {
                static_cast<Derived*>(this)->hold();
                *object = self();
                return call.ret(S_OK);
            }
        }
        *object = nullptr;
        return call.ret(E_NOINTERFACE);
    }

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override {
        const char* name = journal_name<I>(Method::GetDevice);
        journal::Call call(name);
        call.obj(self());
        D3D9_INJECT(call, name);
        return get_device(call, creator_, ppDevice);
    }

    void hold() { this->retain(); }

protected:
    // `owner` is the object whose reference this one holds (the device, or nothing for an
    // object that counts on a container).
    DeviceChild(Device* device, ObjectCore* owner)
        : Object<I>(owner, journal_name<I>(Method::AddRef), journal_name<I>(Method::Release)), creator_(device) {}
    I* self() { return static_cast<I*>(this); }

private:
    Device* creator_;
};

// A resource: Derived also has pool(), which decides whether the priority is kept.
template <class Derived, class I>
class Resource : public DeviceChild<Derived, I> {
public:
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override {
        const char* name = journal_name<I>(Method::SetPrivateData);
        journal::Call call(name);
        call.obj(this->self()).arg(SizeOfData).arg(Flags);
        D3D9_INJECT(call, name);
        return call.ret(private_data_.set(refguid, pData, SizeOfData, Flags));
    }
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override {
        const char* name = journal_name<I>(Method::GetPrivateData);
        journal::Call call(name);
        call.obj(this->self());
        D3D9_INJECT(call, name);
        return call.ret(private_data_.get(refguid, pData, pSizeOfData));
    }
    HRESULT FreePrivateData(REFGUID refguid) override {
        const char* name = journal_name<I>(Method::FreePrivateData);
        journal::Call call(name);
        call.obj(this->self());
        D3D9_INJECT(call, name);
        return call.ret(private_data_.free(refguid));
    }
    // Only managed resources have a priority; the others answer 0 and keep none.
    DWORD SetPriority(DWORD PriorityNew) override {
        journal::Call call(journal_name<I>(Method::SetPriority));
        call.obj(this->self()).arg(PriorityNew);
        DWORD old = priority_;
        if (static_cast<Derived*>(this)->pool() == D3DPOOL_MANAGED) priority_ = PriorityNew;
        return static_cast<DWORD>(call.ret_value(old));
    }
    DWORD GetPriority() override {
        journal::Call call(journal_name<I>(Method::GetPriority));
        call.obj(this->self());
        return static_cast<DWORD>(call.ret_value(priority_));
    }
    // Every resource is where draws read it already.
    void PreLoad() override {
        journal::Call call(journal_name<I>(Method::PreLoad));
        call.obj(this->self()).done();
    }
    D3DRESOURCETYPE GetType() override {
        journal::Call call(journal_name<I>(Method::GetType));
        call.obj(this->self());
        return static_cast<D3DRESOURCETYPE>(call.ret_value(Interface<I>::type));
    }

protected:
    using DeviceChild<Derived, I>::DeviceChild;
    bool lost_on_reset() const override { return static_cast<const Derived*>(this)->pool() == D3DPOOL_DEFAULT; }
    // Derived has memory_bytes(): what it would take of video memory in the default pool.
    uint64_t video_bytes() const override {
        const Derived* self = static_cast<const Derived*>(this);
        return self->pool() == D3DPOOL_DEFAULT ? self->memory_bytes() : 0;
    }

private:
    PrivateData private_data_;
    DWORD priority_ = 0;
};

}  // namespace d3d9
