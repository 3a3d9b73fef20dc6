// The ceiling's start-up and frame. The scene's numbers (eye, light circle, torus place and
// turn, room faces, torus radii and texture repeats, the light's fall-off constants) are
// the demo's; the matrices are built here in the same row-vector convention, and each
// shader takes a point as a row vector times the matrix, as the demo's do.
//
// The window's own framebuffer is the back buffer: with its origin at the bottom-left and
// clip-space y pointing up in both APIs, the picture comes out the same way up without a
// copy. Clip-space depth runs from 0 to w, as in Direct3D, through glClipControl.
#include "bench/ceiling/ceiling.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace ceiling {
namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time during a stage cannot distort the figure.
// The result keeps its fraction of a millisecond.
double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- Row-vector matrices: p' = p × M, and in A × B the transform A applies first --------------

struct Matrix {
    // Indexed as m[row][column], sixteen floats with no gaps, so &m[0][0] can go straight to
    // glUniformMatrix4fv or be copied into a uniform block.
    float m[4][4];
};

Matrix identity() {
    Matrix r = {};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// The sum builds up in r, which must start at zero. Working in a separate result also leaves both
// operands intact, so calls can be nested freely.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// The offset sits in the last row because a row vector's w multiplies that row: (px, py, pz, 1)
// gains (x, y, z), while a direction with w = 0 would stay as it is.
Matrix translation(float x, float y, float z) {
    Matrix r = identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

// A positive angle turns +y towards +z: the row vector (0, 1, 0) becomes (0, cos a, sin a).
// Negating the angle gives the inverse, which frame() relies on.
Matrix rotation_x(float a) {
    Matrix r = identity();
    r.m[1][1] = std::cos(a);
    r.m[1][2] = std::sin(a);
    r.m[2][1] = -std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

// A positive angle turns +z towards +x: (0, 0, 1) becomes (sin a, 0, cos a). The signs are
// mirrored against rotation_x because the axes follow the cycle x, y, z.
Matrix rotation_y(float a) {
    Matrix r = identity();
    r.m[0][0] = std::cos(a);
    r.m[0][2] = -std::sin(a);
    r.m[2][0] = std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

struct Vec3 {
    float x, y, z;
};

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not have zero length, since the components are divided by it. look_at therefore
// needs an eye apart from its target and an up vector not parallel to the view.
Vec3 normalize(Vec3 a) {
    const float l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Left-handed look-at and perspective, as the demo's camera has them.
Matrix look_at(Vec3 eye, Vec3 at, Vec3 up) {
    // The camera's forward axis in world space. For the eye (0.5, 0.7, -1.2) looking at (0.5, 0.5,
    // 0) the difference is (0, -0.2, 1.2), which normalizes to about (0, -0.164, 0.986).
    const Vec3 z = normalize(sub(at, eye));
    const Vec3 x = normalize(cross(up, z));
    // z and x are already perpendicular unit vectors, so their cross product has length one and
    // needs no normalizing.
    const Vec3 y = cross(z, x);
    // The axes stand in the columns, so a point times this matrix gives its dot product with each
    // axis. The last row subtracts the eye's own coordinates, which puts the eye at the origin.
    Matrix r = {{{x.x, y.x, z.x, 0}, {x.y, y.y, z.y, 0}, {x.z, y.z, z.z, 0}, {-dot(x, eye), -dot(y, eye), -dot(z, eye), 1}}};
    return r;
}

// The 1 in the third row copies view-space z into w for the perspective divide. With zn = 1 and zf
// = 100, a point at z = 1 gets depth 1.0101 - 1.0101 = 0, and one at z = 100 gets 100 with w =
// 100, so depth 1. zn and zf must differ.
Matrix perspective(float fovy, float aspect, float zn, float zf) {
    const float c = 1.0f / std::tan(fovy / 2);
    Matrix r = {{{c / aspect, 0, 0, 0}, {0, c, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}}};
    return r;
}

// Each output component reads all four inputs, so out must not be the same array as v.
void transform(const float v[4], const Matrix& m, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
}

// ---- Shaders ----------------------------------------------------------------------------------

// A row-major row-vector matrix handed to glUniformMatrix4fv without transposing arrives
// with its rows as columns, so M * v here is the row vector v times the matrix.
constexpr const char* kRoomVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec3 tangent;
layout(location = 3) in vec2 decalCoord;
layout(location = 4) in vec2 bumpCoord;
#ifndef LIT_BLOCK
uniform mat4 modelViewProj;
uniform vec4 lightPos;
#endif
out vec2 vDecal;
out vec2 vBump;
out vec3 vLight;
void main() {
    gl_Position = modelViewProj * vec4(position, 1.0);
    vec3 binormal = cross(normal, tangent);
    vec3 toLight = lightPos.xyz - position;
    vLight = vec3(dot(toLight, tangent), dot(toLight, binormal), dot(toLight, normal));
    vDecal = decalCoord;
    vBump = bumpCoord;
}
)";

// The vertex buffer holds just a grid position from 0 to 1 on each axis; the surface is computed
// here. Both angles run from -pi to pi, so grid (0.5, 0.5) gives angles of 0, the normal (1, 0, 0)
// and the position (0.2 + 0.08, 0, 0). The light arrives in object space, so the normal and
// tangent need no model matrix. The textures repeat five times along the ring and twice around the
// tube.
constexpr const char* kTorusVertexShader = R"(#version 330 core
layout(location = 0) in vec2 grid;
#ifndef LIT_BLOCK
uniform mat4 modelViewProj;
uniform vec4 objectLightPosition;
#endif
out vec2 vDecal;
out vec2 vBump;
out vec3 vLight;
void main() {
    const float pi = 3.14159265;
    float ringAngle = grid.x * (2.0 * pi) - pi;
    float tubeAngle = grid.y * (2.0 * pi) - pi;
    float cosRing = cos(ringAngle);
    float sinRing = sin(ringAngle);
    float cosTube = cos(tubeAngle);
    float sinTube = sin(tubeAngle);
    vec3 normal = vec3(cosTube * cosRing, -sinTube, cosTube * sinRing);
    vec3 tangent = vec3(-sinRing, 0.0, cosRing);
    vec3 binormal = cross(normal, tangent);
    vec3 position = vec3(cosRing, 0.0, sinRing) * 0.2 + normal * 0.08;
    gl_Position = modelViewProj * vec4(position, 1.0);
    vec3 toLight = objectLightPosition.xyz - position;
    vLight = vec3(dot(toLight, tangent), dot(toLight, binormal), dot(toLight, normal));
    vec2 coord = grid * vec2(5.0, 2.0);
    vDecal = coord;
    vBump = coord;
}
)";

// Shared by the room and the torus. The vertex shaders leave vLight unnormalized, so its
// interpolated length is still the distance to the light; normalizing it earlier would break the
// fall-off. With the constants 0.1, 0.5 and 1, a distance of 1 gives 1 / 1.6 = 0.625. The normal
// map's 0 to 1 range is spread to -1 to 1, and lightPos.w scales the brightness.
constexpr const char* kLitPixelShader = R"(#version 330 core
in vec2 vDecal;
in vec2 vBump;
in vec3 vLight;
uniform sampler2D decal;
uniform sampler2D bump;
#ifndef LIT_BLOCK
uniform vec4 lightPos;
uniform float kC;
uniform float kL;
uniform float kQ;
uniform float kD;
uniform float kA;
#endif
out vec4 colour;
void main() {
    float d = length(vLight);
    vec3 toLight = vLight / d;
    vec3 normal = texture(bump, vBump).xyz * 2.0 - 1.0;
    float attenuation = 1.0 / (kC + kL * d + kQ * d * d);
    float diffuse = kD * max(dot(normal, toLight), 0.0) * attenuation * lightPos.w;
    vec4 c = texture(decal, vDecal);
    colour = vec4(c.xyz * (kA + diffuse), c.w);
}
)";

// Positions arrive in pixels counted from the top-left corner, and the scale uniform takes them to
// clip space. Depth is fixed at 0 and w at 1, so the position's own z and w have no effect.
constexpr const char* kTextVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 coord;
uniform vec4 scale;  // pixels to clip space: x * scale.x + scale.z, y * scale.y + scale.w
out vec2 vCoord;
void main() {
    gl_Position = vec4(position.xy * scale.xy + scale.zw, 0.0, 1.0);
    vCoord = coord;
}
)";

// The texture's alpha passes through to the blend, so the empty parts of a glyph cell leave the
// scene behind them visible.
constexpr const char* kTextPixelShader = R"(#version 330 core
in vec2 vCoord;
uniform sampler2D glyphs;
uniform vec4 textColour;
out vec4 colour;
void main() { colour = texture(glyphs, vCoord) * textColour; }
)";

