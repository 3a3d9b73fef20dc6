// The GLSL of Direct3D 9's fixed-function pipeline, written out for one key at a time.
//
// The vertex shader works in camera space, as Direct3D's lighting does: positions and
// normals go through the world-view matrix (and its inverse transpose), lights arrive
// there already. It ends as a translated vertex shader ends (the half-pixel offset, y
// turned, depth to OpenGL's range), so either kind pairs with either kind of pixel side.
// The pixel side runs the texture stages one after the other on `cur` and `tmp`, then
// adds the specular colour, fogs, and alpha-tests.
#include "fixed_function.h"

namespace d3d9 {

namespace {

const char kFixedBlockSource[] = R"(layout(std140) uniform OrvFixed {
    mat4 ff_world_view;
    mat4 ff_projection;
    mat4 ff_normal;
    mat4 ff_texture[8];
    vec4 ff_material[5];
    vec4 ff_ambient;
    vec4 ff_light[56];
    vec4 ff_fog;
    vec4 ff_fog_color;
    vec4 ff_tfactor;
    vec4 ff_viewport;
    vec4 ff_constant[8];
    vec4 ff_clip[6];
    mat4 ff_blend[8];
    mat4 ff_blend_normal[8];
};
)";

std::string num(unsigned n) { return std::to_string(n); }

// A material colour from its source: the material's own (index into ff_material) or a
// vertex colour.
std::string material_color(uint8_t source, unsigned material) {
    switch (source) {
    case D3DMCS_COLOR1: return "diffuse_in";
    case D3DMCS_COLOR2: return "specular_in";
    default: return "ff_material[" + num(material) + "]";
    }
}

void light_code(std::string& s, const FixedVertexKey& key, unsigned i) {
    auto at = [&](unsigned k) { return "ff_light[" + std::to_string(i * 7 + k) + "]"; };
    s += "    {\n";
    if (key.light_type[i] == D3DLIGHT_DIRECTIONAL) {
        s += "        vec3 L = -" + at(4) + ".xyz;\n        float factor = 1.0;\n";
    } else {
        s += "        vec3 to_light = " + at(3) + ".xyz - P;\n";
        s += "        float d = length(to_light);\n";
        s += "        vec3 L = d > 0.0 ? to_light / d : vec3(0.0);\n";
        // Beyond its range a light does nothing at all, its ambient part included.
        s += "        float denominator = " + at(5) + ".z + " + at(5) + ".w * d + " + at(6) + ".x * d * d;\n";
        s += "        float factor = d > " + at(5) + ".x ? 0.0 : denominator > 0.0 ? 1.0 / denominator : 1.0;\n";
        if (key.light_type[i] == D3DLIGHT_SPOT) {
            s += "        float rho = dot(-" + at(4) + ".xyz, L);\n";
            s += "        float cos_theta = " + at(6) + ".y, cos_phi = " + at(6) + ".z;\n";
            s += "        float spot = rho > cos_theta ? 1.0 : rho <= cos_phi ? 0.0 :\n";
            s += "                     pow((rho - cos_phi) / (cos_theta - cos_phi), " + at(5) + ".y);\n";
            s += "        factor *= spot;\n";
        }
    }
    s += "        ambient += " + at(2) + ".rgb * factor;\n";
    s += "        float n_dot_l = dot(N, L);\n";
    s += "        if (n_dot_l > 0.0) {\n";
    s += "            diffuse += " + at(0) + ".rgb * n_dot_l * factor;\n";
    if (key.specular) {
        // Without a local viewer the eye is taken to be infinitely far down -z, as Direct3D
        // documents: the direction to it is (0, 0, -1) from every vertex.
        s += std::string("            vec3 H = normalize(") + (key.local_viewer ? "normalize(-P)" : "vec3(0.0, 0.0, -1.0)") +
             " + L);\n";
        s += "            float n_dot_h = max(dot(N, H), 0.0);\n";
        s += "            specular += " + at(1) + ".rgb * (n_dot_h > 0.0 || ff_material[4].x != 0.0 ? pow(n_dot_h, ff_material[4].x) : 0.0) * factor;\n";
    }
    s += "        }\n    }\n";
}

