#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec3.h"

// Turns triangle soups (three corners per triangle, each its own position) into indexed meshes and
// counts what would upset the boolean kit: open edges (holes) and edges shared by more than two
// triangles. Nothing here fails; problems are only counted for the caller to judge.
class SR3DrepairMesh {
public:
    // One entry per distinct undirected edge, in order of first appearance; each holds a triple
    // (triangle, position of the side's first corner, position of its second corner) per side on it.
    using EdgeTable = std::vector<std::vector<uint32_t>>;

    enum EdgeFlags : int { OPEN_EDGES = 1, SHARED_EDGES = 2 };

    // Welds corners (x, y, z per corner) snapped towards zero onto the grid of step `tolerance`.
    // Indices are appended; `vertices` is overwritten with the snapped positions, numbered in
    // order of first appearance.
    static void createIndicesFromTriangles(const std::vector<float>& corners, std::vector<float>& vertices,
                                           std::vector<uint32_t>& indices, float tolerance);
    // The same on exact positions.
    static void createIndicesFromTriangles2(const std::vector<CIwFVec3>& corners, std::vector<CIwFVec3>& vertices,
                                            std::vector<uint32_t>& indices);
    // Appends the triples that name three different vertices.
    static void removeDegenerateTriangles(const std::vector<uint32_t>& indices, std::vector<uint32_t>& result);
    // Appends the edge table of `indices`; returns the EdgeFlags seen, with both counts set afresh.
    static int findEdges(std::vector<uint32_t>& indices, EdgeTable& edges, uint32_t& open, uint32_t& shared);
    // Fills an empty edge table; the mesh itself is left as it is. Always 0.
    static int fixSharedEdges(std::vector<float>& vertices, std::vector<uint32_t>& indices, EdgeTable& edges);
};