// The lit programs' constants as one uniform block instead of plain uniforms, declared
// alike in each of their shaders, in the order that a frame writes them.
constexpr const char* kLitBlock = R"(#define LIT_BLOCK
layout(std140) uniform Lit {
    mat4 modelViewProj;
    vec4 objectLightPosition;
    vec4 lightPos;
    float kC;
    float kL;
    float kQ;
    float kD;
    float kA;
};
)";

// The C++ image of the std140 block and it must match it byte for byte: the matrix at 0, the
// object light at 64, the light at 80 and the five scalars from 96 to 116. The padding brings the
// size to 128, a multiple of 16 as std140 rounds a block. A member added or moved here must change
// in kLitBlock too.
struct LitBlock {
    float model_view_proj[16];
    float object_light_position[4];
    float light_pos[4];
    float kc, kl, kq, kd, ka;
    float pad[3];
};

// Read by compile(), so it has to be set before link() is called. It is one flag for the whole
// process, which create() sets for the two lit programs and clears before the text program.
bool g_lit_block = false;

// Returns 0 on failure with the driver's log in *error, and leaves *error untouched on success.
// The source must contain a newline after its #version line, because the split is made there.
GLuint compile(GLenum kind, const char* source, std::string* error) {
    GLuint shader = glCreateShader(kind);
    // The block goes after the first line, the version.
    const char* end_of_version = std::strchr(source, '\n') + 1;
    // GLSL wants #version ahead of any declaration, so the block cannot simply go in front. The
    // copy ends the first part after its newline, since glShaderSource is given no lengths and
    // reads each part up to its terminating zero.
    const std::string version(source, end_of_version);
    const char* parts[3] = {version.c_str(), g_lit_block ? kLitBlock : "", end_of_version};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit, with its terminating zero kept.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        *error = std::string("ceiling: a shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles and links, and asks for the link status, so that the program is ready to draw
// when this returns (the time measured is the driver's whole work).
GLuint link(const char* vertex, const char* pixel, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint ps = compile(GL_FRAGMENT_SHADER, pixel, error);
    if (!ps) return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    // A shader that is still attached is merely marked for deletion here, and goes when the
    // program is deleted. The program is then the one name left to keep.
    glDeleteShader(vs);
    glDeleteShader(ps);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        *error = "ceiling: a program does not link";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// ---- Geometry ---------------------------------------------------------------------------------

struct RoomVertex {
    // Thirteen floats, 52 bytes. The attribute offsets 0, 12, 24, 36 and 44 in frame() are written
    // out by hand from this order, so a change here must be made there as well.
    float position[3], normal[3], tangent[3], uv1[2], uv2[2];
};

// One face of the room as two triangles; corners given as (position, uv) in the demo's
// record order.
struct Corner {
    float x, y, z, u, v;
};

// A face is flat, so its six corners share one normal and one tangent. The same uv is stored
// twice, for the decal and for the normal map, which the vertex layout keeps as separate
// attributes.
void add_face(std::vector<RoomVertex>* out, const Corner (&corners)[6], Vec3 n, Vec3 t) {
    for (const Corner& c : corners)
        out->push_back({{c.x, c.y, c.z}, {n.x, n.y, n.z}, {t.x, t.y, t.z}, {c.u, c.v}, {c.u, c.v}});
}

// Three walls of a unit cube, at x = 0, z = 1 and x = 1, then the floor at y = 0. The order is a
// contract with frame(), which draws vertices 0 to 17 with the wall textures and 18 to 23 with the
// floor's. The side at z = 0 is left open, and the camera looks in through it.
std::vector<RoomVertex> room_vertices() {
    std::vector<RoomVertex> v;
    // The tangent must point the way u grows, and cross(normal, tangent) the way v grows, or the
    // normal map would be lit from the wrong side. Here u grows with z, and (1, 0, 0) × (0, 0, 1)
    // = (0, -1, 0), which is downwards, as v runs.
    add_face(&v, {{0, 1, 0, 0, 0}, {0, 0, 0, 0, 1}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 1}, {0, 0, 1, 1, 1}},
             {1, 0, 0}, {0, 0, 1});
    add_face(&v, {{0, 1, 1, 0, 0}, {0, 0, 1, 0, 1}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}, {0, 0, 1, 0, 1}, {1, 0, 1, 1, 1}},
             {0, 0, -1}, {1, 0, 0});
    add_face(&v, {{1, 1, 1, 0, 0}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}, {1, 0, 0, 1, 1}, {1, 1, 1, 0, 0}, {1, 0, 1, 0, 1}},
             {-1, 0, 0}, {0, 0, -1});
    add_face(&v, {{0, 0, 0, 0, 1}, {1, 0, 1, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 1}, {1, 0, 0, 1, 1}, {1, 0, 1, 1, 0}},
             {0, 1, 0}, {1, 0, 0});
    return v;
}

