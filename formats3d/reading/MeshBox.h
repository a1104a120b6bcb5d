#pragma once

#include <algorithm>
#include <vector>

#include "core/CIwFVec3.h"
#include "core/bbox3d.h"

// The box bbox3d::bboxFromVerts sets (bounds and the radius of the farthest vertex from the
// x-z centre), with one square root instead of one per vertex; the readers' meshes run to
// millions of vertices.
bbox3d boxOfVerts(const std::vector<CIwFVec3>& verts);

// The bounds of a mesh's vertices gathered one vertex at a time as a reader stores them, so that
// its box needs no pass of its own over the bounds. The same bounds as boxOfVerts finds for the
// same vertices in the same order, to the bit: each starts at the first vertex and keeps its
// value unless the next is smaller (or larger), as boxOfVerts's loop does.
class MeshBounds {
public:
    bool empty() const { return m_empty; }
    const CIwFVec3& low() const { return m_low; }
    const CIwFVec3& high() const { return m_high; }

    void add(const CIwFVec3& p)
    {
        if (m_empty) {
            m_low = p;
            m_high = p;
            m_empty = false;
        }
        m_low = { std::min(m_low.x, p.x), std::min(m_low.y, p.y), std::min(m_low.z, p.z) };
        m_high = { std::max(m_high.x, p.x), std::max(m_high.y, p.y), std::max(m_high.z, p.z) };
    }

    // Grows by the bounds of vertices that follow this one's, gathered apart (a block read on
    // a thread of its own) but started at the same first vertex as this one: the result is the
    // one adding those vertices one by one would give, as only a smaller (or larger) value
    // replaces the one kept.
    void add(const MeshBounds& later)
    {
        if (later.m_empty)
            return;
        if (m_empty) {
            *this = later;
            return;
        }
        m_low = { std::min(m_low.x, later.m_low.x), std::min(m_low.y, later.m_low.y),
                  std::min(m_low.z, later.m_low.z) };
        m_high = { std::max(m_high.x, later.m_high.x), std::max(m_high.y, later.m_high.y),
                   std::max(m_high.z, later.m_high.z) };
    }

    // Grows by the bounds of vertices that follow this one's, gathered apart from +infinity (low)
    // and -infinity (high) so that a NaN coordinate never replaces a value: the result is the one
    // adding those vertices one by one would give, whatever the vertex this one started at (a
    // NaN there stays, as it would). Only for bounds already started.
    void addGathered(const CIwFVec3& low, const CIwFVec3& high)
    {
        m_low = { std::min(m_low.x, low.x), std::min(m_low.y, low.y), std::min(m_low.z, low.z) };
        m_high = { std::max(m_high.x, high.x), std::max(m_high.y, high.y), std::max(m_high.z, high.z) };
    }

    void clear() { *this = MeshBounds(); }

private:
    CIwFVec3 m_low;
    CIwFVec3 m_high;
    bool m_empty = true;
};

// boxOfVerts for vertices whose bounds were gathered as they were stored: only the radius takes
// a pass over them.
bbox3d boxOfVerts(const std::vector<CIwFVec3>& verts, const MeshBounds& bounds);
