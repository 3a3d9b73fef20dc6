// ID3DXMatrixStack and D3DXCreateMatrixStack: a vector of matrices whose back is the top.
// Every transform builds its matrix with the kit's math and multiplies it on the side its
// name says; the stack is never empty, since Pop keeps the last entry.
#include <d3dx9.h>
#include <journal.h>

#include <new>
#include <vector>

#include "unknown.h"

namespace {

// Keeps a COM object holding a stack of transforms, with the work done on the top entry. A method
// opens a journal entry, gives journal::inject the chance to return a fault while the stack is
// still untouched, checks its pointer if it has one, and then edits the top. Transforms build a
// matrix and pass it to multiply, whose flag picks the side; rotations about an axis go through
// rotate_axis first. Push saves the current transform by copying it, and Pop brings the saved one
// back. D3DXCreateMatrixStack makes the object and hands it to the caller.
class MatrixStack final : public d3dx9::Unknown<ID3DXMatrixStack> {
public:
    MatrixStack() : Unknown("ID3DXMatrixStack", IID_ID3DXMatrixStack) {
        // The stack starts with one identity entry because the other methods call back() without a
        // test, and back() on an empty vector is undefined.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        stack_.push_back(identity);
    }

    HRESULT Pop() override {
        journal::Call call("ID3DXMatrixStack::Pop");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::Pop", &fault)) return call.ret(fault);
        // Popping the last entry is not an error: after one Push the size is 2, the first Pop
        // makes it 1, and a second Pop returns D3D_OK with the matrix unchanged.
        if (stack_.size() > 1) stack_.pop_back();
        return call.ret(D3D_OK);
    }

    HRESULT Push() override {
        journal::Call call("ID3DXMatrixStack::Push");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::Push", &fault)) return call.ret(fault);
        try {
            // The new top equals the old one, so the transform in force does not change until the
            // next edit. If the vector cannot grow, push_back leaves it as it was, and the
            // exception becomes an HRESULT instead of leaving a COM method.
            D3DXMATRIX top = stack_.back();
            stack_.push_back(top);
        } catch (const std::bad_alloc&) {
            return call.ret(E_OUTOFMEMORY);
        }
        return call.ret(D3D_OK);
    }

    HRESULT LoadIdentity() override {
        journal::Call call("ID3DXMatrixStack::LoadIdentity");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::LoadIdentity", &fault)) return call.ret(fault);
        D3DXMatrixIdentity(&stack_.back());
        return call.ret(D3D_OK);
    }

    HRESULT LoadMatrix(const D3DXMATRIX* pM) override {
        journal::Call call("ID3DXMatrixStack::LoadMatrix");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::LoadMatrix", &fault)) return call.ret(fault);
        // The test must come before the journal call, which reads sixteen floats through pM
        // starting at _11.
        if (!pM) return call.ret(D3DERR_INVALIDCALL);
        call.floats(&pM->_11, 16);
        stack_.back() = *pM;
        return call.ret(D3D_OK);
    }

    HRESULT MultMatrix(const D3DXMATRIX* pM) override {
        journal::Call call("ID3DXMatrixStack::MultMatrix");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::MultMatrix", &fault)) return call.ret(fault);
        if (!pM) return call.ret(D3DERR_INVALIDCALL);
        call.floats(&pM->_11, 16);
        return call.ret(multiply(*pM, false));
    }

    HRESULT MultMatrixLocal(const D3DXMATRIX* pM) override {
        journal::Call call("ID3DXMatrixStack::MultMatrixLocal");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::MultMatrixLocal", &fault)) return call.ret(fault);
        if (!pM) return call.ret(D3DERR_INVALIDCALL);
        call.floats(&pM->_11, 16);
        return call.ret(multiply(*pM, true));
    }

    HRESULT RotateAxis(const D3DXVECTOR3* pV, FLOAT Angle) override {
        journal::Call call("ID3DXMatrixStack::RotateAxis");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::RotateAxis", &fault)) return call.ret(fault);
        // A null axis is refused inside rotate_axis, so there is no pointer test here.
        return call.ret(rotate_axis(pV, Angle, false));
    }

    HRESULT RotateAxisLocal(const D3DXVECTOR3* pV, FLOAT Angle) override {
        journal::Call call("ID3DXMatrixStack::RotateAxisLocal");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::RotateAxisLocal", &fault)) return call.ret(fault);
        return call.ret(rotate_axis(pV, Angle, true));
    }

