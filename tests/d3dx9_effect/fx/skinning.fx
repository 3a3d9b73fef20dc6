// Indexed skinning with one to four bones a vertex: the vertex shader the pass uses is picked
// from an array by the number the application sets.
static const int MAX_MATRICES = 26;
float4x3 mWorldMatrixArray[MAX_MATRICES] : WORLDMATRIXARRAY;
float4x4 mViewProj : VIEWPROJECTION;
float4 MaterialDiffuse : MATERIALDIFFUSE = {0.8f, 0.8f, 0.8f, 1.0f};
float3 lhtDir = {0.0f, 0.0f, -1.0f};
int CurNumBones = 2;

struct VS_INPUT {
    float4 Pos : POSITION;
    float4 BlendWeights : BLENDWEIGHT;
    float4 BlendIndices : BLENDINDICES;
    float3 Normal : NORMAL;
};

struct VS_OUTPUT {
    float4 Pos : POSITION;
    float4 Diffuse : COLOR;
};

VS_OUTPUT SkinVS(VS_INPUT i, uniform int NumBones) {
    VS_OUTPUT o;
    float3 Pos = 0.0f;
    float3 Normal = 0.0f;
    float LastWeight = 0.0f;
    int4 IndexVector = D3DCOLORtoUBYTE4(i.BlendIndices);
    float BlendWeightsArray[4] = (float[4])i.BlendWeights;
    int IndexArray[4] = (int[4])IndexVector;
    for (int iBone = 0; iBone < NumBones - 1; iBone++) {
        LastWeight = LastWeight + BlendWeightsArray[iBone];
        Pos += mul(i.Pos, mWorldMatrixArray[IndexArray[iBone]]) * BlendWeightsArray[iBone];
        Normal += mul(i.Normal, (float3x3)mWorldMatrixArray[IndexArray[iBone]]) * BlendWeightsArray[iBone];
    }
    LastWeight = 1.0f - LastWeight;
    Pos += mul(i.Pos, mWorldMatrixArray[IndexArray[NumBones - 1]]) * LastWeight;
    Normal += mul(i.Normal, (float3x3)mWorldMatrixArray[IndexArray[NumBones - 1]]) * LastWeight;
    o.Pos = mul(float4(Pos.xyz, 1.0f), mViewProj);
    Normal = normalize(Normal);
    o.Diffuse.xyz = MaterialDiffuse.xyz * max(0.0f, dot(Normal, -lhtDir));
    o.Diffuse.w = 1.0f;
    return o;
}

VertexShader vsArray[4] = { compile vs_2_0 SkinVS(1),
                            compile vs_2_0 SkinVS(2),
                            compile vs_2_0 SkinVS(3),
                            compile vs_2_0 SkinVS(4) };

technique t0
{
    pass p0
    {
        VertexShader = (vsArray[CurNumBones]);
    }
}
