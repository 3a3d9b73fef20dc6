// Everything the scene draws with, made after the device: textures, then geometry.
#pragma once

#include <windows.h>

HRESULT CreateSceneResources();
