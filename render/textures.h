// The six textures: a decal and a normal map for each of walls, floor and torus.
#pragma once

#include <d3d9.h>

extern IDirect3DTexture9* wallTexture;
extern IDirect3DTexture9* torusTexture;
extern IDirect3DTexture9* torusNormalTexture;
extern IDirect3DTexture9* floorTexture;
extern IDirect3DTexture9* wallNormalTexture;
extern IDirect3DTexture9* floorNormalTexture;

HRESULT LoadTextures();
