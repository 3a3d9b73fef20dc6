// What every effect of the scene shares through the effect pool.
shared float4x4 ViewProjection : VIEWPROJECTION;
shared float Time : TIME = 0.0;
shared float4 SunColor = {1.0, 0.9, 0.8, 1.0};
shared texture SharedShadowMap;
