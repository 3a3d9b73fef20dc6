// The camera, the light's motion and the transforms of both draw passes.
//
// Matrices are in the row-vector convention (p × M), so a product applies its left factor
// first: world × view × projection takes a model's point to clip space.
#include <windows.h>
#include <d3dx9.h>
#include <math.h>

#include "scene/transforms.h"

D3DXVECTOR3 eyePosition(0.5f, 0.7f, -1.2f);
D3DXVECTOR3 lightCentre(0.5f, 0.9f, 0.5f);
D3DXVECTOR3 torusPosition(0.5f, 0.35f, 0.5f);
float angleStep = 0.004f;
float torusAngle = 0.0f;
D3DXVECTOR4 lightPosition(0.0f, 0.0f, 0.0f, 0.0f);
D3DXMATRIX worldMatrix;
D3DXMATRIX viewMatrix;
D3DXMATRIX modelViewProjMatrix;
D3DXMATRIX modelViewProjTransposed;

// The angle is never wrapped: the light and the torus both follow its stored float.
void AnimateLight() {
    torusAngle = torusAngle + angleStep;
    lightPosition.y = lightCentre.y;
    lightPosition.w = 1.0f;
    lightPosition.x = lightCentre.x + 0.3f * cosf(torusAngle);
    lightPosition.z = lightCentre.z + 0.3f * sinf(torusAngle);
}

// The projection's aspect stays 1 whatever the window's shape.
void UpdateTransforms() {
    D3DXVECTOR3 lookAt(0.5f, 0.5f, 0.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&viewMatrix, &eyePosition, &lookAt, &up);

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);

    D3DXMATRIX worldView;
    D3DXMatrixMultiply(&worldView, &worldMatrix, &viewMatrix);
    D3DXMatrixMultiply(&modelViewProjMatrix, &worldView, &projection);
    D3DXMatrixTranspose(&modelViewProjTransposed, &modelViewProjMatrix);
}

// The model matrix is RotationX(a) × RotationY(a/2) × Translation(p). Its inverse is built
// from the inverse factors in reverse order, which an affine turn-and-move allows, so no
// general inversion is needed and w stays exactly 1.
D3DXVECTOR4 PlaceTorus() {
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, torusPosition.x, torusPosition.y, torusPosition.z);
    D3DXMatrixRotationX(&worldMatrix, torusAngle);
    D3DXMATRIX rotationY;
    D3DXMatrixRotationY(&rotationY, torusAngle * 0.5f);
    D3DXMatrixMultiply(&worldMatrix, &worldMatrix, &rotationY);
    D3DXMatrixMultiply(&worldMatrix, &worldMatrix, &translation);

    D3DXMATRIX inverseTranslation;
    D3DXMatrixTranslation(&inverseTranslation, -torusPosition.x, -torusPosition.y, -torusPosition.z);
    D3DXMATRIX inverseRotationY;
    D3DXMatrixRotationY(&inverseRotationY, torusAngle * -0.5f);
    D3DXMATRIX inverseRotationX;
    D3DXMatrixRotationX(&inverseRotationX, -torusAngle);
    D3DXMATRIX inverse;
    D3DXMatrixMultiply(&inverse, &inverseTranslation, &inverseRotationY);
    D3DXMatrixMultiply(&inverse, &inverse, &inverseRotationX);

    D3DXVECTOR4 objectLightPosition;
    D3DXVec4Transform(&objectLightPosition, &lightPosition, &inverse);
    return objectLightPosition;
}
