// The orders of ID3DXMesh::Optimize: faces sorted by attribute (stable, so faces of one
// attribute keep their order), then within each attribute reordered for the vertex cache or
// along strips of neighbours, then vertices numbered in the order the new faces first use them.
//
// The vertex-cache order is a greedy walk: each step emits the face whose vertices score
// best, a vertex scoring high when it sits near the front of a modelled LRU cache and when
// few faces still wait for it, so that the walk finishes a vertex's faces and leaves no
// stragglers. A vertex shared between attribute groups stays one vertex (it is not split),
// so the groups' vertex ranges may overlap.
#include <algorithm>
#include <cmath>

#include "mesh_internal.h"

namespace d3dx9 {

namespace {

const int kCacheSize = 32;

float vertex_score(int cache_position, int waiting) {
    if (waiting == 0) return -1.0f;
    float score = 0.0f;
    if (cache_position >= 0) {
        // The last face's three vertices score alike, whichever order they were used in.
        score = cache_position < 3 ? 0.75f
                                   : std::pow(1.0f - float(cache_position - 3) / float(kCacheSize - 3), 1.5f);
    }
    return score + 2.0f / std::sqrt(float(waiting));
}

// faces: the faces of one attribute group, in their sorted order; appended to `out` in
// the cache-friendly order.
void cache_order(const std::vector<DWORD>& faces, const std::vector<uint32_t>& indices, DWORD vertex_count,
                 std::vector<DWORD>* out) {
    std::vector<int> waiting(vertex_count, 0);
    std::vector<std::vector<size_t>> faces_of(vertex_count);
    for (size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            uint32_t v = indices[faces[i] * 3 + k];
            ++waiting[v];
            faces_of[v].push_back(i);
        }
    std::vector<bool> done(faces.size(), false);
    std::vector<uint32_t> cache;  // most recent first
    std::vector<int> position(vertex_count, -1);
    size_t next_unused = 0;
    auto face_score = [&](size_t i) {
        float s = 0.0f;
        for (int k = 0; k < 3; ++k) {
            uint32_t v = indices[faces[i] * 3 + k];
            s += vertex_score(position[v], waiting[v]);
        }
        return s;
    };
    for (size_t emitted = 0; emitted < faces.size(); ++emitted) {
        size_t best = faces.size();
        float best_score = -1e30f;
        for (uint32_t v : cache)
            for (size_t i : faces_of[v]) {
                if (done[i]) continue;
                float s = face_score(i);
                if (s > best_score || (s == best_score && i < best)) best = i, best_score = s;
            }
        if (best == faces.size()) {
            while (done[next_unused]) ++next_unused;
            best = next_unused;
        }
        done[best] = true;
        out->push_back(faces[best]);
        for (int k = 2; k >= 0; --k) {
            uint32_t v = indices[faces[best] * 3 + k];
            --waiting[v];
            auto it = std::find(cache.begin(), cache.end(), v);
            if (it != cache.end()) cache.erase(it);
            cache.insert(cache.begin(), v);
        }
        for (size_t i = kCacheSize; i < cache.size(); ++i) position[cache[i]] = -1;
        if (cache.size() > size_t(kCacheSize)) cache.resize(kCacheSize);
        for (size_t i = 0; i < cache.size(); ++i) position[cache[i]] = int(i);
    }
}

// Each run starts at the first face not yet taken and steps to its first neighbour of the
// same group not yet taken.
void strip_order(const std::vector<DWORD>& faces, const std::vector<DWORD>& attributes, const DWORD* adjacency,
                 std::vector<bool>* taken, std::vector<DWORD>* out) {
    for (DWORD start : faces) {
        for (DWORD f = start; f != 0xFFFFFFFFu && !(*taken)[f];) {
            (*taken)[f] = true;
            out->push_back(f);
            DWORD next = 0xFFFFFFFFu;
            for (int k = 0; k < 3 && adjacency; ++k) {
                DWORD n = adjacency[f * 3 + k];
                if (n < taken->size() && !(*taken)[n] && attributes[n] == attributes[f]) {
                    next = n;
                    break;
                }
            }
            f = next;
        }
    }
}

}  // namespace

MeshOrder optimized_order(DWORD flags, const std::vector<uint32_t>& indices, const std::vector<DWORD>& attributes,
                          DWORD vertex_count, const DWORD* adjacency) {
    const DWORD face_count = static_cast<DWORD>(attributes.size());
    const bool sort = flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
    MeshOrder order;
    std::vector<DWORD> faces(face_count);
    for (DWORD f = 0; f < face_count; ++f) faces[f] = f;
    if (sort)
        std::stable_sort(faces.begin(), faces.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });

    if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
        std::vector<bool> taken(face_count, false);
        for (size_t begin = 0; begin < faces.size();) {
            size_t end = begin;
            while (end < faces.size() && attributes[faces[end]] == attributes[faces[begin]]) ++end;
            std::vector<DWORD> group(faces.begin() + begin, faces.begin() + end);
            if (flags & D3DXMESHOPT_VERTEXCACHE) cache_order(group, indices, vertex_count, &order.face_remap);
            else strip_order(group, attributes, adjacency, &taken, &order.face_remap);
            begin = end;
        }
    } else {
        order.face_remap = faces;
    }

    order.vertex_remap.clear();
    if (flags & D3DXMESHOPT_IGNOREVERTS) {
        for (DWORD v = 0; v < vertex_count; ++v) order.vertex_remap.push_back(v);
        return order;
    }
    std::vector<bool> placed(vertex_count, false);
    for (DWORD f : order.face_remap)
        for (int k = 0; k < 3; ++k) {
            uint32_t v = indices[f * 3 + k];
            if (v < vertex_count && !placed[v]) placed[v] = true, order.vertex_remap.push_back(v);
        }
    // Vertices no face uses go last, in their old order, unless compacted away.
    if (!(flags & D3DXMESHOPT_COMPACT))
        for (DWORD v = 0; v < vertex_count; ++v)
            if (!placed[v]) order.vertex_remap.push_back(v);
    return order;
}

}  // namespace d3dx9