std::string fog_factor(uint8_t mode, const std::string& d) {
    switch (mode) {
    case D3DFOG_LINEAR:
        return "(ff_fog.y == ff_fog.x ? (" + d + " < ff_fog.x ? 1.0 : 0.0) : (ff_fog.y - " + d + ") / (ff_fog.y - ff_fog.x))";
    case D3DFOG_EXP: return "exp(-" + d + " * ff_fog.z)";
    case D3DFOG_EXP2: return "exp(-(" + d + " * ff_fog.z) * (" + d + " * ff_fog.z))";
    default: return "1.0";
    }
}

}  // namespace

std::string fixed_vertex_shader(const FixedVertexKey& key, std::vector<VertexInput>* inputs) {
    inputs->clear();
    std::string s = glsl_header();
    s += kFixedBlockSource;
    auto input = [&](uint8_t location, uint8_t usage, uint8_t index, const char* name) {
        inputs->push_back({location, usage, index});
        s += "layout(location = " + num(location) + ") in vec4 " + name + ";\n";
    };
    input(kLocationPosition, key.pretransformed ? D3DDECLUSAGE_POSITIONT : D3DDECLUSAGE_POSITION, 0, "position_in");
    if (key.has_normal) input(kLocationNormal, D3DDECLUSAGE_NORMAL, 0, "normal_in");
    if (key.has_diffuse) input(kLocationDiffuse, D3DDECLUSAGE_COLOR, 0, "diffuse_attribute");
    if (key.has_specular) input(kLocationSpecular, D3DDECLUSAGE_COLOR, 1, "specular_attribute");
    for (unsigned n = 0; n < 8; ++n) {
        if (!key.texcoord_dims[n]) continue;
        const std::string name = "texcoord" + num(n);
        input(static_cast<uint8_t>(kLocationTexcoord0 + n), D3DDECLUSAGE_TEXCOORD, static_cast<uint8_t>(n), name.c_str());
    }
    if (key.blend_weights) input(kLocationBlendWeight, D3DDECLUSAGE_BLENDWEIGHT, 0, "blend_weight_in");
    if (key.blend_indices) input(kLocationBlendIndices, D3DDECLUSAGE_BLENDINDICES, 0, "blend_indices_in");
    if (key.has_psize) input(kLocationPointSize, D3DDECLUSAGE_PSIZE, 0, "psize_in");
    if (key.clip_planes) s += "out float gl_ClipDistance[6];\n";
    s += "out vec4 orv_D0, orv_D1, orv_T0, orv_T1, orv_T2, orv_T3, orv_T4, orv_T5, orv_T6, orv_T7;\n";
    if (key.fog_output) s += "out float orv_fog;\n";
    for (unsigned n = 0; n < key.stages; ++n) {
        if (key.stage_gen[n] != 4 || key.pretransformed) continue;
        // Laid out as two coordinates are for a texture transform: its third row translates.
        s += "vec4 ff_sphere(vec3 r) {\n";
        s += "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0) * (r.z - 1.0));\n";
        s += "    return m > 0.0 ? vec4(r.x / m + 0.5, 0.5 - r.y / m, 1.0, 0.0) : vec4(0.5, 0.5, 1.0, 0.0);\n}\n";
        break;
    }
    s += "void main() {\n";
    // Absent colours are opaque white and black, as Direct3D's defaults.
    s += std::string("    vec4 diffuse_in = ") + (key.has_diffuse ? "diffuse_attribute" : "vec4(1.0)") + ";\n";
    s += std::string("    vec4 specular_in = ") + (key.has_specular ? "specular_attribute" : "vec4(0.0)") + ";\n";
    s += "    vec4 oPos;\n    vec4 oD0 = diffuse_in, oD1 = specular_in;\n";
    s += "    vec4 oT0 = vec4(0.0, 0.0, 0.0, 1.0), oT1 = oT0, oT2 = oT0, oT3 = oT0, oT4 = oT0, oT5 = oT0, oT6 = oT0, oT7 = oT0;\n";
    if (key.pretransformed) {
        // Screen coordinates and 1/w: back to clip space, with w restored so that the
        // attributes interpolate with perspective as Direct3D's do.
        s += "    float w = position_in.w != 0.0 ? 1.0 / position_in.w : 1.0;\n";
        s += "    vec2 ndc = vec2((position_in.x - ff_viewport.x) / ff_viewport.z * 2.0 - 1.0,\n";
        s += "                    1.0 - (position_in.y - ff_viewport.y) / ff_viewport.w * 2.0);\n";
        s += "    oPos = vec4(ndc, position_in.z, 1.0) * w;\n";
        // Vertices already on the screen are not clipped by the user's planes.
        if (key.clip_planes) s += "    for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = 1.0;\n";
        for (unsigned n = 0; n < key.stages; ++n) {
            const unsigned set = key.stage_set[n];
            if (set < 8 && key.texcoord_dims[set]) s += "    oT" + num(n) + " = texcoord" + num(set) + ";\n";
        }
    } else {
        if (key.blend_matrices) {
            // Each matrix weighs in with its weight, the last with what the others leave of 1;
            // weights the vertex lacks are 0.
            const unsigned m = key.blend_matrices;
            s += "    float blend_w[4] = float[4](0.0, 0.0, 0.0, 0.0);\n";
            for (unsigned i = 0; i + 1 < m; ++i) {
                static const char* const kComponent[4] = {".x", ".y", ".z", ".w"};
                if (i < key.blend_weights) s += "    blend_w[" + num(i) + "] = blend_weight_in" + kComponent[i] + ";\n";
            }
            s += "    blend_w[" + num(m - 1) + "] = 1.0";
            for (unsigned i = 0; i + 1 < m; ++i) s += " - blend_w[" + num(i) + "]";
            s += ";\n";
            if (key.blend_indices == 2)
                s += "    ivec4 blend_i = ivec4(blend_indices_in.zyxw * 255.0 + 0.5);\n";
            else if (key.blend_indices)
                s += "    ivec4 blend_i = ivec4(blend_indices_in + 0.5);\n";
            else
                s += "    ivec4 blend_i = ivec4(0, 1, 2, 3);\n";
            s += "    blend_i = clamp(blend_i, 0, " + num(kFixedBlendMatrixCount - 1) + ");\n";
            s += "    vec3 P = vec3(0.0), N = vec3(0.0);\n";
            s += "    for (int i = 0; i < " + num(m) + "; ++i) {\n";
            s += "        P += (ff_blend[blend_i[i]] * vec4(position_in.xyz, 1.0)).xyz * blend_w[i];\n";
            if (key.has_normal) s += "        N += mat3(ff_blend_normal[blend_i[i]]) * normal_in.xyz * blend_w[i];\n";
            s += "    }\n";
        } else {
            s += "    vec3 P = (ff_world_view * vec4(position_in.xyz, 1.0)).xyz;\n";
            // Without normals every product with the normal is 0, and lighting still runs.
            s += std::string("    vec3 N = ") + (key.has_normal ? "mat3(ff_normal) * normal_in.xyz" : "vec3(0.0)") + ";\n";
        }
        s += "    oPos = ff_projection * vec4(P, 1.0);\n";
        // The planes are given in world space and arrive here in camera space.
        if (key.clip_planes) s += "    for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(ff_clip[i], vec4(P, 1.0));\n";
        if (key.has_normal && key.normalize_normals) s += "    if (dot(N, N) > 0.0) N = normalize(N);\n";
        if (key.lighting) {
            s += "    vec3 ambient = ff_ambient.rgb, diffuse = vec3(0.0), specular = vec3(0.0);\n";
            for (unsigned i = 0; i < kFixedLightCount; ++i)
                if (key.light_type[i]) light_code(s, key, i);
            const std::string cd = material_color(key.diffuse_source, 0);
            const std::string ca = material_color(key.ambient_source, 1);
            const std::string cs = material_color(key.specular_source, 2);
            const std::string ce = material_color(key.emissive_source, 3);
            s += "    oD0 = vec4(" + ca + ".rgb * ambient + " + cd + ".rgb * diffuse + " + ce + ".rgb, " + cd + ".a);\n";
            s += "    oD1 = vec4(" + cs + ".rgb * specular, " + cs + ".a);\n";
        }
        if (key.fog_mode) {
            const std::string d = key.range_fog ? "length(P)" : "P.z";
            // The vertex's fog factor travels in the specular colour's alpha, as in Direct3D.
            s += "    oD1.a = clamp(" + fog_factor(key.fog_mode, d) + ", 0.0, 1.0);\n";
        }
        for (unsigned n = 0; n < key.stages; ++n) {
            const unsigned set = key.stage_set[n];
            std::string source;
            switch (key.stage_gen[n]) {
            case 1: source = "vec4(N, 1.0)"; break;
            case 2: source = "vec4(P, 1.0)"; break;
            case 3:
                source = std::string("vec4(reflect(") + (key.local_viewer ? "normalize(P)" : "vec3(0.0, 0.0, 1.0)") +
                         ", N), 1.0)";
                break;
            case 4: {
                // The reflection vector's place on a sphere seen from the viewer: straight back
                // at the viewer is the middle of the map, up is its top.
                const std::string r = std::string("reflect(") +
                                      (key.local_viewer ? "normalize(P)" : "vec3(0.0, 0.0, 1.0)") + ", N)";
                source = "ff_sphere(" + r + ")";
                break;
            }
            default: {
                const unsigned dims = set < 8 ? key.texcoord_dims[set] : 0;
                if (!dims) {
                    source = "vec4(0.0, 0.0, 0.0, 1.0)";
                } else if (!key.stage_count[n]) {
                    source = "texcoord" + num(set);
                } else {
                    // A transform sees the coordinates followed by a 1: for two of them the
                    // matrix's third row translates.
                    const std::string t = "texcoord" + num(set);
                    source = dims == 1   ? "vec4(" + t + ".x, 1.0, 0.0, 0.0)"
                             : dims == 2 ? "vec4(" + t + ".xy, 1.0, 0.0)"
                             : dims == 3 ? "vec4(" + t + ".xyz, 1.0)"
                                         : t;
                }
            }
            }
            if (key.stage_count[n])
                s += "    oT" + num(n) + " = ff_texture[" + num(n) + "] * " + source + ";\n";
            else
                s += "    oT" + num(n) + " = " + source + ";\n";
        }
    }
    s += "    gl_Position = vec4(oPos.x + oPos.w * orv_pixel.x, oPos.w * orv_pixel.y - oPos.y,\n";
    s += "                       orv_flags.z != 0 ? oPos.z : 2.0 * oPos.z - oPos.w, oPos.w);\n";
    s += "    orv_D0 = clamp(oD0, 0.0, 1.0);\n    orv_D1 = clamp(oD1, 0.0, 1.0);\n";
    // The factor is in the specular alpha: computed above, or brought by the vertex.
    if (key.fog_output) s += "    orv_fog = orv_D1.a;\n";
    // Point scaling: the viewport's height times the size over sqrt(A + B d + C d²), d the
    // camera-space distance; then the device's bounds.
    s += std::string("    float ff_point = ") + (key.has_psize ? "psize_in.x" : "orv_point.x") + ";\n";
    if (!key.pretransformed) {
        s += "    if (orv_point_scale.w != 0.0) {\n        float De = length(P);\n";
        s += "        ff_point *= ff_viewport.w * inversesqrt(max(orv_point_scale.x + orv_point_scale.y * De +\n";
        s += "                                                    orv_point_scale.z * De * De, 1e-30));\n    }\n";
    }
    s += "    gl_PointSize = clamp(ff_point, orv_point.y, orv_point.z);\n";
    for (unsigned n = 0; n < 8; ++n) s += "    orv_T" + num(n) + " = oT" + num(n) + ";\n";
    s += "}\n";
    return s;
}

