// The room pass. Besides drawing walls and floor it leaves the room pixel shader bound,
// with the light and attenuation constants in its registers, for the torus pass.
#include "scene/room_pass.h"

#include "render/device.h"
#include "render/room_geometry.h"
#include "render/shader_programs.h"
#include "render/textures.h"
#include "scene/transforms.h"

// The table writes into the device's constant registers, so a value lasts until something
// overwrites it, even across passes.
void SetMatrixConstant(ID3DXConstantTable* table, LPCSTR name, const D3DXMATRIX& value) {
    D3DXHANDLE handle = table->GetConstantByName(NULL, name);
    if (handle != NULL) table->SetMatrix(device, handle, &value);
}

void SetVectorConstant(ID3DXConstantTable* table, LPCSTR name, const D3DXVECTOR4& value) {
    D3DXHANDLE handle = table->GetConstantByName(NULL, name);
    if (handle != NULL) table->SetVector(device, handle, &value);
}

void SetFloatConstant(ID3DXConstantTable* table, LPCSTR name, float value) {
    D3DXHANDLE handle = table->GetConstantByName(NULL, name);
    if (handle != NULL) table->SetFloat(device, handle, value);
}

void BindSampler(ID3DXConstantTable* table, LPCSTR name, IDirect3DTexture9* texture, UINT& stage) {
    D3DXHANDLE handle = table->GetConstantByName(NULL, name);
    // A missing name leaves both the stage and the textures already bound untouched.
    if (handle == NULL) return;
    D3DXCONSTANT_DESC description;
    // Goes in as the room for descriptions, here one, and comes back as the number written.
    UINT count = 1;
    table->GetConstantDesc(handle, &description, &count);
    if (description.RegisterSet == D3DXRS_SAMPLER) stage = description.RegisterIndex;
    device->SetTexture(stage, texture);
}

void RenderRoom() {
    // The room's corners are used as they stand, so the world matrix is the identity, set before
    // UpdateTransforms and before modelViewProjTransposed is read.
    D3DXMatrixIdentity(&worldMatrix);
    UpdateTransforms();

    device->SetVertexDeclaration(roomDeclaration);
    device->SetVertexShader(roomVertexShader);
    device->SetPixelShader(roomPixelShader);

    if (roomVertexConstants != NULL) {
        SetMatrixConstant(roomVertexConstants, "modelViewProj", modelViewProjTransposed);
        SetVectorConstant(roomVertexConstants, "lightPos", lightPosition);
    }

    UINT stage = 0;
    if (roomPixelConstants != NULL) {
        SetVectorConstant(roomPixelConstants, "lightPos", lightPosition);
        SetFloatConstant(roomPixelConstants, "kC", 0.1f);
        SetFloatConstant(roomPixelConstants, "kL", 0.5f);
        SetFloatConstant(roomPixelConstants, "kQ", 1.0f);
        // RenderTorus sets kD to 5 and kA to 0.5 through this same table, so both must be set
        // again on each call.
        SetFloatConstant(roomPixelConstants, "kD", 1.0f);
        SetFloatConstant(roomPixelConstants, "kA", 0.0f);
        BindSampler(roomPixelConstants, "decal", wallTexture, stage);
        BindSampler(roomPixelConstants, "bump", wallNormalTexture, stage);
    }

    // The 52-byte stride must match roomDeclaration, whose last element starts at byte 44 and
    // takes 8. The 18 vertices make 6 triangles.
    device->SetStreamSource(0, wallVertexBuffer, 0, sizeof(RoomVertex));
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 6);

    // The floor's normal map goes where the walls' lookups left the stage, its decal to
    // stage 0 whatever register "decal" has.
    device->SetTexture(stage, floorNormalTexture);
    device->SetStreamSource(0, floorVertexBuffer, 0, sizeof(RoomVertex));
    // Set after the normal map: if the stage is still 0, the decal replaces it there. Shaders and
    // constants carry over from the walls.
    device->SetTexture(0, floorTexture);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
}
