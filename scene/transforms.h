// The scene's camera, light and transforms: its fixed points, its one animation angle, the
// light circling above the torus, and the matrices that the two draw passes hand to the
// vertex shaders. All of it is process-wide and lives for the whole run.
#pragma once

#include <windows.h>
#include <d3dx9.h>

extern D3DXVECTOR3 eyePosition;
extern D3DXVECTOR3 lightCentre;
extern D3DXVECTOR3 torusPosition;
extern float angleStep;
extern float torusAngle;
extern D3DXVECTOR4 lightPosition;
extern D3DXMATRIX worldMatrix;
extern D3DXMATRIX viewMatrix;
extern D3DXMATRIX modelViewProjMatrix;
extern D3DXMATRIX modelViewProjTransposed;

// Advances torusAngle by one step and moves the light to that angle on its circle.
void AnimateLight();
// Rebuilds the view and projection and leaves the transpose of world × view × projection,
// for the current worldMatrix, in modelViewProjTransposed.
void UpdateTransforms();
// Sets worldMatrix to the turned and placed torus; returns the light's position in the
// torus's own coordinates.
D3DXVECTOR4 PlaceTorus();
