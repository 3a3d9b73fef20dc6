// Reference counting and the live-object count shared by every Direct3D 9 object.
#include "object.h"

namespace d3d9 {

namespace {
unsigned g_live = 0;
}

void count_object_created() { ++g_live; }
void count_object_destroyed() { --g_live; }
unsigned live_objects() { return g_live; }

ObjectCore::ObjectCore(ObjectCore* owner, const char* add_ref_name, const char* release_name)
    : owner_(owner), add_ref_name_(add_ref_name), release_name_(release_name) {
    if (owner_) owner_->retain();
    count_object_created();
}

ObjectCore::~ObjectCore() { count_object_destroyed(); }

ULONG ObjectCore::retain() {
    // A released object that the device still used comes back to life (GetTexture,
    // GetStreamSource …) and holds its owner again.
    if (refs_++ == 0 && owner_) owner_->retain();
    return refs_;
}

ULONG ObjectCore::drop() {
    if (refs_ == 0) return 0;
    ULONG left = --refs_;
    if (left == 0) last_reference_gone();
    return left;
}

void ObjectCore::unbind() {
    if (binds_ > 0 && --binds_ == 0 && refs_ == 0) delete this;
}

ULONG ObjectCore::add_ref(const void* self) {
    journal::Call call(add_ref_name_);
    call.obj(self);
    return static_cast<ULONG>(call.ret_value(retain()));
}

ULONG ObjectCore::release(const void* self) {
    journal::Call call(release_name_);
    call.obj(self);
    // A release past zero is the program's error; it changes nothing.
    if (refs_ == 0) return static_cast<ULONG>(call.ret_value(0));
    ULONG left = --refs_;
    call.ret_value(left);
    if (left == 0) last_reference_gone();
    return left;
}

void ObjectCore::last_reference_gone() {
    ObjectCore* owner = owner_;
    if (binds_ == 0) delete this;
    if (owner) owner->drop();
}

}  // namespace d3d9
