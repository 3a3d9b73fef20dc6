// bitmapgen: writes the scene's six bitmaps into a folder.
//
// Each surface starts as a height field on a 256 x 256 grid that wraps at its edges: brushed
// metal panels with seams and rivets for the walls, grouted tiles for the floor, a raised cross
// for the torus. The decal is coloured from the height field, and the normal map is its
// gradient: n = normalize(-k dh/du, -k dh/dv, 1) with u to the right and v down the picture,
// stored as (n * 0.5 + 0.5) * 255 in R, G, B, the form the pixel shader decodes from "bump".
// Only integer hashing, arithmetic and sqrt are used, so every run writes the same bytes.
//
//   bitmapgen <output folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;

struct Rgb {
    float r, g, b;
};

struct Field {
    std::vector<float> h = std::vector<float>(kSize * kSize, 0.0f);
    float& at(int x, int y) { return h[y * kSize + x]; }
    // Reads wrap around, so the picture tiles without a seam.
    float get(int x, int y) const {
        x = ((x % kSize) + kSize) % kSize;
        y = ((y % kSize) + kSize) % kSize;
        return h[y * kSize + x];
    }
};

struct Image {
    std::vector<Rgb> px = std::vector<Rgb>(kSize * kSize, Rgb{0, 0, 0});
    Rgb& at(int x, int y) { return px[y * kSize + x]; }
};

// ---- Noise -----------------------------------------------------------------------------

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// A value in [0, 1) per lattice point.
float lattice(int x, int y, int period_x, int period_y, uint32_t seed) {
    x = ((x % period_x) + period_x) % period_x;
    y = ((y % period_y) + period_y) % period_y;
    return static_cast<float>(hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) >> 8) /
           16777216.0f;
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise in [0, 1) with `cells_x` by `cells_y` lattice cells over the picture, wrapping
// at its edges.
float value_noise(int px, int py, int cells_x, int cells_y, uint32_t seed) {
    float fx = static_cast<float>(px) * cells_x / kSize;
    float fy = static_cast<float>(py) * cells_y / kSize;
    int x0 = static_cast<int>(fx);
    int y0 = static_cast<int>(fy);
    float tx = smooth(fx - x0);
    float ty = smooth(fy - y0);
    float a = lattice(x0, y0, cells_x, cells_y, seed);
    float b = lattice(x0 + 1, y0, cells_x, cells_y, seed);
    float c = lattice(x0, y0 + 1, cells_x, cells_y, seed);
    float d = lattice(x0 + 1, y0 + 1, cells_x, cells_y, seed);
    float top = a + (b - a) * tx;
    float bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Distance in pixels from p to the nearest multiple of `period`, on a wrapping axis.
float distance_to_grid(int p, int period) {
    int m = ((p % period) + period) % period;
    return static_cast<float>(m < period - m ? m : period - m);
}

// ---- The three surfaces ----------------------------------------------------------------

// Four brushed panels, 128 pixels square, joined by grooved seams with a row of rivets beside
// each seam. The streaks run along u.
void make_metal(Field& field, Image& decal) {
    constexpr int kPanel = 128;
    constexpr int kRivetStep = 32;
    constexpr float kRivetRadius = 4.5f;
    constexpr int kRivetInset = 10;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float streak = 0.55f * value_noise(x, y, 4, 128, 11) + 0.25f * value_noise(x, y, 16, 64, 12);
            float h = 0.5f + 0.12f * streak;

            float seam = distance_to_grid(x, kPanel);
            float seam_y = distance_to_grid(y, kPanel);
            if (seam_y < seam) seam = seam_y;
            float groove = 0.0f;
            if (seam < 3.0f) groove = 1.0f - seam / 3.0f;
            h -= 0.45f * groove;

            // Rivets sit kRivetInset pixels inside each panel edge, every kRivetStep pixels.
            float rivet = 0.0f;
            int ox = ((x % kPanel) + kPanel) % kPanel;
            int oy = ((y % kPanel) + kPanel) % kPanel;
            const int lines[2] = {kRivetInset, kPanel - kRivetInset};
            for (int line : lines) {
                for (int along = kRivetStep / 2; along < kPanel; along += kRivetStep) {
                    const int centres[2][2] = {{line, along}, {along, line}};
                    for (const auto& c : centres) {
                        float dx = static_cast<float>(ox - c[0]);
                        float dy = static_cast<float>(oy - c[1]);
                        float d2 = (dx * dx + dy * dy) / (kRivetRadius * kRivetRadius);
                        if (d2 < 1.0f) {
                            float dome = std::sqrt(1.0f - d2);
                            if (dome > rivet) rivet = dome;
                        }
                    }
                }
            }
            h += 0.35f * rivet;
            field.at(x, y) = h;

            float shade = 0.55f + 0.25f * streak - 0.3f * groove + 0.15f * rivet;
            decal.at(x, y) = Rgb{shade * 0.92f, shade * 0.95f, shade};
        }
    }
}