namespace {

std::string argument(uint8_t arg, unsigned stage) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "orv_D0"; break;
    case D3DTA_CURRENT: base = "cur"; break;
    case D3DTA_TEXTURE: base = "tex" + num(stage); break;
    case D3DTA_TFACTOR: base = "ff_tfactor"; break;
    case D3DTA_SPECULAR: base = "orv_D1"; break;
    case D3DTA_TEMP: base = "tmp"; break;
    case D3DTA_CONSTANT: base = "ff_constant[" + num(stage) + "]"; break;
    default: base = "vec4(0.0)"; break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) base = base + ".aaaa";
    if (arg & D3DTA_COMPLEMENT) base = "(1.0 - " + base + ")";
    return base;
}

// The value of an operation on the three arguments; `c` selects the components.
std::string operation(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                      unsigned stage, const std::string& c) {
    const std::string x0 = a0 + c, x1 = a1 + c, x2 = a2 + c;
    auto blend = [&](const std::string& alpha) { return "mix(" + x2 + ", " + x1 + ", " + alpha + ")"; };
    switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return x1 + " * " + x2;
    case D3DTOP_MODULATE2X: return x1 + " * " + x2 + " * 2.0";
    case D3DTOP_MODULATE4X: return x1 + " * " + x2 + " * 4.0";
    case D3DTOP_ADD: return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH: return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA: return blend("orv_D0.a");
    case D3DTOP_BLENDTEXTUREALPHA: return blend("tex" + num(stage) + ".a");
    case D3DTOP_BLENDFACTORALPHA: return blend("ff_tfactor.a");
    case D3DTOP_BLENDCURRENTALPHA: return blend("cur.a");
    case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - tex" + num(stage) + ".a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return x1 + " + " + a1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return x1 + " * " + x2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return x1 + " + (1.0 - " + a1 + ".a) * " + x2;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(1.0 - " + x1 + ") * " + x2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3: {
        const std::string dot = "4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5)";
        return c == ".a" ? dot : "vec3(" + dot + ")";
    }
    case D3DTOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP: return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    // Premodulation and bump mapping are not offered: the stage passes its first argument on.
    default: return x1;
    }
}

}  // namespace

