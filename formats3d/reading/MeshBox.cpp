#include "formats3d/reading/MeshBox.h"

#include <algorithm>
#include <cmath>

#include "formats3d/reading/ReaderThreads.h"

namespace {

// Vertices below which a share of the radius pass is not worth a thread of its own.
constexpr size_t kSmallestRadiusBlock = size_t(256) << 10;

// The radius of the farthest vertex from the x-z centre of the box's bounds. Large meshes are
// gone through in blocks on the worker threads: the largest square is the same whichever order
// the squares are compared in (a NaN square is never kept, as 0 starts every block).
void setRadius(bbox3d& box, const std::vector<CIwFVec3>& verts)
{
    // The square root rounds monotonically, so the root of the largest square is the largest root.
    const CIwFVec3 centre = box.centre();
    const size_t blocks = readerthreads::blockCount(verts.size(), kSmallestRadiusBlock);
    std::vector<float> largest(blocks, 0.0f);
    readerthreads::forEachBlock(blocks, [&](size_t k) {
        const CIwFVec3* p = verts.data() + verts.size() * k / blocks;
        const CIwFVec3* end = verts.data() + verts.size() * (k + 1) / blocks;
        float square = 0.0f;
        for (; p != end; ++p) {
            const float dx = p->x - centre.x, dz = p->z - centre.z;
            square = std::max(square, dx * dx + dz * dz);
        }
        largest[k] = square;
    });
    box.radius = std::sqrt(*std::max_element(largest.begin(), largest.end()));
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
