#pragma once

// Counts how each edge of a triangle soup is used, by exact vertex positions. A sound closed solid
// uses every edge equally often in each direction: once each way on a plain surface, and more
// often only where the solid touches itself along a line. admesh reports a mesh with walls back to
// back, or with a tiny self-crossing loop, as closed; this check does not.
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace t3dtest {

using EdgePoint = std::array<float, 3>;

struct MeshEdgeReport {
    size_t triangles = 0;
    size_t edges = 0;             // distinct undirected edges
    size_t unbalanced = 0;        // used a different number of times in each direction
    size_t crowded = 0;           // used more than twice in all
    size_t crowdedOffVertical = 0;  // of the crowded ones, those not along the up axis
    double volume = 0.0;          // enclosed volume, positive when the faces point outwards
    std::vector<std::array<EdgePoint, 2>> examples;  // a few of the faulty edges, for messages

    // Every edge balanced, and used more than twice only along the up axis (where the filled region
    // touches itself at a point).
    bool sound() const { return unbalanced == 0 && crowdedOffVertical == 0; }

    std::string describe() const
    {
        std::ostringstream out;
        out << triangles << " triangles, " << edges << " edges, " << unbalanced << " unbalanced, " << crowded
            << " used more than twice (" << crowdedOffVertical << " not vertical), volume " << volume;
        for (const auto& e : examples)
            out << "\n  (" << e[0][0] << ", " << e[0][1] << ", " << e[0][2] << ") - (" << e[1][0] << ", " << e[1][1]
                << ", " << e[1][2] << ")";
        return out.str();
    }
};

// Checks a soup of nine floats a triangle (x, y, z per corner). `up` is the index of the vertical
// axis: 1 for the scene's y-up meshes, 2 for z-up STL data.
inline MeshEdgeReport checkMeshEdges(const std::vector<float>& soup, int up = 1)
{
    // Keys compare the coordinates' bits, so that only exactly equal positions meet.
    using Key = std::array<uint32_t, 6>;
    const auto bitsOf = [](const EdgePoint& p) {
        std::array<uint32_t, 3> b {};
        std::memcpy(b.data(), p.data(), sizeof b);
        return b;
    };
    struct Use {
        EdgePoint a, b;
        int forward = 0;   // a to b, with a the smaller key
        int backward = 0;
    };
    std::map<Key, Use> uses;
    MeshEdgeReport report;
    for (size_t t = 0; t + 9 <= soup.size(); t += 9) {
        ++report.triangles;
        const EdgePoint corner[3] = { { soup[t], soup[t + 1], soup[t + 2] },
                                      { soup[t + 3], soup[t + 4], soup[t + 5] },
                                      { soup[t + 6], soup[t + 7], soup[t + 8] } };
        const EdgePoint& p = corner[0];
        const EdgePoint& q = corner[1];
        const EdgePoint& r = corner[2];
        report.volume += (double(p[0]) * (double(q[1]) * r[2] - double(q[2]) * r[1])
                          - double(p[1]) * (double(q[0]) * r[2] - double(q[2]) * r[0])
                          + double(p[2]) * (double(q[0]) * r[1] - double(q[1]) * r[0]))
                         / 6.0;
        for (int i = 0; i < 3; ++i) {
            const EdgePoint& from = corner[i];
            const EdgePoint& to = corner[(i + 1) % 3];
            const auto fb = bitsOf(from), tb = bitsOf(to);
            if (fb == tb)
                continue;  // a corner repeated: no edge
            const bool ordered = fb < tb;
            const auto& lo = ordered ? fb : tb;
            const auto& hi = ordered ? tb : fb;
            Use& u = uses[Key { lo[0], lo[1], lo[2], hi[0], hi[1], hi[2] }];
            u.a = ordered ? from : to;
            u.b = ordered ? to : from;
            (ordered ? u.forward : u.backward) += 1;
        }
    }
    report.edges = uses.size();
    for (const auto& [key, u] : uses) {
        const bool unbalanced = u.forward != u.backward;
        const bool crowded = u.forward + u.backward > 2;
        bool vertical = true;
        for (int axis = 0; axis < 3; ++axis)
            vertical = vertical && (axis == up || u.a[size_t(axis)] == u.b[size_t(axis)]);
        report.unbalanced += unbalanced ? 1 : 0;
        report.crowded += crowded ? 1 : 0;
        report.crowdedOffVertical += crowded && !vertical ? 1 : 0;
        if ((unbalanced || (crowded && !vertical)) && report.examples.size() < 5)
            report.examples.push_back({ u.a, u.b });
    }
    return report;
}

// Appends the triangles a mesh draws (its vertex list through its index list, `drawCount` indices)
// to a soup for checkMeshEdges.
template <class Mesh>
void appendMeshTriangles(const Mesh& mesh, std::vector<float>& soup)
{
    for (size_t i = 0; i + 2 < size_t(mesh.drawCount); i += 3) {
        for (size_t k = 0; k < 3; ++k) {
            const auto& v = mesh.verts[mesh.indices[i + k]];
            soup.insert(soup.end(), { v.x, v.y, v.z });
        }
    }
}

}  // namespace t3dtest
