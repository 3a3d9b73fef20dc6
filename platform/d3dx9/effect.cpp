// ID3DXEffect: an effect file read by the HLSL front end (its techniques, passes, states and
// uniform globals as Program::effect records them), each pass's shaders compiled by the shader
// compiler, and the object that sets them, with their states and constants, on the device.
//
// A parameter's value is kept as floats in its logical order (a matrix row by row, as
// D3DXMATRIX holds one), whatever its type; every shader that has a constant of the same name
// gets it through its constant table, which lays it into registers. A handle is the address
// of a node; any handle that is not one is taken as a name, as D3DX does.
//
// Device work of the effect's methods is the object's own: it runs under journal::Quiet.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "compiler.h"
#include "journal.h"
#include "shader_internal.h"
#include "state_sink.h"
#include "unknown.h"

namespace d3dx9 {
namespace {

// Builds effect objects from parsed source and runs their passes on a Direct3D 9 device. create
// parses the text, build turns globals into Param nodes, compiles shaders and sorts pass states
// into constants and Computed entries, and join ties shared parameters to a Pool. Setters write
// into a Param and call touched, which marks it dirty, notes it for a block being recorded and
// passes it to the pool. Drawing runs Begin, BeginPass, CommitChanges after changes, EndPass, End:
// Begin saves device state, BeginPass applies the pass and uploads its constants, CommitChanges
// sends dirty ones, and End restores.
std::string lower(std::string s) {
    // tolower is defined only for values of unsigned char and EOF, so a negative char has to be
    // cast first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Annotations and parameters share a node: both have a description and a value.
struct Param {
    std::string name;  // first, so that a handle reads as the name in a debugger
    std::string semantic;
    // Bytes sets the length of value for numeric and struct parameters. Name and Semantic point
    // into this node's own strings and are filled in at the end of build.
    D3DXPARAMETER_DESC desc{};
    // Integers and booleans are held as floats too, so whole numbers are exact up to 16777216. A
    // struct's numbers also lie here, on the top-level node; an element or member of it keeps this
    // empty and reaches its part through at().
    std::vector<float> value;  // numeric types: logical order
    std::string text;          // strings
    // A counted reference: set_texture and receive add one for the new texture before dropping the
    // old, and the effect's destructor releases what is left.
    IDirect3DBaseTexture9* texture = nullptr;
    std::vector<Param*> annotations;
    // Read by build and join, which run while create still holds the parsed program. It must not
    // be followed later, since that program is local to create. Null for annotations, children and
    // shader variables.
    const hlsl::Var* var = nullptr;
    // Starts true, is set again by touch, and is cleared by upload for the top-level parameters.
    // For a part of an array or struct it is the owner's flag that counts.
    bool dirty = true;
    // An array's elements and a struct's members are nodes of their own over a part of the
    // top-level parameter's value.
    Param* owner = nullptr;
    // Counted in floats from the start of the owner's value, not from the parent node, however
    // deep the nesting.
    size_t offset = 0;
    // Plain pointers: Effect::owned_ owns the children and the annotations as well as the
    // parameters.
    std::vector<Param*> children;
    // It can also hold kUnrunnable, so readers test for >= 0 before they use it as an index into
    // shaders_.
    int shader = -1;       // a shader variable (an element of an array of them): its shader; -1 NULL
    bool shared = false;   // kept in the effect pool with the other effects' parameter of its name
    // A node with an owner has no storage. A member at offset 5 reads and writes owner->value[5],
    // so a change made through an element or member is a change to the one array the shaders are
    // given.
    float* at() { return owner ? owner->value.data() + offset : value.data(); }
    // The number of floats, one for every four bytes. It has a meaning only for numeric and struct
    // nodes, whose Bytes is made from 4 * components.
    size_t count() const { return desc.Bytes / 4; }
    // Shaders are sent whole top-level values, so a change to one element marks the owner and not
    // the element.
    void touch() { (owner ? owner : this)->dirty = true; }
    // A struct has the type D3DXPT_VOID and is not numeric here; code that takes structs as well
    // tests desc.Class beside this.
    bool numeric() const { return desc.Type == D3DXPT_BOOL || desc.Type == D3DXPT_INT || desc.Type == D3DXPT_FLOAT; }
    // Relies on the texture types being consecutive in D3DXPARAMETER_TYPE, from D3DXPT_TEXTURE to
    // D3DXPT_TEXTURECUBE.
    bool texture_type() const { return desc.Type >= D3DXPT_TEXTURE && desc.Type <= D3DXPT_TEXTURECUBE; }
};

// One shader, with either vs or ps made on the device. profile and entry are also the key by which
// it is found again: an asm block is kept under the profile "asm" with its whole text as the
// entry. It has no destructor; ~Effect releases the interfaces.
struct Shader {
    std::string profile, entry;
    // Kept after the device object is made, because GetPassDesc hands out a pointer to these
    // tokens.
    std::vector<DWORD> code;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    // Null for an asm block, which is adopted without a table and so has nothing in the two lists
    // below.
    ID3DXConstantTable* table = nullptr;
    // Pairs a top-level parameter with the table's handle for the constant of its name. adopt
    // fills it once, so upload has no names to look up.
    std::vector<std::pair<Param*, D3DXHANDLE>> constants;  // numeric parameters it reads
    std::vector<std::pair<Param*, UINT>> samplers;         // sampler parameters and their registers
};

// What a sampler's state block gives, kept by its Param in sampler_states_. The register is not
// part of it: a shader's constant table or a pass's Sampler[n] supplies one, and the same states
// can go to several.
struct SamplerStates {
    Param* texture = nullptr;
    std::vector<std::pair<D3DSAMPLERSTATETYPE, DWORD>> states;
    std::vector<struct Computed> computed;  // MipMapLodBias = <Bias>: set from the parameters
};

enum class Kind;

// A state a pass sets from the parameters as it is applied: its value an expression over them
// (AlphaRef = (int)(Cutoff * 255)), or an object state (a transform, a light's or the
// material's member, shader constants) given numbers, a parameter or an expression.
struct Computed {
    enum Where { Render, Sampler, Stage, Transform, Light, LightEnable, Material, VsFloat, PsFloat, VsInt, PsInt,
                 VsBool, PsBool };
    Where where = Render;
    DWORD index = 0;  // stage, sampler, light, transform type, first register
    DWORD state = 0;  // render, sampler or stage state; light or material member; registers (0: the value's)
    // Decides which words an expression may use and how the result is packed into the DWORD the
    // device takes.
    Kind kind{};
    // Used when neither param nor expr is set: values_of asks for the parameter first, then the
    // expression, then these.
    std::vector<float> numbers;
    Param* param = nullptr;
    // Shared with the parsed tree, so the expression is still there when a pass evaluates it after
    // the parser's program has gone.
    std::shared_ptr<hlsl::Expr> expr;
};

// The lists are kept apart by the device call that sends them, and apply walks them in an order of
// its own, not the file's: shaders, render states, textures, sampler states, stage states,
// samplers, computed states.
struct Pass {
    std::string name;
    std::vector<Param*> annotations;
    // Tells "set to NULL" from "not mentioned": with vs at -1, true puts a null shader on the
    // device, while false leaves the one that is there.
    bool sets_vs = false, sets_ps = false;
    int vs = -1, ps = -1;  // shader index; -1 with sets_*: NULL
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render_states;
    std::vector<std::pair<DWORD, Param*>> textures;                                          // Texture[n] = <param>
    std::vector<std::pair<DWORD, std::pair<D3DSAMPLERSTATETYPE, DWORD>>> sampler_states;     // MinFilter[n] = …
    std::vector<std::pair<DWORD, std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>>> stage_states;  // ColorOp[n] = …
    std::vector<std::pair<DWORD, Param*>> samplers;  // Sampler[n] = (s): s's texture and states at stage n
    std::vector<Computed> computed;
    // The shader itself is stored as an index in vs or ps, which does not say where it came from;
    // IsParameterUsed needs this list to find the variable.
    std::vector<Param*> shader_params;  // the shader variables it names
    // VertexShader = (Shaders[Index]): the array and the index, evaluated as the pass is applied.
    Param* vs_array = nullptr;
    Param* ps_array = nullptr;
    std::shared_ptr<hlsl::Expr> vs_index, ps_index;
    bool runnable = true;  // false: a shader's profile is above what the device runs
};

// The values of a parameter block, each with the node it was set through.
struct Block {
    // The floats and the text are copies, so later changes to the parameter do not reach the
    // block. The texture carries a reference of the block's own, which ~Block drops.
    struct Value {
        Param* param = nullptr;
        std::vector<float> floats;
        std::string text;
        IDirect3DBaseTexture9* texture = nullptr;
    };
    unsigned number = 0;  // for the journal: the first block made is 1
    std::vector<Value> values;
    ~Block() {
        journal::Quiet quiet;
        for (Value& v : values)
            if (v.texture) v.texture->Release();
    }
};

// Puts passes in order but does not own them; Effect::passes_ does. The annotations are owned by
// Effect::owned_.
struct Technique {
    std::string name;
    std::vector<Param*> annotations;
    std::vector<Pass*> passes;
};

// The state-value words a state takes, by the kind of value it has.
enum class Kind {
    Bool,
    ZBuffer,
    Cmp,
    Blend,
    BlendOp,
    Cull,
    Fill,
    Shade,
    StencilOp,
    Dword,
    Float,
    ColorMask,
    Filter,
    Address,
    TextureOp,
    TextureArg,
    TransformFlags,
    Fog,
    Color,
    LightType,
    MaterialSource,
    TexCoordIndex,
    Wrap,
    VertexBlend
};

// The keys are lower case, so callers fold a word with lower() first. at() throws for a kind
// without an entry, which is why Dword, Float and Color are listed with empty maps: no word is
// accepted for them.
const std::map<std::string, DWORD>& words_of(Kind kind) {
    static const std::map<Kind, std::map<std::string, DWORD>> words = {
        {Kind::Bool, {{"true", TRUE}, {"false", FALSE}}},
        {Kind::ZBuffer, {{"true", D3DZB_TRUE}, {"false", D3DZB_FALSE}, {"usew", D3DZB_USEW}}},
        {Kind::Cmp,
         {{"never", D3DCMP_NEVER},
          {"less", D3DCMP_LESS},
          {"equal", D3DCMP_EQUAL},
          {"lessequal", D3DCMP_LESSEQUAL},
          {"greater", D3DCMP_GREATER},
          {"notequal", D3DCMP_NOTEQUAL},
          {"greaterequal", D3DCMP_GREATEREQUAL},
          {"always", D3DCMP_ALWAYS}}},
        {Kind::Blend,
         {{"zero", D3DBLEND_ZERO},
          {"one", D3DBLEND_ONE},
          {"srccolor", D3DBLEND_SRCCOLOR},
          {"invsrccolor", D3DBLEND_INVSRCCOLOR},
          {"srcalpha", D3DBLEND_SRCALPHA},
          {"invsrcalpha", D3DBLEND_INVSRCALPHA},
          {"destalpha", D3DBLEND_DESTALPHA},
          {"invdestalpha", D3DBLEND_INVDESTALPHA},
          {"destcolor", D3DBLEND_DESTCOLOR},
          {"invdestcolor", D3DBLEND_INVDESTCOLOR},
          {"srcalphasat", D3DBLEND_SRCALPHASAT},
          {"bothsrcalpha", D3DBLEND_BOTHSRCALPHA},
          {"bothinvsrcalpha", D3DBLEND_BOTHINVSRCALPHA},
          {"blendfactor", D3DBLEND_BLENDFACTOR},
          {"invblendfactor", D3DBLEND_INVBLENDFACTOR}}},
        {Kind::BlendOp,
         {{"add", D3DBLENDOP_ADD},
          {"subtract", D3DBLENDOP_SUBTRACT},
          {"revsubtract", D3DBLENDOP_REVSUBTRACT},
          {"min", D3DBLENDOP_MIN},
          {"max", D3DBLENDOP_MAX}}},
        {Kind::Cull, {{"none", D3DCULL_NONE}, {"cw", D3DCULL_CW}, {"ccw", D3DCULL_CCW}}},
        {Kind::Fill, {{"point", D3DFILL_POINT}, {"wireframe", D3DFILL_WIREFRAME}, {"solid", D3DFILL_SOLID}}},
        {Kind::Shade, {{"flat", D3DSHADE_FLAT}, {"gouraud", D3DSHADE_GOURAUD}}},
        {Kind::StencilOp,
         {{"keep", D3DSTENCILOP_KEEP},
          {"zero", D3DSTENCILOP_ZERO},
          {"replace", D3DSTENCILOP_REPLACE},
          {"incrsat", D3DSTENCILOP_INCRSAT},
          {"decrsat", D3DSTENCILOP_DECRSAT},
          {"invert", D3DSTENCILOP_INVERT},
          {"incr", D3DSTENCILOP_INCR},
          {"decr", D3DSTENCILOP_DECR}}},
        {Kind::Dword, {}},
        {Kind::Float, {}},
        {Kind::ColorMask,
         {{"red", D3DCOLORWRITEENABLE_RED},
          {"green", D3DCOLORWRITEENABLE_GREEN},
          {"blue", D3DCOLORWRITEENABLE_BLUE},
          {"alpha", D3DCOLORWRITEENABLE_ALPHA}}},
        {Kind::Filter,
         {{"none", D3DTEXF_NONE},
          {"point", D3DTEXF_POINT},
          {"linear", D3DTEXF_LINEAR},
          {"anisotropic", D3DTEXF_ANISOTROPIC}}},
        {Kind::Address,
         {{"wrap", D3DTADDRESS_WRAP},
          {"mirror", D3DTADDRESS_MIRROR},
          {"clamp", D3DTADDRESS_CLAMP},
          {"border", D3DTADDRESS_BORDER},
          {"mirroronce", D3DTADDRESS_MIRRORONCE}}},
        {Kind::TextureOp,
         {{"disable", D3DTOP_DISABLE},
          {"selectarg1", D3DTOP_SELECTARG1},
          {"selectarg2", D3DTOP_SELECTARG2},
          {"modulate", D3DTOP_MODULATE},
          {"modulate2x", D3DTOP_MODULATE2X},
          {"modulate4x", D3DTOP_MODULATE4X},
          {"add", D3DTOP_ADD},
          {"addsigned", D3DTOP_ADDSIGNED},
          {"addsigned2x", D3DTOP_ADDSIGNED2X},
          {"subtract", D3DTOP_SUBTRACT},
          {"addsmooth", D3DTOP_ADDSMOOTH},
          {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA},
          {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA},
          {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA},
          {"blendtexturealphapm", D3DTOP_BLENDTEXTUREALPHAPM},
          {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA},
          {"modulatealpha_addcolor", D3DTOP_MODULATEALPHA_ADDCOLOR},
          {"modulatecolor_addalpha", D3DTOP_MODULATECOLOR_ADDALPHA},
          {"modulateinvalpha_addcolor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
          {"modulateinvcolor_addalpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
          {"dotproduct3", D3DTOP_DOTPRODUCT3},
          {"multiplyadd", D3DTOP_MULTIPLYADD},
          {"lerp", D3DTOP_LERP}}},
        {Kind::TextureArg,
         {{"diffuse", D3DTA_DIFFUSE},
          {"current", D3DTA_CURRENT},
          {"texture", D3DTA_TEXTURE},
          {"tfactor", D3DTA_TFACTOR},
          {"specular", D3DTA_SPECULAR},
          {"temp", D3DTA_TEMP},
          {"constant", D3DTA_CONSTANT},
          {"complement", D3DTA_COMPLEMENT},
          {"alphareplicate", D3DTA_ALPHAREPLICATE}}},
        {Kind::Fog, {{"none", D3DFOG_NONE}, {"exp", D3DFOG_EXP}, {"exp2", D3DFOG_EXP2}, {"linear", D3DFOG_LINEAR}}},
        {Kind::Color, {}},
        {Kind::LightType,
         {{"point", D3DLIGHT_POINT}, {"spot", D3DLIGHT_SPOT}, {"directional", D3DLIGHT_DIRECTIONAL}}},
        {Kind::MaterialSource, {{"material", D3DMCS_MATERIAL}, {"color1", D3DMCS_COLOR1}, {"color2", D3DMCS_COLOR2}}},
        {Kind::Wrap,
         {{"u", D3DWRAP_U},
          {"v", D3DWRAP_V},
          {"w", D3DWRAP_W},
          {"coord0", D3DWRAPCOORD_0},
          {"coord1", D3DWRAPCOORD_1},
          {"coord2", D3DWRAPCOORD_2},
          {"coord3", D3DWRAPCOORD_3}}},
        {Kind::VertexBlend,
         {{"disable", D3DVBF_DISABLE},
          {"1weights", D3DVBF_1WEIGHTS},
          {"2weights", D3DVBF_2WEIGHTS},
          {"3weights", D3DVBF_3WEIGHTS},
          {"tweening", D3DVBF_TWEENING},
          {"0weights", D3DVBF_0WEIGHTS}}},
        {Kind::TexCoordIndex,
         {{"passthru", D3DTSS_TCI_PASSTHRU},
          {"cameraspacenormal", D3DTSS_TCI_CAMERASPACENORMAL},
          {"cameraspaceposition", D3DTSS_TCI_CAMERASPACEPOSITION},
          {"cameraspacereflectionvector", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
          {"spheremap", D3DTSS_TCI_SPHEREMAP}}},
        {Kind::TransformFlags,
         {{"disable", D3DTTFF_DISABLE},
          {"count1", D3DTTFF_COUNT1},
          {"count2", D3DTTFF_COUNT2},
          {"count3", D3DTTFF_COUNT3},
          {"count4", D3DTTFF_COUNT4},
          {"projected", D3DTTFF_PROJECTED}}},
    };
    return words.at(kind);
}

struct RenderStateName {
    D3DRENDERSTATETYPE state;
    Kind kind;
};

// The Kind beside each state chooses its words and its packing. A state added here needs nothing
// more as long as its kind exists, because save, apply and restore work from the state number
// alone.
const std::map<std::string, RenderStateName>& render_states() {
    static const std::map<std::string, RenderStateName> names = {
        {"zenable", {D3DRS_ZENABLE, Kind::ZBuffer}},
        {"zwriteenable", {D3DRS_ZWRITEENABLE, Kind::Bool}},
        {"zfunc", {D3DRS_ZFUNC, Kind::Cmp}},
        {"cullmode", {D3DRS_CULLMODE, Kind::Cull}},
        {"fillmode", {D3DRS_FILLMODE, Kind::Fill}},
        {"shademode", {D3DRS_SHADEMODE, Kind::Shade}},
        {"alphablendenable", {D3DRS_ALPHABLENDENABLE, Kind::Bool}},
        {"srcblend", {D3DRS_SRCBLEND, Kind::Blend}},
        {"destblend", {D3DRS_DESTBLEND, Kind::Blend}},
        {"blendop", {D3DRS_BLENDOP, Kind::BlendOp}},
        {"separatealphablendenable", {D3DRS_SEPARATEALPHABLENDENABLE, Kind::Bool}},
        {"srcblendalpha", {D3DRS_SRCBLENDALPHA, Kind::Blend}},
        {"destblendalpha", {D3DRS_DESTBLENDALPHA, Kind::Blend}},
        {"blendopalpha", {D3DRS_BLENDOPALPHA, Kind::BlendOp}},
        {"blendfactor", {D3DRS_BLENDFACTOR, Kind::Color}},
        {"alphatestenable", {D3DRS_ALPHATESTENABLE, Kind::Bool}},
        {"alpharef", {D3DRS_ALPHAREF, Kind::Dword}},
        {"alphafunc", {D3DRS_ALPHAFUNC, Kind::Cmp}},
        {"lighting", {D3DRS_LIGHTING, Kind::Bool}},
        {"specularenable", {D3DRS_SPECULARENABLE, Kind::Bool}},
        {"normalizenormals", {D3DRS_NORMALIZENORMALS, Kind::Bool}},
        {"ambient", {D3DRS_AMBIENT, Kind::Color}},
        {"fogenable", {D3DRS_FOGENABLE, Kind::Bool}},
        {"fogcolor", {D3DRS_FOGCOLOR, Kind::Color}},
        {"fogtablemode", {D3DRS_FOGTABLEMODE, Kind::Fog}},
        {"fogvertexmode", {D3DRS_FOGVERTEXMODE, Kind::Fog}},
        {"fogstart", {D3DRS_FOGSTART, Kind::Float}},
        {"fogend", {D3DRS_FOGEND, Kind::Float}},
        {"fogdensity", {D3DRS_FOGDENSITY, Kind::Float}},
        {"rangefogenable", {D3DRS_RANGEFOGENABLE, Kind::Bool}},
        {"ditherenable", {D3DRS_DITHERENABLE, Kind::Bool}},
        {"scissortestenable", {D3DRS_SCISSORTESTENABLE, Kind::Bool}},
        {"stencilenable", {D3DRS_STENCILENABLE, Kind::Bool}},
        {"stencilfunc", {D3DRS_STENCILFUNC, Kind::Cmp}},
        {"stencilref", {D3DRS_STENCILREF, Kind::Dword}},
        {"stencilmask", {D3DRS_STENCILMASK, Kind::Dword}},
        {"stencilwritemask", {D3DRS_STENCILWRITEMASK, Kind::Dword}},
        {"stencilfail", {D3DRS_STENCILFAIL, Kind::StencilOp}},
        {"stencilzfail", {D3DRS_STENCILZFAIL, Kind::StencilOp}},
        {"stencilpass", {D3DRS_STENCILPASS, Kind::StencilOp}},
        {"colorwriteenable", {D3DRS_COLORWRITEENABLE, Kind::ColorMask}},
        {"texturefactor", {D3DRS_TEXTUREFACTOR, Kind::Color}},
        {"depthbias", {D3DRS_DEPTHBIAS, Kind::Float}},
        {"slopescaledepthbias", {D3DRS_SLOPESCALEDEPTHBIAS, Kind::Float}},
        {"pointsize", {D3DRS_POINTSIZE, Kind::Float}},
        {"pointspriteenable", {D3DRS_POINTSPRITEENABLE, Kind::Bool}},
        {"pointscaleenable", {D3DRS_POINTSCALEENABLE, Kind::Bool}},
        {"pointsize_min", {D3DRS_POINTSIZE_MIN, Kind::Float}},
        {"pointsize_max", {D3DRS_POINTSIZE_MAX, Kind::Float}},
        {"pointscale_a", {D3DRS_POINTSCALE_A, Kind::Float}},
        {"pointscale_b", {D3DRS_POINTSCALE_B, Kind::Float}},
        {"pointscale_c", {D3DRS_POINTSCALE_C, Kind::Float}},
        {"twosidedstencilmode", {D3DRS_TWOSIDEDSTENCILMODE, Kind::Bool}},
        {"ccw_stencilfail", {D3DRS_CCW_STENCILFAIL, Kind::StencilOp}},
        {"ccw_stencilzfail", {D3DRS_CCW_STENCILZFAIL, Kind::StencilOp}},
        {"ccw_stencilpass", {D3DRS_CCW_STENCILPASS, Kind::StencilOp}},
        {"ccw_stencilfunc", {D3DRS_CCW_STENCILFUNC, Kind::Cmp}},
        {"colorwriteenable1", {D3DRS_COLORWRITEENABLE1, Kind::ColorMask}},
        {"colorwriteenable2", {D3DRS_COLORWRITEENABLE2, Kind::ColorMask}},
        {"colorwriteenable3", {D3DRS_COLORWRITEENABLE3, Kind::ColorMask}},
        {"srgbwriteenable", {D3DRS_SRGBWRITEENABLE, Kind::Bool}},
        {"lastpixel", {D3DRS_LASTPIXEL, Kind::Bool}},
        {"clipping", {D3DRS_CLIPPING, Kind::Bool}},
        {"clipplaneenable", {D3DRS_CLIPPLANEENABLE, Kind::Dword}},
        {"colorvertex", {D3DRS_COLORVERTEX, Kind::Bool}},
        {"localviewer", {D3DRS_LOCALVIEWER, Kind::Bool}},
        {"diffusematerialsource", {D3DRS_DIFFUSEMATERIALSOURCE, Kind::MaterialSource}},
        {"specularmaterialsource", {D3DRS_SPECULARMATERIALSOURCE, Kind::MaterialSource}},
        {"ambientmaterialsource", {D3DRS_AMBIENTMATERIALSOURCE, Kind::MaterialSource}},
        {"emissivematerialsource", {D3DRS_EMISSIVEMATERIALSOURCE, Kind::MaterialSource}},
        {"vertexblend", {D3DRS_VERTEXBLEND, Kind::VertexBlend}},
        {"indexedvertexblendenable", {D3DRS_INDEXEDVERTEXBLENDENABLE, Kind::Bool}},
        {"tweenfactor", {D3DRS_TWEENFACTOR, Kind::Float}},
        {"multisampleantialias", {D3DRS_MULTISAMPLEANTIALIAS, Kind::Bool}},
        {"multisamplemask", {D3DRS_MULTISAMPLEMASK, Kind::Dword}},
        {"antialiasedlineenable", {D3DRS_ANTIALIASEDLINEENABLE, Kind::Bool}},
        {"wrap0", {D3DRS_WRAP0, Kind::Wrap}},
        {"wrap1", {D3DRS_WRAP1, Kind::Wrap}},
        {"wrap2", {D3DRS_WRAP2, Kind::Wrap}},
        {"wrap3", {D3DRS_WRAP3, Kind::Wrap}},
        {"wrap4", {D3DRS_WRAP4, Kind::Wrap}},
        {"wrap5", {D3DRS_WRAP5, Kind::Wrap}},
        {"wrap6", {D3DRS_WRAP6, Kind::Wrap}},
        {"wrap7", {D3DRS_WRAP7, Kind::Wrap}},
    };
    return names;
}

struct StageStateName {
    D3DTEXTURESTAGESTATETYPE state;
    Kind kind;
};

// Looked up before the render states. The stage is the index written after the name: ColorOp[1]
// sets stage 1, and an index below zero counts as 0.
const std::map<std::string, StageStateName>& stage_state_names() {
    static const std::map<std::string, StageStateName> names = {
        {"colorop", {D3DTSS_COLOROP, Kind::TextureOp}},
        {"colorarg0", {D3DTSS_COLORARG0, Kind::TextureArg}},
        {"colorarg1", {D3DTSS_COLORARG1, Kind::TextureArg}},
        {"colorarg2", {D3DTSS_COLORARG2, Kind::TextureArg}},
        {"alphaop", {D3DTSS_ALPHAOP, Kind::TextureOp}},
        {"alphaarg0", {D3DTSS_ALPHAARG0, Kind::TextureArg}},
        {"alphaarg1", {D3DTSS_ALPHAARG1, Kind::TextureArg}},
        {"alphaarg2", {D3DTSS_ALPHAARG2, Kind::TextureArg}},
        {"resultarg", {D3DTSS_RESULTARG, Kind::TextureArg}},
        {"texcoordindex", {D3DTSS_TEXCOORDINDEX, Kind::TexCoordIndex}},
        {"bumpenvmat00", {D3DTSS_BUMPENVMAT00, Kind::Float}},
        {"bumpenvmat01", {D3DTSS_BUMPENVMAT01, Kind::Float}},
        {"bumpenvmat10", {D3DTSS_BUMPENVMAT10, Kind::Float}},
        {"bumpenvmat11", {D3DTSS_BUMPENVMAT11, Kind::Float}},
        {"bumpenvlscale", {D3DTSS_BUMPENVLSCALE, Kind::Float}},
        {"bumpenvloffset", {D3DTSS_BUMPENVLOFFSET, Kind::Float}},
        {"constant", {D3DTSS_CONSTANT, Kind::Color}},
        {"texturetransformflags", {D3DTSS_TEXTURETRANSFORMFLAGS, Kind::TransformFlags}},
    };
    return names;
}

struct SamplerStateName {
    D3DSAMPLERSTATETYPE state;
    Kind kind;
};

// Serves two places: a sampler's own state block, where the register comes from whoever binds the
// sampler, and states written straight into a pass, where it is the index after the name.
const std::map<std::string, SamplerStateName>& sampler_state_names() {
    static const std::map<std::string, SamplerStateName> names = {
        {"minfilter", {D3DSAMP_MINFILTER, Kind::Filter}},    {"magfilter", {D3DSAMP_MAGFILTER, Kind::Filter}},
        {"mipfilter", {D3DSAMP_MIPFILTER, Kind::Filter}},    {"addressu", {D3DSAMP_ADDRESSU, Kind::Address}},
        {"addressv", {D3DSAMP_ADDRESSV, Kind::Address}},     {"addressw", {D3DSAMP_ADDRESSW, Kind::Address}},
        {"bordercolor", {D3DSAMP_BORDERCOLOR, Kind::Color}}, {"maxanisotropy", {D3DSAMP_MAXANISOTROPY, Kind::Dword}},
        {"maxmiplevel", {D3DSAMP_MAXMIPLEVEL, Kind::Dword}}, {"mipmaplodbias", {D3DSAMP_MIPMAPLODBIAS, Kind::Float}},
        {"srgbtexture", {D3DSAMP_SRGBTEXTURE, Kind::Bool}},
    };
    return names;
}

// A state's value as the device takes it; false when the value does not suit the state.
bool state_value(const hlsl::FxValue& v, Kind kind, DWORD* out) {
    // A colour written as its four components, {r, g, b, a}, each from 0 to 1.
    if (kind == Kind::Color && v.kind == hlsl::FxValue::Number && v.numbers.size() == 4) {
        // Adding 0.5 rounds to the nearest step: {1, 0.5, 0, 1} gives red 255, green 128, blue 0
        // and alpha 255, packed as 0xFFFF8000.
        auto byte = [](double c) { return static_cast<DWORD>(std::min(std::max(c, 0.0), 1.0) * 255.0 + 0.5); };
        *out = byte(v.numbers[3]) << 24 | byte(v.numbers[0]) << 16 | byte(v.numbers[1]) << 8 | byte(v.numbers[2]);
        return true;
    }
    // Float states travel as the bit pattern of the float, so 0.5 becomes 0x3F000000. Other kinds
    // go through long long, so that -1 wraps to 0xFFFFFFFF and numbers above the signed 32-bit
    // range keep their value.
    if (v.kind == hlsl::FxValue::Number && v.numbers.size() == 1) {
        if (kind == Kind::Float) {
            float f = static_cast<float>(v.numbers[0]);
            std::memcpy(out, &f, 4);
        } else {
            *out = static_cast<DWORD>(static_cast<long long>(v.numbers[0]));
        }
        return true;
    }
    // Whatever is neither a suitable number nor a word is refused here, and the caller writes the
    // message with its position.
    if (v.kind != hlsl::FxValue::Word) return false;
    const auto& words = words_of(kind);
    // Words joined by | (Red | Green) give the union of their values.
    DWORD value = 0;
    // Takes one word a turn, up to the next bar. "Red|Green" gives 1 | 2 = 3. Words are not
    // trimmed, so a blank inside the text would make the lookup fail.
    size_t start = 0;
    for (;;) {
        size_t bar = v.text.find('|', start);
        std::string word = lower(v.text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        auto it = words.find(word);
        if (it == words.end()) return false;
        value |= it->second;
        if (bar == std::string::npos) break;
        // Only these kinds are sets of flags. For the others a second word is refused, because
        // joining two enumerators gives an unrelated one: D3DCMP_LESS with D3DCMP_GREATER is 2 | 5
        // = 7, which is D3DCMP_GREATEREQUAL.
        if (kind != Kind::ColorMask && kind != Kind::TextureArg && kind != Kind::TransformFlags &&
            kind != Kind::TexCoordIndex && kind != Kind::Wrap)
            return false;
        start = bar + 1;
    }
    *out = value;
    return true;
}

// NULL, null or 0: no shader, no texture.
bool is_null(const hlsl::FxValue& v) {
    // A number counts only when it stands alone and is exactly 0, so a list of zeros is not taken
    // for NULL.
    return v.kind == hlsl::FxValue::Null || (v.kind == hlsl::FxValue::Word && lower(v.text) == "null") ||
           (v.kind == hlsl::FxValue::Number && v.numbers.size() == 1 && v.numbers[0] == 0);
}

// The numbers of a global's initial value, in order, as the compiler folds it: literals, lists
// and constructors of them, casts, signs and arithmetic, and other globals' initial values by
// name (static consts, as `1.0 / TextureSize`). integer says whether every number is an
// integer's, for HLSL divides integers as integers. False for anything else.
bool constant_numbers(const hlsl::Expr* e, const hlsl::Program& prog, std::vector<float>* out, bool* integer,
                      int depth = 0) {
    using hlsl::Ex;
    // The depth limit ends the recursion for globals whose initial values refer to each other. A
    // missing expression, or one nested deeper than 32 levels, is treated as not constant.
    if (!e || depth > 32) return false;
    switch (e->kind) {
    case Ex::Literal:
        if (e->type.base == hlsl::Type::String) return false;
        out->push_back(static_cast<float>(e->value));
        *integer = e->type.base == hlsl::Type::Int || e->type.base == hlsl::Type::Bool;
        return true;
    case Ex::InitList:
    case Ex::Construct: {
        bool all = true;
        for (const auto& a : e->args) {
            bool one = false;
            if (!constant_numbers(a.get(), prog, out, &one, depth + 1)) return false;
            all = all && one;
        }
        *integer = all && e->kind == Ex::InitList;
        return true;
    }
    case Ex::Cast: {
        if (e->args.size() != 1) return false;
        // out may already hold the numbers of earlier list items, so only those added from here on
        // are converted.
        const size_t from = out->size();
        if (!constant_numbers(e->args[0].get(), prog, out, integer, depth + 1)) return false;
        // A cast to an array type converts by the type of its elements.
        const hlsl::Type::Base base = e->type.base == hlsl::Type::Array && e->type.elem ? e->type.elem->base : e->type.base;
        for (size_t k = from; k < out->size(); ++k) {
            // Drops the fraction towards zero, as a cast does: (int)2.7 gives 2 and (int)-2.7
            // gives -2.
            if (base == hlsl::Type::Int) (*out)[k] = std::trunc((*out)[k]);
            if (base == hlsl::Type::Bool) (*out)[k] = (*out)[k] != 0.0f ? 1.0f : 0.0f;
        }
        *integer = base == hlsl::Type::Int || base == hlsl::Type::Bool;
        return true;
    }
    case Ex::Ident:
        // Finds the global by its exact name, passing over those without an initial value; if none
        // is left, the whole expression is refused. Whether the result counts as an integer
        // follows the global's declared type, not how its value was written.
        for (const hlsl::Var* g : prog.globals)
            if (g->name == e->op && g->init) {
                if (!constant_numbers(g->init.get(), prog, out, integer, depth + 1)) return false;
                const hlsl::Type& t = g->type;
                *integer = t.base == hlsl::Type::Int || t.base == hlsl::Type::Bool;
                return true;
            }
        return false;
    case Ex::Unary: {
        if (e->args.size() != 1 || (e->op != "-" && e->op != "+")) return false;
        const size_t from = out->size();
        if (!constant_numbers(e->args[0].get(), prog, out, integer, depth + 1)) return false;
        if (e->op == "-")
            for (size_t k = from; k < out->size(); ++k) (*out)[k] = -(*out)[k];
        return true;
    }
    case Ex::Binary: {
        if (e->args.size() != 2 || (e->op != "+" && e->op != "-" && e->op != "*" && e->op != "/")) return false;
        // Each side is gathered in a list of its own, since out may already hold numbers that are
        // not operands of this operator.
        std::vector<float> x, y;
        bool xi = false, yi = false;
        if (!constant_numbers(e->args[0].get(), prog, &x, &xi, depth + 1) ||
            !constant_numbers(e->args[1].get(), prog, &y, &yi, depth + 1))
            return false;
        // A single number pairs with each number of the other side: {2, 4} * 3 gives {6, 12}. Any
        // other difference in length is refused.
        if (x.size() != y.size() && x.size() != 1 && y.size() != 1) return false;
        const size_t n = std::max(x.size(), y.size());
        *integer = xi && yi;
        for (size_t k = 0; k < n; ++k) {
            const double a = x[x.size() == 1 ? 0 : k], b = y[y.size() == 1 ? 0 : k];
            // Dividing by zero gives 0 and not an infinity. When both sides are integers the
            // fraction is then dropped: 7 / 2 gives 3, while 7.0 / 2 gives 3.5.
            double r = e->op == "+" ? a + b : e->op == "-" ? a - b : e->op == "*" ? a * b : b != 0 ? a / b : 0;
            if (*integer && e->op == "/") r = std::trunc(r);
            out->push_back(static_cast<float>(r));
        }
        return true;
    }
    default:
        return false;
    }
}

D3DXPARAMETER_TYPE object_type(const hlsl::Type& t) {
    static const D3DXPARAMETER_TYPE samplers[] = {D3DXPT_SAMPLER, D3DXPT_SAMPLER1D, D3DXPT_SAMPLER2D, D3DXPT_SAMPLER3D,
                                                  D3DXPT_SAMPLERCUBE};
    static const D3DXPARAMETER_TYPE textures[] = {D3DXPT_TEXTURE, D3DXPT_TEXTURE1D, D3DXPT_TEXTURE2D, D3DXPT_TEXTURE3D,
                                                  D3DXPT_TEXTURECUBE};
    // The dimension indexes both tables: 0 is the general type, 1 to 3 the dimensions and 4 the
    // cube. Clamping keeps any other value inside them.
    const int dim = std::min(std::max(t.dim, 0), 4);
    return t.base == hlsl::Type::Sampler ? samplers[dim] : textures[dim];
}

// The description of a value of type t (an array's elements are the leaf's).
void describe(const hlsl::Type& type, bool row_major, D3DXPARAMETER_DESC* d) {
    const hlsl::Type* t = &type;
    d->Elements = 0;
    if (t->base == hlsl::Type::Array) {
        d->Elements = static_cast<UINT>(t->length);
        t = t->elem.get();
    }
    // A plain value has Elements 0 but still takes the room of one, so sizes are multiplied by
    // this and not by Elements.
    const UINT count = std::max<UINT>(d->Elements, 1);
    switch (t->base) {
    case hlsl::Type::Bool:
    case hlsl::Type::Int:
    case hlsl::Type::Float:
        d->Type = t->base == hlsl::Type::Bool ? D3DXPT_BOOL : t->base == hlsl::Type::Int ? D3DXPT_INT : D3DXPT_FLOAT;
        // The class tells only how shader registers hold the matrix. The value in Param stays row
        // by row for both classes.
        d->Class = t->mat   ? (row_major ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS)
                   : t->vec ? D3DXPC_VECTOR
                            : D3DXPC_SCALAR;
        d->Rows = static_cast<UINT>(t->rows);
        d->Columns = static_cast<UINT>(t->cols);
        // A float4x4 array of 3 elements takes 4 * 4 * 4 * 3 = 192 bytes, and so 48 floats in
        // Param::value.
        d->Bytes = 4 * d->Rows * d->Columns * count;
        break;
    case hlsl::Type::Struct:
        d->Class = D3DXPC_STRUCT;
        d->Type = D3DXPT_VOID;
        d->Rows = 1;
        // Described as one row with a column for each of its numbers, a struct passes through code
        // that multiplies Rows by Columns, such as SetRawValue, without a case of its own.
        d->Columns = static_cast<UINT>(t->size());
        d->StructMembers = t->st ? static_cast<UINT>(t->st->members.size()) : 0;
        d->Bytes = 4 * static_cast<UINT>(t->size()) * count;
        break;
    case hlsl::Type::String:
        d->Class = D3DXPC_OBJECT;
        d->Type = D3DXPT_STRING;
        // For strings, samplers and textures Bytes is the size of the pointers exchanged with the
        // caller, not of what they point to.
        d->Bytes = sizeof(LPCSTR) * count;
        break;
    case hlsl::Type::Sampler:
    case hlsl::Type::Texture:
        d->Class = D3DXPC_OBJECT;
        d->Type = object_type(*t);
        d->Bytes = sizeof(void*) * count;
        break;
    default:
        d->Class = D3DXPC_OBJECT;
        d->Type = D3DXPT_UNSUPPORTED;
        break;
    }
}

std::unique_ptr<Param> annotation(const hlsl::FxAnnotation& a) {
    auto p = std::make_unique<Param>();
    p->name = a.name;
    describe(a.type, true, &p->desc);
    // The flag is what makes annotations read-only: find_param, which the setters use, refuses
    // nodes that carry it, while any_param lets the getters read them.
    p->desc.Flags = D3DX_PARAMETER_ANNOTATION;
    if (a.value.kind == hlsl::FxValue::String) p->text = a.value.text;
    if (p->numeric()) {
        // The size follows the declared type and not the numbers written: missing ones stay 0 and
        // surplus ones are dropped.
        p->value.assign(p->desc.Bytes / 4, 0.0f);
        for (size_t k = 0; k < p->value.size() && k < a.value.numbers.size(); ++k)
            p->value[k] = static_cast<float>(a.value.numbers[k]);
    }
    return p;
}

class Effect;

// What the effects made with one pool share: the value of each shared parameter, by name, as
// the last of them set it, and the effects that have one.
class Pool final : public Unknown<ID3DXEffectPool> {
public:
    Pool() : Unknown<ID3DXEffectPool>("ID3DXEffectPool", IID_ID3DXEffectPool) {}
    struct Value {
        // Recorded by the first effect that declares the name; join refuses a later effect whose
        // type or size differs.
        D3DXPARAMETER_TYPE type = D3DXPT_VOID;
        UINT bytes = 0;
        std::vector<float> floats;
        std::string text;
        IDirect3DBaseTexture9* texture = nullptr;  // a reference of the pool's
    };
    std::map<std::string, Value> values;
    // Plain pointers: each effect holds a reference to the pool and takes itself out of this list
    // when it is destroyed. A counted reference in the other direction too would keep both alive
    // for ever.
    std::vector<Effect*> members;

private:
    ~Pool() override {
        journal::Quiet quiet;
        for (auto& [name, v] : values)
            if (v.texture) v.texture->Release();
    }
};

HRESULT create(IDirect3DDevice9* device, const std::string& source, const char* file, const D3DXMACRO* defines,
               ID3DXInclude* include, const char* skip, DWORD flags, ID3DXEffect** effect, ID3DXBuffer** errors,
               Pool* pool = nullptr);

// What an effect was made from, so that it can be made again on a device.
struct Origin {
    std::string source;
    bool from_file = false;
    std::string file;
    std::vector<std::pair<std::string, std::string>> defines;
    // Held without a reference, as ID3DXInclude has no count of its own, so the caller's object
    // must still exist when the effect is cloned.
    ID3DXInclude* include = nullptr;
    std::string skip;
    DWORD flags = 0;
};

class Effect final : public DeviceChild<ID3DXEffect> {
public:
    explicit Effect(IDirect3DDevice9* device)
        : DeviceChild<ID3DXEffect>("ID3DXEffect", device, IID_ID3DXEffect, &IID_ID3DXBaseEffect), sink_(device) {}

    // Reads the parsed file and compiles its shaders: false with the messages when the effect
    // cannot be made. The device calls it makes are the creating function's.
    bool build(const std::string& source, const std::string& file_name, const char* file, const hlsl::Program& prog,
               const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags, const std::string& skip,
               std::string* messages, HRESULT* failure) {
        auto where = [&](hlsl::Pos pos) {
            return file_name + "(" + std::to_string(pos.line) + "," + std::to_string(pos.col) + "): ";
        };
        // Lets shader_value and bind_arguments search the parsed program while the build runs. It
        // is cleared at the end, because create's program does not outlive this call for long.
        program_ = &prog;
        std::set<std::string> skipped;
        // Splits the list at semicolons and passes over empty pieces: "World;;View" gives World
        // and View.
        for (size_t start = 0; start <= skip.size();) {
            size_t semi = skip.find(';', start);
            if (semi == std::string::npos) semi = skip.size();
            if (semi > start) skipped.insert(skip.substr(start, semi - start));
            start = semi + 1;
        }
        for (const hlsl::Var* v : prog.globals) {
            // A global left out here has no Param, so adopt finds nothing for a constant of that
            // name and the effect does not send it; a skipped constant is the application's to
            // set.
            if (v->is_static || skipped.count(v->name)) continue;
            auto p = std::make_unique<Param>();
            p->name = v->name;
            p->semantic = v->semantic;
            p->var = v;
            describe(v->type, v->row_major, &p->desc);
            if (p->numeric() || p->desc.Class == D3DXPC_STRUCT) {
                p->value.assign(p->desc.Bytes / 4, 0.0f);
                std::vector<float> init;
                bool integer = false;
                // The numbers are used only when the whole initial value folds to constants.
                // Otherwise, or with no initial value, the parameter starts as zeros.
                if (constant_numbers(v->init.get(), prog, &init, &integer)) {
                    // float4 Ambient = 0.1: a scalar gives every component.
                    if (init.size() == 1 && p->desc.Elements == 0) init.assign(p->value.size(), init[0]);
                    std::copy_n(init.begin(), std::min(init.size(), p->value.size()), p->value.begin());
                    // Brings each number to the declared type, so that an int given 2.7 is kept as
                    // 2. Setters go through the same convert.
                    for (float& f : p->value) f = convert(*p, f);
                }
            }
            if (p->desc.Type == D3DXPT_STRING && v->init && v->init->kind == hlsl::Ex::Literal)
                p->text = hlsl::string_text(v->init->op);
            // string Names[2] = {"a", "b"}: each element a string parameter of its own.
            if (p->desc.Type == D3DXPT_STRING && p->desc.Elements > 0) {
                // Unlike the elements of a numeric array, these have no owner: each keeps its text
                // itself, and elements beyond the strings written stay empty.
                auto texts = prog.effect.strings.find(v);
                for (UINT e = 0; e < p->desc.Elements; ++e) {
                    auto child = std::make_unique<Param>();
                    child->name = p->name;
                    child->desc = p->desc;
                    child->desc.Elements = 0;
                    child->desc.Bytes = sizeof(LPCSTR);
                    if (texts != prog.effect.strings.end() && e < texts->second.size()) child->text = texts->second[e];
                    p->children.push_back(keep(std::move(child)));
                }
            }
            auto notes = prog.effect.annotations.find(v);
            if (notes != prog.effect.annotations.end())
                for (const auto& a : notes->second) p->annotations.push_back(keep(annotation(a)));
            p->desc.Annotations = static_cast<UINT>(p->annotations.size());
            // The place in params_ is the index GetParameter answers to, so the order here is part
            // of what applications see.
            params_.push_back(keep(std::move(p)));
        }
        // Here each entry of params_ still has its var; the shader variables, which have none, are
        // put in further down.
        for (Param* p : params_)
            if (p->numeric() || p->desc.Class == D3DXPC_STRUCT) add_children(p, p->var->type, p->var->row_major, p, 0);
        // VertexShader and PixelShader variables, arrays of them too, are parameters in their place
        // among the others; their shaders are compiled once all the numeric ones are known.
        std::vector<std::pair<Param*, const hlsl::Effect::ShaderVar*>> shader_vars;
        for (const hlsl::Effect::ShaderVar& sv : prog.effect.shader_vars) {
            if (skipped.count(sv.name)) continue;
            auto p = std::make_unique<Param>();
            p->name = sv.name;
            p->desc.Class = D3DXPC_OBJECT;
            p->desc.Type = sv.pixel ? D3DXPT_PIXELSHADER : D3DXPT_VERTEXSHADER;
            p->desc.Elements = static_cast<UINT>(std::max(sv.elements, 0));
            p->desc.Bytes = static_cast<UINT>(sizeof(void*) * std::max<UINT>(p->desc.Elements, 1));
            for (const auto& a : sv.annotations) p->annotations.push_back(keep(annotation(a)));
            p->desc.Annotations = static_cast<UINT>(p->annotations.size());
            Param* raw = keep(std::move(p));
            // Walks past the parameters declared up to sv.after, and past shader variables already
            // placed, so that this one lands where the file has it.
            size_t at = 0;
            while (at < params_.size() && (!params_[at]->var || params_[at]->var->order <= sv.after)) ++at;
            params_.insert(params_.begin() + static_cast<std::ptrdiff_t>(at), raw);
            for (UINT e = 0; e < raw->desc.Elements; ++e) {
                auto child = std::make_unique<Param>();
                child->name = raw->name;
                // Gives the element its array as owner. It has no floats to point at; what it
                // holds is its own shader index, filled in below.
                child->owner = raw;
                child->desc = raw->desc;
                child->desc.Elements = 0;
                child->desc.Bytes = sizeof(void*);
                raw->children.push_back(keep(std::move(child)));
            }
            shader_vars.push_back({raw, &sv});
        }
        // Runs once the parameters exist, because adopt matches a compiled shader's constants to
        // them by name and passes over those it cannot find.
        for (auto& [param, sv] : shader_vars) {
            std::vector<Param*> slots = param->children;
            // A plain variable takes its one value itself, an array gives one to each element.
            // Slots beyond the values written keep -1, no shader.
            if (slots.empty()) slots.push_back(param);
            for (size_t e = 0; e < slots.size() && e < sv->values.size(); ++e) {
                int made = shader_value(sv->values[e], !sv->pixel, source, file, defines, include, flags, messages,
                                        failure, where);
                if (made == kFailed) return false;
                slots[e]->shader = made;
            }
        }
        // The samplers' states, checked once here.
        for (Param* p : params_) {
            auto it = prog.effect.sampler_states.find(p->var);
            if (it == prog.effect.sampler_states.end()) continue;
            // Makes an entry even for a block with no states in it, so a later find() tells
            // whether the sampler had a state block at all.
            SamplerStates& s = sampler_states_[p];
            for (const hlsl::FxState& st : it->second) {
                const std::string name = lower(st.name);
                // The texture is kept as a parameter and not as a value, so that upload binds
                // whatever texture the parameter holds at the time.
                if (name == "texture") {
                    Param* t = st.value.kind == hlsl::FxValue::Reference || st.value.kind == hlsl::FxValue::Word
                                   ? find_param(st.value.text.c_str())
                                   : nullptr;
                    if (!t || !t->texture_type()) {
                        *messages += where(st.pos) + "error X3000: '" + st.value.text +
                                     "': the sampler's Texture must name a texture parameter\n";
                        return false;
                    }
                    s.texture = t;
                    continue;
                }
                auto ss = sampler_state_names().find(name);
                DWORD value = 0;
                if (ss == sampler_state_names().end()) {
                    *messages +=
                        where(st.pos) + "error X3000: '" + st.name + "': unknown or unsupported sampler state\n";
                    return false;
                }
                Computed c;
                c.where = Computed::Sampler;
                c.state = ss->second.state;
                c.kind = ss->second.kind;
                // source_of also accepts plain numbers and words. Only a parameter or an
                // expression has to be worked out at each use; the rest goes on to state_value and
                // is stored ready packed.
                if (source_of(st.value, c.kind, &c) && (c.param || c.expr)) {
                    s.computed.push_back(std::move(c));
                    continue;
                }
                if (!state_value(st.value, ss->second.kind, &value)) {
                    *messages +=
                        where(st.value.pos) + "error X3000: invalid value for sampler state '" + st.name + "'\n";
                    return false;
                }
                s.states.push_back({ss->second.state, value});
            }
        }
        // Techniques come last, since their passes refer to parameters, shader variables and
        // samplers that must already be in place.
        for (const hlsl::FxTechnique& ft : prog.effect.techniques) {
            auto t = std::make_unique<Technique>();
            t->name = ft.name;
            for (const auto& a : ft.annotations) t->annotations.push_back(keep(annotation(a)));
            for (const hlsl::FxPass& fp : ft.passes) {
                auto pass = std::make_unique<Pass>();
                pass->name = fp.name;
                for (const auto& a : fp.annotations) pass->annotations.push_back(keep(annotation(a)));
                for (const hlsl::FxState& st : fp.states) {
                    if (!pass_state(*pass, st, source, file, defines, include, flags, messages, failure, where))
                        return false;
                }
                // The plain pointer is taken before the move, after which passes_ owns the pass
                // and the technique only lists it.
                t->passes.push_back(pass.get());
                passes_.push_back(std::move(pass));
            }
            techniques_.push_back(std::move(t));
        }
        // Done once all the nodes exist. Some children started with a copy of their parent's
        // description, so each gets pointers to its own strings here. The nodes are on the heap
        // and keep their names, so the pointers last as long as the effect.
        for (auto& a : owned_) {
            a->desc.Name = a->name.c_str();
            a->desc.Semantic = a->semantic.empty() ? nullptr : a->semantic.c_str();
        }
        program_ = nullptr;
        // The first technique of the file is current until SetTechnique picks another; with none
        // in the file it stays null and Begin fails.
        if (!techniques_.empty()) technique_ = techniques_[0].get();
        return true;
    }

    // ---- descriptions -----------------------------------------------------------------

    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override {
        // The pattern most interface methods follow: open a journal::Call, log the object and the
        // arguments, let journal::inject put a result in place of the real one before any work is
        // done, then return through the call object.
        journal::Call call("ID3DXEffect::GetDesc");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::GetDesc", &f)) return call.ret(f);
        if (!desc) return call.ret(D3DERR_INVALIDCALL);
        desc->Creator = "Orvantis HLSL";
        desc->Parameters = static_cast<UINT>(params_.size());
        desc->Techniques = static_cast<UINT>(techniques_.size());
        desc->Functions = 0;
        return call.ret(D3D_OK);
    }

    HRESULT GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* desc) override {
        journal::Call call("ID3DXEffect::GetParameterDesc");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetParameterDesc", &f)) return call.ret(f);
        // any_param and not find_param, so that annotations can be described too.
        Param* p = any_param(h);
        if (!p || !desc) return call.ret(D3DERR_INVALIDCALL);
        *desc = p->desc;
        return call.ret(D3D_OK);
    }

    HRESULT GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* desc) override {
        journal::Call call("ID3DXEffect::GetTechniqueDesc");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetTechniqueDesc", &f)) return call.ret(f);
        Technique* t = find_technique(h);
        if (!t || !desc) return call.ret(D3DERR_INVALIDCALL);
        // An unnamed technique is reported with a null name, not an empty one; passes are treated
        // the same way.
        desc->Name = t->name.empty() ? nullptr : t->name.c_str();
        desc->Passes = static_cast<UINT>(t->passes.size());
        desc->Annotations = static_cast<UINT>(t->annotations.size());
        return call.ret(D3D_OK);
    }

    HRESULT GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* desc) override {
        journal::Call call("ID3DXEffect::GetPassDesc");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetPassDesc", &f)) return call.ret(f);
        Pass* p = find_pass(h);
        if (!p || !desc) return call.ret(D3DERR_INVALIDCALL);
        desc->Name = p->name.empty() ? nullptr : p->name.c_str();
        desc->Annotations = static_cast<UINT>(p->annotations.size());
        // A shader picked from an array is the one its index gives now.
        const int vs = p->sets_vs ? pick(*p, true) : kNull, ps = p->sets_ps ? pick(*p, false) : kNull;
        // Null is given for no shader, for an index outside its array and for an effect made with
        // D3DXFX_NOT_CLONEABLE. Otherwise the pointer leads to the effect's own tokens and is good
        // for as long as the effect.
        desc->pVertexShaderFunction = vs >= 0 && !not_cloneable_ ? shaders_[vs]->code.data() : nullptr;
        desc->pPixelShaderFunction = ps >= 0 && !not_cloneable_ ? shaders_[ps]->code.data() : nullptr;
        return call.ret(D3D_OK);
    }

    // An effect made from a file lists no functions (its description says 0), so no handle names one.
    HRESULT GetFunctionDesc(D3DXHANDLE h, D3DXFUNCTION_DESC* desc) override {
        journal::Call call("ID3DXEffect::GetFunctionDesc");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetFunctionDesc", &f)) return call.ret(f);
        (void)desc;
        return call.ret(D3DERR_INVALIDCALL);
    }

    // ---- handles ----------------------------------------------------------------------

    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override {
        journal::Call call("ID3DXEffect::GetParameter");
        call.obj(this).str(name_of(parent)).arg(index);
        D3DXHANDLE h = nullptr;
        if (HRESULT f; !journal::inject("ID3DXEffect::GetParameter", &f)) {
            // Without a parent the index counts the top-level parameters; with one it counts the
            // children, be they an array's elements or a struct's members.
            if (!parent) {
                if (index < params_.size()) h = handle(params_[index]);
            } else if (Param* p = find_param(parent); p && index < p->children.size()) {
                h = handle(p->children[index]);
            }
        }
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override {
        journal::Call call("ID3DXEffect::GetParameterByName");
        call.obj(this).str(name_of(parent)).str(name);
        D3DXHANDLE h = nullptr;
        if (HRESULT f; !journal::inject("ID3DXEffect::GetParameterByName", &f) && name) {
            if (!parent) {
                h = handle(find_param(name));
            } else if (Param* p = find_param(parent)) {
                // The name may be a path, so from a struct parameter both "Color" and
                // "Shadow.Bias" work. At the top level find_param reads paths as well.
                h = handle(by_path(p, name));
            }
        }
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) override {
        journal::Call call("ID3DXEffect::GetParameterBySemantic");
        call.obj(this).str(name_of(parent)).str(semantic);
        D3DXHANDLE h = nullptr;
        // Only top-level parameters are searched, so a call with a parent gives null. With two
        // equal semantics the one earlier in the file is returned.
        if (HRESULT f; !journal::inject("ID3DXEffect::GetParameterBySemantic", &f) && !parent && semantic) {
            // Semantics are matched in any letter case, as the compiler reads them.
            for (Param* p : params_)
                if (!p->semantic.empty() && lower(p->semantic) == lower(semantic)) {
                    h = handle(p);
                    break;
                }
        }
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetParameterElement(D3DXHANDLE parent, UINT index) override {
        journal::Call call("ID3DXEffect::GetParameterElement");
        call.obj(this).str(name_of(parent)).arg(index);
        D3DXHANDLE h = nullptr;
        Param* p = find_param(parent);
        // Testing Elements keeps a struct's members from being handed out as elements, since
        // children holds either kind.
        if (HRESULT f; !journal::inject("ID3DXEffect::GetParameterElement", &f) && p && p->desc.Elements > 0 &&
                       index < p->children.size())
            h = handle(p->children[index]);
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetTechnique(UINT index) override {
        journal::Call call("ID3DXEffect::GetTechnique");
        call.obj(this).arg(index);
        D3DXHANDLE h = nullptr;
        if (HRESULT f; !journal::inject("ID3DXEffect::GetTechnique", &f) && index < techniques_.size())
            h = handle(techniques_[index].get());
        call.ret_str(name_of(h));
        return h;
    }

    // Names are compared with their letter case, unlike semantics.
    D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
        journal::Call call("ID3DXEffect::GetTechniqueByName");
        call.obj(this).str(name);
        D3DXHANDLE h = nullptr;
        if (HRESULT f; !journal::inject("ID3DXEffect::GetTechniqueByName", &f) && name)
            for (auto& t : techniques_)
                if (t->name == name) {
                    h = handle(t.get());
                    break;
                }
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override {
        journal::Call call("ID3DXEffect::GetPass");
        call.obj(this).str(name_of(technique)).arg(index);
        D3DXHANDLE h = nullptr;
        Technique* t = find_technique(technique);
        if (HRESULT f; !journal::inject("ID3DXEffect::GetPass", &f) && t && index < t->passes.size())
            h = handle(t->passes[index]);
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetPassByName(D3DXHANDLE technique, LPCSTR name) override {
        journal::Call call("ID3DXEffect::GetPassByName");
        call.obj(this).str(name_of(technique)).str(name);
        D3DXHANDLE h = nullptr;
        Technique* t = find_technique(technique);
        if (HRESULT f; !journal::inject("ID3DXEffect::GetPassByName", &f) && t && name)
            for (Pass* p : t->passes)
                if (p->name == name) {
                    h = handle(p);
                    break;
                }
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetFunction(UINT index) override {
        journal::Call call("ID3DXEffect::GetFunction");
        call.obj(this).arg(index);
        call.ret_str(nullptr);
        return nullptr;
    }
    D3DXHANDLE GetFunctionByName(LPCSTR name) override {
        journal::Call call("ID3DXEffect::GetFunctionByName");
        call.obj(this).str(name);
        call.ret_str(nullptr);
        return nullptr;
    }

    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override {
        journal::Call call("ID3DXEffect::GetAnnotation");
        call.obj(this).str(name_of(object)).arg(index);
        D3DXHANDLE h = nullptr;
        // The object may be a technique, a pass or a parameter; annotations_of finds out which.
        // Null means that it is none of them.
        const std::vector<Param*>* list = annotations_of(object);
        if (HRESULT f; !journal::inject("ID3DXEffect::GetAnnotation", &f) && list && index < list->size())
            h = handle((*list)[index]);
        call.ret_str(name_of(h));
        return h;
    }

    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, LPCSTR name) override {
        journal::Call call("ID3DXEffect::GetAnnotationByName");
        call.obj(this).str(name_of(object)).str(name);
        D3DXHANDLE h = nullptr;
        const std::vector<Param*>* list = annotations_of(object);
        if (HRESULT f; !journal::inject("ID3DXEffect::GetAnnotationByName", &f) && list && name)
            for (Param* a : *list)
                if (a->name == name) {
                    h = handle(a);
                    break;
                }
        call.ret_str(name_of(h));
        return h;
    }

    // ---- values -----------------------------------------------------------------------

    HRESULT SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) override {
        journal::Call call("ID3DXEffect::SetValue");
        call.obj(this).str(name_of(h)).arg(bytes);
        if (HRESULT f; journal::inject("ID3DXEffect::SetValue", &f)) return call.ret(f);
        Param* p = find_param(h);
        if (!p || !data) return call.ret(D3DERR_INVALIDCALL);
        // For a texture, data holds an interface pointer. It is copied out with memcpy, so data
        // needs no particular alignment, and set_texture then takes the reference.
        if (p->texture_type()) {
            if (bytes < sizeof(void*)) return call.ret(D3DERR_INVALIDCALL);
            IDirect3DBaseTexture9* t;
            std::memcpy(&t, data, sizeof t);
            return call.ret(set_texture(p, t));
        }
        if (!p->numeric() && p->desc.Class != D3DXPC_STRUCT) return call.ret(D3DERR_INVALIDCALL);
        // Fewer bytes than the parameter has are allowed and set only its first numbers; 10 bytes
        // set two floats, the odd two bytes being ignored. More bytes than it has are refused.
        if (bytes > p->desc.Bytes) return call.ret(D3DERR_INVALIDCALL);
        const size_t n = bytes / 4;
        for (size_t k = 0; k < n; ++k) {
            // The caller's bytes are of the parameter's own type: an INT 3 is read as an integer
            // and kept as 3.0, and any nonzero BOOL becomes 1. A struct has the type D3DXPT_VOID,
            // so its numbers are all taken as floats.
            if (p->desc.Type == D3DXPT_INT || p->desc.Type == D3DXPT_BOOL) {
                INT v;
                std::memcpy(&v, static_cast<const char*>(data) + 4 * k, 4);
                p->at()[k] = p->desc.Type == D3DXPT_BOOL ? (v ? 1.0f : 0.0f) : static_cast<float>(v);
            } else {
                std::memcpy(&p->at()[k], static_cast<const char*>(data) + 4 * k, 4);
            }
        }
        touched(p);
        return call.ret(D3D_OK);
    }

    HRESULT GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) override {
        journal::Call call("ID3DXEffect::GetValue");
        call.obj(this).str(name_of(h)).arg(bytes);
        if (HRESULT f; journal::inject("ID3DXEffect::GetValue", &f)) return call.ret(f);
        Param* p = any_param(h);
        // The buffer must have room for the whole value: unlike a partial write, a partial read is
        // refused.
        if (!p || !data || bytes < p->desc.Bytes) return call.ret(D3DERR_INVALIDCALL);
        if (p->desc.Type == D3DXPT_STRING) {
            // The caller gets a pointer into the parameter's own text, not a copy; it is good
            // until that text is set again.
            LPCSTR s = p->text.c_str();
            std::memcpy(data, &s, sizeof s);
        } else if (p->texture_type()) {
            if (p->texture) {
                journal::Quiet quiet;
                // The caller receives a reference of its own and has to release it.
                p->texture->AddRef();
            }
            std::memcpy(data, &p->texture, sizeof p->texture);
        } else if (p->numeric() || p->desc.Class == D3DXPC_STRUCT) {
            for (size_t k = 0; k < p->count(); ++k) {
                if (p->desc.Type == D3DXPT_INT || p->desc.Type == D3DXPT_BOOL) {
                    INT v = static_cast<INT>(p->at()[k]);
                    std::memcpy(static_cast<char*>(data) + 4 * k, &v, 4);
                } else {
                    std::memcpy(static_cast<char*>(data) + 4 * k, &p->at()[k], 4);
                }
            }
        } else {
            return call.ret(D3DERR_INVALIDCALL);
        }
        return call.ret(D3D_OK);
    }

    HRESULT SetBool(D3DXHANDLE h, BOOL b) override {
        journal::Call call("ID3DXEffect::SetBool");
        call.obj(this).str(name_of(h)).arg(static_cast<int>(b));
        if (HRESULT f; journal::inject("ID3DXEffect::SetBool", &f)) return call.ret(f);
        // The scalar and array setters meet in set_floats, whose convert brings the number to the
        // parameter's type: TRUE set on a float parameter is stored as 1.0.
        const float v = b ? 1.0f : 0.0f;
        return call.ret(set_floats(h, &v, 1));
    }
    HRESULT GetBool(D3DXHANDLE h, BOOL* b) override {
        journal::Call call("ID3DXEffect::GetBool");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetBool", &f)) return call.ret(f);
        float v;
        // b is tested before get_floats runs, and a handle that is not a numeric or struct
        // parameter gives the same error as a null pointer.
        if (!b || FAILED(get_floats(h, &v, 1))) return call.ret(D3DERR_INVALIDCALL);
        *b = v != 0.0f;
        return call.ret(D3D_OK);
    }
    HRESULT SetBoolArray(D3DXHANDLE h, CONST BOOL* b, UINT count) override {
        journal::Call call("ID3DXEffect::SetBoolArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject("ID3DXEffect::SetBoolArray", &f)) return call.ret(f);
        if (!b) return call.ret(D3DERR_INVALIDCALL);
        std::vector<float> v(count);
        for (UINT k = 0; k < count; ++k) v[k] = b[k] ? 1.0f : 0.0f;
        return call.ret(set_floats(h, v.data(), count));
    }
    HRESULT GetBoolArray(D3DXHANDLE h, BOOL* b, UINT count) override {
        journal::Call call("ID3DXEffect::GetBoolArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject("ID3DXEffect::GetBoolArray", &f)) return call.ret(f);
        std::vector<float> v(count);
        if (!b || FAILED(get_floats(h, v.data(), count))) return call.ret(D3DERR_INVALIDCALL);
        // Only as many entries as the parameter has are written; those of b beyond them keep what
        // they held. any_param cannot be null here, because get_floats has just found the same
        // handle.
        for (UINT k = 0; k < std::min<size_t>(count, any_param(h)->count()); ++k) b[k] = v[k] != 0.0f;
        return call.ret(D3D_OK);
    }

    HRESULT SetInt(D3DXHANDLE h, INT n) override {
        journal::Call call("ID3DXEffect::SetInt");
        call.obj(this).str(name_of(h)).arg(n);
        if (HRESULT f; journal::inject("ID3DXEffect::SetInt", &f)) return call.ret(f);
        const float v = static_cast<float>(n);
        return call.ret(set_floats(h, &v, 1));
    }
    HRESULT GetInt(D3DXHANDLE h, INT* n) override {
        journal::Call call("ID3DXEffect::GetInt");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetInt", &f)) return call.ret(f);
        float v;
        if (!n || FAILED(get_floats(h, &v, 1))) return call.ret(D3DERR_INVALIDCALL);
        *n = static_cast<INT>(v);
        return call.ret(D3D_OK);
    }
    HRESULT SetIntArray(D3DXHANDLE h, CONST INT* n, UINT count) override {
        journal::Call call("ID3DXEffect::SetIntArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject("ID3DXEffect::SetIntArray", &f)) return call.ret(f);
        if (!n) return call.ret(D3DERR_INVALIDCALL);
        std::vector<float> v(n, n + count);
        return call.ret(set_floats(h, v.data(), count));
    }
    HRESULT GetIntArray(D3DXHANDLE h, INT* n, UINT count) override {
        journal::Call call("ID3DXEffect::GetIntArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject("ID3DXEffect::GetIntArray", &f)) return call.ret(f);
        std::vector<float> v(count);
        if (!n || FAILED(get_floats(h, v.data(), count))) return call.ret(D3DERR_INVALIDCALL);
        for (UINT k = 0; k < std::min<size_t>(count, any_param(h)->count()); ++k) n[k] = static_cast<INT>(v[k]);
        return call.ret(D3D_OK);
    }

    HRESULT SetFloat(D3DXHANDLE h, FLOAT f) override {
        journal::Call call("ID3DXEffect::SetFloat");
        call.obj(this).str(name_of(h)).arg(f);
        if (HRESULT fault; journal::inject("ID3DXEffect::SetFloat", &fault)) return call.ret(fault);
        return call.ret(set_floats(h, &f, 1));
    }
    HRESULT GetFloat(D3DXHANDLE h, FLOAT* f) override {
        journal::Call call("ID3DXEffect::GetFloat");
        call.obj(this).str(name_of(h));
        if (HRESULT fault; journal::inject("ID3DXEffect::GetFloat", &fault)) return call.ret(fault);
        if (!f) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(get_floats(h, f, 1));
    }
    HRESULT SetFloatArray(D3DXHANDLE h, CONST FLOAT* f, UINT count) override {
        journal::Call call("ID3DXEffect::SetFloatArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT fault; journal::inject("ID3DXEffect::SetFloatArray", &fault)) return call.ret(fault);
        if (!f) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_floats(h, f, count));
    }
    HRESULT GetFloatArray(D3DXHANDLE h, FLOAT* f, UINT count) override {
        journal::Call call("ID3DXEffect::GetFloatArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT fault; journal::inject("ID3DXEffect::GetFloatArray", &fault)) return call.ret(fault);
        if (!f) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(get_floats(h, f, count));
    }

    // A vector fills a parameter's components in order: the first of a scalar, a vector's,
    // a matrix's first row.
    HRESULT SetVector(D3DXHANDLE h, CONST D3DXVECTOR4* v) override {
        journal::Call call("ID3DXEffect::SetVector");
        call.obj(this).str(name_of(h));
        // Logging comes before the null test further down, so it needs one of its own.
        if (v) call.floats(&v->x, 4);
        if (HRESULT f; journal::inject("ID3DXEffect::SetVector", &f)) return call.ret(f);
        if (!v) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_vectors(h, v, 1));
    }
    HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
        journal::Call call("ID3DXEffect::GetVector");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetVector", &f)) return call.ret(f);
        Param* p = any_param(h);
        if (!v || !p || !p->numeric()) return call.ret(D3DERR_INVALIDCALL);
        float out[4] = {0, 0, 0, 0};
        // A parameter with fewer than four numbers leaves the others 0: a float2 of (3, 4) is read
        // as (3, 4, 0, 0). For an array this is its first element.
        const UINT n = std::min<UINT>(4, p->desc.Rows * p->desc.Columns);
        for (UINT k = 0; k < n; ++k) out[k] = p->at()[k];
        std::memcpy(&v->x, out, sizeof out);
        return call.ret(D3D_OK);
    }
    HRESULT SetVectorArray(D3DXHANDLE h, CONST D3DXVECTOR4* v, UINT count) override {
        journal::Call call("ID3DXEffect::SetVectorArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject("ID3DXEffect::SetVectorArray", &f)) return call.ret(f);
        if (!v) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_vectors(h, v, count));
    }
    HRESULT GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT count) override {
        journal::Call call("ID3DXEffect::GetVectorArray");
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject("ID3DXEffect::GetVectorArray", &f)) return call.ret(f);
        if (!v) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(get_vectors(h, v, count));
    }

    HRESULT SetMatrix(D3DXHANDLE h, CONST D3DXMATRIX* m) override {
        // The matrix methods pass only their journal name and whether to transpose. Whether they
        // set or get follows from m being const or not, so the two look alike here.
        return matrix_call("ID3DXEffect::SetMatrix", h, m, false);
    }
    HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override {
        return matrix_call("ID3DXEffect::GetMatrix", h, m, false);
    }
    HRESULT SetMatrixArray(D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override {
        return matrices_call("ID3DXEffect::SetMatrixArray", h, m, count, false);
    }
    HRESULT GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override {
        return matrices_call("ID3DXEffect::GetMatrixArray", h, m, count, false);
    }
    HRESULT SetMatrixPointerArray(D3DXHANDLE h, CONST D3DXMATRIX** m, UINT count) override {
        return pointers_call("ID3DXEffect::SetMatrixPointerArray", h, m, count, false);
    }
    HRESULT GetMatrixPointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) override {
        return pointers_call("ID3DXEffect::GetMatrixPointerArray", h, m, count, false);
    }
    HRESULT SetMatrixTranspose(D3DXHANDLE h, CONST D3DXMATRIX* m) override {
        return matrix_call("ID3DXEffect::SetMatrixTranspose", h, m, true);
    }
    HRESULT GetMatrixTranspose(D3DXHANDLE h, D3DXMATRIX* m) override {
        return matrix_call("ID3DXEffect::GetMatrixTranspose", h, m, true);
    }
    HRESULT SetMatrixTransposeArray(D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count) override {
        return matrices_call("ID3DXEffect::SetMatrixTransposeArray", h, m, count, true);
    }
    HRESULT GetMatrixTransposeArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count) override {
        return matrices_call("ID3DXEffect::GetMatrixTransposeArray", h, m, count, true);
    }
    HRESULT SetMatrixTransposePointerArray(D3DXHANDLE h, CONST D3DXMATRIX** m, UINT count) override {
        return pointers_call("ID3DXEffect::SetMatrixTransposePointerArray", h, m, count, true);
    }
    HRESULT GetMatrixTransposePointerArray(D3DXHANDLE h, D3DXMATRIX** m, UINT count) override {
        return pointers_call("ID3DXEffect::GetMatrixTransposePointerArray", h, m, count, true);
    }

    HRESULT SetString(D3DXHANDLE h, LPCSTR s) override {
        journal::Call call("ID3DXEffect::SetString");
        call.obj(this).str(name_of(h)).str(s);
        if (HRESULT f; journal::inject("ID3DXEffect::SetString", &f)) return call.ret(f);
        Param* p = find_param(h);
        // Only a string parameter is accepted, and find_param rules out annotations, whose strings
        // are read-only. Assigning to text makes a copy, so the caller's string may go afterwards.
        if (!p || !s || p->desc.Type != D3DXPT_STRING) return call.ret(D3DERR_INVALIDCALL);
        p->text = s;
        touched(p);
        return call.ret(D3D_OK);
    }
    HRESULT GetString(D3DXHANDLE h, LPCSTR* s) override {
        journal::Call call("ID3DXEffect::GetString");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetString", &f)) return call.ret(f);
        // The pointer given out leads into the parameter's text, so setting the string again or
        // releasing the effect ends its use.
        Param* p = any_param(h);
        if (!p || !s || p->desc.Type != D3DXPT_STRING) return call.ret(D3DERR_INVALIDCALL);
        *s = p->text.c_str();
        return call.ret(D3D_OK);
    }

    HRESULT SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 t) override {
        journal::Call call("ID3DXEffect::SetTexture");
        call.obj(this).str(name_of(h)).obj(t);
        if (HRESULT f; journal::inject("ID3DXEffect::SetTexture", &f)) return call.ret(f);
        Param* p = find_param(h);
        if (!p || !p->texture_type()) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(set_texture(p, t));
    }
    HRESULT GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* t) override {
        journal::Call call("ID3DXEffect::GetTexture");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetTexture", &f)) return call.ret(f);
        Param* p = find_param(h);
        if (!p || !t || !p->texture_type()) return call.ret(D3DERR_INVALIDCALL);
        // Adds the reference the caller will own; a parameter without a texture gives null and
        // D3D_OK.
        if (p->texture) {
            journal::Quiet quiet;
            p->texture->AddRef();
        }
        *t = p->texture;
        return call.ret(D3D_OK);
    }

    HRESULT GetPixelShader(D3DXHANDLE h, LPDIRECT3DPIXELSHADER9* shader) override {
        journal::Call call("ID3DXEffect::GetPixelShader");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetPixelShader", &f)) return call.ret(f);
        Param* p = find_param(h);
        // An array variable is refused as a whole. Its elements have Elements 0 and can be asked
        // for through their own handles.
        if (!p || !shader || p->desc.Type != D3DXPT_PIXELSHADER || p->desc.Elements > 0)
            return call.ret(D3DERR_INVALIDCALL);
        *shader = p->shader >= 0 ? shaders_[p->shader]->ps : nullptr;
        if (*shader) {
            journal::Quiet quiet;
            (*shader)->AddRef();
        }
        return call.ret(D3D_OK);
    }
    HRESULT GetVertexShader(D3DXHANDLE h, LPDIRECT3DVERTEXSHADER9* shader) override {
        journal::Call call("ID3DXEffect::GetVertexShader");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::GetVertexShader", &f)) return call.ret(f);
        Param* p = find_param(h);
        if (!p || !shader || p->desc.Type != D3DXPT_VERTEXSHADER || p->desc.Elements > 0)
            return call.ret(D3DERR_INVALIDCALL);
        *shader = p->shader >= 0 ? shaders_[p->shader]->vs : nullptr;
        if (*shader) {
            journal::Quiet quiet;
            (*shader)->AddRef();
        }
        return call.ret(D3D_OK);
    }
    // Every element of an array is sent whatever range is set: the range is checked and kept
    // nowhere, since a shader reads the registers the whole array was given.
    HRESULT SetArrayRange(D3DXHANDLE h, UINT start, UINT stop) override {
        journal::Call call("ID3DXEffect::SetArrayRange");
        call.obj(this).str(name_of(h)).arg(start).arg(stop);
        if (HRESULT f; journal::inject("ID3DXEffect::SetArrayRange", &f)) return call.ret(f);
        Param* p = find_param(h);
        if (!p || p->desc.Elements == 0 || start > stop || stop > p->desc.Elements) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(D3D_OK);
    }

    // ---- techniques and passes --------------------------------------------------------

    HRESULT GetPool(LPD3DXEFFECTPOOL* pool) override {
        journal::Call call("ID3DXEffect::GetPool");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::GetPool", &f)) return call.ret(f);
        if (!pool) return call.ret(D3DERR_INVALIDCALL);
        // The caller owns the reference added here. An effect made without a pool gives null and
        // still succeeds.
        if (pool_) {
            journal::Quiet quiet;
            pool_->AddRef();
        }
        *pool = pool_;
        return call.ret(D3D_OK);
    }

    HRESULT SetTechnique(D3DXHANDLE h) override {
        journal::Call call("ID3DXEffect::SetTechnique");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::SetTechnique", &f)) return call.ret(f);
        Technique* t = find_technique(h);
        if (!t) return call.ret(D3DERR_INVALIDCALL);
        technique_ = t;
        return call.ret(D3D_OK);
    }

    D3DXHANDLE GetCurrentTechnique() override {
        journal::Call call("ID3DXEffect::GetCurrentTechnique");
        call.obj(this);
        D3DXHANDLE h = handle(technique_);
        call.ret_str(name_of(h));
        return h;
    }

    HRESULT ValidateTechnique(D3DXHANDLE h) override {
        journal::Call call("ID3DXEffect::ValidateTechnique");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::ValidateTechnique", &f)) return call.ret(f);
        // Makes no device call: which shaders the device runs was found out when they were
        // compiled, and runnable only reads the result.
        Technique* t = find_technique(h);
        return call.ret(t && runnable(*t) ? D3D_OK : D3DERR_INVALIDCALL);
    }

    // Whether an expression of a state reads the parameter.
    bool mentions(const hlsl::Expr& e, const Param* p) {
        // Resolves the name through find_param, as eval does, so a state word that is no parameter
        // does not match.
        if (e.kind == hlsl::Ex::Ident && find_param(e.op.c_str()) == p) return true;
        for (const auto& a : e.args)
            if (a && mentions(*a, p)) return true;
        return false;
    }

    // One pass that cannot run rules out the whole technique. A technique without passes counts as
    // runnable.
    static bool runnable(const Technique& t) {
        for (const Pass* p : t.passes)
            if (!p->runnable) return false;
        return true;
    }

    // The next technique in the file, after h, whose shaders this device runs.
    HRESULT FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* next) override {
        journal::Call call("ID3DXEffect::FindNextValidTechnique");
        call.obj(this).str(name_of(h));
        if (HRESULT f; journal::inject("ID3DXEffect::FindNextValidTechnique", &f)) return call.ret(f);
        if (!next) return call.ret(D3DERR_INVALIDCALL);
        size_t k = 0;
        // Without a handle the search starts at the first technique, otherwise one past the
        // technique given, so that passing each result back in walks the file.
        if (h) {
            Technique* t = find_technique(h);
            if (!t) return call.ret(D3DERR_INVALIDCALL);
            while (techniques_[k].get() != t) ++k;
            ++k;
        }
        while (k < techniques_.size() && !runnable(*techniques_[k])) ++k;
        *next = k < techniques_.size() ? handle(techniques_[k].get()) : nullptr;
        // Reaching the end is not an error: next is null and the result is still D3D_OK.
        return call.ret(D3D_OK);
    }

    BOOL IsParameterUsed(D3DXHANDLE h, D3DXHANDLE technique) override {
        journal::Call call("ID3DXEffect::IsParameterUsed");
        call.obj(this).str(name_of(h)).str(name_of(technique));
        Param* p = find_param(h);
        Technique* t = find_technique(technique);
        BOOL used = FALSE;
        if (p && t)
            for (Pass* pass : t->passes) {
                for (const Computed& c : pass->computed) used |= c.param == p || (c.expr && mentions(*c.expr, p));
                for (Param* array : {pass->vs_array, pass->ps_array}) used |= array == p;
                for (auto& index : {pass->vs_index, pass->ps_index}) used |= index && mentions(*index, p);
                // shaders_of lists each element of a shader array and not just the one its index
                // picks now, so the answer does not change as the index parameter does.
                for (int s : shaders_of(*pass)) {
                    for (auto& c : shaders_[s]->constants) used |= c.first == p;
                    for (auto& c : shaders_[s]->samplers)
                        used |= c.first == p || (sampler_states_.count(c.first) &&
                                                 (sampler_states_[c.first].texture == p ||
                                                  std::any_of(sampler_states_[c.first].computed.begin(),
                                                              sampler_states_[c.first].computed.end(),
                                                              [&](const Computed& k) {
                                                                  return k.param == p || (k.expr && mentions(*k.expr, p));
                                                              })));
                }
                for (auto& tex : pass->textures) used |= tex.second == p;
                for (Param* named : pass->shader_params) used |= named == p;
                for (auto& [stage, sampler] : pass->samplers)
                    used |= sampler == p || (sampler_states_.count(sampler) && sampler_states_[sampler].texture == p);
            }
        return static_cast<BOOL>(call.ret_value(used));
    }

    HRESULT Begin(UINT* passes, DWORD flags) override {
        journal::Call call("ID3DXEffect::Begin");
        call.obj(this).arg(static_cast<unsigned long>(flags));
        if (HRESULT f; journal::inject("ID3DXEffect::Begin", &f)) return call.ret(f);
        // A second Begin before End is refused, since it would overwrite the saved state with what
        // the passes have set.
        if (!technique_ || begun_) return call.ret(D3DERR_INVALIDCALL);
        begun_ = true;
        // Stored before save() runs, because save() reads the flags to know what it may leave out.
        begin_flags_ = flags;
        if (passes) *passes = static_cast<UINT>(technique_->passes.size());
        journal::Quiet quiet;
        save();
        return call.ret(D3D_OK);
    }

    HRESULT BeginPass(UINT index) override {
        journal::Call call("ID3DXEffect::BeginPass");
        call.obj(this).arg(index);
        if (HRESULT f; journal::inject("ID3DXEffect::BeginPass", &f)) return call.ret(f);
        // Passes do not nest: pass_ must be null, which EndPass or End makes it.
        if (!begun_ || pass_ || index >= technique_->passes.size()) return call.ret(D3DERR_INVALIDCALL);
        Pass* pass = technique_->passes[index];
        // A pass whose shaders the device cannot run is not drawn with others in their place.
        if (!pass->runnable) return call.ret(D3DERR_INVALIDCALL);
        // An index outside its array is caught here, before anything reaches the device, because
        // apply has no way to report it.
        if ((pass->vs_array && pick(*pass, true) == kFailed) || (pass->ps_array && pick(*pass, false) == kFailed))
            return call.ret(D3DERR_INVALIDCALL);
        pass_ = pass;
        journal::Quiet quiet;
        apply(*pass_);
        // Sends all the constants and not only the changed ones: the registers may hold another
        // shader's values, and the dirty flags tell only what has changed since the last upload.
        upload(true);
        return call.ret(D3D_OK);
    }

    HRESULT CommitChanges() override {
        journal::Call call("ID3DXEffect::CommitChanges");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::CommitChanges", &f)) return call.ret(f);
        // Outside a pass there is nothing to send to. The flags stay as they are, and the next
        // BeginPass sends the values in any case.
        if (!pass_) return call.ret(D3D_OK);
        journal::Quiet quiet;
        // Computed states are all worked out and set again, because no record is kept of which
        // parameters an expression reads; upload(false) then sends only dirty values.
        apply_computed(*pass_);
        upload(false);
        return call.ret(D3D_OK);
    }

    HRESULT EndPass() override {
        journal::Call call("ID3DXEffect::EndPass");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::EndPass", &f)) return call.ret(f);
        if (!pass_) return call.ret(D3DERR_INVALIDCALL);
        // The pass's states stay on the device. Nothing is put back until End.
        pass_ = nullptr;
        return call.ret(D3D_OK);
    }

    HRESULT End() override {
        journal::Call call("ID3DXEffect::End");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::End", &f)) return call.ret(f);
        if (!begun_) return call.ret(D3DERR_INVALIDCALL);
        begun_ = false;
        // Closes a pass left open as well, so that an End without EndPass still leaves the effect
        // ready for another Begin.
        pass_ = nullptr;
        journal::Quiet quiet;
        restore();
        return call.ret(D3D_OK);
    }

    // The shaders live in the device's managed memory, so a reset keeps them.
    HRESULT OnLostDevice() override {
        journal::Call call("ID3DXEffect::OnLostDevice");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::OnLostDevice", &f)) return call.ret(f);
        return call.ret(D3D_OK);
    }
    HRESULT OnResetDevice() override {
        journal::Call call("ID3DXEffect::OnResetDevice");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::OnResetDevice", &f)) return call.ret(f);
        // A reset loses the device's shader constants, so every parameter is marked to be sent
        // again.
        for (Param* p : params_) p->dirty = true;
        return call.ret(D3D_OK);
    }

    // The effect holds a reference to its manager, as to any interface it keeps; NULL goes back
    // to the device.
    HRESULT SetStateManager(LPD3DXEFFECTSTATEMANAGER manager) override {
        journal::Call call("ID3DXEffect::SetStateManager");
        call.obj(this).obj(manager);
        if (HRESULT f; journal::inject("ID3DXEffect::SetStateManager", &f)) return call.ret(f);
        // The new manager is counted before the old one is released, so that setting the same
        // manager twice does not drop its last reference.
        if (manager) manager->AddRef();
        if (manager_) manager_->Release();
        manager_ = manager;
        // From here on passes set their states through the manager, or on the device again after
        // NULL.
        sink_.set_manager(manager);
        return call.ret(D3D_OK);
    }
    HRESULT GetStateManager(LPD3DXEFFECTSTATEMANAGER* manager) override {
        journal::Call call("ID3DXEffect::GetStateManager");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::GetStateManager", &f)) return call.ret(f);
        if (!manager) return call.ret(D3DERR_INVALIDCALL);
        // The reference added here is the caller's to release.
        if (manager_) manager_->AddRef();
        *manager = manager_;
        return call.ret(D3D_OK);
    }
    // A block holds the values that the parameters set while it was recorded had when it ended;
    // setting them while recording changes the effect's values too.
    HRESULT BeginParameterBlock() override {
        journal::Call call("ID3DXEffect::BeginParameterBlock");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::BeginParameterBlock", &f)) return call.ret(f);
        // Recording does not nest: a second call before EndParameterBlock fails and leaves the
        // first recording as it was.
        if (recording_) return call.ret(D3DERR_INVALIDCALL);
        recording_ = true;
        recorded_.clear();
        return call.ret(D3D_OK);
    }
    D3DXHANDLE EndParameterBlock() override {
        journal::Call call("ID3DXEffect::EndParameterBlock");
        call.obj(this);
        if (HRESULT f; journal::inject("ID3DXEffect::EndParameterBlock", &f) || !recording_) {
            call.ret_str(nullptr);
            return nullptr;
        }
        recording_ = false;
        auto block = std::make_unique<Block>();
        // Numbers start at 1, which leaves 0 for the journal to show a handle that is no block.
        block->number = ++blocks_made_;
        for (Param* p : recorded_) {
            Block::Value v;
            v.param = p;
            // at() gives the part of the value that belongs to this node, so a block recorded
            // through one array element keeps that element's floats and no others.
            if (p->numeric() || p->desc.Class == D3DXPC_STRUCT) v.floats.assign(p->at(), p->at() + p->count());
            v.text = p->text;
            v.texture = p->texture;
            if (v.texture) {
                journal::Quiet quiet;
                // The block needs its own reference, as the parameter may be given another texture
                // before the block is applied.
                v.texture->AddRef();
            }
            block->values.push_back(std::move(v));
        }
        recorded_.clear();
        // The handle is the address of the Block itself, which does not change when its unique_ptr
        // moves into blocks_.
        D3DXHANDLE h = reinterpret_cast<D3DXHANDLE>(block.get());
        blocks_.push_back(std::move(block));
        call.ret_value(blocks_made_);
        return h;
    }
    HRESULT ApplyParameterBlock(D3DXHANDLE h) override {
        journal::Call call("ID3DXEffect::ApplyParameterBlock");
        Block* block = find_block(h);
        call.obj(this).arg(block ? block->number : 0u);
        if (HRESULT f; journal::inject("ID3DXEffect::ApplyParameterBlock", &f)) return call.ret(f);
        if (!block) return call.ret(D3DERR_INVALIDCALL);
        for (Block::Value& v : block->values) {
            // The floats go back as they were recorded, without convert, into the same nodes.
            // set_texture takes a reference for the parameter while the block keeps its own, so a
            // block can be applied many times.
            std::copy(v.floats.begin(), v.floats.end(), v.param->at());
            v.param->text = v.text;
            if (v.param->texture_type()) set_texture(v.param, v.texture);
            // Goes through touched and not only touch, so that values shared in a pool reach the
            // other effects, and a block being recorded meanwhile includes them.
            touched(v.param);
        }
        return call.ret(D3D_OK);
    }
    HRESULT DeleteParameterBlock(D3DXHANDLE h) override {
        journal::Call call("ID3DXEffect::DeleteParameterBlock");
        Block* block = find_block(h);
        call.obj(this).arg(block ? block->number : 0u);
        if (HRESULT f; journal::inject("ID3DXEffect::DeleteParameterBlock", &f)) return call.ret(f);
        if (!block) return call.ret(D3DERR_INVALIDCALL);
        // Erasing destroys the Block, whose destructor drops its texture references. The handle
        // names nothing afterwards, and find_block will give null for it.
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
            if (it->get() == block) {
                blocks_.erase(it);
                break;
            }
        return call.ret(D3D_OK);
    }
    // The copy is the file made again on the device, in this effect's pool, with this effect's
    // values and technique.
    // Textures belong to a device: the copy holds them only when it is on the same one.
    HRESULT CloneEffect(LPDIRECT3DDEVICE9 device, LPD3DXEFFECT* out) override {
        journal::Call call("ID3DXEffect::CloneEffect");
        call.obj(this).obj(device);
        if (out) *out = nullptr;
        if (HRESULT f; journal::inject("ID3DXEffect::CloneEffect", &f)) return call.ret(f);
        if (!device || !out || not_cloneable_) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        std::vector<D3DXMACRO> defines;
        for (auto& [name, value] : origin_.defines) defines.push_back({name.c_str(), value.c_str()});
        // An entry with a null name ends a D3DXMACRO list. The others point into origin_'s
        // strings, which last through the call.
        defines.push_back({nullptr, nullptr});
        ID3DXEffect* made = nullptr;
        HRESULT hr = create(device, origin_.source, origin_.from_file ? origin_.file.c_str() : nullptr, defines.data(),
                            origin_.include, origin_.skip.c_str(), origin_.flags, &made, nullptr, pool_);
        if (FAILED(hr)) return call.ret_made(hr, nullptr);
        // create makes no other class than Effect, so the cast back needs no test.
        Effect* copy = static_cast<Effect*>(made);
        // The same source and macros build their nodes in the same order, so the two lists pair up
        // by index, annotations and children included.
        for (size_t k = 0; k < owned_.size() && k < copy->owned_.size(); ++k) {
            Param& from = *owned_[k];
            Param& to = *copy->owned_[k];
            to.value = from.value;
            to.text = from.text;
            // Goes through set_texture so that the copy takes a reference of its own.
            if (from.texture && device == device_) copy->set_texture(&to, from.texture);
        }
        // Finds the current technique by its place, since a pointer into this effect means nothing
        // in the copy.
        for (size_t k = 0; k < techniques_.size(); ++k)
            if (techniques_[k].get() == technique_) copy->technique_ = copy->techniques_[k].get();
        *out = copy;
        return call.ret_made(D3D_OK, copy);
    }
    // The bytes are floats laid as the shader's registers hold the value: a column-major matrix
    // column by column, anything else in its logical order; nothing is converted.
    HRESULT SetRawValue(D3DXHANDLE h, LPCVOID data, UINT offset, UINT bytes) override {
        journal::Call call("ID3DXEffect::SetRawValue");
        call.obj(this).str(name_of(h)).arg(offset).arg(bytes);
        if (HRESULT f; journal::inject("ID3DXEffect::SetRawValue", &f)) return call.ret(f);
        Param* p = find_param(h);
        // Offset and length must be whole floats inside the value. The last test subtracts because
        // offset + bytes could wrap round and pass.
        if (!p || !data || (!p->numeric() && p->desc.Class != D3DXPC_STRUCT) || offset % 4 || bytes % 4 ||
            offset > p->desc.Bytes || bytes > p->desc.Bytes - offset)
            return call.ret(D3DERR_INVALIDCALL);
        const UINT rows = p->desc.Rows, cols = p->desc.Columns, per = rows * cols;
        const bool by_column = p->desc.Class == D3DXPC_MATRIX_COLUMNS;
        for (UINT k = offset / 4; k < (offset + bytes) / 4; ++k) {
            UINT at = k;
            if (by_column) {
                // Turns a place in the registers into one in the row-by-row value. For a
                // column-major 4x4, float 1 is row 1 of column 0, and goes to (1 % 4) * 4 + 1 / 4
                // = 4. e counts array elements, each per floats long.
                const UINT e = k / per, i = k % per;
                at = e * per + (i % rows) * cols + i / rows;
            }
            // k counts from the start of the parameter while data begins at the offset, so the
            // offset is taken off again.
            std::memcpy(&p->at()[at], static_cast<const char*>(data) + 4 * k - offset, 4);
        }
        touched(p);
        return call.ret(D3D_OK);
    }

    // Takes the pool's values for the shared parameters another effect of the pool has, and
    // gives it the others'; false when one is declared there with another type or size.
    bool join(Pool* pool, const std::string& file_name, std::string* messages, HRESULT* failure) {
        for (Param* p : params_) {
            // Shader variables have no var and are passed over, so they are not shared.
            if (!p->var || !p->var->is_shared) continue;
            p->shared = true;
            p->desc.Flags |= D3DX_PARAMETER_SHARED;
            auto it = pool->values.find(p->name);
            // The first effect to declare the name gives the pool its value; later ones take the
            // pool's in place of their own initial value.
            if (it == pool->values.end()) {
                Pool::Value& v = pool->values[p->name];
                v.type = p->desc.Type;
                v.bytes = p->desc.Bytes;
                publish(pool, p);
                continue;
            }
            if (it->second.type != p->desc.Type || it->second.bytes != p->desc.Bytes) {
                *messages += file_name + ": error X3000: shared parameter '" + p->name +
                             "' is declared with another type in an effect of the pool\n";
                *failure = D3DXERR_INVALIDDATA;
                return false;
            }
            receive(p, it->second);
        }
        // The pool is joined only after each shared parameter has been accepted. Until then pool_
        // is null, so the destructor of a refused effect does not look for itself among the
        // members.
        pool->AddRef();
        pool_ = pool;
        pool->members.push_back(this);
        return true;
    }

    bool not_cloneable_ = false;
    // Filled by create once the effect has been made, and read by CloneEffect to make it again.
    Origin origin_;

private:
    ~Effect() override {
        journal::Quiet quiet;
        for (auto& p : owned_)
            if (p->texture) p->texture->Release();
        for (auto& s : shaders_) {
            if (s->vs) s->vs->Release();
            if (s->ps) s->ps->Release();
            if (s->table) s->table->Release();
        }
        if (manager_) manager_->Release();
        if (pool_) {
            auto& m = pool_->members;
            // Leaves the list before releasing the pool, since that release may destroy the pool
            // with the list in it.
            m.erase(std::remove(m.begin(), m.end(), this), m.end());
            pool_->Release();
        }
    }

    // ---- states computed from the parameters ---------------------------------------------

    // An expression of a state's value over the parameters' values and the state's words;
    // false when it names anything else.
    bool eval(const hlsl::Expr& e, Kind kind, double* out) {
        using hlsl::Ex;
        double a = 0, b = 0, c = 0;
        // A missing argument fails just as one that cannot be worked out, so most cases below need
        // not look at the count.
        auto arg = [&](size_t k, double* v) { return k < e.args.size() && eval(*e.args[k], kind, v); };
        switch (e.kind) {
        case Ex::Literal:
            if (e.type.base == hlsl::Type::String) return false;
            *out = e.value;
            return true;
        case Ex::Ident: {
            // A parameter is preferred to a state word spelt the same, and gives its first number.
            // Parameter names match with their letter case, words without.
            if (Param* p = find_param(e.op.c_str()); p && p->numeric() && p->count() > 0) {
                *out = p->at()[0];
                return true;
            }
            const auto& words = words_of(kind);
            auto it = words.find(lower(e.op));
            if (it != words.end()) {
                *out = it->second;
                return true;
            }
            if (lower(e.op) == "true" || lower(e.op) == "false") {
                *out = lower(e.op) == "true";
                return true;
            }
            return false;
        }
        case Ex::Member: {  // one component of a vector parameter: Color.a
            static const std::string xyzw = "xyzw", rgba = "rgba";
            if (e.args.size() != 1 || e.args[0]->kind != Ex::Ident || e.op.size() != 1) return false;
            Param* p = find_param(e.args[0]->op.c_str());
            // Both spellings name the same four places, so Color.a and Color.w give index 3. On a
            // float3 that is past count() and is refused below.
            size_t k = xyzw.find(e.op[0]);
            if (k == std::string::npos) k = rgba.find(e.op[0]);
            if (!p || !p->numeric() || p->desc.Class != D3DXPC_VECTOR || p->desc.Elements > 0 || k >= p->count())
                return false;
            *out = p->at()[k];
            return true;
        }
        case Ex::Index: {  // an element of a numeric array parameter
            if (e.args.size() != 2 || e.args[0]->kind != Ex::Ident || !arg(1, &b)) return false;
            Param* p = find_param(e.args[0]->op.c_str());
            // The sign is tested before the cast, as a negative double has no size_t value. Only
            // the element's first number is read.
            if (!p || !p->numeric() || b < 0 || static_cast<size_t>(b) >= p->children.size()) return false;
            *out = p->children[static_cast<size_t>(b)]->at()[0];
            return true;
        }
        case Ex::Unary:
            if (!arg(0, &a)) return false;
            if (e.op == "-") *out = -a;
            else if (e.op == "+") *out = a;
            else if (e.op == "!") *out = a == 0;
            else if (e.op == "~") *out = static_cast<double>(~static_cast<DWORD>(static_cast<long long>(a)));
            else return false;
            return true;
        case Ex::Cast:
        case Ex::Construct:
        case Ex::Call: {
            // min and max take two arguments; the other functions, the casts and the constructors
            // below take one.
            if (e.kind != Ex::Cast && e.args.size() == 2 && (e.op == "min" || e.op == "max")) {
                if (!arg(0, &a) || !arg(1, &b)) return false;
                *out = e.op == "min" ? std::min(a, b) : std::max(a, b);
                return true;
            }
            if (e.args.size() != 1 || !arg(0, &a)) return false;
            const hlsl::Type::Base base = e.type.base;
            const std::string& f = e.op;
            // A cast is recognised by its type, a call or constructor by its name. With Cutoff at
            // 0.5, (int)(Cutoff * 255) is 127.5 cut to 127, and int(Cutoff * 255) gives the same.
            if (e.kind == Ex::Cast ? base == hlsl::Type::Int : f == "int" || f == "uint" || f == "dword") *out = std::trunc(a);
            else if (e.kind == Ex::Cast ? base == hlsl::Type::Bool : f == "bool") *out = a != 0;
            else if (e.kind == Ex::Cast || f == "float" || f == "half" || f == "double") *out = a;
            else if (f == "abs") *out = std::fabs(a);
            else if (f == "floor") *out = std::floor(a);
            else if (f == "ceil") *out = std::ceil(a);
            else if (f == "saturate") *out = std::min(std::max(a, 0.0), 1.0);
            else return false;
            return true;
        }
        case Ex::Ternary:
            // All three parts are evaluated, so a name in the branch not taken must resolve too.
            // This lets the trial run in source_of check both branches at build time.
            if (!arg(0, &a) || !arg(1, &b) || !arg(2, &c)) return false;
            *out = a != 0 ? b : c;
            return true;
        case Ex::Binary: {
            if (!arg(0, &a) || !arg(1, &b)) return false;
            // Bit operators and shifts work on the operands cut to integers, with shift counts
            // kept to 0 to 31. Division and remainder by zero give 0, and comparisons give 1 or 0.
            const long long x = static_cast<long long>(a), y = static_cast<long long>(b);
            const std::string& op = e.op;
            if (op == "+") *out = a + b;
            else if (op == "-") *out = a - b;
            else if (op == "*") *out = a * b;
            else if (op == "/") *out = b != 0 ? a / b : 0;
            else if (op == "%") *out = b != 0 ? std::fmod(a, b) : 0;
            else if (op == "<") *out = a < b;
            else if (op == ">") *out = a > b;
            else if (op == "<=") *out = a <= b;
            else if (op == ">=") *out = a >= b;
            else if (op == "==") *out = a == b;
            else if (op == "!=") *out = a != b;
            else if (op == "&&") *out = a != 0 && b != 0;
            else if (op == "||") *out = a != 0 || b != 0;
            else if (op == "|") *out = static_cast<double>(x | y);
            else if (op == "&") *out = static_cast<double>(x & y);
            else if (op == "^") *out = static_cast<double>(x ^ y);
            else if (op == "<<") *out = static_cast<double>(x << (y & 31));
            else if (op == ">>") *out = static_cast<double>(x >> (y & 31));
            else return false;
            return true;
        }
        default:
            return false;
        }
    }

    // The value of a computed state now: the numbers, the parameter's (in logical order) or
    // the expression's.
    std::vector<float> values_of(const Computed& c) {
        // Copies all the numbers, so a matrix parameter gives each of its rows and not just the
        // first.
        if (c.param) return std::vector<float>(c.param->at(), c.param->at() + c.param->count());
        if (c.expr) {
            // v stays 0 if the expression fails now although it passed when built, as when an
            // index has since moved outside its array.
            double v = 0;
            eval(*c.expr, c.kind, &v);
            return {static_cast<float>(v)};
        }
        return c.numbers;
    }

    static DWORD dword_of(Kind kind, const std::vector<float>& v) {
        const float first = v.empty() ? 0.0f : v[0];
        // A colour parameter's components; a float3 one is opaque.
        if (kind == Kind::Color && v.size() >= 3) {
            // A red float3 of (1, 0, 0) becomes 0xFFFF0000. Components are clamped to 0 to 1 and
            // rounded, as state_value does for colours written in the file.
            auto byte = [](float c) { return static_cast<DWORD>(std::min(std::max(c, 0.0f), 1.0f) * 255.0f + 0.5f); };
            return byte(v.size() > 3 ? v[3] : 1.0f) << 24 | byte(v[0]) << 16 | byte(v[1]) << 8 | byte(v[2]);
        }
        if (kind == Kind::Float) {
            // The device takes float states as the raw bits of the float, so 1.0 is passed as
            // 0x3F800000 and not as 1.
            DWORD bits;
            std::memcpy(&bits, &first, 4);
            return bits;
        }
        if (kind == Kind::Bool) return first != 0.0f;
        return static_cast<DWORD>(static_cast<long long>(first));
    }

    // A state's value when it is not a constant of the file: an expression, or a numeric
    // parameter named as <Name> or (Name). False when the value is anything else.
    bool computed(Pass& pass, Computed::Where where, const hlsl::FxState& st, DWORD state, Kind kind) {
        Computed c;
        c.where = where;
        // An index below zero counts as stage or register 0.
        c.index = static_cast<DWORD>(std::max(st.index, 0));
        c.state = state;
        c.kind = kind;
        // Numbers and words fill neither param nor expr. Returning false then sends the caller on
        // to state_value, which packs them once while the effect is built.
        if (!source_of(st.value, kind, &c) || (!c.param && !c.expr)) return false;
        pass.computed.push_back(std::move(c));
        return true;
    }

    // Fills one of param, numbers and expr. object_state accepts any of the three, while computed
    // and the sampler blocks keep only the first and the last.
    bool source_of(const hlsl::FxValue& v, Kind kind, Computed* c) {
        if (v.kind == hlsl::FxValue::Word || v.kind == hlsl::FxValue::Reference) {
            // The parameters are searched first, so a numeric parameter hides a state word of the
            // same name. Parameters of other types do not count.
            Param* p = find_param(v.text.c_str());
            if (p && p->numeric()) {
                c->param = p;
                return true;
            }
            DWORD word = 0;
            // A reference has to be a parameter. Only a bare word may fall back on the state's own
            // words, as LightType = Spot does, leaving the number 2.
            if (v.kind == hlsl::FxValue::Reference || !state_value(v, kind, &word)) return false;
            c->numbers = {static_cast<float>(word)};
            return true;
        }
        if (v.kind == hlsl::FxValue::Number) {
            for (double n : v.numbers) c->numbers.push_back(static_cast<float>(n));
            return true;
        }
        double probe;
        // A trial run at build time: it shows that each name resolves and each operator is known,
        // so mistakes are reported with their place in the file. The value is thrown away.
        if (v.kind == hlsl::FxValue::Other && v.expr && v.text.empty() && eval(*v.expr, kind, &probe)) {
            c->expr = v.expr;
            return true;
        }
        return false;
    }

    // Transforms, lights, the material and shader constants: 1 when the state is one and was
    // read, 0 when it is none of them, -1 (with the message) when its value does not suit it.
    template <class Where>
    int object_state(Pass& pass, const hlsl::FxState& st, const std::string& name, std::string* messages,
                     const Where& where) {
        struct Name {
            Computed::Where where;
            DWORD state;
            Kind kind;
        };
        using C = Computed;
        // The numbers for lights and the material are private to this table and the switches in
        // apply_computed, so the two must be changed together. For shader constants the number is
        // a count of registers, 0 meaning as many as the value fills.
        static const std::map<std::string, Name> names = {
            {"worldtransform", {C::Transform, D3DTS_WORLDMATRIX(0), Kind::Float}},
            {"viewtransform", {C::Transform, D3DTS_VIEW, Kind::Float}},
            {"projectiontransform", {C::Transform, D3DTS_PROJECTION, Kind::Float}},
            {"texturetransform", {C::Transform, D3DTS_TEXTURE0, Kind::Float}},
            {"lightenable", {C::LightEnable, 0, Kind::Bool}},
            {"lighttype", {C::Light, 0, Kind::LightType}},
            {"lightdiffuse", {C::Light, 1, Kind::Float}},
            {"lightspecular", {C::Light, 2, Kind::Float}},
            {"lightambient", {C::Light, 3, Kind::Float}},
            {"lightposition", {C::Light, 4, Kind::Float}},
            {"lightdirection", {C::Light, 5, Kind::Float}},
            {"lightrange", {C::Light, 6, Kind::Float}},
            {"lightfalloff", {C::Light, 7, Kind::Float}},
            {"lightattenuation0", {C::Light, 8, Kind::Float}},
            {"lightattenuation1", {C::Light, 9, Kind::Float}},
            {"lightattenuation2", {C::Light, 10, Kind::Float}},
            {"lighttheta", {C::Light, 11, Kind::Float}},
            {"lightphi", {C::Light, 12, Kind::Float}},
            {"materialdiffuse", {C::Material, 0, Kind::Float}},
            {"materialambient", {C::Material, 1, Kind::Float}},
            {"materialspecular", {C::Material, 2, Kind::Float}},
            {"materialemissive", {C::Material, 3, Kind::Float}},
            {"materialpower", {C::Material, 4, Kind::Float}},
            {"vertexshaderconstant", {C::VsFloat, 0, Kind::Float}},
            {"vertexshaderconstantf", {C::VsFloat, 0, Kind::Float}},
            {"vertexshaderconstant1", {C::VsFloat, 1, Kind::Float}},
            {"vertexshaderconstant2", {C::VsFloat, 2, Kind::Float}},
            {"vertexshaderconstant3", {C::VsFloat, 3, Kind::Float}},
            {"vertexshaderconstant4", {C::VsFloat, 4, Kind::Float}},
            {"vertexshaderconstanti", {C::VsInt, 0, Kind::Dword}},
            {"vertexshaderconstantb", {C::VsBool, 0, Kind::Bool}},
            {"pixelshaderconstant", {C::PsFloat, 0, Kind::Float}},
            {"pixelshaderconstantf", {C::PsFloat, 0, Kind::Float}},
            {"pixelshaderconstant1", {C::PsFloat, 1, Kind::Float}},
            {"pixelshaderconstant2", {C::PsFloat, 2, Kind::Float}},
            {"pixelshaderconstant3", {C::PsFloat, 3, Kind::Float}},
            {"pixelshaderconstant4", {C::PsFloat, 4, Kind::Float}},
            {"pixelshaderconstanti", {C::PsInt, 0, Kind::Dword}},
            {"pixelshaderconstantb", {C::PsBool, 0, Kind::Bool}},
        };
        auto it = names.find(name);
        if (it == names.end()) return 0;
        Computed c;
        c.where = it->second.where;
        c.state = it->second.state;
        c.kind = it->second.kind;
        c.index = static_cast<DWORD>(std::max(st.index, 0));
        // World matrices and texture transforms are numbered in a row, so TextureTransform[2]
        // becomes D3DTS_TEXTURE0 + 2. There is one view and one projection, so an index is not
        // added to those.
        if (c.where == C::Transform && c.state != D3DTS_VIEW && c.state != D3DTS_PROJECTION) {
            c.state += c.index;
            c.index = 0;
        }
        if (!source_of(st.value, c.kind, &c)) {
            *messages += where(st.value.pos) + "error X3000: invalid value for state '" + st.name + "'\n";
            return -1;
        }
        pass.computed.push_back(std::move(c));
        return 1;
    }

    // A parameter's value as shader constant registers take it: one register an element of a
    // vector, a row of a row-major matrix, a column of a column-major one; numbers as given.
    std::vector<float> registers_of(const Computed& c) {
        std::vector<float> out;
        if (!c.param) {
            // Without a parameter there are no rows or elements to lay out, so the numbers go into
            // the registers one after another.
            out = values_of(c);
        } else {
            const Param& p = *c.param;
            const UINT rows = std::max<UINT>(p.desc.Rows, 1), cols = std::max<UINT>(p.desc.Columns, 1);
            const UINT per = rows * cols, elements = std::max<UINT>(p.desc.Elements, 1);
            const float* v = const_cast<Param&>(p).at();
            for (UINT e = 0; e < elements; ++e) {
                const float* m = v + e * per;
                if (p.desc.Class == D3DXPC_MATRIX_COLUMNS) {
                    // One register for each column: a float4x3 gives 3 registers of 4 numbers,
                    // each picked out of the row-by-row value at m[r * cols + cc]. Places below
                    // the last row are 0.
                    for (UINT cc = 0; cc < cols; ++cc)
                        for (UINT r = 0; r < 4; ++r) out.push_back(r < rows ? m[r * cols + cc] : 0.0f);
                } else if (p.desc.Class == D3DXPC_MATRIX_ROWS) {
                    for (UINT r = 0; r < rows; ++r)
                        for (UINT cc = 0; cc < 4; ++cc) out.push_back(cc < cols ? m[r * cols + cc] : 0.0f);
                } else {
                    // A scalar or vector element fills one register from the left: a float3 gives
                    // x, y, z and 0.
                    for (UINT k = 0; k < 4; ++k) out.push_back(k < per ? m[k] : 0.0f);
                }
            }
        }
        // Rounds up to whole registers of four: 5 numbers become 8, the last three being 0.
        out.resize((out.size() + 3) / 4 * 4, 0.0f);
        // A name with a count fixes the size: VertexShaderConstant2 sends 8 numbers whatever the
        // value holds, cut short or filled up with zeros.
        if (c.state) out.resize(4 * c.state, 0.0f);
        return out;
    }

    // Sets the pass's computed states with the parameters' values of now.
    void apply_computed(const Pass& pass) {
        // A light's members come as separate states. They are gathered here by light index and
        // sent after the loop, one SetLight for each light.
        std::map<DWORD, D3DLIGHT9> lights;
        bool material_read = false;
        D3DMATERIAL9 material{};
        // Components the value does not have are 0, alpha too, so a float3 given to a light or the
        // material ends with alpha 0.
        auto color = [](const std::vector<float>& v) {
            return D3DCOLORVALUE{v.size() > 0 ? v[0] : 0, v.size() > 1 ? v[1] : 0, v.size() > 2 ? v[2] : 0,
                                 v.size() > 3 ? v[3] : 0};
        };
        auto vector = [](const std::vector<float>& v) {
            return D3DVECTOR{v.size() > 0 ? v[0] : 0, v.size() > 1 ? v[1] : 0, v.size() > 2 ? v[2] : 0};
        };
        for (const Computed& c : pass.computed) {
            const std::vector<float> v = values_of(c);
            const float first = v.empty() ? 0.0f : v[0];
            switch (c.where) {
            case Computed::Render:
                sink_.SetRenderState(static_cast<D3DRENDERSTATETYPE>(c.state), dword_of(c.kind, v));
                break;
            case Computed::Sampler:
                sink_.SetSamplerState(c.index, static_cast<D3DSAMPLERSTATETYPE>(c.state), dword_of(c.kind, v));
                break;
            case Computed::Stage:
                sink_.SetTextureStageState(c.index, static_cast<D3DTEXTURESTAGESTATETYPE>(c.state),
                                           dword_of(c.kind, v));
                break;
            case Computed::Transform: {
                D3DXMATRIX m;
                // Starting from the identity, a smaller matrix replaces only its own corner. With
                // a float4x3, cols is 3, so k = 3 goes to m[1][0] and the fourth column stays 0,
                // 0, 0, 1.
                D3DXMatrixIdentity(&m);
                const UINT cols = c.param && c.param->desc.Columns ? c.param->desc.Columns : 4;
                for (size_t k = 0; k < v.size() && k / cols < 4; ++k)
                    if (k % cols < 4) m.m[k / cols][k % cols] = v[k];
                sink_.SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(c.state), &m);
                break;
            }
            case Computed::Light: {
                auto [at, added] = lights.try_emplace(c.index);
                D3DLIGHT9& l = at->second;
                // Starts from the light the device has, so members the pass does not name are
                // kept. If it has none, the start is Direct3D's own default: a white directional
                // light along +z.
                if (added && FAILED(device_->GetLight(c.index, &l))) {
                    l = D3DLIGHT9{};
                    l.Type = D3DLIGHT_DIRECTIONAL;
                    l.Diffuse = {1, 1, 1, 0};
                    l.Direction = {0, 0, 1};
                }
                switch (c.state) {
                case 0: l.Type = static_cast<D3DLIGHTTYPE>(static_cast<int>(first)); break;
                case 1: l.Diffuse = color(v); break;
                case 2: l.Specular = color(v); break;
                case 3: l.Ambient = color(v); break;
                case 4: l.Position = vector(v); break;
                case 5: l.Direction = vector(v); break;
                case 6: l.Range = first; break;
                case 7: l.Falloff = first; break;
                case 8: l.Attenuation0 = first; break;
                case 9: l.Attenuation1 = first; break;
                case 10: l.Attenuation2 = first; break;
                case 11: l.Theta = first; break;
                default: l.Phi = first; break;
                }
                break;
            }
            case Computed::LightEnable:
                sink_.LightEnable(c.index, first != 0.0f);
                break;
            case Computed::Material:
                // Read once, before the first member is changed, so that the members the pass
                // leaves out keep the device's values and the later ones do not undo the earlier.
                if (!material_read) device_->GetMaterial(&material);
                material_read = true;
                switch (c.state) {
                case 0: material.Diffuse = color(v); break;
                case 1: material.Ambient = color(v); break;
                case 2: material.Specular = color(v); break;
                case 3: material.Emissive = color(v); break;
                default: material.Power = first; break;
                }
                break;
            case Computed::VsFloat:
            case Computed::PsFloat: {
                const std::vector<float> regs = registers_of(c);
                const UINT count = static_cast<UINT>(regs.size() / 4);
                if (c.where == Computed::VsFloat) sink_.SetVertexShaderConstantF(c.index, regs.data(), count);
                else sink_.SetPixelShaderConstantF(c.index, regs.data(), count);
                break;
            }
            case Computed::VsInt:
            case Computed::PsInt: {
                // Numbers are cut to integers and filled up with zeros to whole registers of four,
                // which is what the call counts. The booleans below are counted one by one and
                // need no filling.
                std::vector<int> n(v.begin(), v.end());
                n.resize((n.size() + 3) / 4 * 4, 0);
                const UINT count = static_cast<UINT>(n.size() / 4);
                if (c.where == Computed::VsInt) sink_.SetVertexShaderConstantI(c.index, n.data(), count);
                else sink_.SetPixelShaderConstantI(c.index, n.data(), count);
                break;
            }
            case Computed::VsBool:
            case Computed::PsBool: {
                std::vector<BOOL> b;
                for (float f : v) b.push_back(f != 0.0f);
                const UINT count = static_cast<UINT>(b.size());
                if (c.where == Computed::VsBool) sink_.SetVertexShaderConstantB(c.index, b.data(), count);
                else sink_.SetPixelShaderConstantB(c.index, b.data(), count);
                break;
            }
            }
        }
        // Sent after the loop, when each light and the material hold all the members this pass
        // gives them.
        for (auto& [index, light] : lights) sink_.SetLight(index, &light);
        if (material_read) sink_.SetMaterial(&material);
    }

    // Where a shader value leads: a shader index, kNull, kFailed (the messages say why) or
    // kUnrunnable (a profile the device does not run: the pass is kept but is not valid).
    static constexpr int kNull = -1, kFailed = -2, kUnrunnable = -3;
    template <class Where>
    int shader_value(const hlsl::FxValue& given, bool vertex, const std::string& source, const char* file,
                     const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags, std::string* messages,
                     HRESULT* failure, const Where& where) {
        const hlsl::FxValue* value = &given;
        // VertexShader = (TransformVS) or <TransformVS>: a shader variable's value.
        if (value->kind == hlsl::FxValue::Word || value->kind == hlsl::FxValue::Reference) {
            // A plain shader variable already has its shader, so its index is handed on, kNull and
            // kUnrunnable included. An array needs an index and is dealt with in pass_state.
            if (Param* p = find_param(value->text.c_str());
                p && p->desc.Type == (vertex ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER) && p->desc.Elements == 0)
                return p->shader;
            // Otherwise the name may be one of the file's shader definitions. value then points at
            // that definition, and the tests below treat it as if it stood in the pass.
            auto var = program_->effect.shaders.find(value->text);
            if (var != program_->effect.shaders.end()) value = &var->second;
        }
        if (is_null(*value)) return kNull;
        if (value->kind == hlsl::FxValue::Asm) {
            // The assembler names its lines "memory(n)": they become the file's.
            auto at = [&](int n) {
                hlsl::Pos p = value->pos;
                if (n > 0) {
                    p.line += n - 1;
                    p.col = 1;
                }
                return where(p);
            };
            return assembled(value->text, vertex, at, messages, failure);
        }
        if (value->kind != hlsl::FxValue::Compile) {
            *messages += where(value->pos) + "error X3000: '" + (vertex ? "VertexShader" : "PixelShader") +
                         "': only 'compile <profile> <entry>()', asm, a shader variable or NULL is supported\n";
            return kFailed;
        }
        // The source is copied because bind_arguments may add a function to it, and the caller's
        // text has to serve the other shaders unchanged.
        std::string entry = value->text, entry_source = source;
        if (value->args != 0 && !bind_arguments(*value, &entry, &entry_source)) {
            *messages += where(value->pos) + "error X3000: '" + value->text +
                         "': these arguments cannot be bound to the entry's parameters\n";
            return kFailed;
        }
        // The kind is read from the profile's prefix, so a VertexShader state with a ps_ profile
        // is refused before anything is compiled.
        const bool vertex_profile = value->profile.rfind("vs_", 0) == 0;
        if (vertex_profile != vertex) {
            *messages += where(value->pos) + "error X3000: '" + value->profile + "' cannot compile a " +
                         (vertex ? "vertex" : "pixel") + " shader\n";
            return kFailed;
        }
        return shader(value->profile, entry, entry_source, file, defines, include, flags, messages, failure);
    }

    // Sorts one state of a pass into the list for its device call. The names are tried in a fixed
    // order, so the first table that knows a name decides. False ends the build.
    template <class Where>
    bool pass_state(Pass& pass, const hlsl::FxState& st, const std::string& source, const char* file,
                    const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags, std::string* messages,
                    HRESULT* failure, const Where& where) {
        const std::string name = lower(st.name);
        if (name == "vertexshader" || name == "pixelshader") {
            const bool vertex = name == "vertexshader";
            (vertex ? pass.sets_vs : pass.sets_ps) = true;
            // VertexShader = (Shaders[Index]) or <Shaders[Index]>.
            std::string array;
            std::shared_ptr<hlsl::Expr> index;
            const hlsl::FxValue& v = st.value;
            if (v.kind == hlsl::FxValue::Other && v.expr && v.expr->kind == hlsl::Ex::Index &&
                v.expr->args.size() == 2 && v.expr->args[0]->kind == hlsl::Ex::Ident) {
                array = v.expr->args[0]->op;
                // Shares ownership of the whole expression while pointing at the index inside it,
                // so the tree stays alive for as long as the pass holds the index.
                index = std::shared_ptr<hlsl::Expr>(v.expr, v.expr->args[1].get());
            } else if (v.kind == hlsl::FxValue::Other && v.expr && !v.text.empty()) {
                // In this form the array's name comes as text and the expression is the index by
                // itself.
                array = v.text;
                index = v.expr;
            }
            if (!array.empty()) {
                Param* p = find_param(array.c_str());
                // The index is evaluated once now, only to see that it can be; pick works out its
                // value each time the pass is begun.
                double probe;
                if (!p || p->desc.Type != (vertex ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER) ||
                    p->desc.Elements == 0 || !eval(*index, Kind::Dword, &probe)) {
                    *messages += where(v.pos) + "error X3000: '" + array +
                                 "[...]': the index must be an expression over parameters into an array of " +
                                 (vertex ? "vertex" : "pixel") + " shaders\n";
                    return false;
                }
                (vertex ? pass.vs_array : pass.ps_array) = p;
                (vertex ? pass.vs_index : pass.ps_index) = index;
                // One element the device cannot run rules out the pass, whichever element the
                // index would pick.
                for (Param* e : p->children) pass.runnable = pass.runnable && e->shader != kUnrunnable;
                return true;
            }
            if (v.kind == hlsl::FxValue::Word || v.kind == hlsl::FxValue::Reference)
                if (Param* p = find_param(v.text.c_str());
                    p && (p->desc.Type == D3DXPT_VERTEXSHADER || p->desc.Type == D3DXPT_PIXELSHADER))
                    pass.shader_params.push_back(p);
            int index_made =
                shader_value(v, vertex, source, file, defines, include, flags, messages, failure, where);
            if (index_made == kFailed) return false;
            // The build goes on. The pass is kept without a shader, so that its technique can
            // still be listed and described, and BeginPass refuses it.
            if (index_made == kUnrunnable) {
                pass.runnable = false;
                index_made = kNull;
            }
            (vertex ? pass.vs : pass.ps) = index_made;
            return true;
        }
        // Zero means that the name is no object state and the search goes on; 1 and -1 end it, as
        // success and as failure.
        if (int made = object_state(pass, st, name, messages, where); made != 0) return made > 0;
        if (name == "texture") {
            // Texture[1] = NULL: the stage is left without a texture.
            if (is_null(st.value)) {
                // The null parameter is kept in the list, so that apply clears the stage and save
                // knows that its texture has to be put back.
                pass.textures.push_back({static_cast<DWORD>(std::max(st.index, 0)), nullptr});
                return true;
            }
            Param* t = st.value.kind == hlsl::FxValue::Reference || st.value.kind == hlsl::FxValue::Word
                           ? find_param(st.value.text.c_str())
                           : nullptr;
            if (!t || !t->texture_type()) {
                *messages += where(st.value.pos) + "error X3000: 'Texture' must name a texture parameter\n";
                return false;
            }
            pass.textures.push_back({static_cast<DWORD>(std::max(st.index, 0)), t});
            return true;
        }
        if (name == "sampler") {
            Param* sampler = st.value.kind == hlsl::FxValue::Reference || st.value.kind == hlsl::FxValue::Word
                                 ? find_param(st.value.text.c_str())
                                 : nullptr;
            // Relies on the sampler types being consecutive, from D3DXPT_SAMPLER to
            // D3DXPT_SAMPLERCUBE, as texture_type does for textures.
            if (!sampler || sampler->desc.Type < D3DXPT_SAMPLER || sampler->desc.Type > D3DXPT_SAMPLERCUBE) {
                *messages += where(st.value.pos) + "error X3000: 'Sampler' must name a sampler parameter\n";
                return false;
            }
            pass.samplers.push_back({static_cast<DWORD>(std::max(st.index, 0)), sampler});
            return true;
        }
        DWORD value = 0;
        auto ts = stage_state_names().find(name);
        if (ts != stage_state_names().end()) {
            // Tried before state_value, so that a numeric parameter is followed each time the pass
            // is applied. For a constant it returns false and adds nothing to the pass.
            if (computed(pass, Computed::Stage, st, ts->second.state, ts->second.kind)) return true;
            if (!state_value(st.value, ts->second.kind, &value)) {
                *messages += where(st.value.pos) + "error X3000: invalid value for state '" + st.name + "'\n";
                return false;
            }
            pass.stage_states.push_back({static_cast<DWORD>(std::max(st.index, 0)), {ts->second.state, value}});
            return true;
        }
        auto rs = render_states().find(name);
        if (rs != render_states().end()) {
            if (computed(pass, Computed::Render, st, rs->second.state, rs->second.kind)) return true;
            if (!state_value(st.value, rs->second.kind, &value)) {
                *messages += where(st.value.pos) + "error X3000: invalid value for state '" + st.name + "'\n";
                return false;
            }
            pass.render_states.push_back({rs->second.state, value});
            return true;
        }
        auto ss = sampler_state_names().find(name);
        // Sampler states written straight into the pass, whose register is the index after the
        // name. Those of a sampler's own block are read in build.
        if (ss != sampler_state_names().end()) {
            if (computed(pass, Computed::Sampler, st, ss->second.state, ss->second.kind)) return true;
            if (!state_value(st.value, ss->second.kind, &value)) {
                *messages += where(st.value.pos) + "error X3000: invalid value for state '" + st.name + "'\n";
                return false;
            }
            pass.sampler_states.push_back({static_cast<DWORD>(std::max(st.index, 0)), {ss->second.state, value}});
            return true;
        }
        *messages += where(st.pos) + "error X3000: '" + st.name + "': unknown or unsupported effect state\n";
        return false;
    }

    // The elements of an array (each named as the array) and the members of a struct, each
    // with the place of its value in the top-level parameter's.
    void add_children(Param* p, const hlsl::Type& type, bool row_major, Param* owner, size_t offset) {
        if (type.base == hlsl::Type::Array) {
            // Counted in floats: in an array of structs of five floats each, element 1 starts at
            // offset + 5 and element 2 at offset + 10.
            const size_t size = static_cast<size_t>(type.elem->size());
            for (int e = 0; e < type.length; ++e) {
                auto child = std::make_unique<Param>();
                child->name = p->name;
                child->owner = owner;
                child->offset = offset + e * size;
                describe(*type.elem, row_major, &child->desc);
                Param* raw = keep(std::move(child));
                p->children.push_back(raw);
                // The same owner goes all the way down, so that however deep a node lies, its
                // offset is from the start of the top-level value. A scalar or vector type ends
                // the recursion.
                add_children(raw, *type.elem, row_major, owner, raw->offset);
            }
        } else if (type.base == hlsl::Type::Struct && type.st) {
            for (size_t m = 0; m < type.st->members.size(); ++m) {
                const hlsl::Member& member = type.st->members[m];
                auto child = std::make_unique<Param>();
                child->name = member.name;
                child->semantic = member.semantic;
                child->owner = owner;
                child->offset = offset + static_cast<size_t>(type.st->offset(static_cast<int>(m)));
                // What is written on the member decides; a member without a word of its own
                // follows the struct around it.
                const bool rows = member.row_major || (row_major && !member.column_major);
                describe(member.type, rows, &child->desc);
                Param* raw = keep(std::move(child));
                p->children.push_back(raw);
                add_children(raw, member.type, rows, owner, raw->offset);
            }
        }
    }

    // `compile vs_2_0 VS(true, 2)`: the arguments are the entry's uniform parameters, in order.
    // The entry compiled is a function added after the source that calls it with them and
    // passes its other parameters through; false when they cannot be written so.
    bool bind_arguments(const hlsl::FxValue& v, std::string* entry, std::string* source) {
        auto uniforms = [](const hlsl::Function& fn) {
            size_t n = 0;
            for (const hlsl::Var* p : fn.params) n += p->is_uniform ? 1 : 0;
            return n;
        };
        const hlsl::Function* f = nullptr;
        for (const auto& fn : program_->functions)
            if (fn->name == v.text && fn->body && uniforms(*fn) >= v.arg_texts.size()) {
                if (f) return false;  // overloads: which one the arguments pick is the checker's to say
                f = fn.get();
            }
        if (!f) return false;
        auto declare = [](const hlsl::Type& t, const std::string& name) {
            const hlsl::Type& leaf = t.base == hlsl::Type::Array ? *t.elem : t;
            // An array of arrays cannot be written by this function; the empty string makes the
            // binding fail, and the caller reports it.
            if (leaf.base == hlsl::Type::Array) return std::string();
            std::string type = leaf.base == hlsl::Type::Struct ? leaf.st->name : leaf.name();
            std::string out = type + " " + name;
            if (t.base == hlsl::Type::Array) out += "[" + std::to_string(t.length) + "]";
            return out;
        };
        std::string given = v.text + "(";
        for (size_t k = 0; k < v.arg_texts.size(); ++k) given += (k ? ", " : "") + v.arg_texts[k];
        given += ")";
        auto done = bound_.find(given);
        if (done != bound_.end()) {
            *entry = done->second;
            return true;
        }
        const std::string name = "orv_fx_entry_" + std::to_string(bound_.size() + 1);
        std::string params, call = v.text + "(";
        size_t next_argument = 0;
        // For VS(float4 p : POSITION, uniform bool fog) and the argument true, the text added is
        // "float4 orv_fx_entry_1(in float4 p : POSITION) { return VS(p, (true)); }", with the
        // entry's own return semantic after the parameters when it has one.
        for (size_t k = 0; k < f->params.size(); ++k) {
            const hlsl::Var* p = f->params[k];
            call += k ? ", " : "";
            if (p->is_uniform && next_argument < v.arg_texts.size()) {
                // The brackets keep an argument that is an expression in one piece inside the new
                // call.
                call += "(" + v.arg_texts[next_argument++] + ")";
                continue;
            }
            std::string d = declare(p->type, p->name);
            if (d.empty()) return false;
            const char* qualifier = p->is_uniform ? "uniform " : p->in && p->out ? "inout " : p->out ? "out " : "in ";
            params += (params.empty() ? "" : ", ") + std::string(qualifier) + d;
            if (!p->semantic.empty()) params += " : " + p->semantic;
            call += p->name;
        }
        call += ")";
        const bool none = f->ret.base == hlsl::Type::Void;
        std::string ret = "void";
        if (!none) {
            ret = declare(f->ret, "");
            if (ret.empty()) return false;
            ret.pop_back();  // the space before the empty name
        }
        *source += "\n" + ret + " " + name + "(" + params + ")" + (f->semantic.empty() ? "" : " : " + f->semantic) +
                   " { " + (none ? "" : "return ") + call + "; }\n";
        *entry = name;
        bound_[given] = name;
        return true;
    }

    // The shader of one entry and profile, compiled once however many passes use it.
    int shader(const std::string& profile, const std::string& entry, const std::string& source, const char* file,
               const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags, std::string* messages, HRESULT* failure) {
        // Arguments count as part of the key, because bind_arguments gives each different call an
        // entry name of its own.
        for (size_t k = 0; k < shaders_.size(); ++k)
            if (shaders_[k]->profile == profile && shaders_[k]->entry == entry) return static_cast<int>(k);
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        // These two flags are about the effect object, not the shader, so they are taken out
        // before the compiler sees the rest.
        const DWORD compile_flags = flags & ~static_cast<DWORD>(D3DXFX_NOT_CLONEABLE | D3DXFX_LARGEADDRESSAWARE);
        HRESULT hr;
        auto compile = [&](const char* target) {
            journal::Quiet quiet;
            hr = compile_shader(source, file ? file : "memory", defines, include, entry.c_str(), target,
                                compile_flags, &code, &errors, file);
        };
        compile(profile.c_str());
        std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        errors = nullptr;
        // Old files' vs_1_1 vertex shaders, which D3DX compiles and every shader model 2 device
        // runs, run here as vs_2_0: the same program with the newer version's registers.
        if (FAILED(hr) && profile == "vs_1_1" && text.find("X3504") != std::string::npos) {
            // The errors of the first try are dropped, and the text is replaced by that of the
            // second. The shader is still kept under vs_1_1, the profile the file names, so the
            // next pass to use it finds it.
            compile("vs_2_0");
            text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
            if (errors) errors->Release();
        }
        // Profiles D3DX compiles for devices above shader model 2: the technique that uses one is
        // made, and is not valid on this device.
        static const std::set<std::string> beyond = {"vs_3_0", "ps_3_0", "vs_3_sw", "ps_3_sw", "vs_2_sw",
                                                     "ps_2_sw", "vs_2_a", "ps_2_a", "ps_2_b"};
        // X3504 in the text marks a refusal of the profile itself. Any other error in such a
        // shader goes on to fail the build. Returning here leaves the messages without the
        // compiler's text.
        if (FAILED(hr) && beyond.count(profile) && text.find("X3504") != std::string::npos) return kUnrunnable;
        *messages += text;
        if (FAILED(hr)) {
            *failure = hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : D3DXERR_INVALIDDATA;
            return kFailed;
        }
        const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        // The tokens are copied before the buffer that holds them is released. The size is in
        // bytes, four to a token.
        std::vector<DWORD> words(tokens, tokens + code->GetBufferSize() / 4);
        code->Release();
        return adopt(std::move(words), profile, entry, true, failure);
    }

    // An asm { } block assembled: its first instruction says which kind of shader it is.
    template <class At>
    int assembled(const std::string& text, bool vertex, const At& at, std::string* messages, HRESULT* failure) {
        const std::string where = at(0);
        for (size_t k = 0; k < shaders_.size(); ++k)
            if (shaders_[k]->profile == "asm" && shaders_[k]->entry == text) return static_cast<int>(k);
        size_t first = text.find_first_not_of(" \t\n");
        // An assembler shader opens with its version, vs_ or ps_, so the first letter that is not
        // blank tells the kind. Anything that does not begin with v counts as pixel shader code.
        const bool vertex_code = first != std::string::npos && (text[first] == 'v' || text[first] == 'V');
        if (vertex_code != vertex) {
            *messages += where + "error X3000: the asm block does not hold a " + (vertex ? "vertex" : "pixel") +
                         " shader\n";
            return kFailed;
        }
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr;
        {
            journal::Quiet quiet;
            hr = D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code,
                                    &errors);
        }
        if (errors) {
            std::string text_of = static_cast<const char*>(errors->GetBufferPointer());
            errors->Release();
            // Rewrites the messages line by line: "memory(3): text" becomes the effect file's own
            // position and the text, while other lines get the block's position in front. Empty
            // lines are dropped.
            for (size_t start = 0; start < text_of.size();) {
                size_t end = text_of.find('\n', start);
                if (end == std::string::npos) end = text_of.size();
                std::string line = text_of.substr(start, end - start);
                int n = 0;
                char rest = 0;
                // Both the number and the bracket straight after it must be read, so a line that
                // only begins like a position keeps its text whole.
                if (line.rfind("memory(", 0) == 0 && std::sscanf(line.c_str(), "memory(%d%c", &n, &rest) == 2 &&
                    rest == ')') {
                    const size_t colon = line.find("): ");
                    line = at(n) + (colon == std::string::npos ? line : line.substr(colon + 3));
                } else if (!line.empty()) {
                    line = where + line;
                }
                if (!line.empty()) *messages += line + "\n";
                start = end + 1;
            }
        }
        if (FAILED(hr)) {
            *failure = hr == E_OUTOFMEMORY ? E_OUTOFMEMORY : D3DXERR_INVALIDDATA;
            return kFailed;
        }
        const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        std::vector<DWORD> words(tokens, tokens + code->GetBufferSize() / 4);
        code->Release();
        // Without a constant table no parameter is matched to the shader by name; values reach it
        // through pass states such as VertexShaderConstant.
        return adopt(std::move(words), "asm", text, false, failure);
    }

