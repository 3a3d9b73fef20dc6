// Queries: Issue starts and ends them in the GL, GetData polls the GL for their results.
#include "query.h"

#include "device.h"

#include <cstdint>
#include <cstring>

namespace d3d9 {

namespace {

// The types whose queries bracket work with D3DISSUE_BEGIN and D3DISSUE_END; the others
// mark a point with D3DISSUE_END alone.
bool brackets(D3DQUERYTYPE type) { return type == D3DQUERYTYPE_OCCLUSION || type == D3DQUERYTYPE_TIMESTAMPDISJOINT; }

constexpr uint64_t kNanosecondsPerSecond = 1000000000ull;

}  // namespace

bool Query::supported(D3DQUERYTYPE type) {
    switch (type) {
    case D3DQUERYTYPE_EVENT:
    case D3DQUERYTYPE_OCCLUSION:
    case D3DQUERYTYPE_TIMESTAMP:
    case D3DQUERYTYPE_TIMESTAMPDISJOINT:
    case D3DQUERYTYPE_TIMESTAMPFREQ: return true;
    default: return false;
    }
}

DWORD Query::data_size(D3DQUERYTYPE type) {
    switch (type) {
    case D3DQUERYTYPE_EVENT:
    case D3DQUERYTYPE_TIMESTAMPDISJOINT: return sizeof(BOOL);
    case D3DQUERYTYPE_OCCLUSION: return sizeof(DWORD);
    default: return sizeof(uint64_t);
    }
}

Query::Query(Device* device, D3DQUERYTYPE type) : DeviceChild(device, device), device_(device), type_(type) {
    if (type == D3DQUERYTYPE_OCCLUSION || type == D3DQUERYTYPE_TIMESTAMP) glGenQueries(1, &query_);
}

Query::~Query() {
    if (!device_->make_current()) return;
    if (device_->occlusion_query_ == this) stop();
    if (query_) glDeleteQueries(1, &query_);
    if (fence_) glDeleteSync(fence_);
}

void Query::stop() {
    glEndQuery(GL_SAMPLES_PASSED);
    device_->occlusion_query_ = nullptr;
    stage_ = Stage::Issued;
    ran_ = true;
}

D3DQUERYTYPE Query::GetType() {
    journal::Call call("IDirect3DQuery9::GetType");
    call.obj(static_cast<IDirect3DQuery9*>(this));
    return static_cast<D3DQUERYTYPE>(call.ret_value(type_));
}

DWORD Query::GetDataSize() {
    journal::Call call("IDirect3DQuery9::GetDataSize");
    call.obj(static_cast<IDirect3DQuery9*>(this));
    return static_cast<DWORD>(call.ret_value(data_size(type_)));
}

HRESULT Query::Issue(DWORD dwIssueFlags) {
    journal::Call call("IDirect3DQuery9::Issue");
    call.obj(static_cast<IDirect3DQuery9*>(this)).arg(dwIssueFlags);
    D3D9_INJECT(call, "IDirect3DQuery9::Issue");
    if (dwIssueFlags != D3DISSUE_BEGIN && dwIssueFlags != D3DISSUE_END) return call.ret(D3DERR_INVALIDCALL);
    if (dwIssueFlags == D3DISSUE_BEGIN && !brackets(type_)) return call.ret(D3DERR_INVALIDCALL);
    if (!device_->make_current()) return call.ret(D3DERR_DEVICELOST);
    switch (type_) {
    case D3DQUERYTYPE_EVENT:
        if (fence_) glDeleteSync(fence_);
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        stage_ = Stage::Issued;
        break;
    case D3DQUERYTYPE_TIMESTAMP:
        glQueryCounter(query_, GL_TIMESTAMP);
        stage_ = Stage::Issued;
        break;
    case D3DQUERYTYPE_OCCLUSION:
        if (dwIssueFlags == D3DISSUE_BEGIN) {
            // The GL counts samples for one query at a time: beginning one ends the one
            // running, and beginning a running one again starts it over.
            if (Query* running = device_->occlusion_query_) running->stop();
            glBeginQuery(GL_SAMPLES_PASSED, query_);
            device_->occlusion_query_ = this;
            stage_ = Stage::Building;
        } else if (stage_ == Stage::Building) {
            stop();
        }
        // An end with no begin leaves the query as it was.
        break;
    default:
        // Nothing the GL keeps: the counter never stops, and its frequency never changes.
        stage_ = dwIssueFlags == D3DISSUE_BEGIN ? Stage::Building : Stage::Issued;
        break;
    }
    if (stage_ == Stage::Issued) ran_ = true;
    return call.ret(D3D_OK);
}

HRESULT Query::result(void* data, bool flush) {
    switch (type_) {
    case D3DQUERYTYPE_EVENT: {
        if (fence_) {
            const GLenum status = glClientWaitSync(fence_, flush ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
            if (status == GL_TIMEOUT_EXPIRED) return S_FALSE;
        }
        const BOOL done = TRUE;
        if (data) std::memcpy(data, &done, sizeof done);
        return S_OK;
    }
    case D3DQUERYTYPE_OCCLUSION:
    case D3DQUERYTYPE_TIMESTAMP: {
        GLuint available = 0;
        glGetQueryObjectuiv(query_, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) {
            if (flush) glFlush();
            return S_FALSE;
        }
        if (type_ == D3DQUERYTYPE_OCCLUSION) {
            GLuint samples = 0;
            glGetQueryObjectuiv(query_, GL_QUERY_RESULT, &samples);
            const DWORD value = samples;
            if (data) std::memcpy(data, &value, sizeof value);
        } else {
            GLuint64 time = 0;
            glGetQueryObjectui64v(query_, GL_QUERY_RESULT, &time);
            const uint64_t value = time;
            if (data) std::memcpy(data, &value, sizeof value);
        }
        return S_OK;
    }
    case D3DQUERYTYPE_TIMESTAMPDISJOINT: {
        const BOOL disjoint = FALSE;
        if (data) std::memcpy(data, &disjoint, sizeof disjoint);
        return S_OK;
    }
    default: {
        const uint64_t frequency = kNanosecondsPerSecond;
        if (data) std::memcpy(data, &frequency, sizeof frequency);
        return S_OK;
    }
    }
}

HRESULT Query::GetData(void* pData, DWORD dwSize, DWORD dwGetDataFlags) {
    journal::Call call("IDirect3DQuery9::GetData");
    call.obj(static_cast<IDirect3DQuery9*>(this)).arg(dwSize).arg(dwGetDataFlags);
    D3D9_INJECT(call, "IDirect3DQuery9::GetData");
    // A size of 0 polls without data; any other must hold the result.
    if (dwSize != 0 && (!pData || dwSize < data_size(type_))) return call.ret(D3DERR_INVALIDCALL);
    if (dwGetDataFlags & ~static_cast<DWORD>(D3DGETDATA_FLUSH)) return call.ret(D3DERR_INVALIDCALL);
    // A query begun and not yet ended has nothing to give.
    if (stage_ == Stage::Building) return call.ret(D3DERR_INVALIDCALL);
    if (!device_->make_current()) return call.ret(D3DERR_DEVICELOST);
    void* data = dwSize ? pData : nullptr;
    // A query that never ran is signalled; an event then says it is done, the others
    // leave the data as it was.
    if (!ran_) {
        if (type_ == D3DQUERYTYPE_EVENT) return call.ret(result(data, false));
        return call.ret(S_OK);
    }
    HRESULT hr = result(data, (dwGetDataFlags & D3DGETDATA_FLUSH) != 0);
    if (hr == S_OK) stage_ = Stage::Signalled;
    return call.ret(hr);
}

}  // namespace d3d9
