// A closed box whose six faces are grids of small triangles, as binary STL: a model of a chosen
// size for the benchmarks that drive the built application.
#pragma once

#include <string>
#include <vector>

#include "tests/support/StlWriter.h"

namespace benchbox {

// A box `size` mm a side of 6 x divisions x divisions x 2 triangles, corners wound outwards.
inline bool writeGridBox(const std::string& path, int divisions, float size = 60.0f)
{
    std::vector<t3dtest::StlFacet> facets;
    facets.reserve(size_t(6) * size_t(divisions) * size_t(divisions) * 2);
    const float step = size / float(divisions);
    // Each face: a fixed axis at 0 or size, the two others spanning the grid.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            auto corner = [&](int i, int j) {
                float p[3] = {};
                p[axis] = side ? size : 0.0f;
                p[u] = float(i) * step;
                p[v] = float(j) * step;
                return CIwFVec3(p[0], p[1], p[2]);
            };
            for (int i = 0; i < divisions; ++i) {
                for (int j = 0; j < divisions; ++j) {
                    const CIwFVec3 a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1), d = corner(i, j + 1);
                    if (side) {
                        facets.push_back(t3dtest::facetOf(a, b, c));
                        facets.push_back(t3dtest::facetOf(a, c, d));
                    } else {
                        facets.push_back(t3dtest::facetOf(a, c, b));
                        facets.push_back(t3dtest::facetOf(a, d, c));
                    }
                }
            }
        }
    }
    return t3dtest::writeStlFacets(path, facets);
}

}  // namespace benchbox