    // A shader's code made on the device; with its table, the parameters it reads.
    int adopt(std::vector<DWORD> words, const std::string& profile, const std::string& entry, bool table,
              HRESULT* failure) {
        auto s = std::make_unique<Shader>();
        s->profile = profile;
        s->entry = entry;
        s->code = std::move(words);
        // The high word of the first token is 0xFFFE for a vertex shader and 0xFFFF for a pixel
        // shader. Reading it here works for asm blocks too, whose profile says nothing about the
        // kind.
        const bool vertex = (s->code.empty() ? 0 : s->code[0] >> 16) == 0xfffe;
        HRESULT hr = vertex ? device_->CreateVertexShader(s->code.data(), &s->vs)
                            : device_->CreatePixelShader(s->code.data(), &s->ps);
        if (FAILED(hr)) {
            *failure = hr;
            return kFailed;
        }
        if (!table) {
            shaders_.push_back(std::move(s));
            return static_cast<int>(shaders_.size() - 1);
        }
        {
            journal::Quiet quiet;
            if (FAILED(new_constant_table(s->code.data(), &s->table))) {
                *failure = D3DXERR_INVALIDDATA;
                // Kept in the list although the build fails, because Shader has no destructor:
                // ~Effect releases the device object by walking shaders_.
                shaders_.push_back(std::move(s));
                return kFailed;
            }
            D3DXCONSTANTTABLE_DESC td;
            s->table->GetDesc(&td);
            for (UINT k = 0; k < td.Constants; ++k) {
                D3DXHANDLE c = s->table->GetConstant(nullptr, k);
                D3DXCONSTANT_DESC cd;
                UINT one = 1;
                if (!c || FAILED(s->table->GetConstantDesc(c, &cd, &one))) continue;
                // Matched with the top-level parameters by name. A constant without one, such as a
                // skipped global, is not listed and so is not sent by the effect.
                Param* p = find_param(cd.Name);
                if (!p) continue;
                // A sampler is remembered by its register, where its texture and states go;
                // everything else is sent through the table by handle.
                if (cd.RegisterSet == D3DXRS_SAMPLER) s->samplers.push_back({p, cd.RegisterIndex});
                else if (p->numeric() || p->desc.Class == D3DXPC_STRUCT) s->constants.push_back({p, c});
            }
        }
        shaders_.push_back(std::move(s));
        return static_cast<int>(shaders_.size() - 1);
    }

