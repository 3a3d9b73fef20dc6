// ID3DXBuffer: a reference-counted block of bytes.
#include <cstring>
#include <new>
#include <vector>

#include "journal.h"
#include "shader_internal.h"
#include "unknown.h"

namespace d3dx9 {

namespace {

// The byte vector is sized once, in the constructor, and not resized afterwards, so the pointer
// from GetBufferPointer stays good until the buffer is destroyed.
class Buffer final : public Unknown<ID3DXBuffer> {
public:
    // Sizing the vector sets each byte to zero, which is what D3DXCreateBuffer hands out, as it
    // passes no data to copy.
    explicit Buffer(size_t size)
        : Unknown("ID3DXBuffer", IID_ID3DXBuffer),
          bytes_(size) {}

    LPVOID GetBufferPointer() override {
        journal::Call call("ID3DXBuffer::GetBufferPointer");
        call.obj(this).done();
        // A buffer of zero bytes gives null, since data() of an empty vector may be any pointer.
        return bytes_.empty() ? nullptr : bytes_.data();
    }
    DWORD GetBufferSize() override {
        journal::Call call("ID3DXBuffer::GetBufferSize");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(static_cast<long long>(bytes_.size())));
    }

    std::vector<unsigned char> bytes_;
};

}  // namespace

ID3DXBuffer* new_buffer(const void* data, size_t size) {
    Buffer* b = new (std::nothrow) Buffer(size);
    if (!b) return nullptr;
    // memcpy may not be given a null pointer even for zero bytes, hence both tests.
    if (data && size) std::memcpy(b->bytes_.data(), data, size);
    journal::new_object(static_cast<ID3DXBuffer*>(b));
    return b;
}

}  // namespace d3dx9

extern "C" HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
    journal::Call call("D3DXCreateBuffer");
    call.arg(static_cast<unsigned long>(NumBytes));
    HRESULT hr;
    if (journal::inject("D3DXCreateBuffer", &hr)) return call.ret(hr);
    // Tested after the injection, so an injected code wins over a bad argument.
    if (!ppBuffer) return call.ret(D3DERR_INVALIDCALL);
    *ppBuffer = d3dx9::new_buffer(nullptr, NumBytes);
    if (!*ppBuffer) return call.ret(E_OUTOFMEMORY);
    call.obj(*ppBuffer);
    return call.ret(S_OK);
}