// Builds one triangle strip per row, stored one after another. The inclusive column loop repeats
// the seam with a coordinate of 1 rather than 0, so the texture does not run backwards across the
// last cell. For 20 rows and 30 columns that is 31 pairs a row and 1240 vertices in all. Both
// counts must be above zero, as the steps divide by them.
std::vector<float> torus_grid(int rows, int columns) {
    std::vector<float> v;
    v.reserve(static_cast<size_t>(rows) * (columns + 1) * 4);
    const float row_step = 1.0f / rows, column_step = 1.0f / columns;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            // Two vertices in the same column, one on this row's edge and one on the next row's,
            // which is the zigzag that a strip joins into triangles.
            v.insert(v.end(), {j * column_step, i * row_step, j * column_step, (i + 1) * row_step});
        }
    return v;
}

// Six floats, 24 bytes: a four-part position in pixels and the atlas coordinate at byte 16, as
// frame() sets the attributes.
struct TextVertex {
    float x, y, z, w, u, v;
};

constexpr int kAtlasSize = 256;

}  // namespace

// Owns the window, the context and the GL objects. create() makes it before the first step that
// can fail, so an early return there still runs its destructor.
struct Ceiling::Impl {
    Options options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // What the caller had current when create() or the latest begin() ran. It is borrowed, not
    // owned: end() and the destructor make it current again, so that context must still exist by
    // then.
    SDL_Window* saved_window = nullptr;
    SDL_GLContext saved_context = nullptr;