    // ---- state ------------------------------------------------------------------------

    // The shader a pass sets from an array, by its index's value now; kFailed when the index is
    // outside the array. Without an array, the pass's own.
    int pick(const Pass& pass, bool vertex) {
        Param* array = vertex ? pass.vs_array : pass.ps_array;
        if (!array) return vertex ? pass.vs : pass.ps;
        double index = 0;
        eval(*(vertex ? pass.vs_index : pass.ps_index), Kind::Dword, &index);
        // With three elements, indices from 0 up to but not including 3 are in range, and 1.5
        // picks element 1. BeginPass calls pick first to catch kFailed.
        if (index < 0 || index >= static_cast<double>(array->children.size())) return kFailed;
        const int s = array->children[static_cast<size_t>(index)]->shader;
        // An element the device cannot run is given as no shader. BeginPass has refused such a
        // pass already; GetPassDesc still gets an answer.
        return s == kUnrunnable ? kNull : s;
    }

    // Every shader a pass may set.
    std::vector<int> shaders_of(const Pass& pass) const {
        // The same shader may be listed twice. The callers only test the entries or collect
        // registers from them, so that does not matter.
        std::vector<int> out;
        for (int s : {pass.vs, pass.ps})
            if (s >= 0) out.push_back(s);
        for (Param* array : {pass.vs_array, pass.ps_array})
            if (array)
                for (Param* e : array->children)
                    if (e->shader >= 0) out.push_back(e->shader);
        return out;
    }

