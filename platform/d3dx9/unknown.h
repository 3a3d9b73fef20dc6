// IUnknown for the kit's objects, and GetDevice for those made on a device: a reference
// count that starts at 1, and every call journalled under the interface's name.
// `Interface` is the interface an object offers besides IUnknown (and, when given, the one
// it derives from); the object is deleted by its last Release.
//
// The journal's rule for the kit: a D3DX function (D3DXCreateTextureFromFileA …) works
// through the API as the program would, so the calls it makes are recorded, before its own
// line, and faults land on them; a method of a D3DX object (ID3DXFont::DrawTextA,
// ID3DXConstantTable::SetFloat …) is the object doing its own work, so once its line and
// fault point are done it runs under journal::Quiet. The reference an object holds on its
// device for its whole life is its own in the same way.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include "journal.h"

#include <string>

namespace d3dx9 {

// The journal's names of the shared calls of one interface, "ID3DXFont::AddRef" and so on.
struct UnknownNames {
    explicit UnknownNames(const std::string& name)
        : query_interface(name + "::QueryInterface"),
          add_ref(name + "::AddRef"),
          release(name + "::Release"),
          get_device(name + "::GetDevice") {}
    std::string query_interface, add_ref, release, get_device;
};

template <class Interface>
class Unknown : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        journal::Call call(names_.query_interface.c_str());
        call.obj(this);
        if (!object) return call.ret(E_POINTER);
        if (HRESULT fault; journal::inject(names_.query_interface.c_str(), &fault)) {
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
        journal::Call call(names_.add_ref.c_str());
        call.obj(this);
        return static_cast<ULONG>(call.ret_value(++refs_));
    }
    ULONG Release() override {
        journal::Call call(names_.release.c_str());
        call.obj(this);
        ULONG left = --refs_;
        call.ret_value(left);
        if (left == 0) delete this;
        return left;
    }

protected:
    // `name` is the interface's, as "ID3DXBuffer".
    Unknown(const char* name, const IID& iid, const IID* base_iid = nullptr)
        : names_(names_of(name)), iid_(iid), base_iid_(base_iid) {}
    virtual ~Unknown() = default;
    const UnknownNames& names() const { return names_; }

private:
    static const UnknownNames& names_of(const char* name) {
        static const UnknownNames names(name);
        return names;
    }

    const UnknownNames& names_;
    const IID& iid_;
    const IID* base_iid_;
    ULONG refs_ = 1;
};

template <class Interface>
class DeviceChild : public Unknown<Interface> {
public:
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        const char* name = this->names().get_device.c_str();
        journal::Call call(name);
        call.obj(this);
        if (HRESULT fault; journal::inject(name, &fault)) return call.ret(fault);
        if (!device) return call.ret(D3DERR_INVALIDCALL);
        {
            journal::Quiet quiet;
            device_->AddRef();
        }
        *device = device_;
        return call.ret(D3D_OK);
    }

protected:
    DeviceChild(const char* name, IDirect3DDevice9* device, const IID& iid, const IID* base_iid = nullptr)
        : Unknown<Interface>(name, iid, base_iid), device_(device) {
        journal::Quiet quiet;
        device_->AddRef();
    }
    ~DeviceChild() override {
        journal::Quiet quiet;
        device_->Release();
    }

    IDirect3DDevice9* const device_;
};

}  // namespace d3dx9