    GLuint vertex_array = 0;
    GLuint room_buffer = 0, torus_buffer = 0, text_buffer = 0;
    GLuint room_program = 0, torus_program = 0, text_program = 0;
    // Looked up once in create(). With the uniform block on, these names are block members and
    // have no location, so the lookups yield -1 and frame() writes the buffer instead.
    GLint room_light_pos = -1;
    GLint torus_mvp = -1, torus_light = -1, torus_light_pos = -1;
    // With Options::lit_block: one buffer with the room's block at 0 and the torus's at
    // torus_block_offset, bound to GL_UNIFORM_BUFFER for good.
    GLuint lit_buffer = 0;
    GLintptr torus_block_offset = 0;
    // wall, wall normal, floor, floor normal, torus, torus normal, glyph atlas
    GLuint textures[7] = {};

    Matrix view_projection = {};
    // In radians. It drives both the light's circle and the torus's turn, and moves on by a fixed
    // step per frame() call, so the picture depends on the number of frames and not on time.
    float angle = 0.0f;
    std::vector<TextVertex> text;
    // The bound on frames in flight that the device keeps by default: a fence after each
    // frame, waited for three frames on.
    static constexpr unsigned kFramesInFlight = 3;
    GLsync fences[kFramesInFlight] = {};
    unsigned frames = 0;