    // Sets what the pass names: its shaders, render states, textures and sampler states.
    void apply(const Pass& pass) {
        // Remembered for upload, which sends constants to these two only. A kind the pass does not
        // set stays kNull, so nothing is sent to a shader the effect did not choose.
        vs_now_ = pass.sets_vs ? pick(pass, true) : kNull;
        ps_now_ = pass.sets_ps ? pick(pass, false) : kNull;
        if (pass.sets_vs) sink_.SetVertexShader(vs_now_ >= 0 ? shaders_[vs_now_]->vs : nullptr);
        if (pass.sets_ps) sink_.SetPixelShader(ps_now_ >= 0 ? shaders_[ps_now_]->ps : nullptr);
        for (auto& [state, value] : pass.render_states) sink_.SetRenderState(state, value);
        for (auto& [stage, param] : pass.textures) sink_.SetTexture(stage, param ? param->texture : nullptr);
        for (auto& [stage, sv] : pass.sampler_states) sink_.SetSamplerState(stage, sv.first, sv.second);
        for (auto& [stage, sv] : pass.stage_states) sink_.SetTextureStageState(stage, sv.first, sv.second);
        // Here the pass itself names the stage. For samplers that a shader reads, upload does the
        // same work with the register from the constant table.
        for (auto& [stage, sampler] : pass.samplers) {
            auto it = sampler_states_.find(sampler);
            if (it == sampler_states_.end()) continue;
            if (it->second.texture) sink_.SetTexture(stage, it->second.texture->texture);
            set_sampler(stage, it->second);
        }
        // Comes last, so a computed state wins over a constant one that sets the same thing,
        // whichever stands later in the file.
        apply_computed(pass);
    }

