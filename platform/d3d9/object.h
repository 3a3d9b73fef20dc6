// The COM object base of every Direct3D 9 object the layer makes: reference counts, the
// device reference that a live object holds, and the device's own bindings.
//
// A program's references (AddRef/Release) and the device's bindings (a texture set on a
// stage, a buffer on a stream) are counted apart, as Direct3D 9 does: binding never shows
// in a program's reference count, and an object that the program has released but the
// device still uses lives on, unseen, until the device lets it go.
#pragma once

#include <d3d9.h>

#include <journal.h>

#include <cstdint>
#include <initializer_list>

namespace d3d9 {

class Device;

// A line on standard error, "d3d9: " and the message: what the layer has to say that no
// result code carries (a driver that refuses a shader, a file it could not write).
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);

// Objects alive now; every object counts from its construction to its destruction.
void count_object_created();
void count_object_destroyed();
unsigned live_objects();

// The part of an object that does not depend on its interface. `owner` is the object whose
// reference this one holds while the program references it: the device for a device object,
// the Direct3D object for a device.
class ObjectCore {
public:
    // References taken and dropped by the layer itself; never journaled.
    ULONG retain();
    ULONG drop();
    // The device's uses of the object; they keep it alive but are no reference.
    void bind() { ++binds_; }
    void unbind();
    // Whether the program still references an object made from this one that a device
    // Reset cannot outlive (a resource in D3DPOOL_DEFAULT).
    bool holds_objects_lost_on_reset() const;
    // The bytes of video memory the objects made from this one take (those of the default pool).
    uint64_t owned_video_bytes() const;

protected:
    ObjectCore(ObjectCore* owner, const char* add_ref_name, const char* release_name);
    virtual ~ObjectCore();
    // The pointer the program holds, by which the journal names the object.
    virtual const void* program_pointer() const = 0;
    virtual bool lost_on_reset() const { return false; }
    virtual uint64_t video_bytes() const { return 0; }
    ULONG add_ref(const void* self);
    ULONG release(const void* self);

private:
    void last_reference_gone();
    // With the journal on: when every reference left is held by objects made from this one,
    // says on standard error which they are.
    void report_holders(ULONG left) const;

    ObjectCore* owner_;
    ULONG refs_ = 1;
    ULONG binds_ = 0;
    const char* add_ref_name_;
    const char* release_name_;
};

// A Direct3D 9 object of interface I, created with one reference held by its creator.
template <class I>
class Object : public I, public ObjectCore {
public:
    ULONG AddRef() override { return add_ref(static_cast<I*>(this)); }
    ULONG Release() override { return release(static_cast<I*>(this)); }

protected:
    Object(ObjectCore* owner, const char* add_ref_name, const char* release_name)
        : ObjectCore(owner, add_ref_name, release_name) {}
    const void* program_pointer() const override { return static_cast<const I*>(this); }
};

// Keeps the Win32 calls that the runtime makes for itself out of the journal and out of
// fault injection, which both concern what the program calls.
using QuietJournal = journal::Quiet;

// Journal arguments that are memory rather than objects: NULL, the rectangles as
// {left, top, right, bottom}, or "&" for a block of data whose contents the line leaves out.
void journal_rects(journal::Call& call, const D3DRECT* rects, DWORD count);
void journal_rect(journal::Call& call, const RECT* rect);
void journal_memory(journal::Call& call, const void* data);

// Gives a newly made object a fresh journal id, even where it reuses freed memory.
inline void journal_new_object(const void* object) {
    if (journal::recording()) journal::new_object(object);
}

// The IUnknown part of QueryInterface for an object whose interfaces are listed.
template <class Self>
HRESULT query_interface(Self* self, REFIID riid, void** object, std::initializer_list<const IID*> iids) {
    if (!object) return E_POINTER;
    for (const IID* iid : iids) {
        if (riid == *iid) {
            self->AddRef();
            *object = self;
            return S_OK;
        }
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

}  // namespace d3d9

// Fault injection at the top of a fallible entry point whose journal line is `call`.
#define D3D9_INJECT(call, name)                                   \
    do {                                                          \
        HRESULT injected_;                                        \
        if (journal::inject(name, &injected_)) return (call).ret(injected_); \
    } while (0)

// The same for an entry point that hands back an interface, which a failure empties.
#define D3D9_INJECT_OUT(call, name, out)                          \
    do {                                                          \
        HRESULT injected_;                                        \
        if (journal::inject(name, &injected_)) {                  \
            if (out) *(out) = nullptr;                            \
            return (call).ret(injected_);                         \
        }                                                         \
    } while (0)
