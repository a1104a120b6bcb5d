#pragma once

#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"

// Box growing that leaves empty boxes out: an empty box's ±1e8 corners would otherwise stretch
// the grown box across the whole scene.
namespace boxutil {

inline bool isEmpty(const bbox3d& b) { return b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z; }

inline void grow(bbox3d& target, const bbox3d& other)
{
    if (!isEmpty(other))
        target.update(other);
}

inline void grow(bbox3d& target, const bbox3d& other, const CIwFMat& m)
{
    if (!isEmpty(other))
        target.update(other, &m);
}

// The box of vertices placed by m, its corners as bboxFromTVerts finds them, without the vertex
// radius (left 0) that takes bboxFromTVerts a second pass over every vertex: a box grown by this
// one reads only its corners. On a model of a million triangles each pass is tens of
// milliseconds between the click on Print and the slicing engine's start.
inline bbox3d placedBounds(const std::vector<CIwFVec3>& v, const CIwFMat& m)
{
    bbox3d box;
    box.cornersFromTVerts(v, &m);
    return box;
}

// Centre x, bottom y, centre z.
inline CIwFVec3 pivot(const bbox3d& b) { return { (b.min.x + b.max.x) / 2.0f, b.min.y, (b.min.z + b.max.z) / 2.0f }; }

}  // namespace boxutil
