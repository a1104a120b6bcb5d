#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CIwFVec3.h"

// Whether a mesh's triangles close into surfaces that all face the same way. Seen from outside,
// such a mesh hides every triangle that faces away from the eye behind one that faces it, so the
// draw may cull the hidden ones: a software rasteriser then sets up half the triangles, and the
// picture stays the same.
//
// Vertices are matched by exact position, so meshes with one vertex per triangle corner count as
// closed too. A surface is closed when every edge joins exactly two triangles that run it in
// opposite directions, with no degenerate triangle. Which way it faces comes from the signed
// volume of each connected part: all outwards, or all inwards; a mix counts as open.
//
// The connectivity is worked out once per change of the indices or of the vertex count, the
// facing once per change of the positions: moving, scaling or sculpting vertices keeps equal
// positions equal, so it never changes which vertices match.
class SR3DmeshWinding {
public:
    enum Facing : int8_t { OPEN = 0, OUTWARD = 1, INWARD = -1 };

    // The facing of the first `count` indices over these vertices; kept until they change.
    Facing facing(const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices, uint32_t count);
    // Positions moved in place; `connectivity` also when the indices changed in place.
    void markStale(bool connectivity);
    // The box of the vertices the last `facing` looked at.
    const CIwFVec3& boxMin() const { return m_min; }
    const CIwFVec3& boxMax() const { return m_max; }

private:
    bool connectivityCurrent(const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices,
                             uint32_t count) const;
    void findConnectivity(const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices, uint32_t count);
    void findFacing(const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices, uint32_t count);

    // What the connectivity was worked out for: storage and sizes of the arrays.
    const void* m_vertsData = nullptr;
    size_t m_vertCount = 0;
    const void* m_indicesData = nullptr;
    size_t m_indexCount = 0;
    uint32_t m_drawCount = 0;
    bool m_connectivityKnown = false;
    bool m_facingKnown = false;
    bool m_closed = false;
    // The connected part of each vertex, for closed meshes.
    std::vector<uint32_t> m_part;
    uint32_t m_partCount = 0;
    Facing m_facing = OPEN;
    CIwFVec3 m_min, m_max;
};