    HRESULT RotateYawPitchRoll(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) override {
        journal::Call call("ID3DXMatrixStack::RotateYawPitchRoll");
        call.obj(this).arg(Yaw).arg(Pitch).arg(Roll);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::RotateYawPitchRoll", &fault)) return call.ret(fault);
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, Yaw, Pitch, Roll);
        return call.ret(multiply(m, false));
    }

    HRESULT RotateYawPitchRollLocal(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) override {
        journal::Call call("ID3DXMatrixStack::RotateYawPitchRollLocal");
        call.obj(this).arg(Yaw).arg(Pitch).arg(Roll);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::RotateYawPitchRollLocal", &fault)) return call.ret(fault);
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, Yaw, Pitch, Roll);
        return call.ret(multiply(m, true));
    }

    HRESULT Scale(FLOAT x, FLOAT y, FLOAT z) override {
        journal::Call call("ID3DXMatrixStack::Scale");
        call.obj(this).arg(x).arg(y).arg(z);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::Scale", &fault)) return call.ret(fault);
        D3DXMATRIX m;
        D3DXMatrixScaling(&m, x, y, z);
        return call.ret(multiply(m, false));
    }

    HRESULT ScaleLocal(FLOAT x, FLOAT y, FLOAT z) override {
        journal::Call call("ID3DXMatrixStack::ScaleLocal");
        call.obj(this).arg(x).arg(y).arg(z);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::ScaleLocal", &fault)) return call.ret(fault);
        D3DXMATRIX m;
        D3DXMatrixScaling(&m, x, y, z);
        return call.ret(multiply(m, true));
    }

    HRESULT Translate(FLOAT x, FLOAT y, FLOAT z) override {
        journal::Call call("ID3DXMatrixStack::Translate");
        call.obj(this).arg(x).arg(y).arg(z);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::Translate", &fault)) return call.ret(fault);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return call.ret(multiply(m, false));
    }

    HRESULT TranslateLocal(FLOAT x, FLOAT y, FLOAT z) override {
        journal::Call call("ID3DXMatrixStack::TranslateLocal");
        call.obj(this).arg(x).arg(y).arg(z);
        if (HRESULT fault; journal::inject("ID3DXMatrixStack::TranslateLocal", &fault)) return call.ret(fault);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        return call.ret(multiply(m, true));
    }

    // The pointer leads into the vector's own storage, so writing through it changes the top. It
    // goes stale when Push makes the vector grow or Pop removes the entry; fetch it again after
    // either.
    D3DXMATRIX* GetTop() override {
        journal::Call call("ID3DXMatrixStack::GetTop");
        call.obj(this);
        call.done();
        return &stack_.back();
    }

private:
    // D3DX multiplies row vectors, so the left matrix acts first. With a top that translates x by
    // 5, Scale by 2 gives top * m and moves the origin to 10, while ScaleLocal gives m * top and
    // leaves it at 5.
    HRESULT multiply(const D3DXMATRIX& m, bool local) {
        // The product is internal work and not a call the program made, so it is kept out of the
        // journal.
        journal::Quiet quiet;
        // The top is both an operand and the output, which D3DXMatrixMultiply permits.
        D3DXMATRIX& top = stack_.back();
        if (local) D3DXMatrixMultiply(&top, &m, &top);
        else D3DXMatrixMultiply(&top, &top, &m);
        return D3D_OK;
    }

    HRESULT rotate_axis(const D3DXVECTOR3* axis, FLOAT angle, bool local) {
        // Refused before any matrix is built, so the top keeps its value on failure.
        if (!axis) return D3DERR_INVALIDCALL;
        D3DXMATRIX m;
        {
            journal::Quiet quiet;
            D3DXMatrixRotationAxis(&m, axis, angle);
        }
        return multiply(m, local);
    }

    std::vector<D3DXMATRIX> stack_;
};

}  // namespace

// Flags are journalled and have no other effect. On failure a non-null ppStack receives null,
// injected faults included; on success the caller owns the object and must Release it.
extern "C" HRESULT WINAPI D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack) {
    journal::Call call("D3DXCreateMatrixStack");
    call.arg(Flags);
    if (HRESULT fault; journal::inject("D3DXCreateMatrixStack", &fault)) {
        if (ppStack) *ppStack = nullptr;
        return call.ret(fault);
    }
    if (!ppStack) return call.ret(D3DERR_INVALIDCALL);
    *ppStack = nullptr;
    MatrixStack* stack = new (std::nothrow) MatrixStack;
    if (!stack) return call.ret(E_OUTOFMEMORY);
    journal::new_object(stack);
    *ppStack = stack;
    return call.obj(stack).ret(D3D_OK);
}