    // GL names belong to a context, so this one has to be current before anything is deleted.
    // Names still at 0 are ignored by the glDelete calls, which lets a half-built object pass
    // through here. The context goes before its window.
    ~Impl() {
        if (context) {
            SDL_GL_MakeCurrent(window, context);
            for (GLsync fence : fences)
                if (fence) glDeleteSync(fence);
            glDeleteTextures(7, textures);
            glDeleteProgram(room_program);
            glDeleteProgram(torus_program);
            glDeleteProgram(text_program);
            GLuint buffers[] = {room_buffer, torus_buffer, text_buffer, lit_buffer};
            glDeleteBuffers(4, buffers);
            glDeleteVertexArrays(1, &vertex_array);
            SDL_GL_DeleteContext(context);
            if (saved_context) SDL_GL_MakeCurrent(saved_window, saved_context);
        }
        if (window) SDL_DestroyWindow(window);
        // SDL counts the users of its video subsystem, so a caller that started video as well
        // keeps it running.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Fills the given texture name from a bitmap in the data directory. On failure it puts the
    // path in *error and returns false. The file is expanded to four channels whatever it stores,
    // which matches the upload format and keeps each row a multiple of four bytes, GL's default
    // row alignment.
    bool load_texture(GLuint texture, const std::string& file, std::string* error) {
        int w = 0, h = 0, channels = 0;
        const std::string path = options.data_dir + "/" + file;
        // The demo's textures keep the bitmap's top row as their first; stb gives the same.
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
        if (!pixels) {
            *error = "ceiling: could not read " + path;
            return false;
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        stbi_image_free(pixels);
        // Direct3D's default sampling: wrap, point, no mip filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Level 0 is the one level uploaded, so the texture is declared to end there.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return true;
    }

    // An atlas of glyph-sized boxes and the text's quads over it: the same number of
    // blended, textured quads in the top-left corner as the demo's frame-rate line.
    void make_text() {
        // Cells of 10 by 14 texels, each with a patterned 7 by 11 box in its top-left corner; the
        // rest stays transparent. A texel is either all ones, opaque white, or zero. In the top
        // row x = 2 is set, x = 0 is clear, and x = 7 lies in the gap between boxes.
        std::vector<uint32_t> atlas(kAtlasSize * kAtlasSize, 0);
        for (int y = 0; y < kAtlasSize; ++y)
            for (int x = 0; x < kAtlasSize; ++x)
                if ((x % 10) < 7 && (y % 14) < 11 && ((x ^ y) & 2)) atlas[y * kAtlasSize + x] = 0xffffffffu;
        glBindTexture(GL_TEXTURE_2D, textures[6]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        const float s = 1.0f / kAtlasSize;
        // Quads stand side by side, 7 pixels wide and 11 high, starting at (2, 2). Quad 3 covers x
        // from 23 to 30 and samples texels 30 to 37, so one texel falls on one pixel. Ten quads
        // end at x = 72. From quad 25 on, the cells pass the atlas's right edge and are clamped.
        for (int q = 0; q < options.text_quads; ++q) {
            const float x0 = 2.0f + 7.0f * q, y0 = 2.0f, x1 = x0 + 7.0f, y1 = y0 + 11.0f;
            const float u0 = 10.0f * q * s, v0 = 0.0f, u1 = u0 + 7.0f * s, v1 = 11.0f * s;
            const TextVertex tl{x0, y0, 0, 1, u0, v0}, tr{x1, y0, 0, 1, u1, v0};
            const TextVertex bl{x0, y1, 0, 1, u0, v1}, br{x1, y1, 0, 1, u1, v1};
            // Two triangles that share the bl-tr diagonal, written out as six vertices because the
            // text is drawn without an index buffer.
            text.insert(text.end(), {tl, tr, bl, bl, tr, br});
        }
    }
};

// Returns null on failure with the reason in *error, which must not be null; the partly built
// object cleans up as it goes out of scope. The stages are timed one by one, and the last one
// draws a real frame. On success the caller's own context, if it had one, is current again.
std::unique_ptr<Ceiling> Ceiling::create(const Options& options, std::string* error) {
    // The constructor is private, which std::make_unique cannot reach, so the object is created
    // with new here.
    std::unique_ptr<Ceiling> ceiling(new Ceiling());
    ceiling->impl_ = std::make_unique<Impl>();
    Impl& c = *ceiling->impl_;
    c.options = options;
    // This has to come before the new context is created, because SDL makes a new context current
    // at once.
    c.saved_window = SDL_GL_GetCurrentWindow();
    c.saved_context = SDL_GL_GetCurrentContext();

    auto start = Clock::now();
    // With no display the offscreen driver is the one that works, as the demo's layer does.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("ceiling: no video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    c.window = SDL_CreateWindow("ceiling", options.x >= 0 ? options.x : SDL_WINDOWPOS_UNDEFINED,
                                options.y >= 0 ? options.y : SDL_WINDOWPOS_UNDEFINED, options.width, options.height,
                                SDL_WINDOW_OPENGL);
    if (!c.window) {
        *error = std::string("ceiling: no window: ") + SDL_GetError();
        return nullptr;
    }
    c.context = SDL_GL_CreateContext(c.window);
    if (!c.context || SDL_GL_MakeCurrent(c.window, c.context) != 0) {
        *error = std::string("ceiling: no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // Asks for swaps that do not wait for the display's refresh, so that frame times are not
    // rounded up to it.
    SDL_GL_SetSwapInterval(0);
    ceiling->startup_.context = milliseconds_since(start);

    start = Clock::now();
    // The flag covers the two lit programs that follow. Both compile the same pixel shader source,
    // and their four shaders have to agree on where the constants live.
    g_lit_block = options.lit_block;
    c.room_program = link(kRoomVertexShader, kLitPixelShader, error);
    ceiling->startup_.shaders[0] = milliseconds_since(start);
    start = Clock::now();
    c.torus_program = link(kTorusVertexShader, kLitPixelShader, error);
    ceiling->startup_.shaders[1] = milliseconds_since(start);
    start = Clock::now();
    // The text shaders use plain uniforms in either mode, so they are built without the block.
    g_lit_block = false;
    c.text_program = link(kTextVertexShader, kTextPixelShader, error);
    ceiling->startup_.shaders[2] = milliseconds_since(start);
    // All three programs are tried before the check. If more than one fails, *error holds the
    // message of the last one.
    if (!c.room_program || !c.torus_program || !c.text_program) return nullptr;

    start = Clock::now();
    glGenTextures(7, c.textures);
    // The order fixes the indices that frame() binds: 0 and 1 for the walls, 2 and 3 for the
    // floor, 4 and 5 for the torus, each a decal followed by its normal map. Index 6 is the atlas
    // from make_text().
    const char* files[6] = {"metal.bmp", "normal_map.bmp", "floor.bmp", "normal_floor.bmp", "cross.bmp", "cross_normal.bmp"};
    for (int i = 0; i < 6; ++i)
        if (!c.load_texture(c.textures[i], files[i], error)) return nullptr;
    c.make_text();
    ceiling->startup_.textures = milliseconds_since(start);

    start = Clock::now();
    // A core profile draws nothing without a vertex array object. This one stays bound for good,
    // and frame() points its attributes at each buffer in turn.
    glGenVertexArrays(1, &c.vertex_array);
    glBindVertexArray(c.vertex_array);
    const std::vector<RoomVertex> room = room_vertices();
    glGenBuffers(1, &c.room_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, c.room_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(room.size() * sizeof(RoomVertex)), room.data(), GL_STATIC_DRAW);
    const std::vector<float> grid = torus_grid(options.rows, options.columns);
    glGenBuffers(1, &c.torus_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, c.torus_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    // Just the name is made here; frame() gives the buffer its storage.
    glGenBuffers(1, &c.text_buffer);
    ceiling->startup_.buffers = milliseconds_since(start);

    // The constants that never change go once.
    const Matrix view = look_at({0.5f, 0.7f, -1.2f}, {0.5f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // The camera does not move, so the product is computed once, view first and then projection.
    // The room's corners are already in world space, which makes this its complete matrix; the
    // torus puts its model matrix in front.
    c.view_projection = multiply(view, perspective(0.785398185f, 1.0f, 1.0f, 100.0f));
    if (options.lit_block) {
        GLint alignment = 16;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
        // Rounds the block size up to the next multiple of the driver's alignment, which
        // glBindBufferRange demands of an offset. For 128 bytes, an alignment of 256 gives (128 +
        // 255) / 256 * 256 = 256, and an alignment of 64 gives 128.
        c.torus_block_offset = (static_cast<GLintptr>(sizeof(LitBlock)) + alignment - 1) / alignment * alignment;
        LitBlock room = {}, torus = {};
        std::memcpy(room.model_view_proj, &c.view_projection.m[0][0], sizeof room.model_view_proj);
        room.kc = torus.kc = 0.1f;
        room.kl = torus.kl = 0.5f;
        room.kq = torus.kq = 1.0f;
        // The fall-off is shared, but the materials differ: the room has no ambient part, so a
        // surface facing away from the light is black, while the torus keeps half its decal's
        // colour and takes five times the diffuse light.
        room.kd = 1.0f;
        room.ka = 0.0f;
        torus.kd = 5.0f;
        torus.ka = 0.5f;
        // The vector is zero-filled, so the alignment gap between the two blocks has defined
        // content. The matrices and lights still at zero are written by frame() before the draws
        // that read them.
        std::vector<char> blocks(static_cast<size_t>(c.torus_block_offset) + sizeof torus);
        std::memcpy(blocks.data(), &room, sizeof room);
        std::memcpy(blocks.data() + c.torus_block_offset, &torus, sizeof torus);
        glGenBuffers(1, &c.lit_buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, c.lit_buffer);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(blocks.size()), blocks.data(), GL_DYNAMIC_DRAW);
        glBindBufferRange(GL_UNIFORM_BUFFER, 0, c.lit_buffer, 0, sizeof room);
        glBindBufferRange(GL_UNIFORM_BUFFER, 1, c.lit_buffer, c.torus_block_offset, sizeof torus);
        // Ties each program's block to its own binding point, 0 for the room and 1 for the torus.
        // Switching programs then switches constants with no rebinding in the frame.
        glUniformBlockBinding(c.room_program, glGetUniformBlockIndex(c.room_program, "Lit"), 0);
        glUniformBlockBinding(c.torus_program, glGetUniformBlockIndex(c.torus_program, "Lit"), 1);
        // glBufferSubData in frame() writes through this general binding, so it must still name
        // this buffer when a frame runs.
        glBindBuffer(GL_UNIFORM_BUFFER, c.lit_buffer);
    }
    // glUniform calls act on the program in use, hence glUseProgram first. Samplers cannot be
    // members of a uniform block, so their units are set in both modes, ahead of the early return.
    auto set_lit_constants = [&](GLuint program, float kd, float ka) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "decal"), 0);
        glUniform1i(glGetUniformLocation(program, "bump"), 1);
        if (options.lit_block) return;
        glUniform1f(glGetUniformLocation(program, "kC"), 0.1f);
        glUniform1f(glGetUniformLocation(program, "kL"), 0.5f);
        glUniform1f(glGetUniformLocation(program, "kQ"), 1.0f);
        glUniform1f(glGetUniformLocation(program, "kD"), kd);
        glUniform1f(glGetUniformLocation(program, "kA"), ka);
    };
    set_lit_constants(c.room_program, 1.0f, 0.0f);
    if (!options.lit_block)
        glUniformMatrix4fv(glGetUniformLocation(c.room_program, "modelViewProj"), 1, GL_FALSE, &c.view_projection.m[0][0]);
    c.room_light_pos = glGetUniformLocation(c.room_program, "lightPos");
    set_lit_constants(c.torus_program, 5.0f, 0.5f);
    c.torus_mvp = glGetUniformLocation(c.torus_program, "modelViewProj");
    c.torus_light = glGetUniformLocation(c.torus_program, "objectLightPosition");
    c.torus_light_pos = glGetUniformLocation(c.torus_program, "lightPos");
    glUseProgram(c.text_program);
    // The atlas has texture unit 2 to itself, so the text does not disturb the decal and normal
    // map units.
    glUniform1i(glGetUniformLocation(c.text_program, "glyphs"), 2);
    const float w = static_cast<float>(options.width), h = static_cast<float>(options.height);
    // The negative y scale turns pixels counted downwards into clip space pointing up. At 784 by
    // 561, pixel (0, 0) goes to (-1, 1) and (784, 561) to (1, -1).
    glUniform4f(glGetUniformLocation(c.text_program, "scale"), 2.0f / w, -2.0f / h, -1.0f, 1.0f);
    glUniform4f(glGetUniformLocation(c.text_program, "textColour"), 1.0f, 1.0f, 1.0f, 1.0f);

    // The projection already yields depths from 0 to w. Under GL's default range of -w to w the
    // same values would land in the upper half of the depth buffer and waste the rest.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glViewport(0, 0, options.width, options.height);
    // GL starts with dithering on, which may alter the colours that are written.
    glDisable(GL_DITHER);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    for (int unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // frame() expects all five attribute arrays to be on when it starts, and leaves them so for
    // its next call.
    for (int i = 0; i < 5; ++i) glEnableVertexAttribArray(i);
    start = Clock::now();
    ceiling->frame();
    // The draw calls merely queue work, so the stage is timed up to the point where GL has
    // completed it.
    ceiling->finish();
    ceiling->startup_.first_frame = milliseconds_since(start);
    ceiling->end();
    return ceiling;
}

// Defined here and not in the header, because std::unique_ptr needs the complete Impl to delete
// it.
Ceiling::~Ceiling() = default;

// Call it before frame(), finish() or screenshot(), which act on whichever context is current. The
// caller's context is noted afresh each time, so it may differ from one begin() to the next.
void Ceiling::begin() {
    Impl& c = *impl_;
    c.saved_window = SDL_GL_GetCurrentWindow();
    c.saved_context = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(c.window, c.context);
}

void Ceiling::end() {
    Impl& c = *impl_;
    // If the caller had no context, this one simply stays current.
    if (c.saved_context) SDL_GL_MakeCurrent(c.saved_window, c.saved_context);
}

// Draws the room, the torus and the text in that order, then swaps. The text has to come last
// because it blends with what is already there. Blending and the attribute arrays are put back at
// the end, since the next call takes them as given.
void Ceiling::frame() {
    Impl& c = *impl_;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    c.angle += 0.004f;
    // The light circles at height 0.9 with radius 0.3 around the room's middle. At 0.004 radians a
    // call, one round takes about 1571 frames. The final 1 does two jobs: as w it lets
    // translations move the point, and the pixel shader multiplies by it as brightness.
    const float light[4] = {0.5f + 0.3f * std::cos(c.angle), 0.9f, 0.5f + 0.3f * std::sin(c.angle), 1.0f};

    // The room: walls, then floor, each with its decal at unit 0 and normal map at unit 1.
    glEnable(GL_DEPTH_TEST);
    glUseProgram(c.room_program);
    // The room's block starts at 0, so the member's own offset, 80, is also its place in the
    // buffer. Nothing else in that block changes.
    if (c.lit_buffer)
        glBufferSubData(GL_UNIFORM_BUFFER, offsetof(LitBlock, light_pos), sizeof light, light);
    else
        glUniform4fv(c.room_light_pos, 1, light);
    // Each glVertexAttribPointer call records the buffer bound at that moment, so the bind has to
    // come first.
    glBindBuffer(GL_ARRAY_BUFFER, c.room_buffer);
    const GLsizei stride = sizeof(RoomVertex);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(36));
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(44));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.textures[0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, c.textures[1]);
    glDrawArrays(GL_TRIANGLES, 0, 18);
    // Unit 1 is still active from the walls, so the floor's normal map goes in first and the decal
    // follows on unit 0. That leaves unit 0 active, which the torus's first bind counts on.
    glBindTexture(GL_TEXTURE_2D, c.textures[3]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.textures[2]);
    glDrawArrays(GL_TRIANGLES, 18, 6);

    // The torus: turned by the angle about x and half of it about y, then placed.
    const Matrix model = multiply(multiply(rotation_x(c.angle), rotation_y(c.angle * 0.5f)), translation(0.5f, 0.35f, 0.5f));
    // The model's steps undone in reverse order with negated values, which avoids a general matrix
    // inversion. Any change to the model matrix must be mirrored here, or the light on the torus
    // will drift from the light in the room.
    const Matrix inverse =
        multiply(multiply(translation(-0.5f, -0.35f, -0.5f), rotation_y(c.angle * -0.5f)), rotation_x(-c.angle));
    float object_light[4];
    // Moves the light into the torus's own space, where the vertex shader can compare it directly
    // with its computed, untransformed normals.
    transform(light, inverse, object_light);
    const Matrix mvp = multiply(model, c.view_projection);
    glUseProgram(c.torus_program);
    if (c.lit_buffer) {
        // The matrix and both lights are next to each other: one upload.
        float moving[24];
        // Sixteen floats of matrix, then four for each light, 96 bytes in all. The positions 16
        // and 20 correspond to byte offsets 64 and 80 in LitBlock, so the copy depends on that
        // order.
        std::memcpy(moving, &mvp.m[0][0], 64);
        std::memcpy(moving + 16, object_light, 16);
        std::memcpy(moving + 20, light, 16);
        glBufferSubData(GL_UNIFORM_BUFFER, c.torus_block_offset, sizeof moving, moving);
    } else {
        glUniformMatrix4fv(c.torus_mvp, 1, GL_FALSE, &mvp.m[0][0]);
        glUniform4fv(c.torus_light, 1, object_light);
        glUniform4fv(c.torus_light_pos, 1, light);
    }
    glBindBuffer(GL_ARRAY_BUFFER, c.torus_buffer);
    // The torus shader reads attribute 0 alone. Arrays 1 to 4 still point into the room's 24
    // vertices, while the strips run up to vertex 1239 with the default grid.
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    glDisableVertexAttribArray(3);
    glDisableVertexAttribArray(4);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, reinterpret_cast<void*>(0));
    glBindTexture(GL_TEXTURE_2D, c.textures[4]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, c.textures[5]);
    // Must match what torus_grid() stores per row: 2 × 31 = 62 vertices for 30 columns. Row i
    // starts at 62 × i, and drawing each row separately avoids joining triangles between strips.
    const GLsizei strip = 2 * (c.options.columns + 1);
    for (int i = 0; i < c.options.rows; ++i) glDrawArrays(GL_TRIANGLE_STRIP, strip * i, strip);

    // The text: blended over everything, with no depth test.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glUseProgram(c.text_program);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, c.textures[6]);
    glBindBuffer(GL_ARRAY_BUFFER, c.text_buffer);
    // Ten quads make 60 vertices of 24 bytes, 1440 bytes a frame.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(c.text.size() * sizeof(TextVertex));
    // Fresh storage each frame, so that the upload never waits for the last frame's draw.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, c.text.data());
    // Attribute 1 was switched off for the torus, and the text needs it for its atlas coordinate.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(16));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(c.text.size()));
    glDisable(GL_BLEND);
    // Attributes 0 and 1 are on already, so this completes the five that the room needs in the
    // next frame.
    for (int i = 2; i < 5; ++i) glEnableVertexAttribArray(i);

    SDL_GL_SwapWindow(c.window);
    // A program with a window takes in what the system sent it once a frame, as the demo's
    // message loop does; the events stay queued for whoever reads them.
    SDL_PumpEvents();
    // The slots are used in rotation, so this one holds the fence from three frames back. When the
    // counter is 3, slot 0 still has frame 0's fence, and the call waits until the GPU has passed
    // it. In the first three frames the slot is empty and there is no wait.
    GLsync& slot = c.fences[c.frames++ % Impl::kFramesInFlight];
    if (slot) {
        // Waits in steps of one second, 1000000000 nanoseconds, and repeats on a timeout. A
        // signalled fence ends the loop, and so does a failed wait. The flush bit makes sure the
        // fence has been sent to the GPU, as otherwise the wait might not end.
        while (glClientWaitSync(slot, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u) == GL_TIMEOUT_EXPIRED) {
        }
        glDeleteSync(slot);
    }
    // Placed after the swap, so it signals once the commands issued for this frame are complete.
    slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void Ceiling::finish() { glFinish(); }

// Needs this object's context to be current, so call it between begin() and end(), after at least
// one frame.
bool Ceiling::screenshot(const char* path) {
    Impl& c = *impl_;
    const int w = c.options.width, h = c.options.height;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // The front buffer holds the last frame after the swap.
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Puts back the default read source of a double-buffered context.
    glReadBuffer(GL_BACK);
    // glReadPixels returns the bottom row first, whereas a PNG begins with the top row. The
    // setting persists, but in this file's own static copy of the writer.
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path, w, h, 4, pixels.data(), w * 4) != 0;
}

}  // namespace ceiling