    // A sampler's states at a register: those the file gives, then those from the parameters.
    void set_sampler(DWORD reg, const SamplerStates& s) {
        for (auto& [state, value] : s.states) sink_.SetSamplerState(reg, state, value);
        for (const Computed& c : s.computed)
            sink_.SetSamplerState(reg, static_cast<D3DSAMPLERSTATETYPE>(c.state), dword_of(c.kind, values_of(c)));
    }

    // Sends the parameters to every shader of the current pass: all of them, or those set since.
    void upload(bool all) {
        for (int s : {vs_now_, ps_now_}) {
            if (s < 0) continue;
            Shader& sh = *shaders_[s];
            // Each constant gets the whole top-level value, even when one element has changed. The
            // table is given sink_ in the device's place, so constants also go through the state
            // manager when there is one.
            for (auto& [p, h] : sh.constants)
                if (all || p->dirty)
                    sh.table->SetFloatArray(&sink_, h, p->value.data(), static_cast<UINT>(p->value.size()));
            for (auto& [p, reg] : sh.samplers) {
                auto it = sampler_states_.find(p);
                if (it == sampler_states_.end()) continue;
                // It is the texture parameter's flag that counts here: SetTexture is called on
                // that parameter and does not mark the sampler.
                if (it->second.texture && (all || it->second.texture->dirty))
                    sink_.SetTexture(reg, it->second.texture->texture);
                if (all)
                    set_sampler(reg, it->second);
            }
        }
        // Needed for commits only, since apply has just set these textures when all is true.
        for (auto& [stage, param] : pass_->textures)
            if (!all && param && param->dirty) sink_.SetTexture(stage, param->texture);
        // Clears the flag even of parameters that no current shader reads. Nothing is lost by
        // that, because the next BeginPass sends everything.
        for (Param* p : params_) p->dirty = false;
    }

