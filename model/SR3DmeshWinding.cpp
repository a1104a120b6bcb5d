// Closed, consistently wound meshes: the connectivity by exact vertex position and the facing by
// the signed volume of each connected part.
#include "model/SR3DmeshWinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// A vertex position as bits: an exact, total order (even with NaNs) for matching equal positions.
struct PositionBits {
    uint32_t x, y, z;
    auto operator<=>(const PositionBits&) const = default;
};

PositionBits bitsOf(const CIwFVec3& v)
{
    PositionBits b {};
    std::memcpy(&b.x, &v.x, 4);
    std::memcpy(&b.y, &v.y, 4);
    std::memcpy(&b.z, &v.z, 4);
    return b;
}

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t v)
{
    while (parent[v] != v) {
        parent[v] = parent[parent[v]];
        v = parent[v];
    }
    return v;
}

}  // namespace

SR3DmeshWinding::Facing SR3DmeshWinding::facing(const std::vector<CIwFVec3>& verts,
                                                const std::vector<uint32_t>& indices, uint32_t count)
{
    if (!m_connectivityKnown || !connectivityCurrent(verts, indices, count)) {
        findConnectivity(verts, indices, count);
        m_facingKnown = false;
    }
    if (!m_facingKnown)
        findFacing(verts, indices, count);
    return m_facing;
}

void SR3DmeshWinding::markStale(bool connectivity)
{
    m_facingKnown = false;
    if (connectivity)
        m_connectivityKnown = false;
}

bool SR3DmeshWinding::connectivityCurrent(const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices,
                                          uint32_t count) const
{
    return m_vertsData == verts.data() && m_vertCount == verts.size() && m_indicesData == indices.data()
           && m_indexCount == indices.size() && m_drawCount == count;
}

void SR3DmeshWinding::findConnectivity(const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices,
                                       uint32_t count)
{
    m_vertsData = verts.data();
    m_vertCount = verts.size();
    m_indicesData = indices.data();
    m_indexCount = indices.size();
    m_drawCount = count;
    m_connectivityKnown = true;
    m_closed = false;
    m_part.clear();
    m_partCount = 0;
    const size_t n = verts.size();
    if (count < 3 || count % 3 != 0 || count > indices.size() || n == 0 || n >= (size_t(1) << 31))
        return;
    // Each vertex stands for the first vertex at its exact position.
    struct Placed {
        PositionBits position;
        uint32_t vertex;
        bool operator<(const Placed& o) const
        {
            return position < o.position || (position == o.position && vertex < o.vertex);
        }
    };
    std::vector<Placed> order(n);
    for (size_t v = 0; v < n; ++v)
        order[v] = { bitsOf(verts[v]), uint32_t(v) };
    std::sort(order.begin(), order.end());
    std::vector<uint32_t> same(n);
    for (size_t i = 0; i < n; ++i)
        same[order[i].vertex] = (i > 0 && order[i].position == order[i - 1].position) ? same[order[i - 1].vertex]
                                                                                       : order[i].vertex;
    order = {};
    // Every edge as its two ends, lower first, and the direction the triangle runs it.
    std::vector<uint64_t> edges;
    edges.reserve(count);
    for (uint32_t t = 0; t < count; t += 3) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k) {
            if (indices[t + k] >= n)
                return;
            c[k] = same[indices[t + k]];
        }
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
            return;
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = c[k], to = c[(k + 1) % 3];
            const uint64_t lo = std::min(from, to), hi = std::max(from, to);
            edges.push_back((((lo << 32) | hi) << 1) | (from < to ? 0u : 1u));
        }
    }
    // Closed and consistently wound: each edge exactly twice, once in each direction.
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size(); i += 2) {
        if (i + 1 >= edges.size() || (edges[i] >> 1) != (edges[i + 1] >> 1) || (edges[i] & 1) != 0
            || (edges[i + 1] & 1) != 1 || (i + 2 < edges.size() && (edges[i + 2] >> 1) == (edges[i] >> 1)))
            return;
    }
    edges = {};
    // The connected parts, each vertex labelled with its part.
    std::vector<uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    for (uint32_t t = 0; t < count; t += 3) {
        const uint32_t a = findRoot(parent, same[indices[t]]);
        for (int k = 1; k < 3; ++k) {
            const uint32_t b = findRoot(parent, same[indices[t + k]]);
            if (a != b)
                parent[b] = a;
        }
    }
    std::vector<uint32_t> label(n, UINT32_MAX);
    m_part.resize(n);
    for (size_t v = 0; v < n; ++v) {
        const uint32_t root = findRoot(parent, same[v]);
        if (label[root] == UINT32_MAX)
            label[root] = m_partCount++;
        m_part[v] = label[root];
    }
    m_closed = true;
}

void SR3DmeshWinding::findFacing(const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices,
                                 uint32_t count)
{
    m_facingKnown = true;
    m_facing = OPEN;
    if (!m_closed)
        return;
    // Six times the signed volume of each part, and the sum of its terms' sizes to judge it by.
    std::vector<double> volume(m_partCount, 0.0), size(m_partCount, 0.0);
    for (uint32_t t = 0; t < count; t += 3) {
        const CIwFVec3& a = verts[indices[t]];
        const CIwFVec3& b = verts[indices[t + 1]];
        const CIwFVec3& c = verts[indices[t + 2]];
        const double cx = double(b.y) * c.z - double(b.z) * c.y;
        const double cy = double(b.z) * c.x - double(b.x) * c.z;
        const double cz = double(b.x) * c.y - double(b.y) * c.x;
        const double term = a.x * cx + a.y * cy + a.z * cz;
        volume[m_part[indices[t]]] += term;
        size[m_part[indices[t]]] += std::fabs(term);
    }
    // A part flat enough to have next to no volume (two sides of one sheet) faces no way.
    int outward = 0, inward = 0;
    for (uint32_t p = 0; p < m_partCount; ++p) {
        if (!std::isfinite(volume[p]) || std::fabs(volume[p]) <= 1e-6 * size[p])
            return;
        (volume[p] > 0 ? outward : inward)++;
    }
    if (outward > 0 && inward > 0)
        return;
    m_facing = outward > 0 ? OUTWARD : INWARD;
    m_min = m_max = verts[indices[0]];
    for (const CIwFVec3& v : verts) {
        m_min = CIwFVec3(std::min(m_min.x, v.x), std::min(m_min.y, v.y), std::min(m_min.z, v.z));
        m_max = CIwFVec3(std::max(m_max.x, v.x), std::max(m_max.y, v.y), std::max(m_max.z, v.z));
    }
}
