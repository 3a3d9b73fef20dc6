// The device's side of fixed-function processing: the keys that the state now makes, and
// the values of the OrvFixed block (camera-space lights, the combined matrices).
//
// Every state a key reads marks kDirtyProgram when it changes, and every value here marks
// kDirtyFixed, so a draw looks the key up and fills the block only after such a change.
#include "device.h"

#include "declaration.h"
#include "texture.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace d3d9 {

namespace {

// D3D9 hands float states over as DWORDs holding the float's bits, so 0x3f800000 must come out as
// 1.0 and not as a converted integer. The memcpy reads those bits without breaking the aliasing
// rules.
float as_float(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A D3DCOLOR packs alpha in the top byte, then red, green and blue; out takes them in the order r,
// g, b, a. So 0x80ff0000 gives (1, 0, 0, 0.502).
void color_of(D3DCOLOR c, float* out) {
    out[0] = ((c >> 16) & 0xff) / 255.0f;
    out[1] = ((c >> 8) & 0xff) / 255.0f;
    out[2] = (c & 0xff) / 255.0f;
    out[3] = ((c >> 24) & 0xff) / 255.0f;
}

void value_of(const D3DCOLORVALUE& c, float* out) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    // The product is built in a local, so out may be a or b. With row vectors, a is applied first
    // and b second.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

// The row vector (x, y, z, w) times m.
void transform(const D3DMATRIX& m, float x, float y, float z, float w, float* out) {
    // A w of 1 adds the translation in the fourth row, for points; a w of 0 leaves it out, for
    // directions.
    for (int j = 0; j < 4; ++j) out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + w * m.m[3][j];
}

// The inverse transpose of m's upper 3 × 3, which carries normals as m carries positions;
// a singular matrix gives its own 3 × 3 (the normals then mean nothing anyway).
void normal_matrix(const D3DMATRIX& m, float* out) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    // A, B and C are the cofactors of the first row; they give the determinant here and become the
    // first row of the result below. For a scale of (2, 1, 1), det is 2 and A is 1, so x is scaled
    // by 1/2 while y and z keep 1.
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    float r[3][3];
    if (det == 0.0f) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) r[row][col] = m.m[row][col];
    } else {
        // The transpose of the inverse is the cofactor matrix over the determinant.
        const float k = 1.0f / det;
        r[0][0] = A * k, r[0][1] = B * k, r[0][2] = C * k;
        r[1][0] = -(b * i - c * h) * k, r[1][1] = (a * i - c * g) * k, r[1][2] = -(a * h - b * g) * k;
        r[2][0] = (b * f - c * e) * k, r[2][1] = -(a * f - c * d) * k, r[2][2] = (a * e - b * d) * k;
    }
    // out is a full 4 × 4 of 16 floats: the 3 × 3 sits at a stride of four, with zeros around it
    // and a 1 in the last corner.
    std::memset(out, 0, 16 * sizeof(float));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out[row * 4 + col] = r[row][col];
    out[15] = 1.0f;
}