    // What the technique's passes set, saved from the device before the first and put back by End.
    struct Saved {
        // Tells a saved null shader from one that was not saved. For the maps below, a key being
        // present says the same.
        bool vs = false, ps = false;
        IDirect3DVertexShader9* vertex_shader = nullptr;
        IDirect3DPixelShader9* pixel_shader = nullptr;
        std::map<D3DRENDERSTATETYPE, DWORD> render_states;
        std::map<std::pair<DWORD, D3DSAMPLERSTATETYPE>, DWORD> sampler_states;
        // Each texture carries the reference that GetTexture added; restore releases it.
        std::map<DWORD, IDirect3DBaseTexture9*> textures;
        std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stage_states;
        std::map<D3DTRANSFORMSTATETYPE, D3DMATRIX> transforms;
        std::map<DWORD, D3DLIGHT9> lights;  // those the device had
        std::map<DWORD, BOOL> light_enables;
        bool material = false;
        D3DMATERIAL9 material_value{};
    };

    void save() {
        // Starts empty, so that with D3DXFX_DONOTSAVESTATE restore finds nothing to put back.
        saved_ = Saved{};
        if (begin_flags_ & D3DXFX_DONOTSAVESTATE) return;
        const bool shaders = !(begin_flags_ & D3DXFX_DONOTSAVESHADERSTATE);
        const bool samplers = !(begin_flags_ & D3DXFX_DONOTSAVESAMPLERSTATE);
        // Covers each pass of the technique, because End restores once for them all. The first
        // read of a state stands, and later passes naming it find it saved.
        for (Pass* pass : technique_->passes) {
            if (shaders && pass->sets_vs && !saved_.vs) {
                saved_.vs = true;
                device_->GetVertexShader(&saved_.vertex_shader);
            }
            if (shaders && pass->sets_ps && !saved_.ps) {
                saved_.ps = true;
                device_->GetPixelShader(&saved_.pixel_shader);
            }
            for (auto& [state, value] : pass->render_states)
                if (!saved_.render_states.count(state)) device_->GetRenderState(state, &saved_.render_states[state]);
            // Sampler states and textures come from several places, so they are collected first
            // and read from the device together at the end of the turn.
            std::vector<std::pair<DWORD, D3DSAMPLERSTATETYPE>> sampler_list;
            std::vector<DWORD> texture_list;
            for (auto& [stage, sv] : pass->sampler_states) sampler_list.push_back({stage, sv.first});
            for (auto& [stage, param] : pass->textures) texture_list.push_back(stage);
            for (auto& [stage, sv] : pass->stage_states)
                if (!saved_.stage_states.count({stage, sv.first}))
                    device_->GetTextureStageState(stage, sv.first, &saved_.stage_states[{stage, sv.first}]);
            for (const Computed& c : pass->computed) {
                switch (c.where) {
                case Computed::Render: {
                    auto state = static_cast<D3DRENDERSTATETYPE>(c.state);
                    if (!saved_.render_states.count(state)) device_->GetRenderState(state, &saved_.render_states[state]);
                    break;
                }
                case Computed::Sampler:
                    sampler_list.push_back({c.index, static_cast<D3DSAMPLERSTATETYPE>(c.state)});
                    break;
                case Computed::Stage: {
                    std::pair<DWORD, D3DTEXTURESTAGESTATETYPE> key{c.index, static_cast<D3DTEXTURESTAGESTATETYPE>(c.state)};
                    if (!saved_.stage_states.count(key))
                        device_->GetTextureStageState(key.first, key.second, &saved_.stage_states[key]);
                    break;
                }
                case Computed::Transform: {
                    auto state = static_cast<D3DTRANSFORMSTATETYPE>(c.state);
                    if (!saved_.transforms.count(state)) device_->GetTransform(state, &saved_.transforms[state]);
                    break;
                }
                case Computed::Light:
                    // A light the device does not have is not recorded, so restore has no value
                    // for it and leaves it alone.
                    if (D3DLIGHT9 l; !saved_.lights.count(c.index) && SUCCEEDED(device_->GetLight(c.index, &l)))
                        saved_.lights[c.index] = l;
                    break;
                case Computed::LightEnable:
                    if (BOOL on = FALSE; !saved_.light_enables.count(c.index)) {
                        device_->GetLightEnable(c.index, &on);
                        saved_.light_enables[c.index] = on;
                    }
                    break;
                case Computed::Material:
                    if (!saved_.material) device_->GetMaterial(&saved_.material_value);
                    saved_.material = true;
                    break;
                default:  // shader constants belong to the shaders, which set theirs at every pass
                    break;
                }
            }
            // Samplers the pass binds and those its shaders read both set state at a register, so
            // they are handled as one list. Each element of a shader array is included, as the
            // index may change between Begin and BeginPass.
            std::vector<std::pair<DWORD, Param*>> bound = pass->samplers;
            for (int s : shaders_of(*pass))
                for (auto& [p, reg] : shaders_[s]->samplers) bound.push_back({reg, p});
            for (auto& [reg, p] : bound) {
                auto it = sampler_states_.find(p);
                if (it == sampler_states_.end()) continue;
                if (it->second.texture) texture_list.push_back(reg);
                for (auto& sv : it->second.states) sampler_list.push_back({reg, sv.first});
                for (auto& c : it->second.computed)
                    sampler_list.push_back({reg, static_cast<D3DSAMPLERSTATETYPE>(c.state)});
            }
            // D3DXFX_DONOTSAVESAMPLERSTATE leaves out the textures as well as the sampler states.
            if (!samplers) continue;
            for (auto& key : sampler_list)
                if (!saved_.sampler_states.count(key))
                    device_->GetSamplerState(key.first, key.second, &saved_.sampler_states[key]);
            for (DWORD stage : texture_list)
                if (!saved_.textures.count(stage)) device_->GetTexture(stage, &saved_.textures[stage]);
        }
    }