// Four by four tiles with recessed grout and a slight unevenness on each tile; the tiles'
// colours alternate like a chequerboard, each shifted a little by its own hash.
void make_floor(Field& field, Image& decal) {
    constexpr int kTile = 64;
    constexpr float kGrout = 3.0f;
    constexpr float kBevel = 4.0f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float edge = distance_to_grid(x, kTile);
            float edge_y = distance_to_grid(y, kTile);
            if (edge_y < edge) edge = edge_y;
            float rise = clamp01((edge - kGrout) / kBevel);
            float bumps = value_noise(x, y, 32, 32, 21);
            float h = 0.2f + 0.6f * smooth(rise) + 0.04f * bumps * rise;
            field.at(x, y) = h;

            // Pixels exactly on a grout line belong to the tile to their lower right.
            int tx = x / kTile;
            int ty = y / kTile;
            float vary = lattice(tx, ty, 4, 4, 22);
            Rgb tile = ((tx + ty) % 2 == 0) ? Rgb{0.78f, 0.70f, 0.58f} : Rgb{0.45f, 0.26f, 0.18f};
            float k = 0.9f + 0.2f * vary + 0.06f * (bumps - 0.5f);
            Rgb grout{0.30f, 0.29f, 0.27f};
            float w = smooth(rise);
            decal.at(x, y) = Rgb{grout.r + (tile.r * k - grout.r) * w, grout.g + (tile.g * k - grout.g) * w,
                                 grout.b + (tile.b * k - grout.b) * w};
        }
    }
}

// One cross in the middle of the picture, raised with a rounded bevel, on a lightly grained
// ground. The torus repeats the picture, so the cross appears in a regular pattern.
void make_cross(Field& field, Image& decal) {
    constexpr float kCentre = kSize / 2.0f - 0.5f;
    constexpr float kArm = 88.0f;    // half length of an arm
    constexpr float kHalfWidth = 26.0f;
    constexpr float kBevel = 12.0f;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float dx = std::fabs(x - kCentre);
            float dy = std::fabs(y - kCentre);
            // Signed distance inside the union of two bars, measured in pixels (positive inside).
            float bar1 = std::fmin(kArm - dx, kHalfWidth - dy);
            float bar2 = std::fmin(kHalfWidth - dx, kArm - dy);
            float inside = std::fmax(bar1, bar2);
            float rise = smooth(clamp01(inside / kBevel));
            float grain = value_noise(x, y, 32, 32, 31);
            float h = 0.25f + 0.6f * rise + 0.03f * grain;
            field.at(x, y) = h;

            Rgb ground{0.12f + 0.05f * grain, 0.22f + 0.05f * grain, 0.45f + 0.08f * grain};
            Rgb cross{0.90f, 0.72f, 0.25f};
            decal.at(x, y) = Rgb{ground.r + (cross.r - ground.r) * rise, ground.g + (cross.g - ground.g) * rise,
                                 ground.b + (cross.b - ground.b) * rise};
        }
    }
}

// ---- Normal maps and files -------------------------------------------------------------

// `strength` turns a height step per pixel into slope: larger values show stronger relief.
Image normal_map(const Field& field, float strength) {
    Image out;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float dhdu = (field.get(x + 1, y) - field.get(x - 1, y)) * 0.5f;
            float dhdv = (field.get(x, y + 1) - field.get(x, y - 1)) * 0.5f;
            float nx = -strength * dhdu;
            float ny = -strength * dhdv;
            float nz = 1.0f;
            float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            out.at(x, y) = Rgb{(nx / len) * 0.5f + 0.5f, (ny / len) * 0.5f + 0.5f, (nz / len) * 0.5f + 0.5f};
        }
    }
    return out;
}

uint8_t to_byte(float v) { return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f); }

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A 24-bit uncompressed bitmap, bottom row first, each row padded to four bytes.
std::vector<uint8_t> encode_bmp(const Image& image) {
    const uint32_t row_bytes = (kSize * 3 + 3) & ~3u;
    const uint32_t pixel_bytes = row_bytes * kSize;
    const uint32_t offset = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(offset + pixel_bytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixel_bytes);
    put32(out, 0);
    put32(out, offset);
    // BITMAPINFOHEADER: size, width, height (positive: bottom-up), planes, bits, BI_RGB,
    // image size, 2835 pixels per metre (72 dpi) both ways, no palette.
    put32(out, 40);
    put32(out, kSize);
    put32(out, kSize);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, pixel_bytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = kSize - 1; y >= 0; --y) {
        const Rgb* row = &image.px[y * kSize];
        for (int x = 0; x < kSize; ++x) {
            out.push_back(to_byte(row[x].b));
            out.push_back(to_byte(row[x].g));
            out.push_back(to_byte(row[x].r));
        }
        for (uint32_t pad = kSize * 3; pad < row_bytes; ++pad) out.push_back(0);
    }
    return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "bitmapgen: cannot create %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "bitmapgen: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bitmapgen <output folder>\n");
        return 2;
    }
    const std::string dir = argv[1];

    struct Surface {
        void (*make)(Field&, Image&);
        float strength;
        const char* decal_name;
        const char* normal_name;
    };
    const Surface surfaces[] = {
        {make_metal, 6.0f, "metal.bmp", "normal_map.bmp"},
        {make_floor, 5.0f, "floor.bmp", "normal_floor.bmp"},
        {make_cross, 8.0f, "cross.bmp", "cross_normal.bmp"},
    };
    bool ok = true;
    for (const Surface& s : surfaces) {
        Field field;
        Image decal;
        s.make(field, decal);
        ok = write_file(dir + "/" + s.decal_name, encode_bmp(decal)) && ok;
        ok = write_file(dir + "/" + s.normal_name, encode_bmp(normal_map(field, s.strength))) && ok;
    }
    return ok ? 0 : 1;
}
