// Loads the six bitmaps of the working directory in a fixed order. Whatever makes a load
// fail, the message is the same "Could not find" with the file's name.
#include "render/textures.h"

#include <d3dx9.h>
#include <stdio.h>

#include "render/device.h"

IDirect3DTexture9* wallTexture = NULL;
IDirect3DTexture9* torusTexture = NULL;
IDirect3DTexture9* torusNormalTexture = NULL;
IDirect3DTexture9* floorTexture = NULL;
IDirect3DTexture9* wallNormalTexture = NULL;
IDirect3DTexture9* floorNormalTexture = NULL;

struct TextureFile {
    LPCSTR fileName;
    IDirect3DTexture9** texture;
};

static const TextureFile textureFiles[] = {
    {"metal.bmp", &wallTexture},
    {"cross.bmp", &torusTexture},
    {"cross_normal.bmp", &torusNormalTexture},
    {"floor.bmp", &floorTexture},
    {"normal_map.bmp", &wallNormalTexture},
    {"normal_floor.bmp", &floorNormalTexture},
};

HRESULT LoadTextures() {
    for (const TextureFile& file : textureFiles) {
        if (FAILED(D3DXCreateTextureFromFileA(device, file.fileName, file.texture))) {
            char text[64];
            snprintf(text, sizeof(text), "Could not find %s", file.fileName);
            MessageBoxA(NULL, text, "Nimbrel.exe", MB_OK);
            return E_FAIL;
        }
    }
    return S_OK;
}