    void restore() {
        // Goes through sink_, as the passes did, so a state manager sees the old values being put
        // back too.
        if (saved_.vs) sink_.SetVertexShader(saved_.vertex_shader);
        if (saved_.ps) sink_.SetPixelShader(saved_.pixel_shader);
        // The Get calls in save added a reference to each shader. It is dropped only after the
        // shader has been set again, since it may have been the last one keeping it alive.
        if (saved_.vertex_shader) saved_.vertex_shader->Release();
        if (saved_.pixel_shader) saved_.pixel_shader->Release();
        for (auto& [state, value] : saved_.render_states) sink_.SetRenderState(state, value);
        for (auto& [key, value] : saved_.sampler_states) sink_.SetSamplerState(key.first, key.second, value);
        for (auto& [key, value] : saved_.stage_states) sink_.SetTextureStageState(key.first, key.second, value);
        for (auto& [stage, texture] : saved_.textures) {
            sink_.SetTexture(stage, texture);
            if (texture) texture->Release();
        }
        for (auto& [state, m] : saved_.transforms) sink_.SetTransform(state, &m);
        for (auto& [index, light] : saved_.lights) sink_.SetLight(index, &light);
        for (auto& [index, on] : saved_.light_enables) sink_.LightEnable(index, on);
        if (saved_.material) sink_.SetMaterial(&saved_.material_value);
        // Clears the released pointers, so that no later call can find them here.
        saved_ = Saved{};
    }

    // ---- parameters -------------------------------------------------------------------

    HRESULT set_texture(Param* p, IDirect3DBaseTexture9* t) {
        journal::Quiet quiet;
        // The new texture is counted before the old one is released; when both are the same, the
        // other order could destroy it.
        if (t) t->AddRef();
        if (p->texture) p->texture->Release();
        p->texture = t;
        touched(p);
        return D3D_OK;
    }

    HRESULT set_floats(D3DXHANDLE h, const float* v, UINT count) {
        Param* p = find_param(h);
        if (!p || (!p->numeric() && p->desc.Class != D3DXPC_STRUCT)) return D3DERR_INVALIDCALL;
        // Surplus numbers are ignored, and with fewer than the parameter has, the others keep
        // their values.
        const size_t n = std::min<size_t>(count, p->count());
        for (size_t k = 0; k < n; ++k) p->at()[k] = convert(*p, v[k]);
        touched(p);
        return D3D_OK;
    }

    HRESULT get_floats(D3DXHANDLE h, float* v, UINT count) {
        // Uses any_param so that annotations can be read. Entries of v past the parameter's own
        // count are left as they were.
        Param* p = any_param(h);
        if (!p || (!p->numeric() && p->desc.Class != D3DXPC_STRUCT)) return D3DERR_INVALIDCALL;
        const size_t n = std::min<size_t>(count, p->count());
        std::copy_n(p->at(), n, v);
        return D3D_OK;
    }

    // Each element of the parameter takes the first components of one vector.
    HRESULT set_vectors(D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) {
        Param* p = find_param(h);
        if (!p || !p->numeric()) return D3DERR_INVALIDCALL;
        const UINT per = p->desc.Rows * p->desc.Columns;
        const UINT elements = std::max<UINT>(p->desc.Elements, 1);
        // For a float3 array, element e takes x, y and z of v[e] and stores them from 3 * e. A
        // matrix element takes only its first four numbers.
        const UINT take = std::min(per, 4u);
        for (UINT e = 0; e < std::min(count, elements); ++e)
            for (UINT k = 0; k < take; ++k) p->at()[e * per + k] = convert(*p, (&v[e].x)[k]);
        touched(p);
        return D3D_OK;
    }

