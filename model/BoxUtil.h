#pragma once

#include "core/CIwFMat.h"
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

// Centre x, bottom y, centre z.
inline CIwFVec3 pivot(const bbox3d& b) { return { (b.min.x + b.max.x) / 2.0f, b.min.y, (b.min.z + b.max.z) / 2.0f }; }

}  // namespace boxutil
