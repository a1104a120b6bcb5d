#include "formats3d/reading/MeshBox.h"

#include <algorithm>
#include <cmath>

namespace {

// The radius of the farthest vertex from the x-z centre of the box's bounds.
void setRadius(bbox3d& box, const std::vector<CIwFVec3>& verts)
{
    // The square root rounds monotonically, so the root of the largest square is the largest root.
    const CIwFVec3 centre = box.centre();
    float largest = 0.0f;
    for (const CIwFVec3& p : verts) {
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        largest = std::max(largest, dx * dx + dz * dz);
    }
    box.radius = std::sqrt(largest);
}

}  // namespace

bbox3d boxOfVerts(const std::vector<CIwFVec3>& verts)
{
    bbox3d box;
    if (verts.empty())
        return box;
    // Six plain accumulators keep the loop free of stores, so it runs at memory speed.
    float x0 = verts[0].x, y0 = verts[0].y, z0 = verts[0].z;
    float x1 = x0, y1 = y0, z1 = z0;
    for (const CIwFVec3& p : verts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        z0 = std::min(z0, p.z);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
        z1 = std::max(z1, p.z);
    }
    box.min = { x0, y0, z0 };
    box.max = { x1, y1, z1 };
    setRadius(box, verts);
    return box;
}

bbox3d boxOfVerts(const std::vector<CIwFVec3>& verts, const MeshBounds& bounds)
{
    bbox3d box;
    if (verts.empty() || bounds.empty())
        return box;
    box.min = bounds.low();
    box.max = bounds.high();
    setRadius(box, verts);
    return box;
}