    // Each element of the parameter takes the top-left rows and columns of one matrix.
    // The twelve matrix methods differ only in how the matrices come (one, an array, an array of
    // pointers), in their direction and in transposing; each is journalled under its own name,
    // a single matrix being set with its values.
    static HRESULT move_matrices(Effect* e, D3DXHANDLE h, const D3DXMATRIX* const* m, UINT count, bool transpose) {
        return e->set_matrices(h, m, count, transpose);
    }
    // The two overloads differ in whether the matrices are const, and that decides the direction:
    // const ones are read into the parameter, the others are written from it.
    static HRESULT move_matrices(Effect* e, D3DXHANDLE h, D3DXMATRIX* const* m, UINT count, bool transpose) {
        return e->get_matrices(h, m, count, transpose);
    }
    template <typename M>
    HRESULT matrix_call(const char* name, D3DXHANDLE h, M* m, bool transpose) {
        journal::Call call(name);
        call.obj(this).str(name_of(h));
        // M is const only in the setters, so a matrix coming in is logged while a getter's output,
        // which may not be filled in yet, is not read.
        if (m && std::is_const_v<M>) call.floats(&m->_11, 16);
        if (HRESULT f; journal::inject(name, &f)) return call.ret(f);
        if (!m) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(move_matrices(this, h, &m, 1, transpose));
    }
    template <typename M>
    HRESULT pointers_call(const char* name, D3DXHANDLE h, M** m, UINT count, bool transpose) {
        journal::Call call(name);
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject(name, &f)) return call.ret(f);
        if (!m) return call.ret(D3DERR_INVALIDCALL);
        return call.ret(move_matrices(this, h, m, count, transpose));
    }
    template <typename M>
    HRESULT matrices_call(const char* name, D3DXHANDLE h, M* m, UINT count, bool transpose) {
        journal::Call call(name);
        call.obj(this).str(name_of(h)).arg(count);
        if (HRESULT f; journal::inject(name, &f)) return call.ret(f);
        if (!m) return call.ret(D3DERR_INVALIDCALL);
        // A list of pointers into the caller's array lets single matrices, arrays and pointer
        // arrays share the same two functions below.
        std::vector<M*> list(count);
        for (UINT k = 0; k < count; ++k) list[k] = m + k;
        return call.ret(move_matrices(this, h, list.data(), count, transpose));
    }
    HRESULT set_matrices(D3DXHANDLE h, const D3DXMATRIX* const* m, UINT count, bool transpose) {
        Param* p = find_param(h);
        if (!p || !p->numeric()) return D3DERR_INVALIDCALL;
        const UINT rows = p->desc.Rows, cols = p->desc.Columns, per = rows * cols;
        const UINT elements = std::max<UINT>(p->desc.Elements, 1);
        for (UINT e = 0; e < std::min(count, elements); ++e) {
            if (!m[e]) return D3DERR_INVALIDCALL;
            // Row r, column c of element e lies at e * per + r * cols + c for both matrix classes.
            // In a float4x3 array, element 1, row 2, column 0 is at 12 + 6 + 0 = 18. transpose
            // only swaps the place read in the source.
            for (UINT r = 0; r < rows && r < 4; ++r)
                for (UINT c = 0; c < cols && c < 4; ++c)
                    p->at()[e * per + r * cols + c] = convert(*p, transpose ? m[e]->m[c][r] : m[e]->m[r][c]);
        }
        touched(p);
        return D3D_OK;
    }

    // Each of count vectors takes the first components of one element of the parameter.
    HRESULT get_vectors(D3DXHANDLE h, D3DXVECTOR4* v, UINT count) {
        Param* p = any_param(h);
        if (!p || !p->numeric()) return D3DERR_INVALIDCALL;
        const UINT per = p->desc.Rows * p->desc.Columns;
        const UINT elements = std::max<UINT>(p->desc.Elements, 1);
        for (UINT e = 0; e < std::min(count, elements); ++e) {
            // Zeroed for each element, so components the parameter does not have come out as 0.
            float out[4] = {0, 0, 0, 0};
            for (UINT k = 0; k < std::min(per, 4u); ++k) out[k] = p->at()[e * per + k];
            std::memcpy(&v[e].x, out, sizeof out);
        }
        return D3D_OK;
    }

    // Each of count matrices takes one element of a matrix parameter, zero outside its size.
    HRESULT get_matrices(D3DXHANDLE h, D3DXMATRIX* const* m, UINT count, bool transpose) {
        Param* p = any_param(h);
        // Stricter than set_matrices: reading needs a parameter declared as a matrix, while
        // setting also takes vectors and scalars.
        if (!p || !p->numeric() || (p->desc.Class != D3DXPC_MATRIX_ROWS && p->desc.Class != D3DXPC_MATRIX_COLUMNS))
            return D3DERR_INVALIDCALL;
        const UINT rows = p->desc.Rows, cols = p->desc.Columns, per = rows * cols;
        const UINT elements = std::max<UINT>(p->desc.Elements, 1);
        for (UINT e = 0; e < std::min(count, elements); ++e) {
            if (!m[e]) return D3DERR_INVALIDCALL;
            // Starts as zeros and not as the identity, so a float3x3 comes out with a last row and
            // column of 0.
            float out[4][4] = {};
            for (UINT r = 0; r < rows; ++r)
                for (UINT c = 0; c < cols; ++c)
                    (transpose ? out[c][r] : out[r][c]) = p->at()[e * per + r * cols + c];
            std::memcpy(&m[e]->_11, out, sizeof out);
        }
        return D3D_OK;
    }

    // A parameter's value changed: its shaders take it at the next commit, and a block being
    // recorded keeps it.
    void touched(Param* p) {
        p->touch();
        // A parameter is listed once however often it is set, because EndParameterBlock reads its
        // value only at the end.
        if (recording_ && std::find(recorded_.begin(), recorded_.end(), p) == recorded_.end()) recorded_.push_back(p);
        // The pool shares whole top-level values, so a change to an element or member publishes
        // its owner.
        Param* top = p->owner ? p->owner : p;
        if (top->shared && pool_) {
            publish(pool_, top);
            // The others take the value through receive, which sets it and its dirty flag but does
            // not call touched, so the change is not passed round again.
            for (Effect* other : pool_->members)
                if (other != this) other->receive_named(top->name, pool_->values[top->name]);
        }
    }

    // The pool's value of a shared parameter becomes p's.
    static void publish(Pool* pool, Param* p) {
        Pool::Value& v = pool->values[p->name];
        v.floats = p->value;
        v.text = p->text;
        // With the same texture on both sides the counts are left alone. Otherwise the pool takes
        // its reference before it drops the old one.
        if (v.texture != p->texture) {
            journal::Quiet quiet;
            if (p->texture) p->texture->AddRef();
            if (v.texture) v.texture->Release();
            v.texture = p->texture;
        }
    }
    // The name alone is not enough: only a parameter declared shared in this effect takes the
    // pool's value.
    void receive_named(const std::string& name, const Pool::Value& v) {
        for (Param* p : params_)
            if (p->shared && p->name == name) receive(p, v);
    }
    void receive(Param* p, const Pool::Value& v) {
        // join has already refused a parameter whose size differs. A list of another length is not
        // copied, so that at() and count() stay inside the value.
        if (v.floats.size() == p->value.size()) p->value = v.floats;
        p->text = v.text;
        if (p->texture != v.texture) {
            journal::Quiet quiet;
            if (v.texture) v.texture->AddRef();
            if (p->texture) p->texture->Release();
            p->texture = v.texture;
        }
        p->dirty = true;
    }

    Block* find_block(D3DXHANDLE h) {
        // Compares addresses and does not follow h, so a handle that is unknown or already deleted
        // simply gives null.
        for (auto& b : blocks_)
            if (reinterpret_cast<D3DXHANDLE>(b.get()) == h) return b.get();
        return nullptr;
    }

    static float convert(const Param& p, float v) {
        // A BOOL is kept as exactly 0 or 1 and an INT without its fraction, towards zero: -2.7
        // becomes -2. Floats, and a struct's numbers, pass unchanged.
        if (p.desc.Type == D3DXPT_BOOL) return v != 0.0f ? 1.0f : 0.0f;
        if (p.desc.Type == D3DXPT_INT) return static_cast<float>(static_cast<INT>(v));
        return v;
    }

    // ---- handles ----------------------------------------------------------------------

    template <class T>
    D3DXHANDLE handle(T* node) {
        return node ? reinterpret_cast<D3DXHANDLE>(node) : nullptr;
    }

    // Each Param goes through here: owned_ keeps it alive, and nodes_ makes its address a valid
    // handle. CloneEffect relies on the order in which nodes arrive.
    Param* keep(std::unique_ptr<Param> p) {
        Param* raw = p.get();
        owned_.push_back(std::move(p));
        nodes_.insert(raw);
        return raw;
    }

    // Gives the journal a readable name. An address that is no technique, pass or parameter is
    // taken to be a name already and returned as it is, so it must point to text.
    const char* name_of(D3DXHANDLE h) const {
        if (!h) return nullptr;
        for (auto& t : techniques_)
            if (reinterpret_cast<const void*>(t.get()) == h) return t->name.c_str();
        for (auto& p : passes_)
            if (reinterpret_cast<const void*>(p.get()) == h) return p->name.c_str();
        if (nodes_.count(reinterpret_cast<const Param*>(h))) return reinterpret_cast<const Param*>(h)->name.c_str();
        return h;
    }

    // A parameter (an element or member too) by handle, or a top-level one by name.
    Param* find_param(D3DXHANDLE h) {
        if (!h) return nullptr;
        // Looks the address up without following it, so that a name, which is also just a pointer,
        // is not read as a Param.
        if (auto it = nodes_.find(reinterpret_cast<const Param*>(h)); it != nodes_.end()) {
            Param* p = const_cast<Param*>(*it);
            // An annotation's handle is recognised and refused, which keeps the setters from
            // changing one.
            return p->desc.Flags & D3DX_PARAMETER_ANNOTATION ? nullptr : p;
        }
        // The handle of a technique or a pass is not text, so it must not reach by_path, which
        // would read it character by character.
        if (is_node(h)) return nullptr;
        return by_path(nullptr, h);
    }

    // A parameter by a path from a parent (NULL: the top level): a name, then any of
    // `.member` and `[index]`, as in "Lights[1].Color".
    Param* by_path(Param* parent, const char* path) {
        const char* c = path;
        // Takes the characters up to the next '.', '[' or the end, and leaves c standing there for
        // the loop below.
        auto name = [&c]() {
            const char* start = c;
            while (*c && *c != '.' && *c != '[') ++c;
            return std::string(start, c);
        };
        auto member = [](const std::vector<Param*>& list, const std::string& n) -> Param* {
            for (Param* m : list)
                if (m->name == n) return m;
            return nullptr;
        };
        std::string first = name();
        Param* p = nullptr;
        if (!parent) p = member(params_, first);
        else if (parent->desc.Class == D3DXPC_STRUCT && parent->desc.Elements == 0) p = member(parent->children, first);
        // For "Lights[1].Color" first is "Lights"; the loop then meets '[', reads 1, steps past
        // ']' and moves to that element, then meets '.' and looks "Color" up among its members. A
        // name not found makes p null and ends the loop.
        while (p && *c) {
            if (*c == '.') {
                ++c;
                p = p->desc.Class == D3DXPC_STRUCT && p->desc.Elements == 0 ? member(p->children, name()) : nullptr;
            } else {
                char* end = nullptr;
                const unsigned long index = std::strtoul(c + 1, &end, 10);
                // With no digits strtoul leaves end at c + 1. The bracket must follow the digits
                // at once, and the index must lie inside the array.
                if (end == c + 1 || *end != ']' || p->desc.Elements == 0 || index >= p->children.size()) return nullptr;
                p = p->children[index];
                c = end + 1;
            }
        }
        return p;
    }

    // A parameter or an annotation, for reading.
    Param* any_param(D3DXHANDLE h) {
        // Tries the node itself first, since find_param refuses annotations; names are still left
        // to find_param.
        if (h && nodes_.count(reinterpret_cast<const Param*>(h)))
            return const_cast<Param*>(reinterpret_cast<const Param*>(h));
        return find_param(h);
    }

    Technique* find_technique(D3DXHANDLE h) {
        if (!h) return nullptr;
        for (auto& t : techniques_)
            if (reinterpret_cast<D3DXHANDLE>(t.get()) == h) return t.get();
        // The handle of a pass or parameter must not be compared as a name, since it does not
        // point to a string.
        if (is_node(h)) return nullptr;
        for (auto& t : techniques_)
            if (t->name == h) return t.get();
        return nullptr;
    }

    // A pass by handle; by name, a pass of the current technique.
    Pass* find_pass(D3DXHANDLE h) {
        if (!h) return nullptr;
        for (auto& p : passes_)
            if (reinterpret_cast<D3DXHANDLE>(p.get()) == h) return p.get();
        if (is_node(h) || !technique_) return nullptr;
        for (Pass* p : technique_->passes)
            if (p->name == h) return p;
        return nullptr;
    }

    const std::vector<Param*>* annotations_of(D3DXHANDLE h) {
        // A name is tried as a technique, then as a pass of the current technique, then as a
        // parameter, and the first match decides.
        if (Technique* t = find_technique(h)) return &t->annotations;
        if (Pass* p = find_pass(h)) return &p->annotations;
        if (Param* p = find_param(h)) return &p->annotations;
        return nullptr;
    }

    // Tells handles from names, comparing addresses only. The searches by name ask this first, so
    // that no node is read as text.
    bool is_node(D3DXHANDLE h) const {
        for (auto& t : techniques_)
            if (reinterpret_cast<D3DXHANDLE>(t.get()) == h) return true;
        for (auto& p : passes_)
            if (reinterpret_cast<D3DXHANDLE>(p.get()) == h) return true;
        return nodes_.count(reinterpret_cast<const Param*>(h)) != 0;
    }

    std::vector<std::unique_ptr<Param>> owned_;  // parameters and annotations
    // The addresses of everything in owned_, so that a handle can be recognised without being
    // followed.
    std::set<const Param*> nodes_;
    // The top-level parameters in the file's order, which GetParameter's index counts; owned_ owns
    // them.
    std::vector<Param*> params_;
    std::map<const Param*, SamplerStates> sampler_states_;
    // Passes and parameters refer to shaders by their index, so entries are only ever added at the
    // end.
    std::vector<std::unique_ptr<Shader>> shaders_;
    std::vector<std::unique_ptr<Pass>> passes_;
    std::vector<std::unique_ptr<Technique>> techniques_;
    const hlsl::Program* program_ = nullptr;    // while the effect is built
    std::map<std::string, std::string> bound_;  // entry calls with arguments -> the entry compiled for each
    Technique* technique_ = nullptr;
    // Null outside BeginPass and EndPass, and tested by both and by CommitChanges.
    Pass* pass_ = nullptr;
    int vs_now_ = kNull, ps_now_ = kNull;  // the shaders the current pass set
    bool begun_ = false;
    DWORD begin_flags_ = 0;
    Saved saved_;
    // A counted reference, taken in SetStateManager and dropped there or in the destructor.
    ID3DXEffectStateManager* manager_ = nullptr;
    Pool* pool_ = nullptr;
    bool recording_ = false;
    std::vector<Param*> recorded_;  // set since BeginParameterBlock, in order
    std::vector<std::unique_ptr<Block>> blocks_;
    unsigned blocks_made_ = 0;
    StateSink sink_;  // where passes set their state: the device or the manager
};

// The size takes in the terminator, so the buffer can be read as a C string.
ID3DXBuffer* text_buffer(const std::string& text) { return new_buffer(text.c_str(), text.size() + 1); }

HRESULT create(IDirect3DDevice9* device, const std::string& source, const char* file, const D3DXMACRO* defines,
               ID3DXInclude* include, const char* skip, DWORD flags, ID3DXEffect** effect, ID3DXBuffer** errors,
               Pool* pool) {
    const std::string name = file ? file : "memory";
    hlsl::Options o;
    o.flags = flags;
    // The list ends at an entry with a null name. A macro without a definition is passed on as an
    // empty one.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
        o.macros.push_back({m->Name, m->Definition ? m->Definition : ""});
    // Kept in a local, as the options hold only a plain pointer to it and it must last through the
    // parse.
    std::unique_ptr<hlsl::IncludeHandler> includes = new_include_handler(include, file);
    o.include = includes.get();
    std::string messages;
    // A state the effect cannot set is the caller's error; a shader that does not compile, the data's.
    HRESULT failure = D3DERR_INVALIDCALL;
    Effect* e = nullptr;
    try {
        // Local to this block, so build and join have to finish here; what the effect keeps of the
        // program afterwards are copies and shared expressions.
        hlsl::Program program;
        hlsl::Diagnostics diag;
        if (!hlsl::parse_effect(source, name, o, program, diag)) {
            if (errors) *errors = text_buffer(diag.text);
            return D3DXERR_INVALIDDATA;
        }
        // Whatever the parser reported without failing stays at the front of the messages, and the
        // caller gets it even when the effect is made.
        messages = diag.text;
        e = new Effect(device);
        e->not_cloneable_ = (flags & D3DXFX_NOT_CLONEABLE) != 0;
        // join runs only on an effect that was built, since it needs the finished parameters; a
        // failure in either is handled the same way.
        if (!e->build(source, name, file, program, defines, include, flags, skip ? skip : "", &messages, &failure) ||
            (pool && !e->join(pool, name, &messages, &failure))) {
            journal::Quiet quiet;
            // Release and not delete, as the destructor is private. It frees the shaders made up
            // to the failure.
            e->Release();
            if (errors && !messages.empty()) *errors = text_buffer(messages);
            return failure;
        }
    } catch (const std::bad_alloc&) {
        // Exceptions for lack of memory stop here and become a result code, since the exported
        // functions are called through a C interface. e is still null if the effect itself could
        // not be allocated.
        journal::Quiet quiet;
        if (e) e->Release();
        return E_OUTOFMEMORY;
    }
    // The messages can hold warnings after a success as well, and a buffer is made only when there
    // is text.
    if (errors && !messages.empty()) *errors = text_buffer(messages);
    // Recorded after success only, with the strings copied, so that CloneEffect can call this
    // function again after the caller's buffers have gone.
    e->origin_.source = source;
    e->origin_.from_file = file != nullptr;
    if (file) e->origin_.file = file;
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
        e->origin_.defines.push_back({m->Name, m->Definition ? m->Definition : ""});
    e->origin_.include = include;
    e->origin_.skip = skip ? skip : "";
    e->origin_.flags = flags;
    *effect = e;
    return D3D_OK;
}

}  // namespace
}  // namespace d3dx9

extern "C" HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                           CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                           LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                           LPD3DXBUFFER* ppCompilationErrors) {
    journal::Call call("D3DXCreateEffect");
    call.obj(pDevice).arg(SrcDataLen).arg(static_cast<unsigned long>(Flags)).obj(pPool);
    // The outputs are cleared before any test, so that a failing call leaves null behind and not
    // whatever the caller's variables held.
    if (ppEffect) *ppEffect = nullptr;
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateEffect", &hr)) return call.ret(hr);
    if (!pDevice || !pSrcData || !SrcDataLen || !ppEffect) return call.ret(D3DERR_INVALIDCALL);
    // The text is taken by its length, so the caller's buffer need not end with a null.
    const std::string source(static_cast<const char*>(pSrcData), SrcDataLen);
    // With no file name the messages call the source "memory". The pool must be one that
    // D3DXCreateEffectPool made, because it is cast to Pool without a test.
    hr = d3dx9::create(pDevice, source, nullptr, pDefines, pInclude, nullptr, Flags, ppEffect, ppCompilationErrors,
                       static_cast<d3dx9::Pool*>(pPool));
    call.obj(ppCompilationErrors ? *ppCompilationErrors : nullptr);
    // On failure *ppEffect is still the null set above, because create assigns it only at its very
    // end.
    return call.ret_made(hr, *ppEffect);
}

extern "C" HRESULT WINAPI D3DXCreateEffectFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                      CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                                      LPCSTR pSkipConstants, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                                      LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
    journal::Call call("D3DXCreateEffectFromFileExA");
    call.obj(pDevice).str(pSrcFile).str(pSkipConstants).arg(static_cast<unsigned long>(Flags)).obj(pPool);
    if (ppEffect) *ppEffect = nullptr;
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateEffectFromFileExA", &hr)) return call.ret(hr);
    if (!pDevice || !pSrcFile || !ppEffect) return call.ret(D3DERR_INVALIDCALL);
    std::string source;
    // A file that cannot be read gives the result for bad data, with a message in the compiler's
    // style, so callers that show the error buffer have something to show.
    if (!d3dx9::read_whole_file(pSrcFile, &source)) {
        if (ppCompilationErrors)
            *ppCompilationErrors =
                d3dx9::text_buffer(std::string("error X1505: could not open source file '") + pSrcFile + "'\n");
        call.obj(ppCompilationErrors ? *ppCompilationErrors : nullptr);
        return call.ret(D3DXERR_INVALIDDATA);
    }
    // The file name goes along for the messages and the include handler, and the list of skipped
    // constants to build, which makes no parameters for them.
    hr = d3dx9::create(pDevice, source, pSrcFile, pDefines, pInclude, pSkipConstants, Flags, ppEffect,
                       ppCompilationErrors, static_cast<d3dx9::Pool*>(pPool));
    call.obj(ppCompilationErrors ? *ppCompilationErrors : nullptr);
    return call.ret_made(hr, *ppEffect);
}

extern "C" HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                    CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                                    LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                                    LPD3DXBUFFER* ppCompilationErrors) {
    journal::Call call("D3DXCreateEffectFromFileA");
    call.obj(pDevice).str(pSrcFile).arg(static_cast<unsigned long>(Flags)).obj(pPool);
    if (ppEffect) *ppEffect = nullptr;
    if (ppCompilationErrors) *ppCompilationErrors = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateEffectFromFileA", &hr)) return call.ret(hr);
    // Tested after the fault injection, so an injected result comes back whatever the arguments
    // are.
    if (!pDevice || !pSrcFile || !ppEffect) return call.ret(D3DERR_INVALIDCALL);
    std::string source;
    if (!d3dx9::read_whole_file(pSrcFile, &source)) {
        if (ppCompilationErrors)
            *ppCompilationErrors =
                d3dx9::text_buffer(std::string("error X1505: could not open source file '") + pSrcFile + "'\n");
        call.obj(ppCompilationErrors ? *ppCompilationErrors : nullptr);
        return call.ret(D3DXERR_INVALIDDATA);
    }
    // Differs from the longer form above only in passing no list of constants to skip.
    hr = d3dx9::create(pDevice, source, pSrcFile, pDefines, pInclude, nullptr, Flags, ppEffect, ppCompilationErrors,
                       static_cast<d3dx9::Pool*>(pPool));
    call.obj(ppCompilationErrors ? *ppCompilationErrors : nullptr);
    return call.ret_made(hr, *ppEffect);
}

extern "C" HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool) {
    journal::Call call("D3DXCreateEffectPool");
    if (ppPool) *ppPool = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateEffectPool", &hr)) return call.ret(hr);
    if (!ppPool) return call.ret(D3DERR_INVALIDCALL);
    // The nothrow form turns a failed allocation into E_OUTOFMEMORY, as no exception may leave a
    // function with a C interface.
    d3dx9::Pool* pool = new (std::nothrow) d3dx9::Pool();
    if (!pool) return call.ret(E_OUTOFMEMORY);
    *ppPool = pool;
    // The creator holds the first reference. Effects that join add their own, so the pool lasts
    // until the last of them and the creator have let go.
    return call.ret_made(D3D_OK, pool);
}
