/*
 * Builds ridge-shaped bands of triangles along contours and measures how far anchors reach from a
 * common centre. pointedPath walks each contour once, remembering the previous vertex's two
 * offsets and ridge point, and hands face two quads per pair of neighbouring vertices, each as two
 * triangles with one flat normal.
 */
#include "geometry2d/PointedExtrusion.h"

#include <algorithm>
#include <cmath>

#include "core/u3d.h"

namespace extrude {

namespace {

CIwFVec3 unit(CIwFVec3 n)
{
    // A face without area has a zero normal, which is returned unchanged instead of being divided
    // by its length.
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return len > 0.0f ? CIwFVec3(n.x / len, n.y / len, n.z / len) : n;
}

void face(std::vector<CIwFVec3>* positions, std::vector<CIwFVec3>* normals, std::initializer_list<CIwFVec3> six,
          CIwFVec3 normal)
{
    for (const CIwFVec3& p : six) {
        positions->push_back(p);
        normals->push_back(normal);
    }
}

}  // namespace

void pointedPath(LinearPath& path, std::vector<CIwFVec3>* positions, std::vector<CIwFVec3>* normals, float width,
                 CIwFVec3 base, CIwFVec3 height)
{
    auto place = [&](float x, float h, float z) { return CIwFVec3(x + base.x, base.y + h, z + base.z); };
    for (const LinearContour& c : path.contours) {
        const std::vector<CIwFVec2>& p = c.points;
        const size_t n = p.size();
        CIwFVec3 prevA, prevB, prevR;
        for (size_t i = 0; i < n; ++i) {
            // The offsets and the ridge point belong to the same vertex, so every face rises from
            // a vertex's offsets to the ridge right above it.
            CIwFVec2 outer, inner;
            // The neighbours wrap round, so the end vertices are offset as on a closed outline,
            // although no band joins the last point to the first.
            u3d::calcOffsets(p[(i + n - 1) % n], p[i], p[(i + 1) % n], width, outer, inner);
            const CIwFVec3 A = place(outer.x, 0.0f, outer.y);
            const CIwFVec3 B = place(inner.x, 0.0f, inner.y);
            const CIwFVec3 R = place(p[i].x, height.y, p[i].y);
            if (i >= 1) {
                face(positions, normals, { prevA, prevR, A, A, R, prevR }, unit((prevR - prevA) ^ (A - prevA)));
                face(positions, normals, { prevR, prevB, R, prevB, B, R }, unit((R - prevB) ^ (prevR - prevB)));
            }
            prevA = A, prevB = B, prevR = R;
        }
    }
}

float getPathsRadius(std::vector<BezierPath>& paths)
{
    if (paths.empty())
        return 0.0f;
    CIwFVec2 lo(1e20f, 1e20f), hi(-1e20f, -1e20f);
    for (const BezierPath& path : paths) {
        lo = CIwFVec2(std::min(lo.x, path.box.min.x), std::min(lo.y, path.box.min.y));
        hi = CIwFVec2(std::max(hi.x, path.box.max.x), std::max(hi.y, path.box.max.y));
    }
    // The centre comes from the stored boxes, the radius from the anchors alone. Anchors at the
    // corners of a box from (0, 0) to (6, 8) give centre (3, 4) and radius 5.
    const CIwFVec2 centre = (lo + hi) * 0.5f;
    float radius = 0.0f;
    for (const BezierPath& path : paths)
        for (const BezierContour& c : path.contours)
            for (const CIwFVec2& a : c.anchors) {
                const CIwFVec2 d = a - centre;
                radius = std::max(radius, std::sqrt(d.x * d.x + d.y * d.y));
            }
    return radius;
}

}  // namespace extrude
