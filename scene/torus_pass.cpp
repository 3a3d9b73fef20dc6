// The torus pass binds no pixel shader of its own: the room pixel shader is still bound,
// with the room's light and attenuation constants, and only "kD" and "kA" change.
#include "scene/torus_pass.h"

#include "render/device.h"
#include "render/shader_programs.h"
#include "render/textures.h"
#include "render/torus_grid.h"
#include "scene/room_pass.h"
#include "scene/transforms.h"

void RenderTorus() {
    D3DXVECTOR4 light = PlaceTorus();
    UpdateTransforms();

    device->SetVertexDeclaration(torusDeclaration);
    device->SetVertexShader(torusVertexShader);

    if (torusVertexConstants != NULL) {
        SetMatrixConstant(torusVertexConstants, "modelViewProj", modelViewProjTransposed);
        SetVectorConstant(torusVertexConstants, "objectLightPosition", light);
    }

    UINT stage = 0;
    if (roomPixelConstants != NULL) {
        BindSampler(roomPixelConstants, "decal", torusTexture, stage);
        BindSampler(roomPixelConstants, "bump", torusNormalTexture, stage);
        SetFloatConstant(roomPixelConstants, "kD", 5.0f);
        SetFloatConstant(roomPixelConstants, "kA", 0.5f);
    }

    device->SetStreamSource(0, torusVertexBuffer, 0, sizeof(TorusGridVertex));
    // No strip shares vertices with the next.
    for (int i = 0; i < torusGridRows; ++i)
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, torusStripVertices * i, torusStripTriangles);
}
