// IUnknown for the kit's objects: a reference count that starts at 1, and every call
// journalled under the interface's name. `Interface` is the interface an object offers
// besides IUnknown (and, when given, the one it derives from); the object is deleted by its
// last Release.
#pragma once

#include <windows.h>

#include "journal.h"

namespace d3dx9 {

template <class Interface>
class Unknown : public Interface {
public:
    // The journal's names of the three calls, as "ID3DXBuffer::QueryInterface" and so on.
    struct Names {
        const char* query_interface;
        const char* add_ref;
        const char* release;
    };

    HRESULT QueryInterface(REFIID riid, void** object) override {
        journal::Call call(names_.query_interface);
        call.obj(this);
        if (!object) return call.ret(E_POINTER);
        if (HRESULT fault; journal::inject(names_.query_interface, &fault)) {
            *object = nullptr;
            return call.ret(fault);
        }
        if (riid == IID_IUnknown || riid == iid_ || (base_iid_ && riid == *base_iid_)) {
            ++refs_;
            *object = static_cast<Interface*>(this);
            return call.ret(S_OK);
        }
        *object = nullptr;
        return call.ret(E_NOINTERFACE);
    }
    ULONG AddRef() override {
        journal::Call call(names_.add_ref);
        call.obj(this);
        return static_cast<ULONG>(call.ret_value(++refs_));
    }
    ULONG Release() override {
        journal::Call call(names_.release);
        call.obj(this);
        ULONG left = --refs_;
        call.ret_value(left);
        if (left == 0) delete this;
        return left;
    }

protected:
    Unknown(const Names& names, const IID& iid, const IID* base_iid = nullptr)
        : names_(names), iid_(iid), base_iid_(base_iid) {}
    virtual ~Unknown() = default;

private:
    Names names_;
    const IID& iid_;
    const IID* base_iid_;
    ULONG refs_ = 1;
};

}  // namespace d3dx9