// The inverse of m, or m itself when it has none.
void inverse(const D3DMATRIX& m, D3DMATRIX* out) {
    // Gauss-Jordan elimination on m with the identity beside it: the steps that turn the left half
    // into the identity turn the right half into the inverse. The work is done in double and
    // rounded to float only at the end.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        // Taking the largest entry left in the column limits rounding error, and lets a matrix
        // with a zero on its diagonal still be inverted by swapping rows.
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        if (a[pivot][col] == 0.0) {
            *out = m;
            return;
        }
        for (int j = 0; j < 8; ++j) std::swap(a[col][j], a[pivot][j]);
        const double k = 1.0 / a[col][col];
        for (int j = 0; j < 8; ++j) a[col][j] *= k;
        // The column is cleared above the pivot as well as below it, so no back substitution is
        // needed afterwards.
        for (int row = 0; row < 4; ++row) {
            if (row == col || a[row][col] == 0.0) continue;
            // The factor is copied first because the loop overwrites a[row][col] on its way along
            // the row.
            const double f = a[row][col];
            for (int j = 0; j < 8; ++j) a[row][j] -= f * a[col][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(a[i][j + 4]);
}

uint8_t components(const VertexDeclaration::Element* e) {
    if (!e) return 0;
    // GL takes GL_BGRA in place of a size for four-component colours; the enum's value is not a
    // count and would not fit the uint8_t.
    const GLint size = e->format.size;
    return static_cast<uint8_t>(size == GL_BGRA ? 4 : size);
}

}  // namespace

// Fails only when the declaration has neither a transformed nor a plain position. A declaration
// must be set, since it is used here without a null check.
bool Device::fixed_vertex_key(FixedVertexKey* key) const {
    // Fields that do not apply stay 0, so states that differ only in settings without effect, such
    // as a light's type while lighting is off, give the same key.
    std::memset(key, 0, sizeof *key);
    const DWORD* rs = render_states_;
    if (declaration_->find(D3DDECLUSAGE_POSITIONT, 0))
        key->pretransformed = 1;
    else if (!declaration_->find(D3DDECLUSAGE_POSITION, 0))
        return false;
    // These flags must be set before the material sources are chosen below, which read has_diffuse
    // and has_specular.
    key->has_normal = declaration_->find(D3DDECLUSAGE_NORMAL, 0) != nullptr;
    key->has_diffuse = declaration_->find(D3DDECLUSAGE_COLOR, 0) != nullptr;
    key->has_specular = declaration_->find(D3DDECLUSAGE_COLOR, 1) != nullptr;
    key->has_psize = declaration_->find(D3DDECLUSAGE_PSIZE, 0) != nullptr;
    for (unsigned n = 0; n < 8; ++n)
        key->texcoord_dims[n] = components(declaration_->find(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(n)));
    const bool pretransformed = key->pretransformed;
    if (rs[D3DRS_LIGHTING] && !pretransformed) {
        key->lighting = 1;
        key->specular = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
        // D3D light types start at 1, so 0 marks a light that is off.
        for (unsigned i = 0; i < kFixedLightCount; ++i)
            if (light_enabled_[i]) key->light_type[i] = static_cast<uint8_t>(lights_[i].Type);
        // A vertex colour that the vertex lacks leaves the material's colour in its place.
        auto source = [&](D3DRENDERSTATETYPE state) -> uint8_t {
            if (!rs[D3DRS_COLORVERTEX]) return D3DMCS_MATERIAL;
            const DWORD s = rs[state];
            if (s == D3DMCS_COLOR1 && key->has_diffuse) return D3DMCS_COLOR1;
            if (s == D3DMCS_COLOR2 && key->has_specular) return D3DMCS_COLOR2;
            return D3DMCS_MATERIAL;
        };
        key->diffuse_source = source(D3DRS_DIFFUSEMATERIALSOURCE);
        key->ambient_source = source(D3DRS_AMBIENTMATERIALSOURCE);
        key->specular_source = source(D3DRS_SPECULARMATERIALSOURCE);
        key->emissive_source = source(D3DRS_EMISSIVEMATERIALSOURCE);
    }
    if (!pretransformed) {
        key->normalize_normals = rs[D3DRS_NORMALIZENORMALS] ? 1 : 0;
        // The viewer places the highlights and the reflection vectors alike.
        key->local_viewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
    }
    // Only whether some plane is on enters the key, not which ones.
    key->clip_planes = (rs[D3DRS_CLIPPLANEENABLE] & 0x3f) != 0;
    // Tweening is not offered (the caps say so): it draws as no blending.
    const DWORD blend = rs[D3DRS_VERTEXBLEND];
    if (!pretransformed && (blend == D3DVBF_0WEIGHTS || (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS))) {
        // The vertex blends one matrix more than the state counts weights: D3DVBF_1WEIGHTS gives 2
        // and D3DVBF_3WEIGHTS gives 4, while D3DVBF_0WEIGHTS, whose own value is 256, gives 1.
        key->blend_matrices = static_cast<uint8_t>(blend == D3DVBF_0WEIGHTS ? 1 : blend + 1);
        key->blend_weights = components(declaration_->find(D3DDECLUSAGE_BLENDWEIGHT, 0));
        const VertexDeclaration::Element* indices = declaration_->find(D3DDECLUSAGE_BLENDINDICES, 0);
        // 0 means the vertex does not choose its matrices by index; D3DCOLOR indices are told
        // apart from the other element types.
        if (rs[D3DRS_INDEXEDVERTEXBLENDENABLE] && indices)
            key->blend_indices = indices->element.Type == D3DDECLTYPE_D3DCOLOR ? 2 : 1;
    }
    if (rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE && !pretransformed &&
        rs[D3DRS_FOGVERTEXMODE] <= D3DFOG_LINEAR) {
        // Per-vertex fog is keyed only while table fog is off, as fog_source lets the table mode
        // win. Range fog counts only when a vertex mode is chosen.
        key->fog_mode = static_cast<uint8_t>(rs[D3DRS_FOGVERTEXMODE]);
        key->range_fog = key->fog_mode && rs[D3DRS_RANGEFOGENABLE] ? 1 : 0;
    }
    // fog_source reports table fog too, so this can be set while fog_mode above is 0.
    key->fog_output = pixel_shader_ && fog_source() != 0;
    for (unsigned n = 0; n < kFixedStageCount; ++n) {
        const DWORD* ts = texture_stage_states_[n];
        // The first disabled stage ends the cascade, whatever the stages after it hold.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
        // The low half of the state is the coordinate set and the high half the way coordinates
        // are generated: 0x00030001 gives set 1 and generation 3. A set past 7 falls back to 0.
        key->stage_set[n] = static_cast<uint8_t>((index & 0xffff) < 8 ? index & 0xffff : 0);
        const DWORD generation = index >> 16;
        if (!pretransformed && generation <= 4) key->stage_gen[n] = static_cast<uint8_t>(generation);
        // The low byte is the number of coordinates; the mask drops D3DTTFF_PROJECTED, which
        // fixed_pixel_key handles.
        const DWORD count = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xff;
        if (!pretransformed && count <= 4) key->stage_count[n] = static_cast<uint8_t>(count);
        key->stages = static_cast<uint8_t>(n + 1);
    }
    return true;
}

void Device::fixed_pixel_key(FixedPixelKey* key) const {
    std::memset(key, 0, sizeof *key);
    const DWORD* rs = render_states_;
    // Depends on the kind of primitive being drawn, so drawing_points_ must be current before the
    // key is made.
    key->sprites = drawing_points_ && rs[D3DRS_POINTSPRITEENABLE];
    for (unsigned n = 0; n < kFixedStageCount; ++n) {
        const DWORD* ts = texture_stage_states_[n];
        const DWORD op = ts[D3DTSS_COLOROP];
        // An operation outside the known range ends the cascade just as D3DTOP_DISABLE does.
        if (op == D3DTOP_DISABLE || op < D3DTOP_DISABLE || op > D3DTOP_LERP) break;
        FixedStage& st = key->stage[n];
        st.color_op = static_cast<uint8_t>(op);
        st.color_arg[0] = static_cast<uint8_t>(ts[D3DTSS_COLORARG0]);
        st.color_arg[1] = static_cast<uint8_t>(ts[D3DTSS_COLORARG1]);
        st.color_arg[2] = static_cast<uint8_t>(ts[D3DTSS_COLORARG2]);
        const DWORD alpha = ts[D3DTSS_ALPHAOP];
        // Unlike the colour operation, an unknown alpha operation only disables alpha for this
        // stage; the cascade goes on.
        st.alpha_op = static_cast<uint8_t>(alpha >= D3DTOP_DISABLE && alpha <= D3DTOP_LERP ? alpha : DWORD{D3DTOP_DISABLE});
        st.alpha_arg[0] = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG0]);
        st.alpha_arg[1] = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1]);
        st.alpha_arg[2] = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2]);
        st.result = ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
        st.textured = textures_[n] != nullptr;
        // A stage without a texture is keyed as 2D, so kind is 0 both there and for a plain 2D
        // texture; textured tells them apart.
        const GLenum target = st.textured ? textures_[n]->gl_target() : GL_TEXTURE_2D;
        st.kind = static_cast<uint8_t>(target == GL_TEXTURE_CUBE_MAP ? 1 : target == GL_TEXTURE_3D ? 2 : 0);
        const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        if (flags & D3DTTFF_PROJECTED) {
            // The last of the coordinates the transform gives divides the others; without a
            // count that is the fourth.
            const DWORD count = flags & 0xff;
            // divide is the zero-based index of the dividing coordinate: a count of 3 gives 2, the
            // third one.
            st.divide = static_cast<uint8_t>(count >= 2 && count <= 4 ? count - 1 : 3);
        }
        key->stages = static_cast<uint8_t>(n + 1);
    }
    key->specular = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    key->fog = fog_source();
    if (key->fog > 1) {
        // A perspective projection fogs over the eye distance, an orthographic one over
        // the depth.
        const bool pretransformed = declaration_ && declaration_->find(D3DDECLUSAGE_POSITIONT, 0);
        const D3DMATRIX& p = transforms_[D3DTS_PROJECTION];
        // An orthographic projection has _34 = 0 and _44 = 1, and any other pair counts as
        // perspective. Pre-transformed vertices take the eye distance whatever the projection
        // holds.
        key->w_fog = pretransformed || p._34 != 0.0f || p._44 != 1.0f;
    }
    // Tells a factor written by a vertex shader from one that comes through fixed vertex
    // processing.
    key->shader_fog = key->fog == 1 && vertex_shader_;
}

