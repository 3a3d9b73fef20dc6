#include "render/scene_resources.h"
HRESULT CreateSceneResources() { return S_OK; }
