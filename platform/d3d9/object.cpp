// Reference counting and the live-object count shared by every Direct3D 9 object.
#include "object.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace d3d9 {

namespace {
// Keeps an object alive while either of two counts is above zero: refs_, the references taken
// through retain and add_ref, and binds_, the device's own uses, given back by unbind. An object
// with references holds one on its owner, so a final release can travel up the owner chain through
// last_reference_gone and drop. Constructor and destructor keep g_live and the live set in step,
// and the set is what the queries over an owner's children scan.
unsigned g_live = 0;

// Every object alive, for report_holders; objects are made seldom, never per frame.
std::unordered_set<const ObjectCore*>& live_set() {
    // Allocated once and never freed, so destructors that run during program exit can still erase
    // themselves from it.
    static std::unordered_set<const ObjectCore*>* set = new std::unordered_set<const ObjectCore*>;
    return *set;
}

// "IDirect3DTexture9::AddRef" -> "IDirect3DTexture9".
std::string interface_name(const char* method) {
    std::string name = method;
    return name.substr(0, name.find("::"));
}
}  // namespace

void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    journal::report_as("d3d9", format, args);
    va_end(args);
}

void count_object_created() { ++g_live; }
void count_object_destroyed() { --g_live; }
unsigned live_objects() { return g_live; }

ObjectCore::ObjectCore(ObjectCore* owner, const char* add_ref_name, const char* release_name)
    : owner_(owner), add_ref_name_(add_ref_name), release_name_(release_name) {
    if (owner_) owner_->retain();
    count_object_created();
    live_set().insert(this);
}

ObjectCore::~ObjectCore() {
    live_set().erase(this);
    count_object_destroyed();
}

ULONG ObjectCore::retain() {
    // A released object that the device still used comes back to life (GetTexture,
    // GetStreamSource …) and holds its owner again.
    if (refs_++ == 0 && owner_) owner_->retain();
    return refs_;
}

// The unjournalled counterpart of release, used for the reference a child holds on its owner. At
// zero it does nothing.
ULONG ObjectCore::drop() {
    if (refs_ == 0) return 0;
    ULONG left = --refs_;
    if (left == 0) last_reference_gone();
    return left;
}

// Deletes only when the last bind goes and no references remain. The owner is not dropped here,
// because last_reference_gone already did so when refs_ reached zero.
void ObjectCore::unbind() {
    if (binds_ > 0 && --binds_ == 0 && refs_ == 0) delete this;
}

bool ObjectCore::holds_objects_lost_on_reset() const {
    for (const ObjectCore* object : live_set())
        if (object->owner_ == this && object->refs_ > 0 && object->lost_on_reset()) return true;
    return false;
}

// Unlike the reset check above, this also counts children with no references left that only a bind
// keeps alive.
uint64_t ObjectCore::owned_video_bytes() const {
    uint64_t bytes = 0;
    for (const ObjectCore* object : live_set())
        if (object->owner_ == this) bytes += object->video_bytes();
    return bytes;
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
    // The result is journalled before last_reference_gone, which may delete this object; after
    // that only the local left may be read.
    call.ret_value(left);
    if (left == 0) last_reference_gone();
    else if (journal::recording()) report_holders(left);
    return left;
}

void ObjectCore::report_holders(ULONG left) const {
    // An object the program still references holds one reference to its owner.
    std::vector<std::pair<unsigned, std::string>> held;
    for (const ObjectCore* object : live_set()) {
        if (object->owner_ != this || object->refs_ == 0) continue;
        held.emplace_back(journal::object_id(object->program_pointer()), interface_name(object->add_ref_name_));
    }
    const ULONG holders = static_cast<ULONG>(held.size());
    // Speaks up only when the children account for every remaining reference. With left 2 and two
    // live children it reports; with left 3 and two children someone else holds a reference too,
    // so it stays silent.
    if (holders == 0 || holders != left) return;
    // The set has no fixed order; sorting by journal id makes the list stable.
    std::sort(held.begin(), held.end());
    std::string which;
    for (const auto& [id, name] : held) which += (which.empty() ? "" : ", ") + name + " #" + std::to_string(id);
    report("%s #%u was released while %lu object%s still hold%s it: %s", interface_name(add_ref_name_).c_str(),
           journal::object_id(program_pointer()), static_cast<unsigned long>(holders), holders == 1 ? "" : "s",
           holders == 1 ? "s" : "", which.c_str());
}

void ObjectCore::last_reference_gone() {
    // Copied first, since owner_ cannot be read after the delete. The owner is dropped even if
    // binds keep this object alive, and retain takes that reference again on revival.
    ObjectCore* owner = owner_;
    if (binds_ == 0) delete this;
    if (owner) owner->drop();
}

void journal_rects(journal::Call& call, const D3DRECT* rects, DWORD count) {
    if (!journal::recording()) return;
    // A null array is written as NULL whatever count says; a non-null one with count 0 gives [].
    if (!rects) {
        call.raw("NULL");
        return;
    }
    std::string text = "[";
    for (DWORD i = 0; i < count; ++i) {
        const D3DRECT& r = rects[i];
        if (i) text += ", ";
        text += "{" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " + std::to_string(r.x2) + ", " +
                std::to_string(r.y2) + "}";
    }
    call.raw(text + "]");
}

void journal_rect(journal::Call& call, const RECT* rect) {
    if (!journal::recording()) return;
    if (!rect) {
        call.raw("NULL");
        return;
    }
    call.raw("{" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " +
             std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "}");
}

void journal_memory(journal::Call& call, const void* data) {
    // Records only whether the pointer was null, not its address or contents.
    if (journal::recording()) call.raw(data ? "&" : "NULL");
}

}  // namespace d3d9
