// IDirect3DQuery9 over OpenGL: events as fences, occlusion as GL_SAMPLES_PASSED, and the
// timestamp queries as GL_TIMESTAMP, whose counter runs in nanoseconds.
#pragma once

#include "resource.h"

#include <epoxy/gl.h>

namespace d3d9 {

class Query final : public DeviceChild<Query, IDirect3DQuery9> {
public:
    // Whether the device answers queries of this type.
    static bool supported(D3DQUERYTYPE type);
    // Makes a query of a supported type; the GL must be current.
    Query(Device* device, D3DQUERYTYPE type);

    D3DQUERYTYPE GetType() override;
    DWORD GetDataSize() override;
    HRESULT Issue(DWORD dwIssueFlags) override;
    HRESULT GetData(void* pData, DWORD dwSize, DWORD dwGetDataFlags) override;

    // Ends the GL query of an occlusion query that another one takes the place of.
    void stop();

private:
    ~Query() override;
    static DWORD data_size(D3DQUERYTYPE type);
    // S_OK with the result written to `data`, S_FALSE while the GL has none yet.
    HRESULT result(void* data, bool flush);

    Device* device_;
    D3DQUERYTYPE type_;
    enum class Stage { Signalled, Building, Issued };
    Stage stage_ = Stage::Signalled;
    // Whether the query has been issued and finished since it was made; an occlusion query
    // that never ran has no result to give.
    bool ran_ = false;
    GLuint query_ = 0;
    GLsync fence_ = nullptr;
};

}  // namespace d3d9
