// The second start-up stage: the six textures, and only when all of them loaded, the
// room's vertex buffers and the torus grid.
#include "render/scene_resources.h"

#include "render/room_geometry.h"
#include "render/textures.h"

HRESULT CreateSceneResources() {
    if (FAILED(LoadTextures())) return E_FAIL;
    return CreateRoomGeometry();
}