std::string fixed_pixel_shader(const FixedPixelKey& key) {
    std::string s = glsl_header();
    s += kFixedBlockSource;
    s += "in vec4 orv_D0, orv_D1, orv_T0, orv_T1, orv_T2, orv_T3, orv_T4, orv_T5, orv_T6, orv_T7;\n";
    s += "layout(location = 0) out vec4 orv_color;\n";
    if (key.shader_fog) s += "in float orv_fog;\n";
    for (unsigned n = 0; n < key.stages; ++n)
        if (key.stage[n].textured)
            s += std::string("uniform ") +
                 (key.stage[n].kind == 1 ? "samplerCube" : key.stage[n].kind == 2 ? "sampler3D" : "sampler2D") + " s" +
                 num(n) + ";\n";
    s += "void main() {\n    vec4 cur = orv_D0, tmp = vec4(0.0);\n";
    for (unsigned n = 0; n < key.stages; ++n) {
        const FixedStage& st = key.stage[n];
        // A point sprite's coordinates run over the point, as in a translated pixel shader.
        const std::string tex = "tex" + num(n),
                          t = key.sprites ? std::string("vec4(gl_PointCoord, 0.0, 1.0)") : "orv_T" + num(n);
        if (st.textured) {
            static const char* const kDivide[4] = {"", ".y", ".z", ".w"};
            // A cube takes three coordinates and needs no division: only their direction counts.
            // A volume takes three, divided by the fourth when projected.
            const std::string coord = st.kind == 1                 ? t + ".xyz"
                                      : st.kind == 2 && st.divide ? t + ".xyz / " + t + kDivide[st.divide]
                                      : st.kind == 2              ? t + ".xyz"
                                      : st.divide                 ? t + ".xy / " + t + kDivide[st.divide]
                                                                  : t + ".xy";
            s += "    vec4 " + tex + " = texture(s" + num(n) + ", " + coord + ");\n";
        } else {
            // A stage without a texture reads it as opaque white, so the default stage
            // passes the diffuse colour through.
            s += "    vec4 " + tex + " = vec4(1.0);\n";
        }
        const std::string target = st.result == D3DTA_TEMP ? "tmp" : "cur";
        const std::string c0 = argument(st.color_arg[0], n), c1 = argument(st.color_arg[1], n),
                          c2 = argument(st.color_arg[2], n);
        // An alpha argument naming the texture of a stage that has none is the diffuse alpha, as
        // Direct3D documents for D3DTSS_ALPHAARG1, so untextured vertex alpha blends by default.
        auto alpha_argument = [&](uint8_t arg) {
            if (!st.textured && (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE)
                arg = static_cast<uint8_t>((arg & ~D3DTA_SELECTMASK) | D3DTA_DIFFUSE);
            return argument(arg, n);
        };
        const std::string a0 = alpha_argument(st.alpha_arg[0]), a1 = alpha_argument(st.alpha_arg[1]),
                          a2 = alpha_argument(st.alpha_arg[2]);
        s += "    {\n";
        s += "        vec3 rgb = clamp(" + operation(st.color_op, c0, c1, c2, n, ".rgb") + ", 0.0, 1.0);\n";
        if (st.color_op == D3DTOP_DOTPRODUCT3) {
            // The dot product goes to all four channels, whatever the alpha operation says.
            s += "        float a = rgb.r;\n";
        } else if (st.alpha_op == D3DTOP_DISABLE) {
            s += "        float a = cur.a;\n";
        } else {
            s += "        float a = clamp(" + operation(st.alpha_op, a0, a1, a2, n, ".a") + ", 0.0, 1.0);\n";
        }
        s += "        " + target + " = vec4(rgb, a);\n";
        s += "    }\n";
    }
    s += "    vec4 oC0 = cur;\n";
    if (key.specular) s += "    oC0.rgb = clamp(oC0.rgb + orv_D1.rgb, 0.0, 1.0);\n";
    if (key.fog) {
        std::string f;
        if (key.fog == 1) {
            f = key.shader_fog ? "orv_fog" : "orv_D1.a";
        } else {
            const std::string d = key.w_fog ? "(1.0 / gl_FragCoord.w)" : "gl_FragCoord.z";
            f = fog_factor(static_cast<uint8_t>(key.fog - 1), d);
        }
        s += "    float fog = clamp(" + f + ", 0.0, 1.0);\n";
        s += "    oC0.rgb = mix(ff_fog_color.rgb, oC0.rgb, fog);\n";
    }
    s += glsl_alpha_test();
    s += "}\n";
    return s;
}

std::string with_fog(const std::string& source, bool vertex) {
    const size_t line_end = source.find('\n');
    if (line_end == std::string::npos) return source;
    std::string prefix = "#define ORV_FOG\n";
    if (vertex) {
        prefix += "out float orv_fog;\n";
    } else {
        // The formula is read from the block rather than compiled in, so that one program
        // serves every fog mode.
        prefix += kFixedBlockSource;
        prefix += "in float orv_fog;\n";
        prefix += "vec3 orv_fog_color() { return ff_fog_color.rgb; }\n";
        prefix += "float orv_fog_factor() {\n";
        prefix += "    int mode = int(ff_fog.w) & 3;\n";
        prefix += "    if (mode == 0) return orv_fog;\n";
        prefix += "    float d = ff_fog.w >= 4.0 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n";
        prefix += "    float f = mode == " + num(D3DFOG_EXP) + " ? " + fog_factor(D3DFOG_EXP, "d") +
                  " : mode == " + num(D3DFOG_EXP2) + " ? " + fog_factor(D3DFOG_EXP2, "d") + " : " +
                  fog_factor(D3DFOG_LINEAR, "d") + ";\n";
        prefix += "    return clamp(f, 0.0, 1.0);\n}\n";
    }
    return source.substr(0, line_end + 1) + prefix + source.substr(line_end + 1);
}

}  // namespace d3d9