// Returns 0 for no fog, 1 for a factor that arrives with the vertex, and the table mode plus one
// for fog worked out per pixel: D3DFOG_EXP gives 2, D3DFOG_EXP2 3 and D3DFOG_LINEAR 4. The order
// of the tests sets the precedence, with table fog first even under a vertex shader.
uint8_t Device::fog_source() const {
    const DWORD* rs = render_states_;
    if (!rs[D3DRS_FOGENABLE]) return 0;
    const DWORD table = rs[D3DRS_FOGTABLEMODE];
    if (table != D3DFOG_NONE && table <= D3DFOG_LINEAR) return static_cast<uint8_t>(table + 1);
    // A vertex shader computes the factor itself, into oFog: D3DRS_FOGVERTEXMODE does not
    // apply to it.
    if (vertex_shader_) return 1;
    // Pre-transformed vertices bring their fog factor in the specular alpha.
    if (declaration_ && declaration_->find(D3DDECLUSAGE_POSITIONT, 0))
        return declaration_->find(D3DDECLUSAGE_COLOR, 1) ? 1 : 0;
    return rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE && rs[D3DRS_FOGVERTEXMODE] <= D3DFOG_LINEAR ? 1 : 0;
}

void Device::fill_fixed_uniforms() {
    FixedUniforms& u = fixed_uniforms_;
    const DWORD* rs = render_states_;
    // The same slot as blend matrix 0 at the end of this method, so with blending on u.blend[0]
    // equals u.world_view.
    const D3DMATRIX& world = transforms_[24];
    const D3DMATRIX& view = transforms_[D3DTS_VIEW];
    D3DMATRIX world_view;
    multiply(world, view, &world_view);
    std::memcpy(u.world_view, &world_view, sizeof u.world_view);
    std::memcpy(u.projection, &transforms_[D3DTS_PROJECTION], sizeof u.projection);
    normal_matrix(world_view, u.normal);
    for (unsigned n = 0; n < kFixedStageCount; ++n)
        std::memcpy(u.texture[n], &transforms_[D3DTS_TEXTURE0 + n], sizeof u.texture[n]);
    value_of(material_.Diffuse, u.material[0]);
    value_of(material_.Ambient, u.material[1]);
    value_of(material_.Specular, u.material[2]);
    value_of(material_.Emissive, u.material[3]);
    u.material[4][0] = material_.Power;
    color_of(rs[D3DRS_AMBIENT], u.ambient);
    for (unsigned i = 0; i < kFixedLightCount; ++i) {
        // A light that is off keeps its old values in the block; the vertex key gives it type 0.
        if (!light_enabled_[i]) continue;
        const D3DLIGHT9& l = lights_[i];
        float (*out)[4] = u.lights[i];
        value_of(l.Diffuse, out[0]);
        value_of(l.Specular, out[1]);
        value_of(l.Ambient, out[2]);
        // Lights are given in world space; lighting runs in camera space.
        transform(view, l.Position.x, l.Position.y, l.Position.z, 1.0f, out[3]);
        // The w of 0 keeps the camera's translation out of the direction. It is normalized
        // afterwards because the view may scale and the caller's vector may have any length; a
        // zero vector stays zero rather than being divided by 0.
        transform(view, l.Direction.x, l.Direction.y, l.Direction.z, 0.0f, out[4]);
        const float length = std::sqrt(out[4][0] * out[4][0] + out[4][1] * out[4][1] + out[4][2] * out[4][2]);
        if (length > 0.0f)
            for (int k = 0; k < 3; ++k) out[4][k] /= length;
        out[5][0] = l.Range;
        out[5][1] = l.Falloff;
        out[5][2] = l.Attenuation0;
        out[5][3] = l.Attenuation1;
        out[6][0] = l.Attenuation2;
        // Theta and Phi are the full angles of the cones, so half of each is measured from the
        // axis: a Theta of 90 degrees stores cos 45°, about 0.707.
        out[6][1] = std::cos(l.Theta / 2.0f);
        out[6][2] = std::cos(l.Phi / 2.0f);
        out[6][3] = 0.0f;
    }
    u.fog[0] = as_float(rs[D3DRS_FOGSTART]);
    u.fog[1] = as_float(rs[D3DRS_FOGEND]);
    u.fog[2] = as_float(rs[D3DRS_FOGDENSITY]);
    color_of(rs[D3DRS_FOGCOLOR], u.fog_color);
    color_of(rs[D3DRS_TEXTUREFACTOR], u.texture_factor);
    u.viewport[0] = static_cast<float>(viewport_.X);
    u.viewport[1] = static_cast<float>(viewport_.Y);
    u.viewport[2] = static_cast<float>(viewport_.Width);
    u.viewport[3] = static_cast<float>(viewport_.Height);
    for (unsigned n = 0; n < kFixedStageCount; ++n) color_of(texture_stage_states_[n][D3DTSS_CONSTANT], u.stage_constant[n]);
    // A world-space plane p holds the points x with x · p >= 0; with x = c V⁻¹ for a
    // camera-space c, that is c · (V⁻¹ p).
    D3DMATRIX view_inverse;
    // If the view moves points by +5 in z, the inverse has -5 in its last row, and the world plane
    // (0, 0, 1, 0) becomes (0, 0, 1, -5): camera z must be at least 5. Planes are converted
    // whether or not they are enabled.
    inverse(view, &view_inverse);
    for (unsigned i = 0; i < kClipPlaneCount; ++i) {
        const float* p = clip_planes_[i];
        for (int r = 0; r < 4; ++r)
            u.clip[i][r] = view_inverse.m[r][0] * p[0] + view_inverse.m[r][1] * p[1] + view_inverse.m[r][2] * p[2] +
                           view_inverse.m[r][3] * p[3];
    }
    // With blending off these matrices are left as they were; the vertex key then has
    // blend_matrices at 0.
    if (rs[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE) {
        for (unsigned k = 0; k < kFixedBlendMatrixCount; ++k) {
            D3DMATRIX blend_view;
            multiply(transforms_[24 + k], view, &blend_view);
            std::memcpy(u.blend[k], &blend_view, sizeof u.blend[k]);
            // Each blend matrix needs its own normal matrix, since the inverse transpose of a
            // weighted sum is not the weighted sum of the inverse transposes.
            normal_matrix(blend_view, u.blend_normal[k]);
        }
    }
}

}  // namespace d3d9
