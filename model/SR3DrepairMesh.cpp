#include "model/SR3DrepairMesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace {

// 0.0 and -0.0 compare equal, so they must hash alike; any other value hashes to its bits.
size_t floatHash(float v) { return v == 0.0f ? 0 : size_t(std::bit_cast<uint32_t>(v)); }

// The weld key. The index rides along and takes no part in equality or hashing.
struct XyzVal {
    uint32_t index = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    bool operator==(const XyzVal& o) const { return x == o.x && y == o.y && z == o.z; }
};

// The three coordinates mixed unevenly: a plain xor of them maps every mirror and permutation of a
// point (common on symmetric models) to one bucket.
struct XyzHash {
    size_t operator()(const XyzVal& v) const
    {
        uint64_t h = uint64_t(floatHash(v.x)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ uint64_t(floatHash(v.y))) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ uint64_t(floatHash(v.z))) * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 32));
    }
};

// The edge key, i < j. The edge's table index rides along.
struct ijinds {
    uint32_t edge = 0;
    uint32_t i = 0;
    uint32_t j = 0;

    bool operator==(const ijinds& o) const { return i == o.i && j == o.j; }
};

struct ijHash {
    size_t operator()(const ijinds& k) const { return floatHash(float(k.j)) ^ k.i; }
};

// Snaps to the nearest grid point. Rounding, not truncating: a corner meant to lie on a grid point
// (a face at x = 10) but computed a rounding error short of it stays there, where truncating would
// move it a whole step and split it from the same corner computed a rounding error beyond it, which
// leaves the welded surface open or not manifold. Rounding in floating point keeps coordinates
// beyond the range of a 32-bit integer (and NaN) well defined.
float snap(float v, float step, float reciprocal) { return step * std::round(v * reciprocal); }

// Welds by key: the index of an equal key seen before, else a new one.
template<typename Key, typename Set>
uint32_t weld(Set& set, Key key, uint32_t& next)
{
    key.index = next;
    const auto [it, inserted] = set.insert(key);
    if (inserted)
        ++next;
    return it->index;
}

}  // namespace

void SR3DrepairMesh::createIndicesFromTriangles(const std::vector<float>& corners, std::vector<float>& vertices,
                                                std::vector<uint32_t>& indices, float tolerance)
{
    // Corners closer than the tolerance snap to one grid point.
    const float r = 1.0f / tolerance;
    vertices.clear();
    indices.reserve(indices.size() + corners.size() / 3);
    // An open-addressed table of vertex numbers (plus one; 0 is free), probed by the hash of a
    // place and compared against the vertex list itself; at most half full. A closed surface has
    // about a sixth as many vertices as corners.
    std::vector<uint32_t> slots(std::bit_ceil(std::max<size_t>(64, corners.size() / 6)), 0);
    uint32_t next = 0;
    const auto slotOf = [&slots, &vertices](float x, float y, float z) -> uint32_t& {
        const size_t mask = slots.size() - 1;
        for (size_t at = XyzHash()(XyzVal { 0, x, y, z }) & mask;; at = (at + 1) & mask) {
            uint32_t& slot = slots[at];
            if (slot == 0)
                return slot;
            const float* v = vertices.data() + size_t(slot - 1) * 3;
            if (v[0] == x && v[1] == y && v[2] == z)
                return slot;
        }
    };
    // Each corner is welded to the first vertex at its grid point, or becomes a new one.
    for (size_t c = 0; c + 2 < corners.size(); c += 3) {
        const float x = snap(corners[c], tolerance, r), y = snap(corners[c + 1], tolerance, r),
                    z = snap(corners[c + 2], tolerance, r);
        uint32_t& slot = slotOf(x, y, z);
        if (slot != 0) {
            indices.push_back(slot - 1);
            continue;
        }
        indices.push_back(next);
        slot = ++next;
        vertices.insert(vertices.end(), { x, y, z });
        if (size_t(next) * 2 > slots.size()) {
            // Twice the room, every vertex placed again.
            slots.assign(slots.size() * 2, 0);
            for (uint32_t v = 0; v < next; ++v)
                slotOf(vertices[size_t(v) * 3], vertices[size_t(v) * 3 + 1], vertices[size_t(v) * 3 + 2]) = v + 1;
        }
    }
}

void SR3DrepairMesh::createIndicesFromTriangles2(const std::vector<CIwFVec3>& corners,
                                                 std::vector<CIwFVec3>& vertices, std::vector<uint32_t>& indices)
{
    uint32_t next = 0;
    std::unordered_set<XyzVal, XyzHash> keys;
    keys.max_load_factor(1.0f);
    for (const CIwFVec3& c : corners)
        indices.push_back(weld(keys, XyzVal { 0, c.x, c.y, c.z }, next));
    vertices.assign(next, CIwFVec3());
    for (const XyzVal& key : keys)
        vertices[key.index] = { key.x, key.y, key.z };
}

void SR3DrepairMesh::removeDegenerateTriangles(const std::vector<uint32_t>& indices, std::vector<uint32_t>& result)
{
    result.reserve(result.size() + indices.size());
    for (size_t p = 0; p + 2 < indices.size(); p += 3) {
        const uint32_t a = indices[p], b = indices[p + 1], c = indices[p + 2];
        if (a == b || a == c || b == c)
            continue;
        result.insert(result.end(), { a, b, c });
    }
}

int SR3DrepairMesh::findEdges(std::vector<uint32_t>& indices, EdgeTable& edges, uint32_t& open, uint32_t& shared)
{
    open = 0;
    shared = 0;
    std::unordered_set<ijinds, ijHash> keys;
    keys.max_load_factor(1.0f);
    // Each triangle's sides, filed by the edge they lie on.
    for (size_t p = 0; p + 2 < indices.size(); p += 3) {
        const uint32_t t = uint32_t(p / 3);
        const size_t sides[3][2] = { { p, p + 1 }, { p + 1, p + 2 }, { p + 2, p } };
        for (const auto& side : sides) {
            const uint32_t u = indices[side[0]], v = indices[side[1]];
            const ijinds key { uint32_t(edges.size()), std::min(u, v), std::max(u, v) };
            const auto [it, inserted] = keys.insert(key);
            if (inserted)
                edges.emplace_back();
            edges[it->edge].insert(edges[it->edge].end(), { t, uint32_t(side[0]), uint32_t(side[1]) });
        }
    }
    // An edge with one side is open; with more than two it is shared by too many.
    int flags = 0;
    for (const std::vector<uint32_t>& entry : edges) {
        const size_t sidesOnEdge = entry.size() / 3;
        if (sidesOnEdge == 1) {
            ++open;
            flags |= OPEN_EDGES;
        } else if (sidesOnEdge > 2) {
            ++shared;
            flags |= SHARED_EDGES;
        }
    }
    return flags;
}

int SR3DrepairMesh::fixSharedEdges(std::vector<float>&, std::vector<uint32_t>& indices, EdgeTable& edges)
{
    if (edges.empty()) {
        uint32_t open = 0, shared = 0;
        findEdges(indices, edges, open, shared);
    }
    return 0;
}
